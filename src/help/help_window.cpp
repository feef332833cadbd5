#include "help/help_window.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/logging.h"
#include "core/numbers.h"

namespace help {

namespace {

core::Logger& logger()
{
    static core::Logger& l = [] () -> core::Logger& {
        core::Logger& lg = core::get_logger(QStringLiteral("help_system"));
        lg.set_propagate(false);
        lg.set_level(core::Level::Info);
        try {
            QDir().mkpath(QStringLiteral("Log"));
            lg.add_file_output(QStringLiteral("Log/help_system.log"));
            lg.add_stderr_output();
        } catch (const std::exception&) {
            // Without its file the help window still works; records go to standard error.
            if (lg.output_count() == 0)
                lg.add_stderr_output();
        }
        return lg;
    }();
    return l;
}

// Walks a folder top-down in listing order, not following links to folders.
void walk(const QString& path, const QString& rel, DocStructure& out)
{
    QDir dir(path);
    if (!dir.exists() || !dir.isReadable())
        return;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    if (!rel.isEmpty()) {
        const QString category = QFileInfo(path).fileName();
        if (category != QLatin1String("Equations")) {
            auto it = std::find_if(out.begin(), out.end(), [&](const auto& c) { return c.first == category; });
            if (it == out.end()) {
                out.emplace_back(category, std::vector<HelpDocument>{});
                it = out.end() - 1;
            }
            QStringList pages;
            for (const QFileInfo& e : entries)
                if (!e.isDir() && e.fileName().endsWith(QLatin1String(".html")))
                    pages << e.fileName();
            auto stem = [](const QString& name) {
                qsizetype start = 0;
                while (start < name.size() && name[start] == QLatin1Char('.'))
                    ++start;
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                return dot > start ? name.left(dot) : name;
            };
            const QString sep = QStringLiteral("/");
            if (pages.size() == 1 && stem(pages[0]) == category) {
                it->second.push_back({category, path + sep + pages[0]});
            } else {
                for (const QString& p : pages)
                    it->second.push_back({HelpWindow::_format_document_title(stem(p)), path + sep + p});
            }
        }
    }
    for (const QFileInfo& e : entries)
        if (e.isDir() && !e.isSymLink())
            walk(path + QStringLiteral("/") + e.fileName(), rel + QStringLiteral("/") + e.fileName(), out);
}

} // namespace

HelpWindow::HelpWindow() : QMainWindow(nullptr)
{
    setWindowTitle(QStringLiteral("Tesmorak 帮助系统"));
    setGeometry(100, 100, 1200, 800);
    auto* splitter = new QSplitter(this);
    tree_ = new QTreeWidget(splitter);
    tree_->setHeaderLabel(QStringLiteral("目录"));
    view_ = new QWebEngineView(splitter);
    splitter->addWidget(tree_);
    splitter->addWidget(view_);
    splitter->setSizes({280, 920});
    setCentralWidget(splitter);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString path = item->data(0, Qt::UserRole).toString();
        if (!path.isEmpty())
            load_html_file_and_select_tree(path);
    });
    init_help_content();
}

DocStructure HelpWindow::scan_help_directory(const QString& help_dir)
{
    if (!QFileInfo::exists(help_dir)) {
        logger().error(QStringLiteral("错误: 帮助文档目录 ") + help_dir + QStringLiteral(" 不存在"));
        return {};
    }
    DocStructure out;
    QElapsedTimer timer;
    timer.start();
    walk(help_dir, QString(), out);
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

void HelpWindow::init_help_content()
{
    const DocStructure docs = scan_help_directory();
    tree_->clear();
    doc_paths.clear();
    for (const auto& [category, list] : docs) {
        auto* cat = new QTreeWidgetItem(tree_, {category});
        for (const HelpDocument& d : list) {
            auto* item = new QTreeWidgetItem(cat, {d.title});
            item->setData(0, Qt::UserRole, d.path);
            auto it = std::find_if(doc_paths.begin(), doc_paths.end(), [&](const auto& p) { return p.first == d.title; });
            if (it == doc_paths.end())
                doc_paths.emplace_back(d.title, d.path);
            else
                it->second = d.path;
        }
    }
    tree_->expandAll();
    for (const auto& [category, list] : docs) {
        if (!list.empty()) {
            load_html_file_and_select_tree(list.front().path, list.front().title);
            return;
        }
        break;
    }
    show_error_page(QStringLiteral("未找到帮助文档"));
}

void HelpWindow::show_error_page(const QString& message)
{
    view_->setHtml(QStringLiteral("<html><body><h2>") + message.toHtmlEscaped() + QStringLiteral("</h2></body></html>"));
}

void HelpWindow::load_html_file_and_select_tree(const QString& file_path, const QString& title, bool add_to_history)
{
    QFile f(file_path);
    if (!f.open(QIODevice::ReadOnly)) {
        show_error_page(QStringLiteral("无法读取帮助文件: ") + file_path);
        return;
    }
    const QString html = QString::fromUtf8(f.readAll());
    current_path_ = file_path;
    view_->setHtml(html, QUrl::fromLocalFile(QFileInfo(file_path).absoluteFilePath()));
    if (title.isEmpty())
        return;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* cat = tree_->topLevelItem(i);
        for (int j = 0; j < cat->childCount(); ++j) {
            QTreeWidgetItem* item = cat->child(j);
            if (item->text(0) == title) {
                tree_->setCurrentItem(item);
                tree_->scrollToItem(item);
                return;
            }
        }
    }
}

void HelpWindow::scroll_to_anchor(const QString& anchor_id)
{
    QString id = anchor_id;
    id.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    view_->page()->runJavaScript(
        QStringLiteral("(function(){var e=document.getElementById('%1');"
                       "if(e){e.scrollIntoView({behavior:'smooth',block:'start'});}"
                       "else{window.scrollTo({top:document.body.scrollHeight,behavior:'smooth'});}})();")
            .arg(id));
}

void HelpWindow::scroll_to_bottom()
{
    view_->page()->runJavaScript(
        QStringLiteral("window.scrollTo({top:document.body.scrollHeight,behavior:'smooth'});"));
}

} // namespace help
