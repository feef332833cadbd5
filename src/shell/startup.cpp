#include "shell/startup.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <unistd.h>
#include <exception>
#include <memory>

#include "core/fonts.h"
#include "core/process.h"
#include "core/logging.h"
#include "core/program_tree.h"
#include "core/screen_fit.h"
#include "shell/main_window.h"
#include "shell/wizard.h"
#include "update/update_check.h"

namespace shell {

namespace {

std::function<bool()>& update_check()
{
    static std::function<bool()> check = [] { return update::check_for_updates_simple(); };
    return check;
}

std::function<void(const QString&)>& start_failure_report()
{
    static std::function<void(const QString&)> report = core::show_error_box;
    return report;
}

// A start that cannot go on: the log and a box say why; main() adds the line on standard error.
void report_start_failure(const QString& cause)
{
    const QString text = QStringLiteral("程序无法启动：") + cause;
    try {
        logger().error(text);
        start_failure_report()(text);
    } catch (...) {
    }
}

void print_line(const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int run()
{
    try {
        core::setup_logging();
    } catch (const std::exception& e) {
        // No log to write to: the box says why, and main() the line on standard error.
        start_failure_report()(QStringLiteral("程序无法启动：") + QString::fromUtf8(e.what()));
        throw;
    }
    // What the tree's set-up did with the user's own entries, now that there is a log to say it.
    for (const core::TreeNote& note : core::take_tree_notes())
        logger().log(note.level, note.text);
    core::allow_webengine_as_root();

    // No shared GL context: it would load the GL driver at start for the help window's web view
    // alone, which now comes with the help module and draws without one.
    static int argc = 1;
    static char arg0[] = "Tesmorak";
    static char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    core::load_qt_translations(app);
    core::set_font(app);
    // The file dialogs and message boxes stand inside a small screen too.
    core::fit_dialogs_when_shown();
    QApplication::setWindowIcon(QIcon(QStringLiteral("logo//main.png")));

    if (!check_for_updates())
        return 0;

    MainWindow window;
    window.setWindowTitle(QStringLiteral("Tesmorak"));
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);

    const QString eula_text = load_text_file(QStringLiteral("LICENSE//EULA.txt"));
    const QString privacy_text = load_text_file(QStringLiteral("PrivacyPolicy//隐私政策.txt"));

    bool first_run = false;
    try {
        first_run = check_first_run();
    } catch (const std::exception& e) {
        // Started from the desktop's menu, no one reads standard error.
        report_start_failure(QString::fromUtf8(e.what()));
        throw;
    }
    std::unique_ptr<FirstRunWizard> wizard;
    if (first_run) {
        wizard = std::make_unique<FirstRunWizard>(eula_text, privacy_text, [&window] { window.show(); });
        wizard->show();
    } else {
        window.show();
    }
    return QApplication::exec();
}

} // namespace

core::Logger& logger()
{
    return core::get_logger(QStringLiteral("module"));
}

void set_start_failure_report(std::function<void(const QString&)> report)
{
    start_failure_report() = std::move(report);
}

void set_update_check(std::function<bool()> check)
{
    update_check() = std::move(check);
}

bool check_for_updates()
{
    try {
        return update_check()();
    } catch (const std::exception& e) {
        print_line(QStringLiteral("更新检查过程出错: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        print_line(QStringLiteral("更新检查过程出错: unknown error"));
    }
    return true;
}

int main()
{
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Tesmorak: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Tesmorak: unknown error\n");
    }
    return 1;
}

} // namespace shell
