/*
 * Drives the plate calculation tab through its widgets: fields are filled, buttons clicked, and
 * the text board, stored result, chosen paths and written files are checked. A Harness owns one
 * tab and answers its save dialog with a preset path, so a click runs from dialog to file without
 * a user. Opening a finished file is also replaced, by a process-wide function that records the
 * path or throws; its two globals are cleared before each test. A save goes through a fixed order:
 * ask for a path, report the choice, look for a result, write, then open. The board text is
 * compared with its time stamps replaced by a marker.
 */
#include <QDir>
#include <QImageReader>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

#include "core/fonts.h"
#include "stages/caltn_window.h"
#include "core/logging.h"
#include "core/desktop.h"
#include "core/save_folder.h"
#include "support/save_dialog_driver.h"
#include "support_stages.h"

namespace {

// The leading line break belongs to the message. On an empty board the text starts with it; on a
// filled one appending adds a further break, which is why plot_success expects two.
const QString kChosen = QStringLiteral("\n......ℹ️选择完成......");
const QString kCancelled = QStringLiteral("\n......ℹ️取消选择保存位置......");

// Files handed to the default application; a non-empty error makes the hand-over fail.
QStringList opened;
// Shared by the tests of this program, so init() has to empty it, or one test's failure would
// carry into the next.
QString open_error;

// One tab whose save dialog answers with `answer` and records how it was asked.
struct Harness {
    // One question put to the dialog. The parent pointer is kept for comparison and is not owned.
    struct Call {
        QWidget* parent;
        QString caption, proposed, filter;
    };
    stages::caltnMainWindow tab;
    // Empty by default, which the tab takes as a cancelled dialog.
    QString answer;
    QList<Call> calls;

    Harness()
    {
        // The function captures this, so a Harness has to stay where it was built while its tab
        // can still call it.
        tab.save_path_chooser = [this](QWidget* parent, const QString& caption, const QString& dir,
                                       const QString& filter) {
            calls.append({parent, caption, dir, filter});
            return answer;
        };
    }
    QPlainTextEdit* board() const { return tab.ui->plainTextEdit_display; }
    // For messages that carry a stamp; the choice and cancel notices have none and can be compared
    // raw.
    QString text() const { return support::unstamp(board()->toPlainText()); }
    // The fields go in the order xf, xd, xw, alpha, then slope and intercept of both lines. The
    // tests read the outcome as soon as this returns, so the calculation has to finish inside
    // click().
    void calculate(const QStringList& fields = support::worked_example())
    {
        support::fill(tab, fields);
        tab.ui->pushButton_cal->click();
    }
    // True when all four buttons are on. False says just that one or more is off, so the lock
    // itself is checked button by button in set_btn_is_disable().
    bool buttons_enabled() const
    {
        return tab.ui->pushButton_cal->isEnabled() && tab.ui->pushButton_savedocx->isEnabled() &&
               tab.ui->pushButton_savecurve->isEnabled() && tab.ui->pushButton_exit->isEnabled();
    }
};

// The plate counts are written out, while the step text comes from a separate calculation, so this
// pins the summary and the hand-over of cal_text rather than the steps. The fourth plate has x =
// 0.555, still above the crossing at 0.5, and the fifth has 0.452: four rectifying plates, the
// feed on plate 5, and 4 + 5 = 9 in total without the reboiler.
QString expected_worked_board()
{
    stages::CalSolution s(0.5, 0.95, 0.05, 2.5, 0.7, 0.285, 1.3, -0.015);
    s.cal();
    return QStringLiteral("<stamp>\n......✅计算完成！......\n理论板数(不包括再沸器)：9块,其中精馏段：4块,"
                          "提馏段(包括进料板、不包括再沸器)：5块;进料板在第5块\n\n计算过程如下：\n\n") +
           s.cal_text;
}

const QStringList kStall = {"0.5", "0.95", "0.01", "2.5", "0.7", "0.285", "1.3", "0.02"};

} // namespace

// Qt Test runs these slots in the order declared. A slot ending in _data fills the table for the
// test of the same name, which then runs once per row; initTestCase() runs once at the start and
// init() ahead of each row.
class TabTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void construction();
    void calculate_worked_example();
    void calculate_reads_number_texts();
    void buttons_locked_while_calculating();
    void set_btn_is_disable_data();
    void set_btn_is_disable();
    void failed_check_before_any_calculation();
    void failed_check_keeps_the_earlier_calculation();
    void failed_calculation_leaves_no_result();
    void plate_limit_says_where_data();
    void plate_limit_says_where();
    void exit_button();
    void dialog_arguments_data();
    void dialog_arguments();
    void dialog_parent_is_the_shell_window();
    void cancelled_dialog_data();
    void cancelled_dialog();
    void no_result_data();
    void no_result();
    void plot_success();
    void plot_relative_path_and_other_suffix();
    void plot_adds_the_png_suffix_data();
    void plot_adds_the_png_suffix();
    void plot_open_failure();
    void plot_write_failure_data();
    void plot_write_failure();
    void docx_success();
    void docx_replaces_an_existing_file();
    void docx_failures_data();
    void docx_failures();
};

void TabTest::initTestCase()
{
    const QString here = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(TESMORAK_RUN_DIR));
    core::load_fonts(QStringLiteral("r"));
    QDir::setCurrent(here);
    // Replaced for the whole process, so no viewer is started. The throw comes before the path is
    // recorded: after a failed opening the list stays empty.
    core::desktop_opener() = [](const QString& path) {
        if (!open_error.isEmpty())
            throw std::runtime_error(open_error.toStdString());
        opened << path;
    };
}

void TabTest::init()
{
    opened.clear();
    open_error.clear();
}

void TabTest::construction()
{
    Harness h;
    QVERIFY(!h.tab.calsloution);
    // The paths have three states. No value means no dialog has been answered or the save has used
    // the path up, an empty string means the dialog was cancelled, and a text is a chosen place.
    QVERIFY(!h.tab.docx_path.has_value());
    QVERIFY(!h.tab.jieti_path.has_value());
    QVERIFY(h.buttons_enabled());
    QVERIFY(!h.tab.isVisible());
    QVERIFY(!h.tab.parent());
    QCOMPARE(h.tab.centralWidget(), h.tab.ui->centralwidget);
    QVERIFY(h.board()->toPlainText().isEmpty());
    for (QLineEdit* e : h.tab.ui->centralwidget->findChildren<QLineEdit*>())
        QVERIFY(e->text().isEmpty());
}

void TabTest::calculate_worked_example()
{
    Harness h;
    // Old text has to vanish: the full comparison below would fail if the calculation appended to
    // the board.
    h.board()->setPlainText(QStringLiteral("an earlier report"));
    h.calculate();
    QCOMPARE(h.text(), expected_worked_board());
    QVERIFY(h.buttons_enabled());
    QVERIFY(h.tab.calsloution);
    QCOMPARE(h.tab.calsloution->distill_stages, 4);
    QCOMPARE(h.tab.calsloution->strip_stages, 5);
    QVERIFY(h.calls.isEmpty());
}

void TabTest::calculate_reads_number_texts()
{
    Harness h;
    // The worked example again, written with spaces around the numbers, exponents and a plus sign.
    // The board must not differ from the plain spelling.
    h.calculate({" 0.5 ", "9.5e-1", " 0.05", "2.5 ", "+0.7", "0.285", "1.3", "-1.5e-2"});
    QVERIFY(h.tab.calsloution);
    const stages::CalSolution& s = *h.tab.calsloution;
    QCOMPARE(s.xf, 0.5);
    QCOMPARE(s.xd, 0.95);
    QCOMPARE(s.alpha, 2.5);
    QCOMPARE(s.strip_b, -0.015);
    QCOMPARE(h.text(), expected_worked_board());
}

void TabTest::buttons_locked_while_calculating()
{
    // The three ways a calculation can end: success, a failed check of the fields, and a failure
    // during the steps. Each has to unlock the buttons again.
    for (const QStringList& fields : {support::worked_example(), QStringList(8, QString()), kStall}) {
        Harness h;
        QList<bool> enabled_while_writing;
        // The board changes while the click is being handled, which gives a moment to look at the
        // lock from inside. The exit button stands for the four.
        QObject::connect(h.board(), &QPlainTextEdit::textChanged,
                         [&] { enabled_while_writing << h.tab.ui->pushButton_exit->isEnabled(); });
        h.calculate(fields);
        // Without a single recorded change the next check would pass on an empty list.
        QVERIFY(!enabled_while_writing.isEmpty());
        QVERIFY(!enabled_while_writing.contains(true));
        QVERIFY(h.buttons_enabled());
    }
}

void TabTest::set_btn_is_disable_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("disabled");
    QTest::newRow("lock") << 2 << true;
    QTest::newRow("unlock") << 0 << false;
    QTest::newRow("any non-zero locks") << 1 << true;
}

void TabTest::set_btn_is_disable()
{
    QFETCH(int, mode);
    QFETCH(bool, disabled);
    Harness h;
    // Locking first gives the unlock row something to undo, and shows for the other rows that
    // locking twice does no harm.
    h.tab.set_btn_is_disable(2);
    h.tab.set_btn_is_disable(mode);
    auto* ui = h.tab.ui.get();
    for (QPushButton* b : {ui->pushButton_cal, ui->pushButton_savedocx, ui->pushButton_savecurve,
                           ui->pushButton_exit})
        QCOMPARE(!b->isEnabled(), disabled);
    // The lock covers the buttons; the input fields and the board stay usable.
    for (QLineEdit* e : ui->centralwidget->findChildren<QLineEdit*>())
        QVERIFY(e->isEnabled());
    QVERIFY(ui->plainTextEdit_display->isEnabled());
}

void TabTest::failed_check_before_any_calculation()
{
    Harness h;
    // Eight empty fields. The start and end of the report are compared, not the list of problems
    // between them.
    h.calculate(QStringList(8, QString()));
    QVERIFY(h.text().startsWith(QStringLiteral("<stamp>\nℹ️数据检查完成，存在以下问题：\n    ❌1.")));
    QVERIFY(h.text().endsWith(QStringLiteral("\n<stamp>\n......❌数据检查不通过，无法计算......")));
    QVERIFY(h.buttons_enabled());
    QVERIFY(!h.tab.calsloution);
}

void TabTest::failed_check_keeps_the_earlier_calculation()
{
    Harness h;
    h.calculate();
    const stages::CalSolution* first = h.tab.calsloution.get();
    h.calculate(QStringList{"abc", "0.95", "0.05", "2.5", "0.7", "0.285", "1.3", "-0.015"});
    // A failed check stops before the stored result is touched, so the earlier one can still be
    // saved although the board now shows the problems. A failure during the calculation differs:
    // it drops the result.
    QCOMPARE(h.tab.calsloution.get(), first);
    QCOMPARE(h.text(), QStringLiteral("<stamp>\nℹ️数据检查完成，存在以下问题：\n    ❌1.进料组成中含有非数字(或空)\n"
                                      "\n<stamp>\n......❌数据检查不通过，无法计算......"));
}

void TabTest::failed_calculation_leaves_no_result()
{
    Harness h;
    h.calculate();
    // A result has to exist first, or the null pointer further down would not show that it was
    // cleared.
    QVERIFY(h.tab.calsloution);
    h.calculate(kStall);
    QCOMPARE(h.text(), QStringLiteral("<stamp>\n......❌计算失败：逐板计算已达到61块板的上限：第61块板在"
                                      "提馏段，x=0.018仍未低于塔底组成xw=0.01。常见原因是夹点"
                                      "（操作线与相平衡线相交或相切）或回流比过小......"));
    QVERIFY(!h.tab.calsloution);
    QVERIFY(h.buttons_enabled());

    // Neither file road finds a result to write.
    QTemporaryDir dir;
    h.answer = dir.filePath(QStringLiteral("a.png"));
    h.tab.ui->pushButton_savecurve->click();
    QVERIFY(h.text().endsWith(kChosen + QStringLiteral("\n<stamp>\n......ℹ️无法绘制：无计算结果......")));
    h.answer = dir.filePath(QStringLiteral("a.docx"));
    h.tab.ui->pushButton_savedocx->click();
    QVERIFY(h.text().endsWith(kChosen + QStringLiteral("\n<stamp>\n......ℹ️无计算结果可以保存......")));
    // The paths were accepted and reported, yet no file was created at either.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TabTest::plate_limit_says_where_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("where");
    // See kStall for how x gets stuck at 0.018.
    QTest::newRow("stall above xw") << kStall << "提馏段，x=0.018仍未低于塔底组成xw=0.01";
    // y rounds to 1.0 at xd 0.9999 and x comes back as 1.0: no plate ever leaves the top.
    QTest::newRow("stall at the top")
        << QStringList{"0.5", "0.9999", "0.05", "2.5", "0.6", "0.39996", "1.4", "-0.02"}
        << "精馏段，x=1.0仍未低于操作线交点xe=0.525";
    // A small alpha: x still falls, but too slowly for 61 plates.
    QTest::newRow("alpha 1.2, still falling")
        << QStringList{"0.5", "0.99", "0.01", "1.2", "0.95", "0.0495", "1.05", "-0.0005"}
        << "提馏段，x=0.044仍未低于塔底组成xw=0.01";
}

// The message names the section the last plate is in and the limit x had to pass: the crossing xe
// of the operating lines in the rectifying section, xw in the stripping section. For the second
// row xe = (0.39996 + 0.02) / (1.4 - 0.6) = 0.525. The hint about the cause is the same whether x
// is stuck or merely slow.
void TabTest::plate_limit_says_where()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, where);
    Harness h;
    h.calculate(fields);
    QCOMPARE(h.text(), QStringLiteral("<stamp>\n......❌计算失败：逐板计算已达到61块板的上限：第61块板在") +
                           where +
                           QStringLiteral("。常见原因是夹点（操作线与相平衡线相交或相切）或回流比过小......"));
    QVERIFY(!h.tab.calsloution);
    QVERIFY(h.buttons_enabled());
}

void TabTest::exit_button()
{
    Harness h;
    int exits = 0;
    // The button goes through this replaceable function, so the test can count the call.
    h.tab.exit_program = [&] { ++exits; };
    h.tab.ui->pushButton_exit->click();
    QCOMPARE(exits, 1);
}

void TabTest::dialog_arguments_data()
{
    QTest::addColumn<bool>("plot");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("filter");
    QTest::newRow("plot") << true << "阶梯图.png" << "图形文件 (*.png)";
    QTest::newRow("document") << false << "逐板计算过程.docx" << "WORD文档 (*.docx)";
}

void TabTest::dialog_arguments()
{
    QFETCH(bool, plot);
    QFETCH(QString, proposed);
    QFETCH(QString, filter);
    // Nothing has been calculated, and the dialog is still expected: the path is asked for before
    // the tab looks for a result.
    Harness h;
    (plot ? h.tab.ui->pushButton_savecurve : h.tab.ui->pushButton_savedocx)->click();
    QCOMPARE(h.calls.size(), 1);
    QCOMPARE(h.calls[0].parent, h.tab.ui->centralwidget->window());
    QCOMPARE(h.calls[0].caption, QStringLiteral("选择文件保存位置"));
    QCOMPARE(h.calls[0].proposed, proposed);
    QCOMPARE(h.calls[0].filter, filter);
}

void TabTest::dialog_parent_is_the_shell_window()
{
    Harness h;
    QMainWindow shell;
    auto* tabs = new QTabWidget(&shell);
    shell.setCentralWidget(tabs);
    // addTab() takes over the page, so its window is now the shell and no longer the tab object.
    // The dialog's parent therefore has to be looked up at the click, not remembered from
    // construction.
    tabs->addTab(h.tab.ui->centralwidget, QStringLiteral("逐板计算理论板"));
    h.tab.ui->pushButton_savedocx->click();
    QCOMPARE(h.calls.size(), 1);
    QCOMPARE(h.calls[0].parent, &shell);
    // The shell deletes the page before the tab object goes, as the main window does.
    delete tabs;
}

void TabTest::cancelled_dialog_data()
{
    QTest::addColumn<bool>("plot");
    QTest::addColumn<bool>("calculated");
    QTest::newRow("plot, no result") << true << false;
    QTest::newRow("plot, after a calculation") << true << true;
    QTest::newRow("document, no result") << false << false;
    QTest::newRow("document, after a calculation") << false << true;
}

// Cancelling ends the save before the result is looked at, so the notice is the same with and
// without a calculation.
void TabTest::cancelled_dialog()
{
    QFETCH(bool, plot);
    QFETCH(bool, calculated);
    Harness h;
    if (calculated)
        h.calculate();
    // Leaves the notice as the sole text, whatever a calculation wrote before.
    h.board()->clear();
    (plot ? h.tab.ui->pushButton_savecurve : h.tab.ui->pushButton_savedocx)->click();
    QCOMPARE(h.board()->toPlainText(), kCancelled);
    const std::optional<QString>& path = plot ? h.tab.jieti_path : h.tab.docx_path;
    // Cancelled is kept as an empty text, which differs from the missing value of a fresh tab.
    QVERIFY(path.has_value() && path->isEmpty());
    QVERIFY(opened.isEmpty());
}

void TabTest::no_result_data()
{
    QTest::addColumn<bool>("plot");
    QTest::addColumn<QString>("line");
    QTest::newRow("plot") << true << "\n<stamp>\n......ℹ️无法绘制：无计算结果......";
    QTest::newRow("document") << false << "\n<stamp>\n......ℹ️无计算结果可以保存......";
}

void TabTest::no_result()
{
    QFETCH(bool, plot);
    QFETCH(QString, line);
    Harness h;
    QTemporaryDir dir;
    h.answer = dir.filePath(plot ? QStringLiteral("阶梯图.png") : QStringLiteral("逐板计算过程.docx"));
    (plot ? h.tab.ui->pushButton_savecurve : h.tab.ui->pushButton_savedocx)->click();
    // The choice is reported first and the missing result after it.
    QCOMPARE(h.text(), kChosen + line);
    QVERIFY(!QFile::exists(h.answer));
    // The chosen path stays until the next dialog.
    QCOMPARE(plot ? h.tab.jieti_path : h.tab.docx_path, std::optional<QString>(h.answer));
}

void TabTest::plot_success()
{
    Harness h;
    h.calculate();
    // Kept because saving adds to the board, while a calculation replaces its text.
    const QString report = h.text();
    QTemporaryDir dir;
    h.answer = dir.filePath(QStringLiteral("阶梯图.png"));
    h.tab.ui->pushButton_savecurve->click();
    QCOMPARE(h.text(), report + QStringLiteral("\n") + kChosen +
                           QStringLiteral("\n<stamp>\n......✅绘制完成......\n\n......ℹ️打开成功......"));
    // A finished save uses the path up.
    QVERIFY(!h.tab.jieti_path.has_value());
    QCOMPARE(opened, QStringList{h.answer});
    QImageReader reader(h.answer);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage img = reader.read();
    QCOMPARE(img.dotsPerMeterX(), 11811);
    // The crop takes a margin off the 3000 x 2400 figure; these bounds catch a picture drawn at a
    // lower resolution.
    QVERIFY(img.width() > 2000 && img.height() > 1600);
    QVERIFY(h.buttons_enabled());
}

void TabTest::plot_relative_path_and_other_suffix()
{
    Harness h;
    h.calculate();
    QTemporaryDir dir;
    const QString here = QDir::currentPath();
    // The relative name is resolved against this folder, and the opener has to be given the full
    // path, which stays right after the current folder changes.
    QDir::setCurrent(dir.path());
    h.answer = QStringLiteral("picture.jpg");
    h.tab.ui->pushButton_savecurve->click();
    // Put back before the checks, since a failed QCOMPARE leaves the function at once.
    QDir::setCurrent(here);
    const QString absolute = QDir(dir.path()).filePath(QStringLiteral("picture.jpg"));
    QCOMPARE(opened, QStringList{absolute});
    QCOMPARE(QImageReader(absolute).format(), QByteArray("png"));
}

// The real save dialog, typed into: a name without a suffix gets the filter's in the dialog,
// before it looks for the file, so the picture or document it returns is the file it asked about
// replacing, and a No leaves the old one alone.
void TabTest::plot_adds_the_png_suffix_data()
{
    QTest::addColumn<bool>("plot");       // the picture button, else the document button
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("present"); // a file standing first, or empty
    QTest::addColumn<bool>("replace");    // the answer to the dialog's question
    QTest::addColumn<QString>("saved");   // empty: the dialog was cancelled
    QTest::newRow("no suffix") << true << "阶梯图" << "" << false << "阶梯图.png";
    // A name ending in a point is left alone: nothing is added after it.
    QTest::newRow("a bare point") << true << "阶梯图." << "" << false << "阶梯图.";
    // The point in the folder name v1.2 is not taken for a suffix of the file.
    QTest::newRow("a point in the folder only") << true << "v1.2/阶梯图" << "" << false << "v1.2/阶梯图.png";
    QTest::newRow("old picture kept") << true << "noext" << "noext.png" << false << "";
    QTest::newRow("old picture replaced") << true << "noext" << "noext.png" << true << "noext.png";
    QTest::newRow("document, no suffix") << false << "report" << "" << false << "report.docx";
    QTest::newRow("old document kept") << false << "report" << "report.docx" << false << "";
    QTest::newRow("old document replaced") << false << "report" << "report.docx" << true << "report.docx";
}

void TabTest::plot_adds_the_png_suffix()
{
    QFETCH(bool, plot);
    QFETCH(QString, typed);
    QFETCH(QString, present);
    QFETCH(bool, replace);
    QFETCH(QString, saved);
    Harness h;
    // Swaps the preset answer of the Harness for the real dialog.
    h.tab.save_path_chooser = [](QWidget* parent, const QString& caption, const QString& name, const QString& filter) {
        return core::ask_save_path(parent, caption, name, filter);
    };
    h.calculate();
    h.board()->clear();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("v1.2")));
    if (!present.isEmpty()) {
        QFile f(dir.filePath(present));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old file");
    }
    // Has to stand ready before the click, because the click does not return until the dialog is
    // closed.
    save_dialog_driver::SaveDialogDriver driver(dir.filePath(typed), replace);
    (plot ? h.tab.ui->pushButton_savecurve : h.tab.ui->pushButton_savedocx)->click();
    const save_dialog_driver::Seen& seen = driver.seen();
    QCOMPARE(seen.parent, h.tab.ui->centralwidget->window());
    QCOMPARE(seen.proposed, plot ? QStringLiteral("阶梯图.png") : QStringLiteral("逐板计算过程.docx"));
    // The dialog asks about replacing when the completed name exists, and not otherwise.
    QCOMPARE(seen.questions.size(), present.isEmpty() ? 0 : 1);
    // The question names the file with its suffix: for the typed "noext" it begins with "noext.png
    // ".
    if (!present.isEmpty())
        QVERIFY2(seen.questions[0].startsWith(present + ' '), qPrintable(seen.questions[0]));
    // The No rows: the dialog counts as cancelled, nothing is opened, and the old file keeps its
    // content.
    if (saved.isEmpty()) {
        QCOMPARE(h.text(), kCancelled);
        QCOMPARE(opened, QStringList());
        QFile f(dir.filePath(present));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), "old file");
        return;
    }
    QCOMPARE(h.text(), kChosen + (plot ? QStringLiteral("\n<stamp>\n......✅绘制完成......\n\n......ℹ️打开成功......")
                                       : QStringLiteral("\n<stamp>\n......ℹ️计算过程成功保存......")));
    QCOMPARE(opened, QStringList{dir.filePath(saved)});
    if (plot)
        QCOMPARE(QImageReader(dir.filePath(saved)).format(), QByteArray("png"));
    else
        QVERIFY(QFileInfo(dir.filePath(saved)).size() > 100);
    // Nothing may be left under the bare typed name, for example a "noext" beside "noext.png".
    QVERIFY(!QFile::exists(dir.filePath(typed)) || typed == saved || QFileInfo(dir.filePath(typed)).isDir());
}

void TabTest::plot_open_failure()
{
    Harness h;
    h.calculate();
    h.board()->clear();
    QTemporaryDir dir;
    h.answer = dir.filePath(QStringLiteral("阶梯图.png"));
    open_error = QStringLiteral("no picture viewer");
    h.tab.ui->pushButton_savecurve->click();
    // The picture is written and reported before opening is tried, so a missing viewer adds a
    // second notice. The file stays and the path is used up, as after a full success.
    QCOMPARE(h.text(), kChosen + QStringLiteral("\n<stamp>\n......✅绘制完成......\n"
                                                "\n......ℹ️打开图片时出错: no picture viewer......"));
    QVERIFY(QFile::exists(h.answer));
    QVERIFY(!h.tab.jieti_path.has_value());
}

void TabTest::plot_write_failure_data()
{
    QTest::addColumn<QString>("path"); // "<tmp>" is a fresh folder holding the folder "taken.png"
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing folder") << "<tmp>/missing/阶梯图.png" << "保存位置的文件夹不存在：<tmp>/missing";
    QTest::newRow("over a folder") << "<tmp>/taken.png" << "保存路径是一个文件夹，不是文件：<tmp>/taken.png";
    // On Linux new files cannot be created directly in /proc, even by root, so this row does not
    // depend on who runs the tests.
    QTest::newRow("a place no file can be written")
        << "/proc/阶梯图.png" << "保存位置不能新建文件：/proc/阶梯图.png";
}

void TabTest::plot_write_failure()
{
    QFETCH(QString, path);
    QFETCH(QString, cause);
    Harness h;
    h.calculate();
    h.board()->clear();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.png")));
    // replace() changes the text in place and returns it. The /proc row holds no "<tmp>" and
    // passes through unchanged.
    h.answer = path.replace(QStringLiteral("<tmp>"), dir.path());
    h.tab.ui->pushButton_savecurve->click();
    const QString text = h.text();
    const QString start = kChosen + QStringLiteral("\n<stamp>\n......❌绘制失败：") +
                          cause.replace(QStringLiteral("<tmp>"), dir.path());
    QVERIFY2(text.startsWith(start) && text.endsWith(QStringLiteral("......")), qPrintable(text));
    if (!cause.endsWith(QStringLiteral("（")))
        QCOMPARE(text, start + QStringLiteral("......"));
    QVERIFY(!text.contains(QStringLiteral("绘制完成")));
    QVERIFY(opened.isEmpty());
    // A failed drawing keeps the chosen path, unlike a finished one.
    QCOMPARE(h.tab.jieti_path, std::optional<QString>(h.answer));
    // No partly written or temporary file may remain beside the folder made above.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("taken.png")});
    QVERIFY(h.buttons_enabled());
}

void TabTest::docx_success()
{
    Harness h;
    h.calculate();
    h.board()->clear();
    QTemporaryDir dir;
    h.answer = dir.filePath(QStringLiteral("逐板计算过程.docx"));
    h.tab.ui->pushButton_savedocx->click();
    QCOMPARE(h.text(), kChosen + QStringLiteral("\n<stamp>\n......ℹ️计算过程成功保存......"));
    QVERIFY(!h.tab.docx_path.has_value());
    QCOMPARE(opened, QStringList{h.answer});

    // Reads the document back with python-docx, independently of the code that wrote it. Counts
    // and fonts come through standard output; the step text has line breaks of its own and so goes
    // through a UTF-8 file.
    const QString out = support::run_python(
        "import sys, docx\n"
        "from docx.oxml.ns import qn\n"
        "d = docx.Document(sys.argv[1])\n"
        "ps = d.paragraphs\n"
        "runs = ps[0].runs\n"
        "f = runs[0]._element.rPr.rFonts\n"
        "print(len(ps), len(runs))\n"
        "print(f.get(qn('w:ascii')), f.get(qn('w:hAnsi')), f.get(qn('w:eastAsia')))\n"
        "open(sys.argv[2], 'w', encoding='utf-8').write(runs[0].text)\n",
        {h.answer, dir.filePath(QStringLiteral("text.txt"))});
    const QStringList lines = out.split(QLatin1Char('\n'));
    // Guards the two index reads that follow.
    QVERIFY2(lines.size() >= 2, qPrintable(out));
    // One paragraph with one run: the line breaks of the step text stay inside the run.
    QCOMPARE(lines[0], QStringLiteral("1 1"));
    // Word picks the font by script, so the East Asian entry has to be set as well for the Chinese
    // text.
    QCOMPARE(lines[1], QStringLiteral("宋体 宋体 宋体"));
    QFile text(dir.filePath(QStringLiteral("text.txt")));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(text.readAll()), h.tab.calsloution->cal_text);
}

void TabTest::docx_replaces_an_existing_file()
{
    Harness h;
    QTemporaryDir dir;
    h.answer = dir.filePath(QStringLiteral("report"));
    {
        // The inner block closes the old file, and so flushes it, before the tab writes to the
        // same path.
        QFile old(h.answer);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // If the file were overwritten without being cut, a shorter document would be followed by
        // the rest of these bytes.
        old.write(QByteArray(100000, 'x'));
    }
    h.calculate();
    h.tab.ui->pushButton_savedocx->click();
    // The path is used as the dialog gave it, without an extension added.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report")});
    const QString out = support::run_python(
        "import sys, docx\nprint(len(docx.Document(sys.argv[1]).paragraphs))\n", {h.answer});
    QCOMPARE(out.trimmed(), QStringLiteral("1"));
}

void TabTest::docx_failures_data()
{
    // The file is relative to a fresh folder unless it is absolute, and the error is what the
    // opener throws. The last column says whether a document exists afterwards.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message_start");
    QTest::addColumn<bool>("written");
    QTest::newRow("missing folder") << "missing/a.docx" << ""
                                    << "保存docx文件时出错: 保存位置的文件夹不存在：<tmp>/missing" << false;
    QTest::newRow("over a folder") << "taken.docx" << ""
                                   << "保存docx文件时出错: 保存路径是一个文件夹，不是文件：<tmp>/taken.docx" << false;
    QTest::newRow("a place no file can be written")
        << "/proc/a.docx" << ""
        << "保存docx文件时出错: 保存位置不能新建文件：/proc/a.docx" << false;
    // Written, but nothing could show it: the road's error, which says the file is there.
    QTest::newRow("no application") << "a.docx" << "no application for .docx"
                                    << "保存docx文件时出错: 文件已保存，但无法打开：no application for .docx" << true;
}

void TabTest::docx_failures()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    QFETCH(QString, message_start);
    QFETCH(bool, written);
    Harness h;
    h.calculate();
    h.board()->clear();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.docx")));
    h.answer = QDir(dir.path()).filePath(file); // an absolute file stays as it is
    open_error = error;
    core::Logger& log = core::get_logger(QStringLiteral("moudule_cal_tn"));
    QTemporaryDir log_dir;
    // Added before the click so that the message of this row lands in its own file.
    log.add_file_output(log_dir.filePath(QStringLiteral("stages.log")));
    h.tab.ui->pushButton_savedocx->click();
    // Detached at once, so that later rows do not write into this row's file.
    log.remove_outputs();
    const QString text = h.text();
    message_start.replace(QStringLiteral("<tmp>"), dir.path());
    // The log keeps what the board says.
    QFile record(log_dir.filePath(QStringLiteral("stages.log")));
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(record.readAll());
    QVERIFY2(logged.contains(message_start), qPrintable(logged));
    // The document button reports a failure with the information sign, where the picture button
    // uses the cross.
    QVERIFY2(text.startsWith(kChosen + QStringLiteral("\n<stamp>\n......ℹ️") + message_start),
             qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("......")));
    // isFile() is false for a folder, so the existing "taken.docx" does not count as a written
    // document.
    QCOMPARE(QFileInfo(h.answer).isFile(), written);
    // The document path is cleared on failure too, whereas plot_write_failure() expects the
    // picture path to be kept.
    QVERIFY(!h.tab.docx_path.has_value());
    QVERIFY(h.buttons_enabled());
}

QTEST_MAIN(TabTest)
#include "test_tab.moc"
