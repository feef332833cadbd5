// The help catalogue: the help folder scanned into categories and documents, and the titles made
// from page file names.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/descriptor.h"
#include "core/folder_at.h"
#include "core/logging.h"
#include "core/numbers.h"
#include "core/save_path.h"
#include "help/help_internal.h"

namespace help {

namespace {

// Where the link `name` in the folder at the end of `chain` leads, judged as the reader opens it
// (detail::reach), from where that folder really is and not by the names on the way to it, which
// may lead elsewhere by now: nothing is opened but the folders on the way.
detail::Reached look_at_link(const detail::HelpFolder& root, const std::vector<int>& chain, const QString& name)
{
    return detail::reach(root, chain, {QFile::encodeName(name)}, O_PATH);
}

bool is_folder(const detail::Reached& reached)
{
    struct stat st {};
    return reached.fd && ::fstat(reached.fd.get(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Walks the folder held open at the end of `chain` (reached as `path`) top-down in name order.
// Every folder below is opened from its parent's descriptor, never through a link, and listed
// from its own, so what is listed is the folder that was found: a folder exchanged for a link
// meanwhile is not entered. A page that is a link is listed only where the reader would open
// it: a link that leads out of the help folder (to /etc/passwd) is not.
void walk(const detail::HelpFolder& root, std::vector<int>& chain, const QString& path, DocStructure& out)
{
    const int fd = chain.empty() ? root.fd() : chain.back();
    const bool is_root = chain.empty();
    detail::step(detail::Step::FolderToList, path);
    QList<QByteArray> undecodable;
    QStringList names = core::names_in(fd, &undecodable);
    const QString sep = QDir::separator();
    // A name that is no UTF-8 stands for no name the window could open it by.
    for (const QByteArray& raw : undecodable)
        logger().warning(QStringLiteral("跳过名称不是有效 UTF-8 编码的文件: ") +
                         detail::in_log((QFile::encodeName(path + sep) + raw).toStdString()));
    // Listings come in whatever order the file system keeps; the manual's sections must not.
    std::stable_sort(names.begin(), names.end(), natural_less);
    struct Entry {
        QString name;
        bool folder = false; // a folder itself, not a link to one
        bool link = false;
        bool linked_folder = false;
        bool leads_out = false; // a link that leads out of the help folder
        int link_error = 0;     // for a link: why it leads nowhere
    };
    std::vector<Entry> entries;
    for (const QString& name : names) {
        // A name the system would be given cut short, or that splits a log line: nothing below
        // it can be opened by its name, so nothing of it is listed.
        if (detail::holds_control(name)) {
            logger().warning(QStringLiteral("跳过名称中含有控制字符的文件: ") + detail::in_log(path + sep + name));
            continue;
        }
        struct stat st {};
        if (!core::entry_at(fd, name, st))
            continue; // gone since the listing
        Entry e{name, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)};
        if (e.link) {
            const detail::Reached leads = look_at_link(root, chain, name);
            e.leads_out = leads.outside;
            e.link_error = leads.error;
            // Where it leads out, what it is there is only looked at, to name it.
            struct stat target {};
            e.linked_folder = leads.outside
                                  ? ::fstatat(fd, QFile::encodeName(name).constData(), &target, 0) == 0 && S_ISDIR(target.st_mode)
                                  : is_folder(leads);
        }
        entries.push_back(e);
    }
    if (!is_root) {
        // Names are shown as they are spelt: a direction control in one cannot turn it round in
        // the tree, a title or the result list ("abc\u202Elmth.exe" is not "abcexe.html").
        const QString category = core::neutralized(QFileInfo(path).fileName());
        if (category != QLatin1String("Equations")) {
            auto it = std::find_if(out.begin(), out.end(), [&](const auto& c) { return c.first == category; });
            if (it == out.end()) {
                out.emplace_back(category, std::vector<HelpDocument>{});
                it = out.end() - 1;
            }
            QStringList pages;
            for (const Entry& e : entries) {
                if (e.folder || e.linked_folder || !e.name.endsWith(QLatin1String(".html")))
                    continue;
                // A link loop or a chain longer than the system follows leads nowhere, neither
                // out nor in: named as the system names it, and not listed, since no read can
                // open it.
                if (e.link && e.link_error == ELOOP) {
                    logger().warning(QStringLiteral("跳过无法打开的文件: ") + detail::in_log(path + sep + e.name) +
                                     QStringLiteral(": ") + core::read_cause(ELOOP));
                    continue;
                }
                // A file of this folder lies inside; a link is judged by where it leads.
                if (e.link && e.leads_out) {
                    logger().warning(QStringLiteral("跳过帮助目录以外的文件: ") + detail::in_log(path + sep + e.name));
                    continue;
                }
                pages << e.name;
            }
            auto stem = [](const QString& name) {
                qsizetype start = 0;
                while (start < name.size() && name[start] == QLatin1Char('.'))
                    ++start;
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                return dot > start ? name.left(dot) : name;
            };
            if (pages.size() == 1 && core::neutralized(stem(pages[0])) == category) {
                it->second.push_back({category, path + sep + pages[0]});
            } else {
                for (const QString& p : pages)
                    it->second.push_back({core::neutralized(HelpWindow::_format_document_title(stem(p))), path + sep + p});
            }
        }
    }
    for (const Entry& e : entries) {
        if (!e.folder && !e.linked_folder)
            continue;
        const QString folder = path + sep + e.name;
        // A linked folder is never entered; one that leads out is named, as such pages are,
        // judged as it is now that the walk comes to it.
        if (e.linked_folder) {
            if (look_at_link(root, chain, e.name).outside)
                logger().warning(QStringLiteral("跳过帮助目录以外的文件夹: ") + detail::in_log(folder));
            continue;
        }
        detail::step(detail::Step::FolderToOpen, folder);
        const core::Descriptor sub = core::open_folder(fd, e.name);
        if (!sub) {
            // Exchanged for a link since the listing: judged as the link it is now.
            const int error = errno;
            if ((error == ELOOP || error == ENOTDIR) && look_at_link(root, chain, e.name).outside)
                logger().warning(QStringLiteral("跳过帮助目录以外的文件夹: ") + detail::in_log(folder));
            continue; // a folder that cannot be opened is passed over with everything below it
        }
        chain.push_back(sub.get());
        walk(root, chain, folder, out);
        chain.pop_back();
    }
}

// The digit run starting at `i` (decimal digits of any script), advanced past; leading zeros
// dropped so that the value compares by length first.
QString digit_run(const QString& s, qsizetype& i)
{
    QString run;
    while (i < s.size() && s[i].isDigit()) {
        run += QChar(u'0' + s[i].digitValue());
        ++i;
    }
    qsizetype zeros = 0;
    while (zeros + 1 < run.size() && run[zeros] == u'0')
        ++zeros;
    return run.mid(zeros);
}

// The path as the system resolves it when it opens the file ("link/.." is the link's parent), or
// empty when it resolves to nothing: a chain of links that never ends. A link whose target does
// not exist (yet) counts as its target; any other path that does not exist, as what its nearest
// folder that does exist resolves to.
QString real_path(const QString& path, int links = 0)
{
    // Past this many links the system gives up too (ELOOP).
    constexpr int kMostLinks = 40;
    const QFileInfo info(path);
    // On a loop Qt hands back the path itself, as if it were real: only a path that exists
    // resolves.
    if (info.exists())
        return info.canonicalFilePath();
    if (info.isSymLink())
        return links < kMostLinks ? real_path(info.symLinkTarget(), links + 1) : QString();
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return {};
    const QString folder = real_path(absolute.left(slash), links);
    return folder.isEmpty() ? QString() : folder + absolute.mid(slash);
}

} // namespace

bool inside_help_folder(const QString& path, const QString& folder)
{
    // Not judged at all: the name the system would be given is another one.
    if (detail::holds_control(path) || detail::holds_control(folder))
        return false;
    // The folder itself may be reached through a link (a per-user tree pointing at the installed
    // one): its own real path is the wall.
    const QFileInfo wall(folder);
    const QString root = wall.exists() ? wall.canonicalFilePath() : QString();
    if (root.isEmpty())
        return false;
    const QString real = real_path(path);
    return !real.isEmpty() && (real == root || real.startsWith(root + QLatin1Char('/')));
}

bool natural_less(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QString x = digit_run(a, i);
            const QString y = digit_run(b, j);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    return a < b; // equal by value ("01" and "1"): any fixed order will do
}

// ---- catalogue ------------------------------------------------------------------------------

DocStructure HelpWindow::scan_help_directory(const QString& help_dir)
{
    if (!QFileInfo::exists(help_dir)) {
        logger().error(QStringLiteral("错误: 帮助文档目录 ") + detail::in_log(help_dir) + QStringLiteral(" 不存在"));
        return {};
    }
    DocStructure out;
    QElapsedTimer timer;
    timer.start();
    // The help folder itself may be reached through a link (a per-user tree): it is the one
    // name followed; everything below it is reached from its descriptor.
    const detail::HelpFolder root(help_dir);
    if (root) {
        std::vector<int> chain;
        walk(root, chain, help_dir, out);
    }
    const double secs = double(timer.nsecsElapsed()) / 1e9;
    logger().info(QStringLiteral("扫描完成，耗时: ") + QString::number(core::round_to(secs, 2), 'f', 2) +
                  QStringLiteral("秒"));
    return out;
}

QString HelpWindow::_format_document_title(const QString& filename)
{
    if (filename.isEmpty() || !filename.contains(QLatin1Char('.')))
        return filename;
    const QList<uint> cps = filename.toUcs4();
    auto is_digit = [](uint c) {
        const auto cat = QChar::category(char32_t(c));
        return cat == QChar::Number_DecimalDigit || (QChar::digitValue(char32_t(c)) >= 0 && cat == QChar::Number_Other);
    };
    if (!is_digit(cps[0]))
        return filename;
    qsizetype run = 0;
    while (run < cps.size() && (is_digit(cps[run]) || cps[run] == '.'))
        ++run;
    if (run == cps.size())
        return filename;
    const QString head = QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), run);
    return head + QLatin1Char(' ') + filename.mid(head.size());
}

} // namespace help
