// The roads behind the tray tab's draw and view-result buttons: check, save path, drawing thread
// with its reports and hole count, and the open-result thread. The save dialog (but where its own
// suffix rule is tested) and, mostly, the viewer are replaced by stand-ins; the drawing itself is
// the real one.

#include "support_tab_fixture.h"

#include "cad/cad.h"
#include "cad/viewer/viewer.h"
#include "core/logging.h"
#include "support/save_dialog_driver.h"
#include "support/viewer_probe.h"
#include "tray/tb_cad_thread.h"
#include "tray/tb_draw_road.h"
#include "tray/tb_open_result.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

using namespace tbtest;

namespace {

// Board texts as unstamped() leaves them, with <T> in place of each entry's stamp. A drawing that
// starts puts kChosen, kDrawing and kStarted on the board in that order, then its end report.
const QString kDrawing =
    QStringLiteral("<T>\n......✅数据检查通过，正在绘制塔板布置图（请勿进行其他操作）......");
// Kept apart from kDrawing because a start refused over an unreadable value stops after kDrawing
// and never reaches this line.
const QString kStarted = QStringLiteral("\n\n......⏳正在绘制......\n");
const QString kChosen = QStringLiteral("<T>\n......ℹ️选择保存位置......\n\n......✅选择完成......\n");
const QString kOpening = QStringLiteral("<T>\n......⏳正在打开绘图结果(请勿进行其他操作)......");

struct Dialog {
    QString answer;
    int calls = 0;
    QWidget* parent = nullptr;
    QString title, name, filter;
};

// The hook holds `d` by reference, so `d` must outlive each click that can reach the dialog. The
// hook stays installed until another replaces it or cleanup() resets the state.
void answer_dialog(Dialog& d)
{
    tray::tb_state().choose_path = [&d](QWidget* parent, const QString& title, const QString& name,
                                        const QString& filter) {
        ++d.calls;
        d.parent = parent;
        d.title = title;
        d.name = name;
        d.filter = filter;
        return d.answer;
    };
}

// Looks for any of the three end reports anywhere on the board. A report left from an earlier
// drawing would satisfy it at once, so the board has to be cleared before a second drawing is
// waited for.
bool ended(const Tab& tab)
{
    return tab.board().contains("绘制完成") || tab.board().contains("绘制失败") ||
           tab.board().contains("无法开始绘制");
}

// Notes each change of a widget's enabled state.
class EnabledWatch : public QObject {
public:
    explicit EnabledWatch(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends EnabledChange after the state has switched, so isEnabled() already gives the
        // new value here.
        if (watched == widget_ && event->type() == QEvent::EnabledChange)
            states << widget_->isEnabled();
        // Returning false passes the event on, so watching does not alter how the widget behaves.
        return false;
    }
    // One entry per change: {false, true} means locked once and released once. A second lock and
    // release during the same run would make the list longer and fail the comparison.
    QList<bool> states;

private:
    QWidget* widget_;
};

// Clicks the open button and waits for the road to end, which shows as the button being released
// again. The watch is installed before the click because the lock may fall inside the click
// itself.
void open_result(Tab& tab)
{
    EnabledWatch watch(tab.ui->tb_pushButton_opendrawpic);
    click(tab.ui->tb_pushButton_opendrawpic);
    QTRY_COMPARE(watch.states, QList<bool>({false, true}));
    QVERIFY(controls_enabled(tab));
}

} // namespace

// Each test builds its own Tab, but the hooks, the saved path and the thread pointers live in the
// shared tray::tb_state(), so the tests stay independent only through cleanup().
class TabRoadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void bad_data_is_refused_without_a_dialog();
    void cancelled_dialog_empties_the_path();
    void save_dialog_asks_for_a_dxf_data();
    void save_dialog_asks_for_a_dxf();
    void form_values_reach_the_drawing_thread_data();
    void form_values_reach_the_drawing_thread();
    void drawing_reports_its_hole_count();
    void count_of_changed_inputs_stays_on_the_board();
    void failed_drawing_keeps_the_last_count_data();
    void failed_drawing_keeps_the_last_count();
    void huge_tray_asks_first_data();
    void huge_tray_asks_first();
    void ordinary_tray_asks_nothing();
    void progress_of_a_huge_tray_data();
    void progress_of_a_huge_tray();
    void unreadable_pitch_starts_no_thread();
    void lock_is_not_counted();

    void open_without_a_path_finds_no_file();
    void open_hands_the_saved_drawing_to_the_viewer();
    void open_after_a_cancelled_dialog_finds_no_file();
    void open_fails_when_the_viewer_fails();
    void open_fails_on_a_file_that_is_no_drawing();
    void open_shows_the_drawing_in_the_engines_viewer();

private:
    void draw(Tab& tab, const QString& path);
    QString run_dir_;
};

void TabRoadsTest::initTestCase()
{
    // The drawing opens its template below the working directory.
    run_dir_ = QStringLiteral(TESMORAK_RUN_DIR);
    QVERIFY(QDir::setCurrent(run_dir_));
}

// Runs after each test and each data row. Resetting the state drops hooks that captured locals of
// the finished test, and deleting the viewer windows keeps the later window counts of none or one
// true.
void TabRoadsTest::cleanup()
{
    QDir::setCurrent(run_dir_);
    tray::reset_tb_state();
    for (cad::viewer::ViewerWindow* w : cad::viewer::windows())
        delete w;
}

// Runs one whole drawing from the click to the released controls, with the dialog answering
// `path`. The path is captured by value because the hook outlives this call.
void TabRoadsTest::draw(Tab& tab, const QString& path)
{
    tray::tb_state().choose_path = [path](QWidget*, const QString&, const QString&, const QString&) {
        return path;
    };
    // Without this, ended() would match the report of a previous drawing and the wait would be
    // over before the new thread had finished.
    tab.ui->tb_plainTextEdit_messageboard->clear();
    click(tab.ui->tb_pushButton_draw);
    QTRY_VERIFY_WITH_TIMEOUT(ended(tab), 60000);
    // Waited for separately, since the end report on the board does not by itself prove that the
    // controls have been released.
    QTRY_VERIFY(controls_enabled(tab));
}

// The refusal comes before the dialog, so the path of the earlier drawing survives. A cancelled
// dialog, in the next test, empties it.
void TabRoadsTest::bad_data_is_refused_without_a_dialog()
{
    Tab tab;
    fill_valid(tab);
    // 1 lies on the bound of the "too small" rule for Wc, which still fires there, so this is the
    // one problem reported.
    type(tab.ui->tb_lineEdit_Wc, "1");
    tray::tb_state().taban_path = "/tmp/earlier.dxf";
    Dialog dialog{"/tmp/never.dxf"};
    answer_dialog(dialog);
    click(tab.ui->tb_pushButton_draw);
    QCOMPARE(dialog.calls, 0);
    QCOMPARE(unstamped(tab.board()),
             "<T>\nℹ️数据检查完成,结果如下：\n    ❌1.无效区宽度Wc过小，注：软件中长度单位均为mm\n"
             "\n<T>\n......❌数据检查不通过，不可以绘制......");
    QVERIFY(controls_enabled(tab));
    QVERIFY(!tray::tb_state().tb_cad_thread);
    QCOMPARE(tray::tb_state().taban_path, "/tmp/earlier.dxf");
}

// The path is emptied rather than kept, so that opening the result afterwards finds no file
// instead of showing an older drawing.
void TabRoadsTest::cancelled_dialog_empties_the_path()
{
    Tab tab;
    fill_valid(tab);
    tray::tb_state().taban_path = "/tmp/earlier.dxf";
    Dialog dialog{""};
    answer_dialog(dialog);
    click(tab.ui->tb_pushButton_draw);
    QCOMPARE(dialog.calls, 1);
    QCOMPARE(unstamped(tab.board()),
             "<T>\n......ℹ️选择保存位置......\n\n......ℹ️取消选择保存位置......\n\n......ℹ️取消绘制......");
    QVERIFY(tray::tb_state().taban_path.isEmpty());
    QVERIFY(!tray::tb_state().tb_cad_thread);
    QVERIFY(controls_enabled(tab));
}

// The real save dialog, typed into: the drawing goes to the file the dialog returns, and that is
// the file it asked about. A name without a suffix gets ".dxf" in the dialog, before it looks
// for the file, so an old drawing of that name is never replaced without the question.
void TabRoadsTest::save_dialog_asks_for_a_dxf_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("present");   // an old drawing stands at "plan.dxf" first
    QTest::addColumn<bool>("replace");   // the answer to the dialog's question
    QTest::addColumn<QString>("path");   // where the drawing goes; empty: the dialog was cancelled
    QTest::newRow("typed without suffix") << "out" << false << false << "out.dxf";
    QTest::newRow("with suffix") << "out.dxf" << false << false << "out.dxf";
    // A name ending in a point is taken as it stands: nothing is appended after the point.
    QTest::newRow("ending in a point") << "out." << false << false << "out.";
    // Only the file name decides: the point in "dir.d" does not count as a suffix, so "out" still
    // becomes "out.dxf".
    QTest::newRow("point only in the folder") << "dir.d/out" << false << false << "dir.d/out.dxf";
    // Answering no to the question counts as a cancelled dialog, hence the empty path.
    QTest::newRow("old drawing kept") << "plan" << true << false << "";
    QTest::newRow("old drawing replaced") << "plan" << true << true << "plan.dxf";
}

void TabRoadsTest::save_dialog_asks_for_a_dxf()
{
    QFETCH(QString, typed);
    QFETCH(bool, present);
    QFETCH(bool, replace);
    QFETCH(QString, path);
    QTemporaryDir dir;
    // Needed by the row whose folder name holds a point; the other rows ignore it.
    QVERIFY(QDir(dir.path()).mkdir("dir.d"));
    const QString old = dir.filePath("plan.dxf");
    if (present) {
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old drawing");
    }
    Tab tab;
    fill_valid(tab);
    // Must exist before the click: the dialog opens and is answered inside it, and the click
    // returns only when the dialog has closed.
    save_dialog_driver::SaveDialogDriver driver(dir.filePath(typed), replace);
    click(tab.ui->tb_pushButton_draw);
    const save_dialog_driver::Seen& seen = driver.seen();
    QCOMPARE(seen.parent, tab.ui->centralwidget->window());
    QCOMPARE(seen.title, "选择文件保存位置");
    QCOMPARE(seen.proposed, "塔板布置图.dxf");
    QCOMPARE(seen.filters, QStringList{"图形文件 (*.dxf)"});
    // One question exactly when the old file is there. For the typed name "plan" it must speak of
    // "plan.dxf", which shows that the suffix was added before the file was looked for.
    QCOMPARE(seen.questions.size(), present ? 1 : 0);
    if (present)
        QVERIFY2(seen.questions[0].startsWith("plan.dxf "), qPrintable(seen.questions[0]));
    if (path.isEmpty()) {
        QCOMPARE(unstamped(tab.board()),
                 "<T>\n......ℹ️选择保存位置......\n\n......ℹ️取消选择保存位置......\n\n......ℹ️取消绘制......");
        QVERIFY(!tray::tb_state().tb_cad_thread);
        // Read back to prove that declining left the old drawing's bytes untouched.
        QFile f(old);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), "old drawing");
        return;
    }
    QCOMPARE(tray::tb_state().taban_path, dir.filePath(path));
    QVERIFY(tray::tb_state().tb_cad_thread);
    QCOMPARE(tray::tb_state().tb_cad_thread->taban_path, dir.filePath(path));
    QTRY_VERIFY_WITH_TIMEOUT(ended(tab), 60000);
    QVERIFY2(tab.board().contains("绘制完成"), qPrintable(tab.board()));
    // The old file holds the 11 bytes of "old drawing", so a size above 1000 shows that a real
    // drawing was written in its place.
    QVERIFY(QFileInfo(dir.filePath(path)).size() > 1000);
}

void TabRoadsTest::form_values_reach_the_drawing_thread_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("t2");
    QTest::addColumn<double>("h2");
    QTest::newRow("staggered") << "正三角叉排" << 12.5 << 0.0 << 0.0;
    // A pitch of 0 marks the isosceles row for the test body, and is also the value the thread
    // must receive for the unused pitch.
    QTest::newRow("isosceles") << "等腰三角叉排" << 0.0 << 20.0 << 17.3;
}

// Sets the form to values other than the defaults where it can and reads them back from the thread
// object right after the click, before waiting for the drawing to end.
void TabRoadsTest::form_values_reach_the_drawing_thread()
{
    QFETCH(QString, layout);
    QFETCH(double, t);
    QFETCH(double, t2);
    QFETCH(double, h2);
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    pick(tab.ui->tb_comboBox_hole_layout, layout);
    // The leading blank is deliberate: the text must still reach the thread as the number 12.5.
    if (t > 0)
        type(tab.ui->tb_lineEdit_hole_dstnce, " 12.5");
    else {
        type(tab.ui->tb_lineEdit_dysjx_di, "20");
        type(tab.ui->tb_lineEdit_dysjx_h, "17.3");
    }
    pick(tab.ui->tb_comboBox_D, "1400");
    pick(tab.ui->tb_comboBox_taban_fenkuai, "整块式");
    pick(tab.ui->tb_comboBox_yxckp_ab, "B");
    pick(tab.ui->tb_comboBox_sheetsize, "A4");
    Dialog dialog{dir.filePath("tray.dxf")};
    answer_dialog(dialog);

    EnabledWatch watch(tab.ui->tb_pushButton_draw);
    click(tab.ui->tb_pushButton_draw);
    // Locked from the click until the thread's end report; the inputs stay live.
    QVERIFY(controls_disabled(tab));
    QVERIFY(tab.ui->tb_lineEdit_Wc->isEnabled());

    const tray::tbCADThread* thread = tray::tb_state().tb_cad_thread;
    QVERIFY(thread);
    QCOMPARE(thread->taban.D, 1400.0);
    QCOMPARE(thread->taban.Wc, 50.0);
    // Half of D less the chord's distance across: (1400 - sqrt(1400² - 700²)) / 2 = (1400 -
    // 1212.436) / 2 = 93.782, rounded to three decimals by the form.
    QCOMPARE(thread->taban.Wd, 93.782); // derived from lw 700 at D 1400
    QCOMPARE(thread->taban.Ws1, 70.0);
    QCOMPARE(thread->taban.Ws2, 70.0);
    QCOMPARE(thread->taban.taban_kuaishu, 1);
    QCOMPARE(thread->holes.arrangement, layout);
    // The thread receives settings for all three layouts, whichever is picked; `arrangement` names
    // the one in use. Both equilateral layouts share the pitch t.
    QCOMPARE(thread->holes.entries.size(), 3);
    for (const QString key : {QStringLiteral("正三角叉排"), QStringLiteral("正三角顺排")}) {
        const tray::HoleSettings e = thread->holes.entries.value(key);
        QCOMPARE(e.hole_space, t);
        QCOMPARE(e.hole_diameter, 5.0);
        QCOMPARE(e.hole_cat, "B");
    }
    // The base length goes to row_space and the height to col_space, 20 and 17.3 in the isosceles
    // row. In the staggered row both are 0.
    const tray::HoleSettings iso = thread->holes.entries.value("等腰三角叉排");
    QCOMPARE(iso.hole_diameter, 5.0);
    QCOMPARE(iso.row_space, t2);
    QCOMPARE(iso.col_space, h2);
    QCOMPARE(iso.hole_cat, "B");
    QCOMPARE(thread->sheetsize, "A4");
    QCOMPARE(thread->center, (tray::Point3{0.0, 0.0, 0.0}));

    QTRY_VERIFY_WITH_TIMEOUT(ended(tab), 60000);
    QTRY_VERIFY(controls_enabled(tab));
    // Over the whole run the draw button is locked once and released once.
    QCOMPARE(watch.states, QList<bool>({false, true}));
}

void TabRoadsTest::drawing_reports_its_hole_count()
{
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    pick(tab.ui->tb_comboBox_taban_fenkuai, "3");
    // The dialog returns the name with its suffix.
    const QString path = dir.filePath("塔板布置图.dxf");
    draw(tab, path);
    const tray::tbCADThread* thread = tray::tb_state().tb_cad_thread;
    QVERIFY(thread && thread->isFinished());
    // Copied by value because the second drawing below puts another thread object into the state.
    const int holes = thread->holes_total();
    QVERIFY(holes > 0);
    QCOMPARE(unstamped(tab.board()), kChosen + kDrawing + kStarted + "\n<T>\n......✅绘制完成，实际孔数为" +
                                         QString::number(holes) + "个......");
    QCOMPARE(tab.ui->tb_lineEdit_real_holes->text(), QString::number(holes));
    QVERIFY(!tab.ui->tb_lineEdit_real_kong_area->text().isEmpty());
    QVERIFY(QFile::exists(path));

    // A second drawing replaces the thread; its count is the one shown.
    type(tab.ui->tb_lineEdit_hole_dstnce, "30");
    draw(tab, dir.filePath("second.dxf"));
    QVERIFY(tray::tb_state().tb_cad_thread != thread);
    QCOMPARE(tab.ui->tb_lineEdit_real_holes->text(), QString::number(tray::tb_state().tb_cad_thread->holes_total()));
    // A wider pitch leaves room for fewer holes, so the smaller count shows that the second
    // drawing took the new value from the form.
    QVERIFY(tray::tb_state().tb_cad_thread->holes_total() < holes);
}

// An input changed while the drawing runs: the drawing keeps the values it started with, so its
// count is reported on the board but does not go into the fields of the changed form.
void TabRoadsTest::count_of_changed_inputs_stays_on_the_board()
{
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    tab.ui->tb_lineEdit_real_holes->setText("123");
    // Installed by hand because draw() returns only after the end report, which would leave no
    // moment to change the form while the drawing runs.
    tray::tb_state().choose_path = [&](QWidget*, const QString&, const QString&, const QString&) {
        return dir.filePath("tray.dxf");
    };
    click(tab.ui->tb_pushButton_draw);
    // The end report waits for the event loop: the change comes first.
    tab.ui->tb_lineEdit_Wc->setText("60");
    // The old count belongs to the old inputs, so it is gone as soon as Wc changes, before the
    // drawing has reported.
    QVERIFY(tab.ui->tb_lineEdit_real_holes->text().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(ended(tab), 60000);
    QTRY_VERIFY(controls_enabled(tab));
    const int holes = tray::tb_state().tb_cad_thread->holes_total();
    QVERIFY(holes > 0);
    QVERIFY(tab.board().endsWith("......✅绘制完成，实际孔数为" + QString::number(holes) + "个......"));
    QCOMPARE(tab.ui->tb_lineEdit_real_holes->text(), "");
    QCOMPARE(tab.ui->tb_lineEdit_real_kong_area->text(), "");

    // Drawn again from the form as it stands, the count is shown.
    draw(tab, dir.filePath("again.dxf"));
    QCOMPARE(tab.ui->tb_lineEdit_real_holes->text(),
             QString::number(tray::tb_state().tb_cad_thread->holes_total()));
    QVERIFY(!tab.ui->tb_lineEdit_real_kong_area->text().isEmpty());
}

void TabRoadsTest::failed_drawing_keeps_the_last_count_data()
{
    QTest::addColumn<QString>("place");   // where the file is to go, below a temporary folder
    QTest::addColumn<QString>("cause");   // "%1" is the temporary folder
    QTest::newRow("missing folder") << "missing/tray.dxf" << "保存位置的文件夹不存在：%1/missing";
    QTest::newRow("folder is a file") << "plain/tray.dxf" << "保存位置不是文件夹：%1/plain";
    QTest::newRow("over a directory") << "folder.dxf" << "保存路径是一个文件夹，不是文件：%1/folder.dxf";
    // /proc takes no new files, even from root, so this row fails whatever rights the test runs
    // with.
    QTest::newRow("a place no file can be written")
        << "/proc/tray.dxf" << "保存位置不能新建文件：/proc/tray.dxf";
}

// A drawing that fails leaves the count and the area of the last one in place, unlike a refused
// data check, which empties them. The cause must read the same on the board and in the log.
void TabRoadsTest::failed_drawing_keeps_the_last_count()
{
    QFETCH(QString, place);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("folder.dxf"));
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString log = dir.filePath("tray.log");
    core::Logger& logger = core::get_logger(QStringLiteral("module_tb"));
    logger.add_file_output(log);

    Tab tab;
    fill_valid(tab);
    tab.ui->tb_lineEdit_real_holes->setText("123");
    const QString area = tab.ui->tb_lineEdit_real_kong_area->text();
    draw(tab, QDir(dir.path()).filePath(place)); // an absolute place stays as it is
    // Detaches the log file before it is read and before its temporary folder is removed, so that
    // later tests do not go on writing to it.
    logger.remove_outputs();
    // QString::arg() warns when the text has no place marker, so the /proc cause is used
    // unchanged.
    const QString said = cause.contains("%1") ? cause.arg(dir.path()) : cause;
    QCOMPARE(unstamped(tab.board()), kChosen + kDrawing + kStarted + "\n<T>\n......❌绘制失败：" + said + "......");
    QCOMPARE(tab.ui->tb_lineEdit_real_holes->text(), "123");
    QCOMPARE(tab.ui->tb_lineEdit_real_kong_area->text(), area);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(f.readAll());
    QVERIFY2(logged.contains(QStringLiteral("ERROR - 绘制塔板时出错: ") + said), qPrintable(logged));
}

// A tray of more than a million holes: the tab asks first, with the estimated count and size.
void TabRoadsTest::huge_tray_asks_first_data()
{
    QTest::addColumn<bool>("go_on");
    QTest::newRow("cancelled") << false;
    QTest::newRow("going on reaches the save dialog") << true;
}

// The question comes after the data check and before the save dialog. Neither row starts a
// drawing, as the second one cancels the dialog.
void TabRoadsTest::huge_tray_asks_first()
{
    QFETCH(bool, go_on);
    Tab tab;
    fill_valid(tab);
    pick(tab.ui->tb_comboBox_D, "4000");
    type(tab.ui->tb_lineEdit_lw, "2800");
    type(tab.ui->tb_lineEdit_hole_d0, "0.5");
    // In an equilateral layout a pitch of 1.5 gives each hole about 1.95 mm². The disc of diameter
    // 4000 has some 12.6 million mm², so even without the edge and weir strips well over a million
    // holes fit.
    type(tab.ui->tb_lineEdit_hole_dstnce, "1.5");
    tab.ui->tb_lineEdit_real_holes->setText("123");
    tray::tb_state().taban_path = "/tmp/earlier.dxf";
    QString asked;
    int questions = 0;
    tray::tb_state().ask_question = [&](QWidget* parent, const QString&, const QString& text) {
        ++questions;
        asked = text;
        // A wrong parent window also counts as a no, which makes the "going on" row fail at the
        // dialog count.
        return parent == tab.ui->centralwidget->window() && go_on;
    };
    // An empty answer cancels the dialog, so going on is proved without drawing millions of holes.
    Dialog dialog{QString()};
    answer_dialog(dialog);
    click(tab.ui->tb_pushButton_draw);

    QCOMPARE(questions, 1);
    static const QRegularExpression said("预计绘制约(\\d+)个孔，图形文件约([0-9.]+) (MB|GB)");
    const QRegularExpressionMatch m = said.match(asked);
    QVERIFY2(m.hasMatch(), qPrintable(asked));
    QVERIFY(m.captured(1).toLongLong() > tray::kHugeTrayHoles);
    QVERIFY(!tray::tb_state().tb_cad_thread);
    QVERIFY(controls_enabled(tab));
    QCOMPARE(tab.ui->tb_lineEdit_real_holes->text(), "123");
    if (go_on) {
        QCOMPARE(dialog.calls, 1);
        QVERIFY(tray::tb_state().taban_path.isEmpty());
    } else {
        // Nothing changed but the report of the check it has just run.
        QCOMPARE(dialog.calls, 0);
        QCOMPARE(tray::tb_state().taban_path, "/tmp/earlier.dxf");
        QCOMPARE(unstamped(tab.board()),
                 "<T>\nℹ️数据检查完成,结果如下：\n       ✅数据合理\n\n\n......ℹ️取消绘制......");
    }
}

// The reference tray is far below the limit: nothing is asked.
void TabRoadsTest::ordinary_tray_asks_nothing()
{
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    int questions = 0;
    // Answering false would cancel the drawing if the question were ever asked, so an unexpected
    // question also shows in the missing end report.
    tray::tb_state().ask_question = [&](QWidget*, const QString&, const QString&) { return ++questions, false; };
    draw(tab, dir.filePath("t.dxf"));
    QCOMPARE(questions, 0);
    QVERIFY(tab.board().contains("绘制完成"));
    QVERIFY(!tab.board().contains("正在绘制开孔"));
}

void TabRoadsTest::progress_of_a_huge_tray_data()
{
    QTest::addColumn<int>("drawn");
    QTest::addColumn<long long>("expected");
    QTest::addColumn<QString>("line");
    QTest::newRow("a quarter") << 300000 << 1200000LL << "\n......⏳正在绘制开孔：已绘制300000个，约25%......";
    // 1300000 of 1200000 would be 108%; the report stops at 99% because the estimate may fall
    // short while holes are still being drawn.
    QTest::newRow("beyond a short estimate") << 1300000 << 1200000LL << "\n......⏳正在绘制开孔：已绘制1300000个，约99%......";
}

void TabRoadsTest::progress_of_a_huge_tray()
{
    QFETCH(int, drawn);
    QFETCH(long long, expected);
    QFETCH(QString, line);
    Tab tab;
    // Calls the two report handlers directly, so no thread or huge drawing is needed.
    tray::tb_on_cad_thread_progress(tab.ui, drawn, expected);
    tray::tb_on_cad_thread_saving(tab.ui);
    QCOMPARE(tab.board(), line + "\n\n......⏳开孔已绘制完成，正在保存图形文件......");
}

void TabRoadsTest::unreadable_pitch_starts_no_thread()
{
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    // The layout is picked before t is filled in, because picking it empties the fields it does
    // not use.
    pick(tab.ui->tb_comboBox_hole_layout, "等腰三角叉排");
    type(tab.ui->tb_lineEdit_dysjx_di, "20");
    type(tab.ui->tb_lineEdit_dysjx_h, "12");
    // The check ignores the pitch t of the isosceles layout; the start still reads it.
    tab.ui->tb_lineEdit_hole_dstnce->setText("abc");
    Dialog dialog{dir.filePath("tray.dxf")};
    answer_dialog(dialog);
    click(tab.ui->tb_pushButton_draw);
    // The board stops after kDrawing: the values are read before the thread is made, so kStarted
    // is absent and no file appears although a path was chosen.
    QCOMPARE(unstamped(tab.board()),
             kChosen + kDrawing + "\n<T>\n......❌无法开始绘制：孔中心距t中含有非数字(或空)：“abc”......");
    QVERIFY(!tray::tb_state().tb_cad_thread);
    QVERIFY(controls_enabled(tab));
    QVERIFY(!QFile::exists(dir.filePath("tray.dxf")));
}

// Locking with 2 twice and releasing with 0 once must free the controls: the call sets a state and
// keeps no count. The input fields stay enabled throughout.
void TabRoadsTest::lock_is_not_counted()
{
    Tab tab;
    tray::tb_set_control_ifdisabled(tab.ui, 2);
    tray::tb_set_control_ifdisabled(tab.ui, 2);
    QVERIFY(controls_disabled(tab));
    QVERIFY(tab.ui->tb_lineEdit_hole_d0->isEnabled());
    QVERIFY(tab.ui->tb_comboBox_D->isEnabled());
    tray::tb_set_control_ifdisabled(tab.ui, 0);
    QVERIFY(controls_enabled(tab));
}

void TabRoadsTest::open_without_a_path_finds_no_file()
{
    Tab tab;
    int shown = 0;
    tray::tb_state().show_drawing = [&shown](const cad::Document&) { ++shown; };
    // Gives the board something to lose: opening replaces the text instead of adding to it.
    tab.ui->tb_plainTextEdit_messageboard->setPlainText("earlier text");
    open_result(tab);
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......❌打开失败:未找到该文件......");
    QCOMPARE(shown, 0);
}

void TabRoadsTest::open_hands_the_saved_drawing_to_the_viewer()
{
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    draw(tab, dir.filePath("tray.dxf"));
    QStringList shown;
    tray::tb_state().show_drawing = [&shown](const cad::Document& doc) { shown << doc.FullName(); };
    open_result(tab);
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......✅打开成功......");
    QCOMPARE(shown, QStringList({dir.filePath("tray.dxf")}));

    // A QPointer turns null when its object is deleted, so it can tell when the first thread
    // object has gone. The deletion may need the event loop, hence the retry below.
    const QPointer<tray::tbOPENDRAWPIC> first = tray::tb_state().tb_opendrawpic;
    open_result(tab);
    QCOMPARE(shown.size(), 2);
    QTRY_VERIFY(!first); // the replaced thread object went once it had ended
}

// The drawing still exists on disk, but the cancelled dialog has emptied the path, and the open
// road goes by the path alone.
void TabRoadsTest::open_after_a_cancelled_dialog_finds_no_file()
{
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    draw(tab, dir.filePath("tray.dxf"));
    QVERIFY(QFile::exists(dir.filePath("tray.dxf")));
    Dialog cancel{""};
    answer_dialog(cancel);
    click(tab.ui->tb_pushButton_draw);
    int shown = 0;
    tray::tb_state().show_drawing = [&shown](const cad::Document&) { ++shown; };
    open_result(tab);
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......❌打开失败:未找到该文件......");
    QCOMPARE(shown, 0);
}

// An exception thrown by the viewer hand-over ends as a failure report that names the file, not
// the exception's own text, and the controls are released as after a success.
void TabRoadsTest::open_fails_when_the_viewer_fails()
{
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    draw(tab, dir.filePath("tray.dxf"));
    tray::tb_state().show_drawing = [](const cad::Document&) { throw std::runtime_error("no viewer"); };
    open_result(tab);
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......❌打开失败:无法打开查看窗口显示图形：" +
                                         QDir(dir.path()).absoluteFilePath("tray.dxf") + "......");
}

void TabRoadsTest::open_fails_on_a_file_that_is_no_drawing()
{
    QTemporaryDir dir;
    Tab tab;
    QFile file(dir.filePath("tray.dxf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Begins like a DXF, but group 10, the X of the circle's centre, holds text where a number
    // must stand, so reading fails and no window may open.
    file.write("0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n10\nnot a number\n");
    file.close();
    tray::tb_state().taban_path = file.fileName();
    open_result(tab); // with the tab's own hand-over to the viewer
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......❌打开失败:文件不是可读取的DXF图形：" +
                                         QFileInfo(file.fileName()).absoluteFilePath() + "......");
    QVERIFY(cad::viewer::windows().isEmpty());
}

// No show_drawing hook is set, so the tab's own hand-over runs and opens a real window. The count
// of one relies on cleanup() having removed the windows of earlier tests.
void TabRoadsTest::open_shows_the_drawing_in_the_engines_viewer()
{
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    const QString path = dir.filePath("tray.dxf");
    draw(tab, path);
    open_result(tab);
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......✅打开成功......");
    QCOMPARE(cad::viewer::windows().size(), 1);
    cad::viewer::ViewerWindow* w = cad::viewer::windows().front();
    QCOMPARE(w->path(), path);
    QVERIFY(w->isVisible());
    // The probe answers with a description of the difference, and an empty text means that the
    // window matches; any other text becomes the failure message.
    const QString difference = viewer_probe::differs_from_picture(w, 1000);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_MAIN(TabRoadsTest)
#include "test_tab_roads.moc"
