#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/program_tree.h"
#include "support/tree_listing.h"

// The program's own tree: a start from any folder ends in a complete tree. The installed
// resources are a small fixture; HOME is a temporary folder and XDG_DATA_HOME is unset, so the
// per-user tree is HOME/.local/share/Tesmorak. It reaches the installed parts by links and holds
// only what the user writes.
class ProgramTreeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void complete_tree_data();
    void complete_tree();
    void start_folder_data();
    void start_folder();
    void second_start_changes_nothing();
    void upgrade_refreshes_resources_and_keeps_users_files_data();
    void upgrade_refreshes_resources_and_keeps_users_files();
    void removed_installed_part_is_gone_data();
    void removed_installed_part_is_gone();
    void copied_tree_of_an_earlier_version_is_converted();
    void tree_of_copies_by_the_copying_versions_rules_data();
    void tree_of_copies_by_the_copying_versions_rules();
    void leftover_links_of_killed_starts_data();
    void leftover_links_of_killed_starts();
    void users_entry_at_an_installed_name_data();
    void users_entry_at_an_installed_name();
    void links_follow_the_installation_started();
    void data_home_without_home_data();
    void data_home_without_home();
    void relative_data_home_does_not_count();
    void tree_that_cannot_be_made_data();
    void tree_that_cannot_be_made();
    void old_stamp_under_linked_folders_removes_nothing_installed();
    void starts_at_once_on_a_fresh_home_data();
    void starts_at_once_on_a_fresh_home();
    void root_keeps_out_of_another_users_places_data();
    void root_keeps_out_of_another_users_places();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString installed_, home_, start_, user_;
    QString reported_;
    int reports_ = 0;
    QStringList mounts_;
    // Makes `folder` read-only for this process: a read-only tmpfs over it where we may mount
    // (root, whom permissions do not bind), else its permissions. The answer is the system's
    // cause in the user's words, or nothing when neither can be done.
    QString make_read_only(const QString& folder);
};

QString ProgramTreeTest::make_read_only(const QString& folder)
{
    if (::geteuid() != 0)
        return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner) ? QStringLiteral("没有写入权限")
                                                                                 : QString();
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        return QString();
    mounts_ << folder;
    return QStringLiteral("位于只读的文件系统上");
}

static void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

static QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

static void make_tree(const QString& root)
{
    for (const char* file : {"korpe/c - COPY.dxf", "korpe/c-tb.dxf", "korpe/fig.dxf",
                             "fonts/SourceHanSansSC-Regular.otf", "fonts/SourceHanSansSC-Bold.otf",
                             "logo/main.png", "LICENSE/EULA.txt"})
        write(root + QLatin1Char('/') + QString::fromUtf8(file), QByteArray("v1 ") + file);
    write(root + QStringLiteral("/PrivacyPolicy/隐私政策.txt"), "v1 privacy");
    write(root + QStringLiteral("/Tesmorak HELP/HELPContent/1软件简介/1软件简介.html"), "v1 help");
    write(root + QStringLiteral("/Tesmorak HELP/HELPContent/help.css"), "v1 css");
}

// What is at the path itself, links not followed.
static bool is_link(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

static bool is_real_folder(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool nothing_at(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0;
}

static QString link_target(const QString& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n <= 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(n)));
}

// The plain files below `root` (links not followed), relative: what the tree holds of its own.
static QStringList plain_files(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!is_link(path) && !is_real_folder(path))
            files << QDir(root).relativeFilePath(path);
    }
    files.sort();
    return files;
}


void ProgramTreeTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    installed_ = dir_->filePath(QStringLiteral("usr/share/tesmorak"));
    home_ = dir_->filePath(QStringLiteral("home"));
    start_ = dir_->filePath(QStringLiteral("start"));
    user_ = home_ + QStringLiteral("/.local/share/Tesmorak");
    make_tree(installed_);
    QDir().mkpath(home_);
    QDir().mkpath(start_);
    qputenv("HOME", home_.toUtf8());
    qunsetenv("XDG_DATA_HOME");
    QVERIFY(QDir::setCurrent(start_));
    reported_.clear();
    reports_ = 0;
    core::set_tree_error_report([this](const QString& text) {
        reported_ = text;
        ++reports_;
    });
}

void ProgramTreeTest::cleanup()
{
    QDir::setCurrent(QDir::tempPath());
    for (const QString& folder : std::as_const(mounts_))
        QVERIFY2(::umount2(QFile::encodeName(folder).constData(), MNT_DETACH) == 0, qPrintable(folder));
    mounts_.clear();
    QFile::setPermissions(home_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(user_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("XDG_DATA_HOME");
}

void ProgramTreeTest::complete_tree_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("complete");
    QTest::newRow("everything there") << QString() << true;
    QTest::newRow("no help pages") << QStringLiteral("Tesmorak HELP") << true;
    QTest::newRow("no condition template") << QStringLiteral("korpe/c - COPY.dxf") << false;
    QTest::newRow("no tray template") << QStringLiteral("korpe/c-tb.dxf") << false;
    QTest::newRow("no graphical template") << QStringLiteral("korpe/fig.dxf") << false;
    QTest::newRow("no regular font") << QStringLiteral("fonts/SourceHanSansSC-Regular.otf") << false;
    QTest::newRow("no bold font") << QStringLiteral("fonts/SourceHanSansSC-Bold.otf") << false;
}

void ProgramTreeTest::complete_tree()
{
    QFETCH(QString, removed);
    QFETCH(bool, complete);
    if (!removed.isEmpty()) {
        const QString path = installed_ + QLatin1Char('/') + removed;
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        // A folder of the file's name is not the file.
        if (!complete)
            QVERIFY(QDir().mkpath(path));
    }
    QCOMPARE(core::is_complete_tree(installed_), complete);
}

void ProgramTreeTest::start_folder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("stays");
    QTest::newRow("an empty folder") << QStringLiteral("start") << false;
    QTest::newRow("a complete tree") << QStringLiteral("run") << true;
    // The installed resources are read-only: their folder is no place for logs.
    QTest::newRow("the installed resources") << QStringLiteral("usr/share/tesmorak") << false;
}

void ProgramTreeTest::start_folder()
{
    QFETCH(QString, start);
    QFETCH(bool, stays);
    make_tree(dir_->filePath(QStringLiteral("run")));
    // What a developer's or an earlier user's tree holds must not reach a new user.
    write(installed_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(installed_ + QStringLiteral("/Log/tsmain.log"), "someone else's record");
    const QString folder = dir_->filePath(start);
    QVERIFY(QDir::setCurrent(folder));

    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    if (stays) {
        QCOMPARE(QDir::currentPath(), QFileInfo(folder).canonicalFilePath());
        QVERIFY(!QFileInfo::exists(user_));
        return;
    }
    QCOMPARE(QDir::currentPath(), QFileInfo(user_).canonicalFilePath());
    QVERIFY(core::is_complete_tree(user_));
    // Nothing is copied: the installed folders are links, and the folder the marker goes into is
    // a real one whose installed files are links.
    const QString installed = QFileInfo(installed_).canonicalFilePath();
    for (const QString& folder : {QStringLiteral("korpe"), QStringLiteral("fonts"), QStringLiteral("logo"),
                                  QStringLiteral("PrivacyPolicy"), QStringLiteral("Tesmorak HELP")})
        QCOMPARE(link_target(user_ + QLatin1Char('/') + folder), installed + QLatin1Char('/') + folder);
    QVERIFY(is_real_folder(user_ + QStringLiteral("/LICENSE")));
    QCOMPARE(link_target(user_ + QStringLiteral("/LICENSE/EULA.txt")), installed + QStringLiteral("/LICENSE/EULA.txt"));
    QCOMPARE(plain_files(user_), QStringList());
    QCOMPARE(read(user_ + QStringLiteral("/korpe/c-tb.dxf")), QByteArray("v1 korpe/c-tb.dxf"));
    QCOMPARE(read(user_ + QStringLiteral("/logo/main.png")), QByteArray("v1 logo/main.png"));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/EULA.txt")), QByteArray("v1 LICENSE/EULA.txt"));
    QCOMPARE(read(user_ + QStringLiteral("/PrivacyPolicy/隐私政策.txt")), QByteArray("v1 privacy"));
    QCOMPARE(read(user_ + QStringLiteral("/Tesmorak HELP/HELPContent/1软件简介/1软件简介.html")),
             QByteArray("v1 help"));
    QVERIFY(!QFileInfo::exists(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")));
    QVERIFY(!QFileInfo::exists(user_ + QStringLiteral("/Log")));
    if (start == QLatin1String("start"))
        QVERIFY(QDir(start_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void ProgramTreeTest::second_start_changes_nothing()
{
    QVERIFY(core::enter_program_tree(installed_));
    write(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(user_ + QStringLiteral("/Log/tsmain.log"), "first run\n");
    const QStringList before = tree_listing::entries(user_);

    QVERIFY(QDir::setCurrent(start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QCOMPARE(QDir::currentPath(), QFileInfo(user_).canonicalFilePath());
    QCOMPARE(tree_listing::entries(user_), before);
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")), QByteArray("accepted"));
    QCOMPARE(read(user_ + QStringLiteral("/Log/tsmain.log")), QByteArray("first run\n"));
}

void ProgramTreeTest::upgrade_refreshes_resources_and_keeps_users_files_data()
{
    QTest::addColumn<bool>("from_user_tree");
    QTest::newRow("started from another folder") << false;
    // The per-user tree is complete, yet it is no reason to skip the refresh.
    QTest::newRow("started inside the per-user tree") << true;
}

void ProgramTreeTest::upgrade_refreshes_resources_and_keeps_users_files()
{
    QFETCH(bool, from_user_tree);
    QVERIFY(core::enter_program_tree(installed_));
    write(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(user_ + QStringLiteral("/Log/tsmain.log"), "first run\n");

    // The newer version changes a template and the agreement, adds a page and drops one.
    write(installed_ + QStringLiteral("/korpe/c - COPY.dxf"), "v2 condition template");
    write(installed_ + QStringLiteral("/LICENSE/EULA.txt"), "v2 EULA");
    write(installed_ + QStringLiteral("/Tesmorak HELP/HELPContent/6图解求理论板/6图解求理论板.html"), "v2 page");
    QVERIFY(QFile::remove(installed_ + QStringLiteral("/Tesmorak HELP/HELPContent/1软件简介/1软件简介.html")));
    write(installed_ + QStringLiteral("/LICENSE/NOTICE.txt"), "v2 notice");
    write(installed_ + QStringLiteral("/samples/塔.dxf"), "v2 sample");

    QVERIFY(QDir::setCurrent(from_user_tree ? user_ : start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QCOMPARE(read(user_ + QStringLiteral("/korpe/c - COPY.dxf")), QByteArray("v2 condition template"));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/EULA.txt")), QByteArray("v2 EULA"));
    QCOMPARE(read(user_ + QStringLiteral("/Tesmorak HELP/HELPContent/6图解求理论板/6图解求理论板.html")),
             QByteArray("v2 page"));
    QVERIFY(!QFileInfo::exists(user_ + QStringLiteral("/Tesmorak HELP/HELPContent/1软件简介/1软件简介.html")));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/NOTICE.txt")), QByteArray("v2 notice"));
    QCOMPARE(read(user_ + QStringLiteral("/samples/塔.dxf")), QByteArray("v2 sample"));
    QCOMPARE(plain_files(user_), QStringList({QStringLiteral("LICENSE/agreement_accepted.txt"),
                                              QStringLiteral("Log/tsmain.log")}));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")), QByteArray("accepted"));
    QCOMPARE(read(user_ + QStringLiteral("/Log/tsmain.log")), QByteArray("first run\n"));
}

void ProgramTreeTest::removed_installed_part_is_gone_data()
{
    QTest::addColumn<QString>("removed");
    QTest::newRow("a file in a linked folder") << QStringLiteral("Tesmorak HELP/HELPContent/help.css");
    QTest::newRow("a file beside the marker") << QStringLiteral("LICENSE/EULA.txt");
    QTest::newRow("a whole folder") << QStringLiteral("logo");
}

// What the package no longer has is not found in the per-user tree: no stale copy, no dead link.
void ProgramTreeTest::removed_installed_part_is_gone()
{
    QFETCH(QString, removed);
    QVERIFY(core::enter_program_tree(installed_));
    QVERIFY(QFileInfo::exists(user_ + QLatin1Char('/') + removed));
    const QString path = installed_ + QLatin1Char('/') + removed;
    QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));

    QVERIFY(QDir::setCurrent(start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QVERIFY2(nothing_at(user_ + QLatin1Char('/') + removed), qPrintable(removed));
    QVERIFY(core::is_complete_tree(user_));
    QCOMPARE(plain_files(user_), QStringList());
}

// A tree that an earlier version filled with copies: the copies give way to links, what the user
// wrote stays. A copy of what this version no longer has stays too: whether the user changed it
// cannot be told.
void ProgramTreeTest::copied_tree_of_an_earlier_version_is_converted()
{
    make_tree(user_);
    write(user_ + QStringLiteral("/fonts/OldFace.otf"), "dropped since");
    write(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(user_ + QStringLiteral("/Log/tsmain.log"), "earlier runs\n");
    write(user_ + QStringLiteral("/korpe/我的模板.dxf"), "the user's own");
    QStringList copied = plain_files(user_);
    copied.removeAll(QStringLiteral("LICENSE/agreement_accepted.txt"));
    copied.removeAll(QStringLiteral("Log/tsmain.log"));
    copied.removeAll(QStringLiteral("korpe/我的模板.dxf"));
    write(user_ + QStringLiteral("/.installed-resources"),
          (QStringList{QStringLiteral("0123abcd")} + copied).join(QLatin1Char('\n')).toUtf8() + '\n');

    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QVERIFY(core::is_complete_tree(user_));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")), QByteArray("accepted"));
    QCOMPARE(read(user_ + QStringLiteral("/Log/tsmain.log")), QByteArray("earlier runs\n"));
    QCOMPARE(plain_files(user_), QStringList({QStringLiteral("LICENSE/agreement_accepted.txt"),
                                              QStringLiteral("Log/tsmain.log"),
                                              QStringLiteral("fonts/OldFace.otf"),
                                              QStringLiteral("korpe/我的模板.dxf")}));
    const QString installed = QFileInfo(installed_).canonicalFilePath();
    QCOMPARE(read(user_ + QStringLiteral("/fonts/OldFace.otf")), QByteArray("dropped since"));
    QCOMPARE(link_target(user_ + QStringLiteral("/fonts/SourceHanSansSC-Bold.otf")),
             installed + QStringLiteral("/fonts/SourceHanSansSC-Bold.otf"));
    const std::vector<core::TreeNote> notes = core::take_tree_notes();
    QCOMPARE(int(notes.size()), 1);
    QVERIFY2(notes.front().text.contains(user_ + QStringLiteral("/fonts/OldFace.otf")), qPrintable(notes.front().text));
    QCOMPARE(link_target(user_ + QStringLiteral("/logo")), installed + QStringLiteral("/logo"));
    // The folder with the user's file stays, its installed files linked into it.
    QVERIFY(is_real_folder(user_ + QStringLiteral("/korpe")));
    QCOMPARE(link_target(user_ + QStringLiteral("/korpe/c-tb.dxf")), installed + QStringLiteral("/korpe/c-tb.dxf"));
    QCOMPARE(read(user_ + QStringLiteral("/korpe/c-tb.dxf")), QByteArray("v1 korpe/c-tb.dxf"));

    // Once it holds nothing of the user's, it becomes a link like the others.
    QVERIFY(QFile::remove(user_ + QStringLiteral("/korpe/我的模板.dxf")));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(link_target(user_ + QStringLiteral("/korpe")), installed + QStringLiteral("/korpe"));
}

// A per-user tree as the versions that copied made it: every installed file copied beside its
// place and renamed into it, then, last, the stamp written through QSaveFile: the fingerprint of
// what was installed (name, size and time of each file), then the files copied.
static void make_tree_of_copies(const QString& installed, const QString& user)
{
    QStringList files;
    QDirIterator it(installed, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(installed).relativeFilePath(it.next());
        if (!relative.startsWith(QLatin1String("Log/")) && relative != QLatin1String("LICENSE/agreement_accepted.txt"))
            files << relative;
    }
    files.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& relative : std::as_const(files)) {
        const QFileInfo info(installed + QLatin1Char('/') + relative);
        hash.addData((relative + QLatin1Char('\t') + QString::number(info.size()) + QLatin1Char('\t') +
                      QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n'))
                         .toUtf8());
    }
    for (const QString& relative : std::as_const(files)) {
        const QString target = user + QLatin1Char('/') + relative;
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        const QString part = target + QStringLiteral(".part");
        QFile::remove(part);
        QVERIFY(QFile(installed + QLatin1Char('/') + relative).copy(part));
        QVERIFY(std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0);
    }
    QSaveFile out(user + QStringLiteral("/.installed-resources"));
    const QByteArray text =
        (QStringList{QString::fromLatin1(hash.result().toHex())} + files).join(QLatin1Char('\n')).toUtf8() + '\n';
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit());
}

// Until the file system's clock has moved past the change time of `path`: a change made after
// this is seen as later, however coarse the file system's times.
static void wait_until_past(const QString& path)
{
    struct stat then;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &then) == 0);
    const QString probe = path + QStringLiteral(".clock");
    auto past = [&] {
        write(probe, "tick");
        struct stat now;
        return ::stat(QFile::encodeName(probe).constData(), &now) == 0 &&
               (now.st_ctim.tv_sec > then.st_ctim.tv_sec ||
                (now.st_ctim.tv_sec == then.st_ctim.tv_sec && now.st_ctim.tv_nsec > then.st_ctim.tv_nsec));
    };
    QTRY_VERIFY_WITH_TIMEOUT(past(), 10000);
    QVERIFY(QFile::remove(probe));
}

void ProgramTreeTest::tree_of_copies_by_the_copying_versions_rules_data()
{
    QTest::addColumn<QString>("edit");
    // Every file of the new version differs from the copies (so do fonts of two builds): the
    // copies are still the program's.
    QTest::newRow("left as that version made it") << QString();
    QTest::newRow("one template edited since") << QStringLiteral("edited");
    // Its content's time put back to before the stamp (cp -p, touch -r): the change time tells.
    QTest::newRow("one template edited, its time put back") << QStringLiteral("time put back");
}

// An upgrade from a tree that a version which copied its resources made: only what the user
// changed since that version's stamp is the user's and set aside, with one line in the log; every
// other copy gives way to a link.
void ProgramTreeTest::tree_of_copies_by_the_copying_versions_rules()
{
    QFETCH(QString, edit);
    make_tree_of_copies(installed_, user_);
    write(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(user_ + QStringLiteral("/Log/tsmain.log"), "earlier runs\n");
    // The new version: every installed file has other bytes.
    for (const QString& file : plain_files(installed_))
        write(installed_ + QLatin1Char('/') + file, QByteArray("v2 ") + file.toUtf8());
    const QString stamp = user_ + QStringLiteral("/.installed-resources");
    const QString edited = user_ + QStringLiteral("/korpe/c-tb.dxf");
    if (!edit.isEmpty()) {
        wait_until_past(stamp);
        write(edited, "my title block");
        if (edit == QLatin1String("time put back")) {
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(stamp).constData(), &st) == 0);
            timespec times[2] = {st.st_atim, st.st_mtim};
            times[0].tv_sec -= 3600;
            times[1].tv_sec -= 3600;
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(edited).constData(), times, 0) == 0);
        }
    }

    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    const std::vector<core::TreeNote> notes = core::take_tree_notes();
    QVERIFY(core::is_complete_tree(user_));
    QVERIFY(nothing_at(stamp));
    QStringList own = {QStringLiteral("LICENSE/agreement_accepted.txt"), QStringLiteral("Log/tsmain.log")};
    const QString installed = QFileInfo(installed_).canonicalFilePath();
    if (edit.isEmpty()) {
        QCOMPARE(int(notes.size()), 0);
        for (const QString& folder : {QStringLiteral("korpe"), QStringLiteral("fonts"), QStringLiteral("logo"),
                                      QStringLiteral("PrivacyPolicy"), QStringLiteral("Tesmorak HELP")})
            QCOMPARE(link_target(user_ + QLatin1Char('/') + folder), installed + QLatin1Char('/') + folder);
    } else {
        const QStringList asides =
            QDir(user_ + QStringLiteral("/korpe")).entryList({QStringLiteral("c-tb.dxf.用户文件.*")}, QDir::Files);
        QCOMPARE(asides.size(), 1);
        const QString aside = user_ + QStringLiteral("/korpe/") + asides.first();
        QCOMPARE(read(aside), QByteArray("my title block"));
        own << QStringLiteral("korpe/") + asides.first();
        QCOMPARE(int(notes.size()), 1);
        QCOMPARE(notes.front().level, core::Level::Warning);
        QVERIFY2(notes.front().text.contains(edited) && notes.front().text.contains(aside), qPrintable(notes.front().text));
        QCOMPARE(link_target(edited), installed + QStringLiteral("/korpe/c-tb.dxf"));
    }
    own.sort();
    QCOMPARE(plain_files(user_), own);
    for (const QString& file : plain_files(installed_))
        QVERIFY2(read(user_ + QLatin1Char('/') + file) == read(installed_ + QLatin1Char('/') + file), qPrintable(file));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")), QByteArray("accepted"));
    QCOMPARE(read(user_ + QStringLiteral("/Log/tsmain.log")), QByteArray("earlier runs\n"));
}

// A process number no process can have: past the system's highest.
static qint64 number_of_no_process()
{
    QFile f(QStringLiteral("/proc/sys/kernel/pid_max"));
    const qint64 max = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    return (max > 0 ? max : 4194304) + 1;
}

void ProgramTreeTest::leftover_links_of_killed_starts_data()
{
    QTest::addColumn<QString>("name");     // below the per-user tree; %1 is the process number
    QTest::addColumn<QString>("kind");     // what it is: "link" to `target`, or "file"
    QTest::addColumn<QString>("target");   // below the installed tree
    QTest::addColumn<QString>("process");  // whose number it carries: "gone" or "running"
    QTest::addColumn<bool>("removed");
    QTest::newRow("beside the agreement text") << "LICENSE/EULA.txt.link-%1" << "link" << "LICENSE/EULA.txt" << "gone" << true;
    QTest::newRow("beside a folder's link") << "korpe.link-%1" << "link" << "korpe" << "gone" << true;
    // A start at work between making its link and renaming it.
    QTest::newRow("of a start still running") << "LICENSE/EULA.txt.link-%1" << "link" << "LICENSE/EULA.txt" << "running" << false;
    // Only what the program makes there is its own.
    QTest::newRow("a file of that name") << "LICENSE/EULA.txt.link-%1" << "file" << QString() << "gone" << false;
    QTest::newRow("a link of that name elsewhere") << "LICENSE/EULA.txt.link-%1" << "link" << "logo/main.png" << "gone" << false;
    QTest::newRow("a link to no installed name") << "LICENSE/mine.link-%1" << "link" << "LICENSE/EULA.txt" << "gone" << false;
    // In a folder of the program's own things it counts as one of them: the folder becomes a link.
    QTest::newRow("in a folder of copies") << "logo/main.png.link-%1" << "link" << "logo/main.png" << "gone" << true;
}

// A start killed between making a link beside its name and renaming it over the name leaves
// "<name>.link-<process>": a later start removes it when that process is gone, and nothing else.
void ProgramTreeTest::leftover_links_of_killed_starts()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, target);
    QFETCH(QString, process);
    QFETCH(bool, removed);
    QVERIFY(core::enter_program_tree(installed_));
    const QString installed = QFileInfo(installed_).canonicalFilePath();
    QProcess running;
    qint64 number = number_of_no_process();
    if (process == QLatin1String("running")) {
        running.start(QStringLiteral("cat"), {});
        QVERIFY(running.waitForStarted());
        number = running.processId();
    }
    const auto stopped = qScopeGuard([&] {
        running.closeWriteChannel();
        running.waitForFinished();
    });
    if (name.startsWith(QLatin1String("logo/"))) {
        // A folder an earlier version filled with copies.
        QVERIFY(QFile::remove(user_ + QStringLiteral("/logo")));
        QVERIFY(QDir().mkpath(user_ + QStringLiteral("/logo")));
        QVERIFY(QFile::copy(installed_ + QStringLiteral("/logo/main.png"), user_ + QStringLiteral("/logo/main.png")));
    }
    const QString at = user_ + QLatin1Char('/') + name.arg(number);
    if (kind == QLatin1String("file"))
        write(at, "the user's own");
    else
        QVERIFY(QFile::link(installed + QLatin1Char('/') + target, at));

    QVERIFY(QDir::setCurrent(start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QVERIFY(core::is_complete_tree(user_));
    QCOMPARE(nothing_at(at), removed);
    if (!removed && kind == QLatin1String("file"))
        QCOMPARE(read(at), QByteArray("the user's own"));
    if (!removed && kind == QLatin1String("link"))
        QCOMPARE(link_target(at), installed + QLatin1Char('/') + target);
    if (name.startsWith(QLatin1String("logo/")))
        QCOMPARE(link_target(user_ + QStringLiteral("/logo")), installed + QStringLiteral("/logo"));
    // What the program put there is in order: the agreement text is its link.
    QCOMPARE(link_target(user_ + QStringLiteral("/LICENSE/EULA.txt")), installed + QStringLiteral("/LICENSE/EULA.txt"));
}

void ProgramTreeTest::users_entry_at_an_installed_name_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("outcome");
    // Where the user's bytes must be found afterwards: below the entry, or below what it was
    // set aside as ("" for that itself).
    QTest::addColumn<QString>("survivor");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("a file where a folder goes")
        << QStringLiteral("file for folder") << QStringLiteral("logo") << QStringLiteral("set aside") << QString()
        << QByteArray("my logo");
    QTest::newRow("an annotated agreement text")
        << QStringLiteral("annotated") << QStringLiteral("LICENSE/EULA.txt") << QStringLiteral("kept") << QString()
        << QByteArray("v1 LICENSE/EULA.txt\n-- read on 2026-12-20");
    QTest::newRow("a folder of templates, one edited")
        << QStringLiteral("templates folder") << QStringLiteral("korpe/c - COPY.dxf") << QStringLiteral("kept")
        << QString() << QByteArray("my title block");
    QTest::newRow("a folder where a file goes")
        << QStringLiteral("folder for file") << QStringLiteral("LICENSE/EULA.txt") << QStringLiteral("set aside")
        << QStringLiteral("mine.txt") << QByteArray("mine");
    QTest::newRow("a link to the user's own templates")
        << QStringLiteral("own templates link") << QStringLiteral("korpe") << QStringLiteral("kept")
        << QStringLiteral("c - COPY.dxf") << QByteArray("my title block");
    QTest::newRow("a link to a file where a folder goes")
        << QStringLiteral("file link for folder") << QStringLiteral("logo") << QStringLiteral("set aside")
        << QString() << QByteArray("my picture");
    // What the program itself could have put there gives way without a word.
    QTest::newRow("a folder of unchanged copies")
        << QStringLiteral("unchanged copies") << QStringLiteral("logo") << QStringLiteral("replaced") << QString()
        << QByteArray();
    QTest::newRow("an edited copy listed in the old stamp")
        << QStringLiteral("edited stamped copy") << QStringLiteral("korpe/c - COPY.dxf") << QStringLiteral("set aside")
        << QString() << QByteArray("my title block");
}

// A start replaces only what the program put there; what the user put at an installed name
// stays and is used, or, where the program needs another kind of entry, is set aside under a
// name that says whose it is. Either way the log says so.
void ProgramTreeTest::users_entry_at_an_installed_name()
{
    QFETCH(QString, fixture);
    QFETCH(QString, entry);
    QFETCH(QString, outcome);
    QFETCH(QString, survivor);
    QFETCH(QByteArray, content);
    const QString installed = QFileInfo(installed_).canonicalFilePath();
    const QString at = user_ + QLatin1Char('/') + entry;
    const QString mine = dir_->filePath(QStringLiteral("mine"));
    if (fixture == QLatin1String("edited stamped copy")) {
        make_tree(user_);
        const QStringList copied = plain_files(user_);
        write(user_ + QStringLiteral("/.installed-resources"),
              (QStringList{QStringLiteral("0123abcd")} + copied).join(QLatin1Char('\n')).toUtf8() + '\n');
        write(at, content);
    } else {
        QVERIFY(core::enter_program_tree(installed_));
        (void)core::take_tree_notes();
        // The user takes away the link that stood there.
        const QString link = fixture == QLatin1String("templates folder") ? user_ + QStringLiteral("/korpe") : at;
        QVERIFY(is_link(link));
        QVERIFY(QFile::remove(link));
    }
    if (fixture == QLatin1String("file for folder") || fixture == QLatin1String("annotated")) {
        write(at, content);
    } else if (fixture == QLatin1String("templates folder") || fixture == QLatin1String("own templates link")) {
        const QString folder = fixture == QLatin1String("own templates link") ? mine + QStringLiteral("/korpe")
                                                                              : user_ + QStringLiteral("/korpe");
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"c - COPY.dxf", "c-tb.dxf", "fig.dxf"})
            QVERIFY(QFile::copy(installed_ + QStringLiteral("/korpe/") + QString::fromUtf8(name),
                                folder + QLatin1Char('/') + QString::fromUtf8(name)));
        write(folder + QStringLiteral("/c - COPY.dxf"), content);
        if (fixture == QLatin1String("own templates link"))
            QVERIFY(QFile::link(folder, at));
    } else if (fixture == QLatin1String("folder for file")) {
        write(at + QLatin1Char('/') + survivor, content);
    } else if (fixture == QLatin1String("file link for folder")) {
        write(mine + QStringLiteral("/picture.png"), content);
        QVERIFY(QFile::link(mine + QStringLiteral("/picture.png"), at));
    } else if (fixture == QLatin1String("unchanged copies")) {
        QVERIFY(QDir().mkpath(at));
        QVERIFY(QFile::copy(installed_ + QStringLiteral("/logo/main.png"), at + QStringLiteral("/main.png")));
    }

    QVERIFY(QDir::setCurrent(start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    const std::vector<core::TreeNote> notes = core::take_tree_notes();
    QVERIFY(core::is_complete_tree(user_));

    // What the user had is found where the outcome puts it.
    const QString folder = QFileInfo(at).path();
    const QStringList asides = QDir(folder).entryList(
        {QFileInfo(at).fileName() + QStringLiteral(".用户文件.*")},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QString kept_as = at;
    if (outcome == QLatin1String("set aside")) {
        QCOMPARE(asides.size(), 1);
        // The time it was set aside, to the minute.
        QVERIFY2(QRegularExpression(QStringLiteral("\\.用户文件\\.\\d{8}-\\d{4}$")).match(asides.first()).hasMatch(),
                 qPrintable(asides.first()));
        kept_as = folder + QLatin1Char('/') + asides.first();
    } else {
        QCOMPARE(asides, QStringList());
    }
    if (!content.isEmpty())
        QCOMPARE(read(survivor.isEmpty() ? kept_as : kept_as + QLatin1Char('/') + survivor), content);

    // The rest of the tree shows what is installed, through links, and the entry too unless it
    // was kept.
    const bool kept = outcome == QLatin1String("kept");
    if (!kept)
        QCOMPARE(link_target(at), installed + QLatin1Char('/') + entry);
    for (const QString& file : plain_files(installed_)) {
        if (kept && (file == entry || file.startsWith(entry + QLatin1Char('/'))))
            continue;
        QVERIFY2(read(user_ + QLatin1Char('/') + file) == read(installed_ + QLatin1Char('/') + file), qPrintable(file));
    }
    for (const QString& file : plain_files(user_)) {
        const QString path = user_ + QLatin1Char('/') + file;
        QVERIFY2(path == kept_as || path.startsWith(kept_as + QLatin1Char('/')), qPrintable(file));
    }

    if (outcome == QLatin1String("replaced")) {
        QCOMPARE(int(notes.size()), 0);
    } else {
        QCOMPARE(int(notes.size()), 1);
        QCOMPARE(notes.front().level, kept ? core::Level::Info : core::Level::Warning);
        QVERIFY2(notes.front().text.contains(at) && notes.front().text.contains(kept_as),
                 qPrintable(notes.front().text));
    }

    // The next start finds everything in order: nothing is set aside twice, nothing re-made.
    const QStringList before = tree_listing::entries(user_);
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(tree_listing::entries(user_), before);
    QCOMPARE(int(core::take_tree_notes().size()), kept ? 1 : 0);
}

// A program of another installation (the build's own, say) started from outside its tree takes
// the same per-user tree: its links then lead to that installation's resources.
void ProgramTreeTest::links_follow_the_installation_started()
{
    QVERIFY(core::enter_program_tree(installed_));
    write(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(user_ + QStringLiteral("/Log/tsmain.log"), "first run\n");
    const QString other = dir_->filePath(QStringLiteral("build/run"));
    make_tree(other);
    write(other + QStringLiteral("/korpe/c-tb.dxf"), "built");

    QVERIFY(core::enter_program_tree(other));
    QCOMPARE(reports_, 0);
    const QString built = QFileInfo(other).canonicalFilePath();
    for (const QString& entry : {QStringLiteral("korpe"), QStringLiteral("fonts"), QStringLiteral("LICENSE/EULA.txt")})
        QCOMPARE(link_target(user_ + QLatin1Char('/') + entry), built + QLatin1Char('/') + entry);
    QCOMPARE(read(user_ + QStringLiteral("/korpe/c-tb.dxf")), QByteArray("built"));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")), QByteArray("accepted"));
    QCOMPARE(read(user_ + QStringLiteral("/Log/tsmain.log")), QByteArray("first run\n"));
}

void ProgramTreeTest::data_home_without_home_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::newRow("HOME unset") << QByteArray();
    QTest::newRow("HOME relative") << QByteArray("relhome");
}

// The data location comes from XDG_DATA_HOME when that is set; only without it is HOME needed.
void ProgramTreeTest::data_home_without_home()
{
    QFETCH(QByteArray, home);
    const QString data = dir_->filePath(QStringLiteral("data"));
    if (home.isEmpty())
        qunsetenv("HOME");
    else
        qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", data.toUtf8());
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QCOMPARE(QDir::currentPath(), QFileInfo(data + QStringLiteral("/Tesmorak")).canonicalFilePath());
    QVERIFY(core::is_complete_tree(data + QStringLiteral("/Tesmorak")));
}

// The XDG rules: a relative XDG_DATA_HOME is no data location; the tree goes below HOME, not
// below the folder the program was started in.
void ProgramTreeTest::relative_data_home_does_not_count()
{
    qputenv("XDG_DATA_HOME", "data");
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QCOMPARE(QDir::currentPath(), QFileInfo(user_).canonicalFilePath());
    QVERIFY(core::is_complete_tree(user_));
    QVERIFY(QDir(start_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void ProgramTreeTest::tree_that_cannot_be_made_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("cause");
    // %1 is the per-user tree, %2 the cause of a read-only folder.
    QTest::newRow("read-only home") << QStringLiteral("read-only home") << QStringLiteral("无法创建目录: %1: %2");
    QTest::newRow("a file where the tree goes")
        << QStringLiteral("file") << QStringLiteral("无法创建目录: %1: 路径中有一段是文件，不是文件夹");
    QTest::newRow("a link that leads nowhere where the tree goes")
        << QStringLiteral("dangling link")
        << QStringLiteral("无法创建目录: %1: 这是一个符号链接，它指向的位置不存在：%4");
    QTest::newRow("resources not installed") << QStringLiteral("no resources")
                                             << QStringLiteral("安装的程序资源不完整或不存在");
    // The folder of the agreement marker is the first thing made in it.
    QTest::newRow("read-only tree") << QStringLiteral("read-only tree")
                                    << QStringLiteral("无法创建目录: %1/LICENSE: %2");
    // Its links would take the place of the installed files.
    QTest::newRow("the tree is the installed folder")
        << QStringLiteral("tree is installed") << QStringLiteral("%1 就是安装的程序资源 %3");
    // Qt would answer the root folder for a missing home: nothing may be made there.
    QTest::newRow("HOME unset") << QStringLiteral("HOME unset") << QStringLiteral("找不到用户的数据目录（HOME 未设置）");
    QTest::newRow("HOME empty") << QStringLiteral("HOME empty") << QStringLiteral("找不到用户的数据目录（HOME 未设置）");
    QTest::newRow("HOME unset, XDG_DATA_HOME relative")
        << QStringLiteral("HOME unset, relative data home") << QStringLiteral("找不到用户的数据目录（HOME 未设置）");
    // A relative home would put a tree below whatever folder the program was started in.
    QTest::newRow("HOME relative") << QStringLiteral("HOME relative")
                                   << QStringLiteral("找不到用户的数据目录（HOME 不是绝对路径: relhome）");
    QTest::newRow("HOME relative, XDG_DATA_HOME relative")
        << QStringLiteral("HOME relative, relative data home")
        << QStringLiteral("找不到用户的数据目录（HOME 不是绝对路径: relhome）");
}

void ProgramTreeTest::tree_that_cannot_be_made()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, cause);
    QString read_only;
    if (obstacle == QLatin1String("read-only home")) {
        read_only = make_read_only(home_);
        if (read_only.isEmpty())
            QSKIP("neither a read-only mount nor permissions can be had here");
    } else if (obstacle == QLatin1String("file")) {
        write(home_ + QStringLiteral("/.local"), "not a folder");
    } else if (obstacle == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(home_ + QStringLiteral("/gone"), home_ + QStringLiteral("/.local")));
    } else if (obstacle == QLatin1String("read-only tree")) {
        QVERIFY(QDir().mkpath(user_));
        read_only = make_read_only(user_);
        if (read_only.isEmpty())
            QSKIP("neither a read-only mount nor permissions can be had here");
    } else if (obstacle == QLatin1String("HOME unset")) {
        qunsetenv("HOME");
    } else if (obstacle == QLatin1String("HOME unset, relative data home")) {
        qunsetenv("HOME");
        qputenv("XDG_DATA_HOME", "data");
    } else if (obstacle == QLatin1String("tree is installed")) {
        QVERIFY(QDir().mkpath(QFileInfo(user_).path()));
        QVERIFY(QFile::link(installed_, user_));
    } else if (obstacle == QLatin1String("HOME relative")) {
        qputenv("HOME", "relhome");
    } else if (obstacle == QLatin1String("HOME relative, relative data home")) {
        qputenv("HOME", "relhome");
        qputenv("XDG_DATA_HOME", "data");
    } else if (obstacle == QLatin1String("HOME empty")) {
        qputenv("HOME", QByteArray());
    } else {
        QVERIFY(QFile::remove(installed_ + QStringLiteral("/korpe/fig.dxf")));
    }

    const bool root_tree_was_there = QFileInfo::exists(QStringLiteral("/.local/share/Tesmorak"));
    const QStringList installed_files = plain_files(installed_);

    QVERIFY(!core::enter_program_tree(installed_));
    QCOMPARE(reports_, 1);
    if (cause.contains(QLatin1String("%4")))
        cause = cause.arg(user_, home_ + QStringLiteral("/gone"));
    else if (cause.contains(QLatin1String("%3")))
        cause = cause.arg(user_, QFileInfo(installed_).canonicalFilePath());
    else if (cause.contains(QLatin1String("%2")))
        cause = cause.arg(user_, read_only);
    else if (cause.contains(QLatin1String("%1")))
        cause = cause.arg(user_);
    QVERIFY2(reported_.startsWith(QStringLiteral("无法建立程序的用户目录: ") + cause), qPrintable(reported_));
    QCOMPARE(QDir::currentPath(), QFileInfo(start_).canonicalFilePath());
    QVERIFY(QDir(start_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.local/share/Tesmorak")), root_tree_was_there);
    QCOMPARE(plain_files(installed_), installed_files);
}

// A version of the program that copied its resources wrote its stamp over a tree of links: as
// root its copies went through the folder links onto the installed files themselves. Whatever
// that stamp lists, the conversion removes nothing outside the per-user tree.
void ProgramTreeTest::old_stamp_under_linked_folders_removes_nothing_installed()
{
    QVERIFY(core::enter_program_tree(installed_));
    QStringList installed_files = plain_files(installed_);
    QMap<QString, QByteArray> before;
    for (const QString& relative : std::as_const(installed_files))
        before.insert(relative, read(installed_ + QLatin1Char('/') + relative));
    // Every installed file, plus paths that climb out of the tree.
    write(user_ + QStringLiteral("/.installed-resources"),
          (QStringList{QStringLiteral("0123abcd")} + installed_files +
           QStringList{QStringLiteral("../../../../usr/share/tesmorak/korpe/fig.dxf"),
                       installed_ + QStringLiteral("/fonts/SourceHanSansSC-Bold.otf")})
                  .join(QLatin1Char('\n'))
                  .toUtf8() +
              '\n');

    QVERIFY(QDir::setCurrent(start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(read(installed_ + QLatin1Char('/') + it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(plain_files(installed_), installed_files);
    QVERIFY(nothing_at(user_ + QStringLiteral("/.installed-resources")));
    QVERIFY(core::is_complete_tree(user_));
    QCOMPARE(plain_files(user_), QStringList());
}

void ProgramTreeTest::starts_at_once_on_a_fresh_home_data()
{
    QTest::addColumn<QString>("home");
    // What the tree holds of its own afterwards, one pattern a file.
    QTest::addColumn<QStringList>("own");
    QTest::newRow("no tree yet") << QStringLiteral("fresh") << QStringList();
    // The conversion of a tree of copies, raced by the other starts.
    QTest::newRow("a tree of copies") << QStringLiteral("copies")
                                      << QStringList{QStringLiteral("LICENSE/agreement_accepted\\.txt")};
    // Set aside once, not once a start.
    QTest::newRow("a file of the user's where a folder goes")
        << QStringLiteral("users logo") << QStringList{QStringLiteral("logo\\.用户文件\\.\\d{8}-\\d{4}")};
}

// A double click on the menu entry: several programs make the same tree at the same moment.
// Each runs the tree's set-up in a process of its own; none may take what another made for a
// failure, and the tree they leave is the one a single start makes.
void ProgramTreeTest::starts_at_once_on_a_fresh_home()
{
    QFETCH(QString, home);
    QFETCH(QStringList, own);
    const int rounds = 100;
    const int starts = 4;
    const QString installed = QFileInfo(installed_).canonicalFilePath();
    for (int round = 0; round < rounds; ++round) {
        const QString round_home = dir_->filePath(QStringLiteral("home-%1").arg(round));
        const QString tree = round_home + QStringLiteral("/.local/share/Tesmorak");
        QVERIFY(QDir().mkpath(round_home));
        if (home == QLatin1String("copies")) {
            make_tree(tree);
            write(tree + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
            QStringList copied = plain_files(tree);
            copied.removeAll(QStringLiteral("LICENSE/agreement_accepted.txt"));
            write(tree + QStringLiteral("/.installed-resources"),
                  (QStringList{QStringLiteral("0123abcd")} + copied).join(QLatin1Char('\n')).toUtf8() + '\n');
        } else if (home == QLatin1String("users logo")) {
            write(tree + QStringLiteral("/logo"), "my logo");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), round_home);
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < starts; ++i) {
            auto child = std::make_unique<QProcess>();
            child->setProcessEnvironment(env);
            child->setWorkingDirectory(start_);
            child->start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                         {QStringLiteral("--enter-tree"), installed_});
            QVERIFY(child->waitForStarted());
            children.push_back(std::move(child));
        }
        // All waiting on their standard input: closing it lets them go at the same moment.
        for (auto& child : children)
            child->closeWriteChannel();
        for (auto& child : children) {
            QVERIFY(child->waitForFinished(30000));
            const QByteArray error = child->readAllStandardError();
            QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                     qPrintable(QStringLiteral("round %1: ").arg(round) + QString::fromUtf8(error)));
        }
        QVERIFY(core::is_complete_tree(tree));
        for (const QString& folder : {QStringLiteral("korpe"), QStringLiteral("fonts"), QStringLiteral("logo"),
                                      QStringLiteral("PrivacyPolicy"), QStringLiteral("Tesmorak HELP")})
            QCOMPARE(link_target(tree + QLatin1Char('/') + folder), installed + QLatin1Char('/') + folder);
        QVERIFY(is_real_folder(tree + QStringLiteral("/LICENSE")));
        QCOMPARE(link_target(tree + QStringLiteral("/LICENSE/EULA.txt")), installed + QStringLiteral("/LICENSE/EULA.txt"));
        const QStringList files = plain_files(tree);
        QCOMPARE(files.size(), own.size());
        for (qsizetype i = 0; i < own.size(); ++i)
            QVERIFY2(QRegularExpression(QLatin1Char('^') + own[i] + QLatin1Char('$')).match(files[i]).hasMatch(),
                     qPrintable(files[i]));
        if (home == QLatin1String("users logo"))
            QCOMPARE(read(tree + QLatin1Char('/') + files.first()), QByteArray("my logo"));
        // Nothing half made is left: no link beside its name, no stamp.
        QStringList expected = {QStringLiteral("LICENSE"), QStringLiteral("PrivacyPolicy"),
                                QStringLiteral("Tesmorak HELP"), QStringLiteral("fonts"),
                                QStringLiteral("korpe"), QStringLiteral("logo")};
        for (const QString& file : files)
            if (!expected.contains(file.section(QLatin1Char('/'), 0, 0)))
                expected << file.section(QLatin1Char('/'), 0, 0);
        expected.sort();
        QStringList entries;
        QDirIterator it(tree, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext())
            entries << it.next().section(QLatin1Char('/'), -1);
        entries.sort();
        QCOMPARE(entries, expected);
        QCOMPARE(QDir(tree + QStringLiteral("/LICENSE")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                   QDir::NoDotAndDotDot),
                 home == QLatin1String("copies")
                     ? QStringList({QStringLiteral("agreement_accepted.txt"), QStringLiteral("EULA.txt")})
                     : QStringList({QStringLiteral("EULA.txt")}));
    }
}

// Gives everything below `path`, itself included, to `uid`, links not followed.
static void give_to(const QString& path, uid_t uid)
{
    QVERIFY(::lchown(QFile::encodeName(path).constData(), uid, uid) == 0);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY(::lchown(QFile::encodeName(it.next()).constData(), uid, uid) == 0);
}


void ProgramTreeTest::root_keeps_out_of_another_users_places_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("moved");   // the variable the note names; empty for no move to root's home
    QTest::addColumn<bool>("enters");
    // sudo -E, su -m or env HOME=… from a user's desktop, before that user ever started the program.
    QTest::newRow("HOME of another user, no ~/.local yet") << "fresh" << "HOME" << true;
    QTest::newRow("HOME of another user, with the user's tree") << "users tree" << "HOME" << true;
    QTest::newRow("the data folder in another user's home") << "data home" << "XDG_DATA_HOME" << true;
    // The tree the program would stay in is another user's (a user's own build, say).
    QTest::newRow("started inside another user's tree") << "started inside" << "" << true;
    // Only the user's run-time folder is left out.
    QTest::newRow("root's own home, the user's run-time folder") << "own home" << "" << true;
    // Where root's own home is no better, the start says so and ends, and writes nothing.
    QTest::newRow("root's home in the password database another user's") << "root home others" << "HOME" << false;
}

// Run as root, the program makes and changes nothing in a place that belongs to another user: it
// works in root's own home from the password database and its log says so. Each start runs in a
// process of its own whose /root is a scratch folder (and, where the row needs it, whose password
// database is a scratch file).
void ProgramTreeTest::root_keeps_out_of_another_users_places()
{
    QFETCH(QString, fixture);
    QFETCH(QString, moved);
    QFETCH(bool, enters);
    if (::geteuid() != 0)
        QSKIP("only root can be tested as root");
    const uid_t nobody = 65534;
    const QString other = dir_->filePath(QStringLiteral("users/u"));
    const QString root_home = dir_->filePath(QStringLiteral("root-home"));
    QVERIFY(QDir().mkpath(other) && QDir().mkpath(root_home));
    write(other + QStringLiteral("/.Xauthority"), "the user's display key");
    QVERIFY(QDir().mkpath(other + QStringLiteral("/runtime")));
    QString passwd;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XAUTHORITY"})
        env.remove(QString::fromUtf8(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), other + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("HOME"), other);
    QString start = start_;
    if (fixture == QLatin1String("users tree")) {
        qputenv("HOME", other.toUtf8());
        QVERIFY(core::enter_program_tree(installed_));
        write(other + QStringLiteral("/.local/share/Tesmorak/LICENSE/agreement_accepted.txt"), "accepted");
        write(other + QStringLiteral("/.local/share/Tesmorak/Log/tsmain.log"), "the user's runs\n");
        QVERIFY(QDir::setCurrent(start_));
        qputenv("HOME", home_.toUtf8());
    } else if (fixture == QLatin1String("data home")) {
        env.insert(QStringLiteral("HOME"), home_);
        env.insert(QStringLiteral("XDG_DATA_HOME"), other + QStringLiteral("/.local/share"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else if (fixture == QLatin1String("started inside")) {
        make_tree(other + QStringLiteral("/build/run"));
        start = other + QStringLiteral("/build/run");
        env.insert(QStringLiteral("HOME"), home_);
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else if (fixture == QLatin1String("own home")) {
        // The run-time folder still the user's, as sudo -E leaves it.
        env.insert(QStringLiteral("HOME"), home_);
    } else if (fixture == QLatin1String("root home others")) {
        passwd = dir_->filePath(QStringLiteral("passwd"));
        write(passwd, QStringLiteral("root:x:0:0:root:%1:/bin/sh\nnobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n")
                          .arg(other)
                          .toUtf8());
    }
    give_to(dir_->filePath(QStringLiteral("users")), nobody);
    const QStringList before = tree_listing::entries(other, true);

    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(start);
    QStringList args{QStringLiteral("--enter-tree-as-root"), installed_, root_home};
    if (!passwd.isEmpty())
        args << passwd;
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), args);
    QVERIFY(child.waitForFinished(60000));
    const QString said = QString::fromUtf8(child.readAllStandardOutput());
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    if (child.exitCode() == 77)
        QSKIP("no mount namespace can be had here");
    QCOMPARE(child.exitCode(), enters ? 0 : 1);
    const QStringList lines = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    auto value = [&](const QString& key) {
        for (const QString& line : lines)
            if (line.startsWith(key + QLatin1Char('=')))
                return line.mid(key.size() + 1);
        return QString();
    };
    const QStringList notes = lines.filter(QRegularExpression(QStringLiteral("^note=")));

    // Nothing of the other user's was made, changed or taken.
    QCOMPARE(tree_listing::entries(other, true), before);
    if (fixture == QLatin1String("users tree"))
        QVERIFY(core::is_complete_tree(other + QStringLiteral("/.local/share/Tesmorak")));
    else
        QVERIFY(nothing_at(other + QStringLiteral("/.local")));

    const QString whose = QStringLiteral("（%1）属于用户 nobody").arg(moved == QLatin1String("XDG_DATA_HOME")
                                                                         ? other + QStringLiteral("/.local/share")
                                                                         : other);
    if (!enters) {
        QVERIFY2(value(QStringLiteral("box")).startsWith(QStringLiteral("无法建立程序的用户目录: 以 root 身份运行，而 HOME") + whose +
                                                        QStringLiteral("；密码数据库中 root 自己的主目录（") + other +
                                                        QStringLiteral("）也不能用")),
                 qPrintable(said + errors));
        QVERIFY2(errors.contains(value(QStringLiteral("box"))), qPrintable(errors));
        QCOMPARE(value(QStringLiteral("HOME")), QString());
        QVERIFY(nothing_at(root_home + QStringLiteral("/.local")));
        return;
    }
    const QString tree = moved.isEmpty() ? home_ + QStringLiteral("/.local/share/Tesmorak")
                                         : QStringLiteral("/root/.local/share/Tesmorak");
    QCOMPARE(value(QStringLiteral("cwd")), moved.isEmpty() ? QFileInfo(tree).canonicalFilePath() : tree);
    QVERIFY(core::is_complete_tree(moved.isEmpty() ? tree : root_home + QStringLiteral("/.local/share/Tesmorak")));
    if (fixture == QLatin1String("own home")) {
        QCOMPARE(notes, QStringList());
        QCOMPARE(value(QStringLiteral("HOME")), home_);
        QCOMPARE(value(QStringLiteral("XDG_RUNTIME_DIR")), QString());
        return;
    }
    QCOMPARE(notes.size(), 1);
    if (moved.isEmpty()) {
        QCOMPARE(notes.first(), QStringLiteral("note=WARNING:以 root 身份运行，而启动时所在的程序目录 %1 属于用户 nobody：程序不在其中写入，改用 root 自己的用户目录 %2")
                                    .arg(QFileInfo(start).canonicalFilePath(), tree));
        QVERIFY(nothing_at(start + QStringLiteral("/Log")));
        return;
    }
    QCOMPARE(notes.first(), QStringLiteral("note=WARNING:以 root 身份运行，而 ") + moved + whose +
                                QStringLiteral("：程序不在其中建立或改动任何文件，改用 root 自己的主目录 /root"));
    QCOMPARE(value(QStringLiteral("HOME")), QStringLiteral("/root"));
    QCOMPARE(value(QStringLiteral("XDG_DATA_HOME")), QString());
    if (moved == QLatin1String("HOME")) {
        // The user's display stays reachable; the user's run-time folder is not used.
        QCOMPARE(value(QStringLiteral("XAUTHORITY")), other + QStringLiteral("/.Xauthority"));
        QCOMPARE(value(QStringLiteral("XDG_RUNTIME_DIR")), QString());
    }
}

int main(int argc, char** argv)
{
    // One start of the program's tree set-up, for the test of starts at once: it waits until its
    // standard input closes, so that the starts go together.
    if (argc == 3 && qstrcmp(argv[1], "--enter-tree") == 0) {
        while (std::getchar() != EOF) {
        }
        core::set_tree_error_report({});
        return core::enter_program_tree(QFile::decodeName(argv[2])) ? 0 : 1;
    }
    // One start as root, in a mount namespace of its own whose /root is a scratch folder (and whose
    // password database a scratch file, when one is given): it says where it went and what it noted.
    if ((argc == 4 || argc == 5) && qstrcmp(argv[1], "--enter-tree-as-root") == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(argv[3], "/root", nullptr, MS_BIND, nullptr) != 0 ||
            (argc == 5 && ::mount(argv[4], "/etc/passwd", nullptr, MS_BIND, nullptr) != 0))
            return 77;
        core::set_tree_error_report([](const QString& text) { std::printf("box=%s\n", text.toUtf8().constData()); });
        const bool entered = core::enter_program_tree(QFile::decodeName(argv[2]));
        std::printf("cwd=%s\n", QDir::currentPath().toUtf8().constData());
        for (const core::TreeNote& note : core::take_tree_notes())
            std::printf("note=%s:%s\n", core::level_name(note.level).toUtf8().constData(), note.text.toUtf8().constData());
        for (const char* name : {"HOME", "XAUTHORITY", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            std::printf("%s=%s\n", name, qgetenv(name).constData());
        return entered ? 0 : 1;
    }
    ProgramTreeTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_program_tree.moc"
