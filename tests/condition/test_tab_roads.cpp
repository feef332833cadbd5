// The roads behind the condition-diagram tab's buttons: draw (check, save path, drawing thread,
// result), open result, help and exit. The save dialog (but where its own suffix rule is tested)
// and, mostly, the viewer are replaced by stand-ins; the drawing itself is the real one, written
// as DXF and read back by ezdxf.

#include "support_tab_fixture.h"

#include "cad/cad.h"
#include "cad/model/geometry.h"
#include "cad/viewer/viewer.h"
#include "condition/cad_thread.h"
#include "condition/davit_table.h"
#include "condition/open_result.h"
#include "core/logging.h"
#include "support/save_dialog_driver.h"
#include "support/viewer_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using namespace tabtest;

namespace {

// Both texts are compared with what unstamped() returns, so "<T>" marks the place where the board
// has its time stamp. The real stamps change from run to run and could not be compared.
const QString kDrawing = QStringLiteral("<T>\n......✅数据检查通过，正在绘制工艺条件图（请勿进行其他操作）......");
const QString kOpening = QStringLiteral("<T>\n......⏳正在打开绘图结果(请勿进行其他操作)......");

// Filled through the reference that answer_dialog() stores in the hook, so a Dialog must stay
// alive until the last click that can ask for a path.
struct Dialog {
    // Must stay the first member: the tests write Dialog dialog{"..."}, which sets the first field
    // and leaves the others at their defaults.
    QString answer;
    int calls = 0;
    QWidget* parent = nullptr;
    QString title, name, filter;
};

// The save dialog answers `answer` and remembers how it was asked.
void answer_dialog(Dialog& d)
{
    // Replaces the hook the draw road uses to ask for a path. The lambda runs inside the click, so
    // calls and the remembered arguments can be checked as soon as the click returns.
    condition::tab_state().choose_path = [&d](QWidget* parent, const QString& title, const QString& name,
                                              const QString& filter) {
        ++d.calls;
        d.parent = parent;
        d.title = title;
        d.name = name;
        d.filter = filter;
        return d.answer;
    };
}

// Tells whether a started draw has come to its last line. "绘制完成" also occurs in the end line with
// a warning, "⚠️绘制完成，但…", so that case counts as ended too. Refused data and a cancelled dialog
// match none of the three texts; waiting on them would run into the timeout.
bool ended(const Tab& tab)
{
    return tab.board().contains("绘制完成") || tab.board().contains("绘制失败") ||
           tab.board().contains("无法开始绘制");
}

// What ezdxf makes of a DXF file: audit counts, entity kinds, texts.
QJsonObject read_with_ezdxf(const QString& path)
{
    // Walks the model space only, so entities inside block definitions or on paper space layouts
    // are not counted. MTEXT and TEXT keep their strings in different attributes, hence the two
    // branches. The result is printed as one JSON object for the caller to parse.
    const char* script = R"(
import sys, json, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
kinds, texts = {}, []
for e in doc.modelspace():
    kinds[e.dxftype()] = kinds.get(e.dxftype(), 0) + 1
    if e.dxftype() == 'MTEXT':
        texts.append(e.text)
    elif e.dxftype() == 'TEXT':
        texts.append(e.dxf.text)
print(json.dumps({'errors': len(auditor.errors), 'fixes': len(auditor.fixes), 'kinds': kinds, 'texts': texts}))
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    // waitForFinished() is false both when Python cannot be started and after 60 s; an exception
    // in the script gives a non-zero exit code. Each of these ends in an empty object. Callers
    // read the counts with toInt(-1), so a failed read shows up as -1 and cannot pass for 0
    // errors.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Stands in for the desktop's program for DXF files, which the road no longer needs.
class Desktop : public QObject {
    Q_OBJECT
public slots:
    // Qt finds this slot by the name given to setUrlHandler(), so renaming it means changing the
    // "open" string there as well.
    void open(const QUrl& url)
    {
        const QMutexLocker lock(&mutex);
        urls << url;
    }

public:
    // Guards urls, as the handler may run in a thread other than the test's. Take it for reading
    // as well.
    QMutex mutex;
    QList<QUrl> urls;
};

// A main window that offers help. Q_INVOKABLE makes show_help_window reachable by name through the
// meta-object, and its default arguments let it be called with none, one or both strings.
class HelpHost : public QMainWindow {
    Q_OBJECT
public:
    Q_INVOKABLE void show_help_window(const QString& target_section = QString(),
                                      const QString& anchor_id = QString())
    {
        // One entry per call, in the order {section, anchor}, so a comparison of the whole list
        // checks the number of calls too.
        calls << QStringList{target_section, anchor_id};
    }
    QList<QStringList> calls;
};

// Notes each change of a widget's enabled state.
class EnabledWatch : public QObject {
public:
    // Starts watching at once, so create it before the action whose changes matter. Being a
    // QObject, it drops out of the widget's filters when it is destroyed.
    explicit EnabledWatch(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends EnabledChange after the change, so isEnabled() already gives the new state.
        // Returning false lets the widget handle the event as usual.
        if (watched == widget_ && event->type() == QEvent::EnabledChange)
            states << widget_->isEnabled();
        return false;
    }
    QList<bool> states;

private:
    QWidget* widget_;
};

// Clicks the open-result button and waits for the road's end: the controls are locked by the
// thread's start report, not by the click, and unlocked once by its end report.
void open_result(Tab& tab)
{
    // Set up before the click so that no change is missed. The states are still empty right after
    // it because the thread's start report has to wait for the event loop, which QTRY_COMPARE
    // runs. One lock and one unlock give {false, true}. A failed check in here returns from this
    // helper alone: the calling test is marked as failed but runs on.
    EnabledWatch watch(tab.ui.pushButton_opendrawpic);
    tab.ui.pushButton_opendrawpic->click();
    QVERIFY(controls_enabled(tab.ui));
    QVERIFY(watch.states.isEmpty());
    QTRY_COMPARE(watch.states, QList<bool>({false, true}));
    QVERIFY(controls_enabled(tab.ui));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data is not
// a test of its own; it supplies the rows for the slot of the same name without that ending.
// draw() is no slot, so it is not taken for a test.
class TabRoadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void bad_data_is_refused_without_a_dialog();
    void cancelled_dialog_empties_the_path();
    void save_dialog_asks_for_a_dxf_data();
    void save_dialog_asks_for_a_dxf();
    void form_values_reach_the_drawing_thread();
    void unreadable_head_height_starts_no_thread();
    void full_draw_writes_the_dxf();
    void column_taller_than_its_sheet_data();
    void column_taller_than_its_sheet();
    void failed_drawing_is_reported_and_unlocks_data();
    void failed_drawing_is_reported_and_unlocks();

    void open_without_a_path_finds_no_file();
    void open_hands_the_saved_drawing_to_the_viewer();
    void open_shows_the_drawing_in_the_engines_viewer();
    void open_relative_path_is_made_absolute();
    void open_fails_without_a_viewer();
    void open_fails_on_a_file_that_is_no_drawing();

    void help_button_opens_the_manhole_section();
    void help_button_without_help_says_so();
    void exit_button_ends_with_status_0();

private:
    // Draws the valid inputs to `path` through the draw button and waits for the end line.
    void draw(Tab& tab, const QString& path);
    // Set once in initTestCase(); cleanup() goes back to it after each test.
    QString run_dir_;
};

void TabRoadsTest::initTestCase()
{
    // The drawing opens its template below the working directory.
    run_dir_ = QStringLiteral(TESMORAK_RUN_DIR);
    // A relative path depends on this folder for the whole process, so a test that moves
    // elsewhere, as open_relative_path_is_made_absolute does, relies on cleanup() to come back.
    QVERIFY(QDir::setCurrent(run_dir_));
}

void TabRoadsTest::cleanup()
{
    // Runs after each test and each data row, also after a failed one, so a test that stops
    // halfway does not pass its folder, hooks, path or viewer windows on to the next. Deleting the
    // windows matters to the test that expects exactly one of them.
    QDir::setCurrent(run_dir_);
    condition::reset_tab_state();
    for (cad::viewer::ViewerWindow* w : cad::viewer::windows())
        delete w;
}

void TabRoadsTest::draw(Tab& tab, const QString& path)
{
    // Refills the form on each call, so a test that changes inputs which fill_valid() sets must
    // not do so before calling draw().
    fill_valid(tab);
    // The path is captured by value because the hook stays in the tab state after draw() has
    // returned.
    condition::tab_state().choose_path = [path](QWidget*, const QString&, const QString&,
                                                const QString&) { return path; };
    click(tab.ui.pushButton_draw);
    // The end line on the board and the unlocking are awaited one after the other, as seeing the
    // first does not prove the second. The drawing gets 30 s, far more than the default wait.
    // "绘制失败" ends the wait as well, so callers must look at the board to learn how the draw went.
    QTRY_VERIFY_WITH_TIMEOUT(ended(tab), 30000);
    QTRY_VERIFY(controls_enabled(tab.ui));
}

void TabRoadsTest::bad_data_is_refused_without_a_dialog()
{
    Tab tab;
    fill_valid(tab);
    // The one bad value among valid ones, so the board must list exactly this one finding.
    type(tab.ui.lineEdit_HT, "90");
    Dialog dialog{"/tmp/never.dxf"};
    answer_dialog(dialog);
    click(tab.ui.pushButton_draw);
    // The check comes before the dialog: the hook is in place but must not be called, and neither
    // a path nor a thread may come of the click.
    QCOMPARE(dialog.calls, 0);
    QCOMPARE(unstamped(tab.board()),
             "<T>\nℹ️数据检查完成,结果如下：\n    ❌1.塔板间距HT过小，注：软件中长度单位均为mm\n"
             "\n<T>\n......❌数据检查不通过，不可以绘制......");
    QVERIFY(controls_enabled(tab.ui));
    QVERIFY(!condition::tab_state().cad_thread);
    QVERIFY(condition::tab_state().conditiondiagram_path.isEmpty());
}

void TabRoadsTest::cancelled_dialog_empties_the_path()
{
    Tab tab;
    fill_valid(tab);
    // An earlier choice is put in place so that the test shows the cancel clearing it, not merely
    // leaving an empty path empty. With an empty path the open-result button reports that no file
    // was found, instead of opening an older drawing.
    condition::tab_state().conditiondiagram_path = "/tmp/chosen-before.dxf";
    Dialog dialog{""};
    answer_dialog(dialog);
    click(tab.ui.pushButton_draw);
    QCOMPARE(dialog.calls, 1);
    QCOMPARE(unstamped(tab.board()),
             "<T>\n......ℹ️选择保存位置......\n\n......ℹ️取消选择保存位置......\n\n......ℹ️取消绘制......");
    QVERIFY(condition::tab_state().conditiondiagram_path.isEmpty());
    QVERIFY(!condition::tab_state().cad_thread);
    QVERIFY(controls_enabled(tab.ui));
}

// The real save dialog, typed into: the drawing goes to the file the dialog returns, and that is
// the file it asked about. A name without a suffix gets ".dxf" in the dialog, before it looks
// for the file, so an old drawing of that name is never replaced without the question.
void TabRoadsTest::save_dialog_asks_for_a_dxf_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("present");   // an old drawing stands at `path` first
    QTest::addColumn<bool>("replace");   // the answer to the dialog's question
    QTest::addColumn<QString>("path");   // where the drawing goes; empty: the dialog was cancelled
    QTest::newRow("typed without suffix") << "out" << false << false << "out.dxf";
    QTest::newRow("with suffix") << "out.dxf" << false << false << "out.dxf";
    // A name that ends in a point counts as having a suffix and stays "out."; it becomes neither
    // "out.dxf" nor "out..dxf".
    QTest::newRow("ending in a point") << "out." << false << false << "out.";
    // The suffix is looked for in the last part of the path: the point in "dir.d" does not count,
    // so "dir.d/out" becomes "dir.d/out.dxf".
    QTest::newRow("point only in the folder") << "dir.d/out" << false << false << "dir.d/out.dxf";
    QTest::newRow("suffix of another case") << "OUT.DXF" << false << false << "OUT.DXF";
    // "plan" becomes "plan.dxf", which exists, so the dialog asks. Here the answer is no, and the
    // draw ends as cancelled.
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
    QVERIFY(QDir(dir.path()).mkdir("dir.d"));
    const QString old = dir.filePath("plan.dxf");
    // The file closes at the end of this block, so its 11 bytes are on disk before the dialog
    // looks for it.
    if (present) {
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old drawing");
    }
    Tab tab;
    fill_valid(tab);
    // Must exist before the click, because the click does not return until the dialog has been
    // answered.
    save_dialog_driver::SaveDialogDriver driver(dir.filePath(typed), replace);
    click(tab.ui.pushButton_draw);
    const save_dialog_driver::Seen& seen = driver.seen();
    QCOMPARE(seen.parent, tab.ui.centralwidget->window());
    QCOMPARE(seen.title, "选择文件保存位置");
    QCOMPARE(seen.proposed, "工艺条件图.dxf");
    QCOMPARE(seen.filters, QStringList{"图形文件 (*.dxf)"});
    QCOMPARE(seen.questions.size(), present ? 1 : 0);
    // The question names "plan.dxf" although "plan" was typed, which shows that the suffix was
    // added before the dialog looked for the file.
    if (present)
        QVERIFY2(seen.questions[0].startsWith("plan.dxf "), qPrintable(seen.questions[0]));
    if (path.isEmpty()) {
        QCOMPARE(unstamped(tab.board()),
                 "<T>\n......ℹ️选择保存位置......\n\n......ℹ️取消选择保存位置......\n\n......ℹ️取消绘制......");
        QVERIFY(!condition::tab_state().cad_thread);
        // Refusing the question must leave the old file as it was, byte for byte.
        QFile f(old);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), "old drawing");
        return;
    }
    QCOMPARE(condition::tab_state().conditiondiagram_path, dir.filePath(path));
    QVERIFY(condition::tab_state().cad_thread);
    // The thread holds its own copy of the path, which must agree with the tab's, since the
    // open-result button goes by the latter.
    QCOMPARE(condition::tab_state().cad_thread->conditiondiagram_path, dir.filePath(path));
    QTRY_VERIFY_WITH_TIMEOUT(ended(tab), 30000);
    QVERIFY2(tab.board().contains("绘制完成"), qPrintable(tab.board()));
    // The old file had 11 bytes, so a size above 1000 also shows that "plan.dxf" was really
    // replaced.
    QVERIFY(QFileInfo(dir.filePath(path)).size() > 1000);
}

void TabRoadsTest::form_values_reach_the_drawing_thread()
{
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    pick(tab.ui.comboBox_D, "1200"); // automatic davit: load 500, reach 1000
    // The blanks around the number must not matter: " 450 " arrives as 450.0.
    type(tab.ui.lineEdit_HT, " 450 ");
    // Full-width commas separate the pieces just as plain ones do in other tests, and the leading
    // blank stays: the thread gets " 3", "10" and "17".
    type(tab.ui.lineEdit_RK_FBU, " 3，10，17");
    pick(tab.ui.comboBox_DR, "500");
    pick(tab.ui.comboBox_tubeN3_DN, "150");
    type(tab.ui.lineEdit_tubeN3_Th, "6.5");
    click(tab.ui.checkBox_IF_noDZ);
    pick(tab.ui.comboBox_sheetsize, "A2");
    Dialog dialog{dir.filePath("column.dxf")};
    answer_dialog(dialog);

    click(tab.ui.pushButton_draw);
    // Locked from the click until the thread reports its end; the help stays at hand.
    QVERIFY(controls_disabled(tab.ui));
    QVERIFY(tab.ui.pushButton_how_set_kfbb->isEnabled());

    // Read straight after the click: the values are handed over before the thread starts its work,
    // so they can be compared while it is drawing.
    const condition::CADThread* t = condition::tab_state().cad_thread;
    QVERIFY(t);
    QCOMPARE(t->D, 1200.0);
    QCOMPARE(t->HT, 450.0);
    QCOMPARE(t->HD, 1000.0);
    QCOMPARE(t->HW, 1500.0);
    QCOMPARE(t->NP, 20);
    QCOMPARE(t->SR, 3);
    QCOMPARE(t->HF, 800.0);
    QCOMPARE(t->N_FEED, 10);
    QCOMPARE(t->HR, 650.0);
    // Half of the 500 picked in comboBox_DR.
    QCOMPARE(t->R_RENKONG, 250.0);
    QCOMPARE(t->Ha, 3000.0);
    // Not typed here: 325 equals D/4 + h1, that is 1200/4 + 25.
    QCOMPARE(t->H1, 325.0);
    QCOMPARE(t->h1, 25.0);
    QCOMPARE(t->N_RENKONG, QStringList({" 3", "10", "17"})); // the blank stays with its piece
    QCOMPARE(t->N1_DO, 27.0);
    QCOMPARE(t->N1_Th, 2.5);
    QCOMPARE(t->N1_DN, 20.0);
    // Only DN 150 and the thickness 6.5 are entered for N3; the 168 comes with the DN.
    QCOMPARE(t->N3_DO, 168.0);
    QCOMPARE(t->N3_Th, 6.5);
    QCOMPARE(t->N3_DN, 150.0);
    QCOMPARE(t->N5_DO, 17.0);
    QCOMPARE(t->N5_DN, 10.0);
    QVERIFY(t->checkBox_IF_noDZ_isChecked);
    // The davit row is read although no davit is drawn.
    QCOMPARE(t->david_size, condition::david_size_row(500, 1000));
    QCOMPARE(t->david_size.No, "HG/T21639-3");
    QCOMPARE(t->sheet_size, "A2");
    QCOMPARE(t->center, (condition::Point3{0.0, 0.0, 0.0}));

    // The fields are checked by now, but the thread is still writing into dir. Both dir and tab go
    // when this function returns, so the end has to be awaited.
    QTRY_VERIFY_WITH_TIMEOUT(ended(tab), 30000);
    QTRY_VERIFY(controls_enabled(tab.ui));
}

void TabRoadsTest::unreadable_head_height_starts_no_thread()
{
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    // The check does not look at the heads; only an unticked standard head lets one be typed.
    tab.ui.checkBox_sta_FT->setEnabled(true);
    click(tab.ui.checkBox_sta_FT);
    // The data check lets "abc" pass, so the dialog is answered and the "data check passed" line
    // is written before the reading of the numbers fails. That is why the expected board holds
    // both that line and the refusal.
    type(tab.ui.lineEdit_H1, "abc");
    Dialog dialog{dir.filePath("column.dxf")};
    answer_dialog(dialog);
    click(tab.ui.pushButton_draw);
    QCOMPARE(unstamped(tab.board()),
             "<T>\n......ℹ️选择保存位置......\n\n......✅选择完成......\n" + kDrawing +
                 "\n<T>\n......❌无法开始绘制：封头高度H1中含有非数字(或空)：“abc”......");
    QVERIFY(!condition::tab_state().cad_thread);
    QVERIFY(controls_enabled(tab.ui));
    QVERIFY(!QFile::exists(dir.filePath("column.dxf")));
}

void TabRoadsTest::full_draw_writes_the_dxf()
{
    QTemporaryDir dir;
    Tab tab;
    // The dialog returns the name with its suffix.
    const QString path = dir.filePath("工艺条件图.dxf");
    draw(tab, path);
    QCOMPARE(unstamped(tab.board()),
             "<T>\n......ℹ️选择保存位置......\n\n......✅选择完成......\n" + kDrawing +
                 "\n\n......⏳正在绘制......\n\n<T>\n......✅绘制完成......");
    QVERIFY(QFile::exists(path));
    // The finished thread object stays in the tab state; a thread that is set there does not mean
    // that a drawing is running.
    QVERIFY(condition::tab_state().cad_thread->isFinished());

    const QJsonObject dxf = read_with_ezdxf(path);
    // The -1 stands in for a missing count, so an empty result from read_with_ezdxf() fails here.
    QCOMPARE(dxf.value("errors").toInt(-1), 0);
    QCOMPARE(dxf.value("fixes").toInt(-1), 0);
    // Lower bounds, not exact counts, so small changes to the drawing do not break the test.
    QVERIFY(dxf.value("kinds").toObject().value("LINE").toInt() > 100);
    QVERIFY(dxf.value("kinds").toObject().value("DIMENSION").toInt() > 20);
    const QJsonArray texts = dxf.value("texts").toArray();
    // contains() compares whole strings: "N1" must be a text of its own, not a part of a longer
    // one.
    for (const char* label : {"N1", "N2", "N3", "N4", "N5", "M1", "M6", "20"})
        QVERIFY2(texts.contains(QString::fromUtf8(label)), label);
}

// A column no scale fits onto its sheet is still drawn, at 1:50; the road says before and after
// drawing that it runs off the sheet and which sheet would hold it, and does not call it done.
void TabRoadsTest::column_taller_than_its_sheet_data()
{
    // Each edit reads "widget=value" and is applied in list order, so a later one wins: tall sets
    // comboBox_D to 2000, and the A1 row appends 3000.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("warning"); // empty: the column fits
    QTest::addColumn<QString>("scale");
    const QStringList tall{"comboBox_D=2000", "spinBox_NP=50", "spinBox_NR=5", "lineEdit_RK_FBU=3,10,17,24,31",
                           "lineEdit_HT=500", "lineEdit_HD=1500", "lineEdit_HB=2000", "lineEdit_H2=4000",
                           "comboBox_HF=1000", "comboBox_HR=800"};
    // 34225 mm at 1:50 is 684.5 mm, more than the 580 mm of A2. At 1:60 it is about 570 mm, which
    // A1 with its 821 mm can hold.
    QTest::newRow("A2: A1 would hold it")
        << tall + QStringList{"comboBox_sheetsize=A2"}
        << "塔总高34225.0mm，A2图纸容纳不下：按1:50绘制高684.5mm，超出图纸长度580mm；A1图纸可以容纳(比例1:60)，请改选A1图纸"
        << "1:50";
    // 49490 / 50 = 989.8 mm, beyond the 821 mm of A1, so the message names no other sheet.
    QTest::newRow("A1: no sheet would")
        << tall + QStringList{"comboBox_D=3000", "spinBox_NP=80", "comboBox_sheetsize=A1"}
        << "塔总高49490.0mm，A1图纸容纳不下：按1:50绘制高989.8mm，超出图纸长度821mm；没有能容纳它的图纸"
        << "1:50";
    // 28575 / 50 = 571.5 mm against the 410 mm of A3; at 1:70 it is about 408 mm, which goes onto
    // A2.
    QTest::newRow("A3: A2 would hold it")
        << QStringList{"spinBox_NP=50", "comboBox_sheetsize=A3"}
        << "塔总高28575.0mm，A3图纸容纳不下：按1:50绘制高571.5mm，超出图纸长度410mm；A2图纸可以容纳(比例1:70)，请改选A2图纸"
        << "1:50";
    // The column of the first row, now without a warning. At 1:50 its 684.5 mm would be below 821
    // mm, yet 1:60 is expected: a fit takes more than a height below the sheet length.
    QTest::newRow("the A2 column on A1 fits") << tall + QStringList{"comboBox_sheetsize=A1"} << QString() << "1:60";
    // 8125 mm with the davit the tab picks (arm 1300) on A3: at the column's 1:30 the davit
    // would leave the frame, at 1:40 it stays inside.
    const QStringList issue{"comboBox_D=600", "spinBox_NP=12", "spinBox_NF=6", "spinBox_NR=2",
                            "lineEdit_RK_FBU=3,6", "lineEdit_HT=350", "lineEdit_HD=800", "lineEdit_HB=1000",
                            "lineEdit_H2=2000", "comboBox_HF=500", "comboBox_HR=500",
                            "comboBox_tubeN1_DN=25", "comboBox_tubeN2_DN=25", "comboBox_tubeN3_DN=40",
                            "comboBox_tubeN4_DN=32", "comboBox_tubeN5_DN=20", "comboBox_sheetsize=A3"};
    // 35 plates of 450 on A3 fill 0.77 of it at 1:70, leaving too little room for an arm of 2800.
    const QStringList davit_over{"spinBox_NP=35", "comboBox_DZ_S=2800", "comboBox_sheetsize=A3"};
    QTest::newRow("a davit drawn at the next scale") << issue << QString() << "1:40";
    // Here the column fits and the davit does not, so the message gives the overrun past the
    // frame, measured on paper: 5.9 mm at 1:70 is about 413 mm in reality.
    QTest::newRow("a davit that runs out at every scale") << davit_over << "吊柱连同其尺寸标注超出A3图纸的图框：按1:70绘制时超出图框5.9mm；A2图纸可以容纳(比例1:60)，请改选A2图纸" << "1:70";
}

void TabRoadsTest::column_taller_than_its_sheet()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, warning);
    QFETCH(QString, scale);
    QTemporaryDir dir;
    Tab tab;
    fill_valid(tab);
    // The edits come after fill_valid(). The steps of draw() are repeated below instead of calling
    // it, because it would fill the form again on top of them.
    for (const QString& e : edits)
        apply(tab, e);
    const QString path = dir.filePath("tall.dxf");
    condition::tab_state().choose_path = [path](QWidget*, const QString&, const QString&, const QString&) {
        return path;
    };
    click(tab.ui.pushButton_draw);
    QTRY_VERIFY_WITH_TIMEOUT(ended(tab), 30000);
    QTRY_VERIFY(controls_enabled(tab.ui));
    // The same warning is expected twice: as a line before the drawing starts, and inside the end
    // line in place of the plain success text.
    const QString before = warning.isEmpty() ? QString() : "\n\n......⚠️" + warning + "......";
    const QString after = warning.isEmpty() ? QStringLiteral("✅绘制完成") : "⚠️绘制完成，但" + warning;
    QCOMPARE(unstamped(tab.board()), "<T>\n......ℹ️选择保存位置......\n\n......✅选择完成......\n" + kDrawing +
                                         before + "\n\n......⏳正在绘制......\n\n<T>\n......" + after + "......");

    const QJsonObject dxf = read_with_ezdxf(path);
    QCOMPARE(dxf.value("errors").toInt(-1), 0);
    QCOMPARE(dxf.value("fixes").toInt(-1), 0);
    // The scale must stand in the drawing as a text of its own, so this checks the scale really
    // used and not just the one in the message.
    QVERIFY(dxf.value("texts").toArray().contains(scale));
}

void TabRoadsTest::failed_drawing_is_reported_and_unlocks_data()
{
    QTest::addColumn<QString>("path"); // "<tmp>" is a fresh folder
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing folder") << "<tmp>/missing/column.dxf" << "保存位置的文件夹不存在：<tmp>/missing";
    QTest::newRow("over a folder") << "<tmp>/column.dxf" << "保存路径是一个文件夹，不是文件：<tmp>/column.dxf";
    // The folder exists, unlike in the first row, but no new file can be created in it.
    QTest::newRow("a place no file can be written")
        << "/proc/column.dxf" << "保存位置不能新建文件：/proc/column.dxf";
}

void TabRoadsTest::failed_drawing_is_reported_and_unlocks()
{
    QFETCH(QString, path);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("column.dxf")); // the folder in the way of "over a folder"
    path.replace("<tmp>", dir.path());
    cause.replace("<tmp>", dir.path());
    QTemporaryDir logs;
    core::Logger& log = core::get_logger("module");
    // Attached before the draw so that the error logged on the way is caught, and detached before
    // the file is read and its folder removed.
    log.add_file_output(logs.filePath("module.log"));
    Tab tab;
    draw(tab, path);
    log.remove_outputs();
    QCOMPARE(unstamped(tab.board()),
             "<T>\n......ℹ️选择保存位置......\n\n......✅选择完成......\n" + kDrawing +
                 "\n\n......⏳正在绘制......\n\n<T>\n......❌绘制失败：" + cause + "......");
    // In the "over a folder" row the folder must still be there; in the other rows no file may be
    // left behind.
    QVERIFY(QFileInfo(path).isDir() || !QFile::exists(path));
    QFile record(logs.filePath("module.log"));
    QVERIFY(record.open(QIODevice::ReadOnly));
    // The log line carries the same cause as the board, so the two cannot drift apart unnoticed.
    QVERIFY2(QString::fromUtf8(record.readAll()).contains(" - module - ERROR - 绘制工艺条件图时出错: " + cause),
             qPrintable(record.fileName()));
}

void TabRoadsTest::open_without_a_path_finds_no_file()
{
    Tab tab;
    int shown = 0;
    condition::tab_state().show_drawing = [&shown](const cad::Document&) { ++shown; };
    // The exact comparison below has no "earlier text" in it: the road clears the board before it
    // writes.
    tab.ui.plainTextEdit_messageboard->setPlainText("earlier text");
    open_result(tab);
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......❌打开失败:未找到该文件......");
    QCOMPARE(shown, 0);
}

void TabRoadsTest::open_hands_the_saved_drawing_to_the_viewer()
{
    QTemporaryDir dir;
    Tab tab;
    draw(tab, dir.filePath("column.dxf"));
    QVERIFY(QFile::exists(dir.filePath("column.dxf")));
    QStringList shown;
    condition::tab_state().show_drawing = [&shown](const cad::Document& doc) { shown << doc.FullName(); };
    open_result(tab);
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......✅打开成功......");
    QCOMPARE(shown, QStringList({dir.filePath("column.dxf")}));

    // A second click replaces the finished thread and starts afresh.
    const QPointer<condition::OPENDRAWPIC> first = condition::tab_state().opendrawpic;
    // The tab state gets a new thread object here. The QPointer turns null when the old one is
    // deleted, which may take a few turns of the event loop, hence the QTRY below.
    open_result(tab);
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......✅打开成功......");
    QCOMPARE(shown.size(), 2);
    QTRY_VERIFY(!first); // the replaced thread object went once it had ended
}

void TabRoadsTest::open_shows_the_drawing_in_the_engines_viewer()
{
    QTemporaryDir dir;
    Tab tab;
    const QString path = dir.filePath("column.dxf");
    draw(tab, path);
    Desktop desktop;
    // Any attempt to open a file through the desktop now lands in desktop.urls, which must still
    // be empty at the end. The handler is removed before desktop goes out of scope.
    QDesktopServices::setUrlHandler("file", &desktop, "open");
    open_result(tab); // with the tab's own hand-over to the viewer
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......✅打开成功......");
    QCOMPARE(cad::viewer::windows().size(), 1);
    cad::viewer::ViewerWindow* w = cad::viewer::windows().front();
    QCOMPARE(w->path(), path);
    QVERIFY(w->isVisible());
    const QString difference = viewer_probe::differs_from_picture(w, 1000);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Kept as a copy, because opening the result again gives the view another drawing.
    const cad::model::Extents first = cad::model::extents(*w->view()->drawing());

    // Drawn again on another sheet and opened again: the same window shows the new file.
    pick(tab.ui.comboBox_sheetsize, "A2");
    // draw() calls fill_valid() again, so this works only as long as fill_valid() leaves the sheet
    // size picked above alone.
    draw(tab, path);
    open_result(tab);
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......✅打开成功......");
    // The same pointer, not just the same count: the window is reused and not closed and replaced.
    QCOMPARE(cad::viewer::windows(), QList<cad::viewer::ViewerWindow*>({w}));
    const cad::model::Extents second = cad::model::extents(*w->view()->drawing());
    // The second drawing is narrower, which shows that the window has loaded the rewritten file
    // and not kept the old content.
    QVERIFY(second.max[0] - second.min[0] < first.max[0] - first.min[0]);
    QVERIFY(w->view()->fitted());
    const QMutexLocker lock(&desktop.mutex);
    QVERIFY(desktop.urls.isEmpty());
}

void TabRoadsTest::open_relative_path_is_made_absolute()
{
    QTemporaryDir dir;
    Tab tab;
    draw(tab, dir.filePath("column.dxf"));
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(QDir().mkdir("sub"));
    // Both relative and roundabout: the viewer must get the absolute path without "sub/..". The
    // folder "sub" is created because the system does not resolve "sub/.." through a missing
    // folder.
    condition::tab_state().conditiondiagram_path = "sub/../column.dxf";
    QString shown;
    condition::tab_state().show_drawing = [&shown](const cad::Document& doc) { shown = doc.FullName(); };
    open_result(tab);
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......✅打开成功......");
    QCOMPARE(shown, QDir(dir.path()).absoluteFilePath("column.dxf"));
}

void TabRoadsTest::open_fails_without_a_viewer()
{
    QTemporaryDir dir;
    Tab tab;
    draw(tab, dir.filePath("column.dxf"));
    // Stands for a viewer that cannot be opened. The exception must end as a line on the board,
    // and open_result() checks that the controls are unlocked all the same.
    condition::tab_state().show_drawing = [](const cad::Document&) {
        throw cad::Error("no application for DXF files");
    };
    core::Logger& log = core::get_logger("module");
    // Attached after the draw, so the log holds what the opening wrote and nothing from the
    // drawing.
    log.add_file_output(dir.filePath("module.log"));
    open_result(tab);
    log.remove_outputs();
    const QString path = QDir(dir.path()).absoluteFilePath("column.dxf");
    QCOMPARE(unstamped(tab.board()),
             kOpening + "\n<T>\n......❌打开失败:无法打开查看窗口显示图形：" + path + "......");
    // The log keeps the engine's own reason beside the user's text.
    QFile record(dir.filePath("module.log"));
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(record.readAll());
    QVERIFY2(logged.contains("打开绘图结果失败: 无法打开查看窗口显示图形") &&
                 logged.contains("no application for DXF files"),
             qPrintable(logged));
}

void TabRoadsTest::open_fails_on_a_file_that_is_no_drawing()
{
    QTemporaryDir dir;
    Tab tab;
    QFile file(dir.filePath("column.dxf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is no drawing\n");
    file.close();
    // Set directly, without a draw: the road goes by this path and does not ask whether the tab
    // itself made the file.
    condition::tab_state().conditiondiagram_path = file.fileName();
    int shown = 0;
    condition::tab_state().show_drawing = [&shown](const cad::Document&) { ++shown; };
    open_result(tab);
    QCOMPARE(unstamped(tab.board()), kOpening + "\n<T>\n......❌打开失败:文件不是可读取的DXF图形：" +
                                         QFileInfo(file.fileName()).absoluteFilePath() + "......");
    // The file is read before the hand-over, so an unreadable one never reaches the viewer hook.
    QCOMPARE(shown, 0);
}

void TabRoadsTest::help_button_opens_the_manhole_section()
{
    Tab tab;
    HelpHost host;
    // Makes host the window of the page and also its owner.
    host.setCentralWidget(tab.ui.centralwidget); // the page in the main window
    host.show();
    click(tab.ui.pushButton_how_set_kfbb);
    QCOMPARE(host.calls, QList<QStringList>({{"3.2", "_4"}}));
}

void TabRoadsTest::help_button_without_help_says_so()
{
    Tab tab;
    QString title, text;
    // Has to be set before the click, which blocks while the message box is open; the timer fires
    // from the box's own event loop. accept() closes the box and lets the click return. If no box
    // is up, both strings stay empty and the comparisons fail.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    click(tab.ui.pushButton_how_set_kfbb);
    QCOMPARE(title, "提示");
    QCOMPARE(text, "帮助功能不可用");
}

void TabRoadsTest::exit_button_ends_with_status_0()
{
    Tab tab;
    QList<int> ended;
    // Takes the place of the real end of the process, which would stop the test run. Collecting
    // the values in a list also shows that it is called exactly once.
    condition::tab_state().end_process = [&ended](int status) { ended << status; };
    click(tab.ui.pushButton_exit);
    QCOMPARE(ended, QList<int>({0}));
}

// Creates the QApplication the widgets need and runs the slots of TabRoadsTest. The .moc include
// below is needed because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TabRoadsTest)
#include "test_tab_roads.moc"
