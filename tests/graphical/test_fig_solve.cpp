/*
 * Drives the tab from its solve and save buttons to the text on its board, the result it keeps and
 * the files it writes. Road is the common fixture: it fills in sound data and puts recorders in
 * place of the path dialog and the drawing. With those in place a click runs the check, the dialog
 * and the stepping and then leaves the tab locked, so a test plays the drawing's part by calling
 * on_figcad_success or on_figcad_failed, which report and unlock. Two tests set drawing_starter to
 * null to run the real drawing and wait for it. The working directory and the desktop opener are
 * shared by the whole process, so they outlive a Road.
 */
#include <QtTest>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDirIterator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>

#include "core/desktop.h"
#include "core/numbers.h"
#include "core/save_folder.h"
#include "support/save_dialog_driver.h"
#include "graphical/fig_stepping.h"
#include "graphical/fig_window.h"
#include "graphical/plate_document.h"
#include "support_figui.h"

using graphical::FigCalSolution;
using graphical::FigMainWindow;

namespace {

// In the order xd, xw, then slope and intercept of the rectifying and of the stripping line. The
// lines meet the diagonal at xd and xw: 0.7·0.95 + 0.285 = 0.95 and 1.3·0.05 - 0.015 = 0.05. They
// cross where 0.6x = 0.3, at x 0.5.
const QStringList kFields{"0.95", "0.05", "0.7", "0.285", "1.3", "-0.015"};
// Paired with kY by index. At x 0.5 the curve's 0.72 lies above the lines' crossing at y 0.635,
// which leaves room for the staircase.
const QStringList kX{"0.1", "0.3", "0.5", "0.8"};
const QStringList kY{"0.25", "0.55", "0.72", "0.9"};

// A tab with sound data whose dialogs and drawing are the test's.
struct Road {
    FigMainWindow tab;
    // Names to be typed, taken from the front, one for each dialog. Once the list is empty a
    // dialog counts as cancelled, so a plain click() on a fresh Road is a cancelled solve.
    QStringList dialog_answers;
    QStringList captions, proposals, filters;
    QStringList besides;   // what the road said it writes beside the chosen file
    int drawings = 0;
    QString drawn_path;
    bool drawn_print = false;
    // Kept apart from tab.calsloution so that a test can check that both point to the same object.
    std::shared_ptr<FigCalSolution> drawn;

    // Both hooks capture this, so a Road has to stay at the address where it was built.
    Road()
    {
        figui::fill_fields(tab, kFields);
        figui::fill_table(tab, kX, kY);
        tab.save_path_chooser = [this](QWidget*, const QString& caption, const QString& dir,
                                       const QString& filter, const core::WrittenBeside& beside) {
            captions << caption;
            proposals << dir;
            filters << filter;
            // Answered as the real dialog would answer the name typed.
            const QString chosen = dialog_answers.isEmpty()
                                       ? QString()
                                       : save_dialog_driver::as_the_dialog_returns(dialog_answers.takeFirst(), filter);
            // A cancelled dialog has no file for anything to stand beside, and the callback itself
            // may be absent, so both are tested before the call.
            if (beside && !chosen.isEmpty())
                besides << beside(chosen);
            return chosen;
        };
        // Records its arguments and returns at once. No drawing runs and no outcome follows by
        // itself, so the tab stays locked until the test reports one.
        tab.drawing_starter = [this](FigMainWindow*, const std::shared_ptr<FigCalSolution>& s,
                                     const QString& path, bool if_print) {
            ++drawings;
            drawn = s;
            drawn_path = path;
            drawn_print = if_print;
        };
    }
    // Time stamps are replaced by <stamp>, which lets whole board texts be compared without
    // depending on the clock.
    QString board() const { return figui::unstamp(tab.ui->fig_plainTextEdit_display->toPlainText()); }
    bool locked() const { return !tab.ui->fig_pushButton_fig_solve->isEnabled(); }
    // Qt ignores click() on a disabled button, so a second solve needs the first one's outcome to
    // be reported first.
    void click() { tab.ui->fig_pushButton_fig_solve->click(); }
};

// A solution with the given steps and rectifying plates, as the report reads it.
std::shared_ptr<FigCalSolution> solution(const graphical::EquilibriumData& steps, int d)
{
    // The same six numbers as kFields, here as values, since this result is built without going
    // through the form.
    graphical::FigPar par;
    par.xd = 0.95;
    par.xw = 0.05;
    par.distill_k = 0.7;
    par.distill_b = 0.285;
    par.strip_k = 1.3;
    par.strip_b = -0.015;
    auto s = std::make_shared<FigCalSolution>(par);
    s->theoretical_steps = steps;
    s->distill_stages = d;
    // The last step is the reboiler and not a plate: five steps with d 2 leave 5 - 1 - 2 = 2. The
    // cast comes before the subtraction because size() is unsigned; with no steps the count must
    // become -1 and not wrap round.
    s->strip_stages = int(steps.size()) - 1 - d;
    return s;
}

// The column of a relative volatility of 1.3 (21 points, y to four places) with the lines
// y = 0.875x + 0.1225 and y = 1.125x - 0.0025: 72 steps down to xw 0.02, 75 down to 0.01.
QStringList long_x()
{
    QStringList x;
    // The products are rounded because 3 · 0.05 is 0.15000000000000002 in binary, and such a tail
    // could otherwise reach the table text.
    for (int i = 0; i <= 20; ++i)
        x << core::number_text(core::round_to(i * 0.05, 2));
    return x;
}
QStringList long_y()
{
    QStringList y;
    for (int i = 0; i <= 20; ++i) {
        const double x = core::round_to(i * 0.05, 2);
        // At x 0.5 this is 0.65 / 1.15, rounded to 0.5652.
        y << core::number_text(core::round_to(1.3 * x / (1 + 0.3 * x), 4));
    }
    return y;
}
// The lines cross at x 0.5, y 0.56, only about 0.005 under the curve, which is why the column is
// so long. The stripping line meets the diagonal at 0.02, so xw 0.01 lies beyond that point and
// takes three further steps.
const QStringList kLongFields{"0.98", "0.01", "0.875", "0.1225", "1.125", "-0.0025"};

// y = a·x/(1 + (a - 1)·x) at x = 0, 0.05 ... 1, to `places` places.
QStringList volatility_y(double a, int places)
{
    QStringList y;
    for (int i = 0; i <= 20; ++i) {
        const double x = core::round_to(i * 0.05, 2);
        // For a 2.5 and x 0.2 this is 0.5 / 1.3, or 0.3846 at four places. When a is close to 1
        // the curve hugs the diagonal, and more places are needed to keep its shape.
        y << core::number_text(core::round_to(a * x / (1 + (a - 1) * x), places));
    }
    return y;
}

// Ethanol-water, whose rectifying line crosses the curve near x 0.86: a pinch.
const QStringList kEthanolX{"0.0", "0.019", "0.0721", "0.0966", "0.1238", "0.1661", "0.2337", "0.2608", "0.3273",
                            "0.3965", "0.5079", "0.5198", "0.5732", "0.6763", "0.7472", "0.8943", "1.0"};
const QStringList kEthanolY{"0.0", "0.17", "0.3891", "0.4375", "0.4704", "0.5089", "0.5445", "0.558", "0.5826",
                            "0.6122", "0.6564", "0.6599", "0.6841", "0.7385", "0.7815", "0.8943", "1.0"};
// The rectifying line starts on the diagonal at 0.88. It meets the curve near 0.863, long before
// the crossing with the stripping line at about 0.3, so the steps shrink and never get there.
const QStringList kPinchFields{"0.88", "0.05", "0.569", "0.37928", "2.0", "-0.05"};

} // namespace

// Qt Test pairs a slot with its rows by the _data suffix and not by position, so the declarations
// need not be neighbours.
class FigSolveTest : public QObject {
    Q_OBJECT
private slots:
    void failed_check();
    void cancelled_dialog();
    void chosen_path_starts_the_drawing();
    void drawing_name_data();
    void drawing_name();
    void drawing_reports();
    void stepping_failure_unlocks();
    void second_solve();
    void report_data();
    void report();
    void save_without_result();
    void save_document();
    void real_drawing_end_to_end();
    void real_road_data();
    void real_road();
    void intersection_below_xw_is_warned_data();
    void intersection_below_xw_is_warned();
    void columns_at_the_edges_are_solved_data();
    void columns_as_typed_are_solved_data();
    void columns_as_typed_are_solved();
    void columns_at_the_edges_are_solved();
    void report_keeps_the_counts_in_view();
    void exit_button();
};

// An empty field has to stop the solve at the check: no dialog opens, nothing is locked, and the
// board says that the check finished but not that it passed.
void FigSolveTest::failed_check()
{
    Road r;
    r.tab.ui->fig_lineEdit_XD_LK->clear();
    r.click();
    QVERIFY(r.captions.isEmpty());
    QVERIFY(!r.locked());
    QVERIFY(r.board().startsWith(QStringLiteral("<stamp>\nℹ️数据检查完成")));
    QVERIFY(!r.board().contains(QStringLiteral("数据检查通过")));
    QCOMPARE(r.drawings, 0);
}

void FigSolveTest::cancelled_dialog()
{
    Road r;
    // Text already on the board shows that a solve appends to it and does not clear it.
    r.tab.ui->fig_plainTextEdit_display->setPlainText(QStringLiteral("earlier"));
    r.click();
    QCOMPARE(r.board(), QStringLiteral("earlier\n<stamp>\n......✅数据检查通过......\n\n"
                                       "......ℹ️取消选择保存位置......\n\n......ℹ️取消绘制......"));
    QCOMPARE(r.captions, QStringList{"选择文件保存位置"});
    QCOMPARE(r.proposals, QStringList{"图解理论板数.dxf"});
    QCOMPARE(r.filters, QStringList{"图形文件(*.dxf)"});
    // A cancelled dialog leaves an optional that holds an empty string. That is not the same as
    // nullopt, so code testing only has_value() would take it for a path.
    QCOMPARE(r.tab.fig_path, std::optional<QString>(QString()));
    QVERIFY(!r.tab.calsloution);
    QVERIFY(!r.locked());
    QCOMPARE(r.drawings, 0);
}

void FigSolveTest::chosen_path_starts_the_drawing()
{
    Road r;
    r.dialog_answers << QStringLiteral("/tmp/out/solution");
    r.tab.ui->fig_checkBox_output_pdf->setChecked(true);
    r.click();
    QCOMPARE(r.drawings, 1);
    QCOMPARE(r.drawn_path, QStringLiteral("/tmp/out/solution.dxf"));
    QVERIFY(r.drawn_print);
    // The PDF takes the name of the drawing with its suffix exchanged, and the road tells the
    // dialog about it because the box is ticked.
    QCOMPARE(r.besides, QStringList{"/tmp/out/solution.pdf"});
    QVERIFY(r.drawn == r.tab.calsloution);
    QVERIFY(!r.tab.calsloution->theoretical_steps.empty()); // stepped before the drawing
    // The plate text is written only when the drawing reports its outcome, so at this point there
    // are steps but no text yet.
    QVERIFY(r.tab.calsloution->distribution.isEmpty());
    QVERIFY(r.locked());
    QVERIFY(!r.tab.ui->fig_checkBox_output_pdf->isEnabled());
    // The lock covers the solve button and the PDF box, while the table stays open for editing.
    QVERIFY(r.tab.ui->tableWidget->isEnabled());
    QVERIFY(r.board().endsWith(QStringLiteral("......ℹ️选择完成......")));
}

// The real save dialog, typed into: a name without a suffix gets the filter's in the dialog,
// before it looks for the file, so the drawing or document goes to the file it asked about
// replacing, and a No leaves the old one alone.
void FigSolveTest::drawing_name_data()
{
    QTest::addColumn<bool>("document");   // "保存数据", else "开始图解"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("present");  // a file standing first, or empty
    QTest::addColumn<bool>("replace");     // the answer to the dialog's question
    QTest::addColumn<QString>("saved");    // empty: the dialog was cancelled
    QTest::newRow("no suffix") << false << "图解" << "" << false << "图解.dxf";
    // A name ending in a point is kept exactly as typed and gets no suffix.
    QTest::newRow("a bare point") << false << "图解." << "" << false << "图解.";
    QTest::newRow("capital suffix kept") << false << "图解.DXF" << "" << false << "图解.DXF";
    // Only the file name is searched for a suffix, so the point in "v1.2" does not keep ".dxf"
    // from being added.
    QTest::newRow("a point in the folder only") << false << "v1.2/图解" << "" << false << "v1.2/图解.dxf";
    // The name typed is "plan" and the file present is "plan.dxf", so the question can come up
    // only if the suffix is added before the file is looked for.
    QTest::newRow("old drawing kept") << false << "plan" << "plan.dxf" << false << "";
    QTest::newRow("old drawing replaced") << false << "plan" << "plan.dxf" << true << "plan.dxf";
    QTest::newRow("document, no suffix") << true << "plates" << "" << false << "plates.docx";
    QTest::newRow("old document kept") << true << "plates" << "plates.docx" << false << "";
    QTest::newRow("old document replaced") << true << "plates" << "plates.docx" << true << "plates.docx";
}

void FigSolveTest::drawing_name()
{
    QFETCH(bool, document);
    QFETCH(QString, typed);
    QFETCH(QString, present);
    QFETCH(bool, replace);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("v1.2")));
    if (!present.isEmpty()) {
        QFile f(dir.filePath(present));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Known contents let the refused rows check that the file is untouched. Being only eight
        // bytes, they also let the size check further down tell a new document from this one.
        f.write("old file");
    }
    QStringList opened;
    // The hook holds a reference to the local list, so it must be put back before the test ends.
    // No check stands between here and that line, because a failing one returns from the test at
    // once.
    core::desktop_opener() = [&](const QString& path) { opened << path; };
    Road r;
    r.tab.save_path_chooser = core::ask_save_path;
    if (document) {
        // Saving a document needs a result with its plate text. The success report writes that
        // text, so no solve has to run here.
        r.tab.calsloution = solution({{0.95, 0.9}, {0.5, 0.6}}, 0);
        r.tab.on_figcad_success();
    }
    // Has to exist before the click: the save dialog returns its path to the caller, so the click
    // does not come back until something has answered it.
    save_dialog_driver::SaveDialogDriver driver(dir.filePath(typed), replace);
    if (document)
        r.tab.ui->fig_pushButton_savefig_data->click();
    else
        r.click();
    core::desktop_opener() = core::open_with_desktop;
    const save_dialog_driver::Seen& seen = driver.seen();
    QCOMPARE(seen.parent, r.tab.ui->centralwidget->window());
    QCOMPARE(seen.proposed, document ? QStringLiteral("塔板组成分布.docx") : QStringLiteral("图解理论板数.dxf"));
    // One question when a file stands in the way and none otherwise, so each row also shows that
    // the dialog does not ask needlessly.
    QCOMPARE(seen.questions.size(), present.isEmpty() ? 0 : 1);
    if (!present.isEmpty())
        QVERIFY2(seen.questions[0].startsWith(present + ' '), qPrintable(seen.questions[0]));
    if (saved.isEmpty()) {
        QVERIFY(r.board().endsWith(document ? QStringLiteral("......ℹ️取消选择保存位置......")
                                            : QStringLiteral("......ℹ️取消绘制......")));
        QCOMPARE(r.drawings, 0);
        QCOMPARE(opened, QStringList());
        QFile f(dir.filePath(present));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), "old file");
        return;
    }
    if (document) {
        QCOMPARE(opened, QStringList{dir.filePath(saved)});
        QVERIFY(QFileInfo(dir.filePath(saved)).size() > 100);
    } else {
        QCOMPARE(r.drawings, 1);
        QCOMPARE(r.drawn_path, dir.filePath(saved));
    }
}

// Plays the drawing's messages by hand in their order. Start, PDF start and PDF timeout only write
// to the board and leave the tab locked; the failure is what unlocks it.
void FigSolveTest::drawing_reports()
{
    Road r;
    r.dialog_answers << QStringLiteral("/tmp/a.dxf");
    r.click();
    // The text so far is cut off before the comparison, leaving only what the four reports added.
    const QString before = r.board();
    r.tab.on_fig_start();
    r.tab.on_pdf_start();
    r.tab.on_pdf_timeout();
    QVERIFY(r.locked());
    r.tab.on_figcad_failed(QStringLiteral("无法在保存位置写入文件（只读位置或没有写入权限）：/tmp/a.dxf"));
    QVERIFY(!r.locked());
    const QString expected =
        QStringLiteral("\n<stamp>\n......ℹ️开始图解，请勿进行其他操作......\n\n"
                       "......ℹ️开始输出PDF，请勿进行其他操作......\n\n"
                       "......ℹ️PDF输出超时，可能未成功生成，请稍后再试......\n"
                       "......❌图解失败：无法在保存位置写入文件（只读位置或没有写入权限）：/tmp/a.dxf......\n"
                       "<stamp>\n......ℹ️图形未保存，计算结果如下......\n理论板数(不包括再沸器)：") +
        QStringLiteral("%1块").arg(r.tab.calsloution->distill_stages + r.tab.calsloution->strip_stages);
    // Compared as a beginning because the split of the counts and the list of plates follow the
    // total.
    QVERIFY2(r.board().mid(before.size()).startsWith(expected), qPrintable(r.board()));
    // The calculation stays for the document although its drawing failed.
    QVERIFY(r.tab.calsloution && !r.tab.calsloution->distribution.isEmpty());
}

void FigSolveTest::stepping_failure_unlocks()
{
    // The check lets the lines meet above xd; the stepping refuses such a staircase.
    Road r;
    // The lines cross at x 0.5, so an xd of 0.4 lies on the wrong side of the crossing.
    r.tab.ui->fig_lineEdit_XD_LK->setText(QStringLiteral("0.4"));
    // The solve uses up the first answer before the stepping fails; the second waits for the save
    // button.
    r.dialog_answers << QStringLiteral("/tmp/a.dxf") << QStringLiteral("/tmp/doc.docx");
    r.click();
    QCOMPARE(r.drawings, 0);
    QVERIFY(!r.locked());
    QVERIFY(!r.tab.calsloution);
    QVERIFY(r.board().contains(QStringLiteral("......❌图解计算失败：")));
    r.tab.ui->fig_pushButton_savefig_data->click();
    QVERIFY(r.board().endsWith(QStringLiteral("......ℹ️无计算结果可以保存......")));
}

void FigSolveTest::second_solve()
{
    Road r;
    r.dialog_answers << QStringLiteral("/tmp/a.dxf");
    r.click();
    // Unlocks the tab; without it the next click would have no effect.
    r.tab.on_figcad_success();
    const auto first = r.tab.calsloution;
    // No answer is left, so this solve is cancelled. The earlier result has to survive that and is
    // replaced only when a path is chosen.
    r.click(); // cancelled
    QVERIFY(r.tab.calsloution == first);
    r.dialog_answers << QStringLiteral("/tmp/b.dxf");
    r.click();
    QVERIFY(r.tab.calsloution != first);
    QCOMPARE(r.drawings, 2);
    QVERIFY(r.tab.calsloution->distribution.isEmpty());
}

void FigSolveTest::report_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("lines");
    // With five steps and d 2 the feed plate is number d + 1 = 3. The last step is named as the
    // reboiler outlet, which leaves four plates, two on each side of the count.
    QTest::newRow("five steps") << 5 << 2 << "4块,其中精馏段：2块,提馏段(包括进料板、不包括再沸器)：2块;进料板在第3块"
        << QStringList{"理论塔板1,(x₁,y₁)=(0.95,0.1235)", "理论塔板2,(x₂,y₂)=(0.0,1.0)",
                       "理论塔板3(进料板),(x₃,y₃)=(0.95,0.1235)", "理论塔板4,(x₄,y₄)=(0.0,1.0)",
                       "再沸器出口,(x₅,y₅)=(0.95,0.1235)"};
    QTest::newRow("one step") << 1 << 0 << "0块,其中精馏段：0块,提馏段(包括进料板、不包括再沸器)：0块;进料板在第1块"
        << QStringList{"再沸器出口,(x₁,y₁)=(0.95,0.1235)"};
    QTest::newRow("feed first") << 2 << 0 << "1块,其中精馏段：0块,提馏段(包括进料板、不包括再沸器)：1块;进料板在第1块"
        << QStringList{"理论塔板1(进料板),(x₁,y₁)=(0.95,0.1235)", "再沸器出口,(x₂,y₂)=(0.0,1.0)"};
    // The feed plate, number 2, is also the last step. The line then names it only as the reboiler
    // outlet, while the summary still gives the feed plate's number.
    QTest::newRow("feed is last") << 2 << 1 << "1块,其中精馏段：1块,提馏段(包括进料板、不包括再沸器)：0块;进料板在第2块"
        << QStringList{"理论塔板1,(x₁,y₁)=(0.95,0.1235)", "再沸器出口,(x₂,y₂)=(0.0,1.0)"};
    // A result without steps is reported and must not crash: the counts come out as 0 - 1 = -1 and
    // the list of plates is empty.
    QTest::newRow("no steps") << 0 << 0 << "-1块,其中精馏段：0块,提馏段(包括进料板、不包括再沸器)：-1块;进料板在第1块"
        << QStringList{};
}

void FigSolveTest::report()
{
    QFETCH(int, steps);
    QFETCH(int, d);
    QFETCH(QString, summary);
    QFETCH(QStringList, lines);
    Road r;
    graphical::EquilibriumData data;
    // The values show the rounding to four places: 0.123456 becomes 0.1235, 1e-9 becomes 0.0 and
    // 0.99999 becomes 1.0. Whole numbers keep their ".0".
    for (int i = 0; i < steps; ++i)
        data.push_back(i % 2 ? std::pair{1e-9, 0.99999} : std::pair{0.95, 0.123456});
    r.tab.calsloution = solution(data, d);
    // Locks the tab in place of the click this test leaves out, so that the unlocking by the
    // success report can be seen.
    r.tab.set_btn_is_disable(2);
    r.tab.on_figcad_success();
    QVERIFY(!r.locked());
    // Each plate line ends in a newline, the last one too, but an empty result gives an empty text
    // and not a single newline.
    const QString distribution = lines.isEmpty() ? QString() : lines.join('\n') + '\n';
    QCOMPARE(r.tab.calsloution->distribution, distribution);
    QCOMPARE(r.board(), QStringLiteral("<stamp>\n......✅图解完成！......\n理论板数(不包括再沸器)：") +
                            summary + QStringLiteral("\n\n塔板分布如下：\n\n") + distribution);
}

// The path is asked for before the result is looked at. The first click is cancelled and says only
// that; the second gets a path and then reports that there is nothing to save.
void FigSolveTest::save_without_result()
{
    Road r;
    r.tab.ui->fig_pushButton_savefig_data->click();
    QCOMPARE(r.board(), QStringLiteral("\n......ℹ️取消选择保存位置......"));
    r.dialog_answers << QStringLiteral("/tmp/x.docx");
    r.tab.ui->fig_pushButton_savefig_data->click();
    QVERIFY(r.board().endsWith(QStringLiteral("\n......ℹ️选择完成......\n\n......ℹ️无计算结果可以保存......")));
    QCOMPARE(r.proposals.last(), QStringLiteral("塔板组成分布.docx"));
    QCOMPARE(r.filters.last(), QStringLiteral("WORD文档 (*.docx)"));
}

void FigSolveTest::save_document()
{
    QTemporaryDir dir;
    QStringList opened;
    core::desktop_opener() = [&](const QString& path) { opened << path; };
    Road r;
    r.tab.calsloution = solution({{0.95, 0.9}, {0.5, 0.6}}, 0);
    r.tab.on_figcad_success();
    const QString path = dir.filePath(QStringLiteral("plates.docx"));
    // A new file, the same file again and a folder that does not exist: two saves succeed, the
    // second over the first, and the third fails.
    r.dialog_answers << path << path << dir.filePath(QStringLiteral("no/such/folder/x.docx"));
    for (int i = 0; i < 3; ++i)
        r.tab.ui->fig_pushButton_savefig_data->click();
    QVERIFY(QFileInfo::exists(path));
    // Only the saved documents are handed to the desktop opener; the failed save opens nothing.
    QCOMPARE(opened, (QStringList{path, path}));
    QVERIFY(!r.tab.docx_path);
    const QString board = r.board();
    QCOMPARE(board.count(QStringLiteral("\n......ℹ️塔板分布成功保存......")), 2);
    QVERIFY(board.contains(QStringLiteral("\n......ℹ️保存docx文件时出错: ")));
    // Reads the document back with python-docx, so the test needs a Python that has that module.
    // The texts of all runs are joined without separators, and line breaks must therefore come
    // from the runs themselves.
    const QString text = figui::run_python(
        "import sys, docx\nd = docx.Document(sys.argv[1])\nprint(''.join(r.text for p in d.paragraphs for r in p.runs))",
        {path});
    QCOMPARE(text.trimmed(), r.tab.calsloution->distribution.trimmed());
}

void FigSolveTest::real_drawing_end_to_end()
{
    // The drawing thread opens its template below the working directory.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral(TESMORAK_RUN_DIR)));
    QTemporaryDir dir;
    Road r;
    // Without a starter of the test's own, the tab runs its real drawing.
    r.tab.drawing_starter = nullptr;
    r.dialog_answers << dir.filePath(QStringLiteral("图解"));
    r.click();
    // Still locked when click() returns, so the drawing goes on in the background.
    QVERIFY(r.locked());
    // Waits by running the event loop, through which the thread's reports reach the tab; a plain
    // sleep would never see the unlocking.
    QTRY_VERIFY_WITH_TIMEOUT(!r.locked(), 60000);
    QDir::setCurrent(previous);
    const QString board = r.board();
    QVERIFY2(board.contains(QStringLiteral("......✅图解完成！......")), qPrintable(board));
    QVERIFY(board.contains(QStringLiteral("<stamp>\n......ℹ️开始图解，请勿进行其他操作......")));
    QVERIFY(!board.contains(QStringLiteral("PDF")));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("图解.dxf"))));
    QVERIFY(!r.tab.calsloution->distribution.isEmpty());
}

void FigSolveTest::real_road_data()
{
    QTest::addColumn<bool>("pinch");        // this solve's data: the pinch, else the long column
    QTest::addColumn<bool>("after_success"); // a good solve of the long column comes first
    QTest::addColumn<QString>("path");      // relative to a fresh folder, unless absolute
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("with_template");
    QTest::addColumn<QStringList>("board"); // texts the board must hold after this solve
    QTest::addColumn<int>("steps");         // of the result that stays; -1: none
    QTest::addColumn<QStringList>("files"); // made in the fresh folder
    // 75 steps are 74 plates and the reboiler. The texts asked for include plates 61 and 62 and
    // the outlet, so a list cut short would be noticed.
    QTest::newRow("75-step column")
        << false << false << "图解" << true << true
        << QStringList{"......✅图解完成！......\n理论板数(不包括再沸器)：74块,其中精馏段：36块",
                       "\n理论塔板61,(x₆₁,y₆₁)=", "\n理论塔板62,(x₆₂,y₆₂)=", "\n再沸器出口,(x₇₅,y₇₅)="}
        << 75 << QStringList{"图解.dxf", "图解.pdf"};
    QTest::newRow("pinch")
        << true << false << "图解" << false << true
        << QStringList{"......❌图解计算失败：阶梯在x=0.8631处停滞，无法到达操作线交点xe=0.3：精馏线与相平衡线在此相切或相交（夹点）......"}
        << -1 << QStringList{};
    // The good solve leaves first.dxf in the folder, but its result must not outlive the failed
    // stepping, hence the -1.
    QTest::newRow("failure after a success")
        << true << true << "图解" << false << true << QStringList{"......❌图解计算失败：阶梯在x=0.8631处停滞"} << -1
        << QStringList{"first.dxf"};
    // The stepping needs no template, so the 75 steps are kept and reported although nothing could
    // be drawn.
    QTest::newRow("drawing fails after a good stepping")
        << false << false << "图解" << false << false
        << QStringList{"......❌图解失败：绘图模板不存在：", "......ℹ️图形未保存，计算结果如下......\n理论板数(不包括再沸器)：74块",
                       "\n再沸器出口,(x₇₅,y₇₅)="}
        << 75 << QStringList{};
    QTest::newRow("unwritable folder")
        << false << true << "no-such-folder/图解" << true << true
        << QStringList{"......❌图解失败：保存位置的文件夹不存在：", "/no-such-folder......\n", "......ℹ️图形未保存，计算结果如下......"}
        << 75 << QStringList{"first.dxf"};
    // The drawing succeeds and only the PDF fails, so this ends as a success with a warning and
    // the DXF stays.
    QTest::newRow("PDF that cannot be written")
        << false << false << "blocked" << true << true
        << QStringList{"......✅图解完成！......\n理论板数(不包括再沸器)：74块",
                       "\n......⚠️PDF未输出：保存路径是一个文件夹，不是文件：", "/blocked.pdf......"}
        << 75 << QStringList{"blocked.dxf"};
    // The ".dxf" inside the folder's name must be left alone when the PDF's name is made from the
    // drawing's path.
    QTest::newRow(".dxf in a folder name")
        << false << false << "fold.dxf.d/图解" << true << true << QStringList{"......✅图解完成！......"} << 75
        << QStringList{"fold.dxf.d/图解.dxf", "fold.dxf.d/图解.pdf"};
}

void FigSolveTest::real_road()
{
    QFETCH(bool, pinch);
    QFETCH(bool, after_success);
    QFETCH(QString, path);
    QFETCH(bool, pdf);
    QFETCH(bool, with_template);
    QFETCH(QStringList, board);
    QFETCH(int, steps);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("fold.dxf.d")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("blocked.pdf"))); // stands where that PDF would go
    // The drawing thread opens its template below the working directory.
    const QString previous = QDir::currentPath();
    // Without the template the fresh folder becomes the working directory, and the drawing finds
    // nothing to open there.
    QVERIFY(QDir::setCurrent(with_template ? QStringLiteral(TESMORAK_RUN_DIR) : dir.path()));
    // Keeps finished files from being opened on the desktop of the machine running the tests.
    core::desktop_opener() = [](const QString&) {};
    Road r;
    r.tab.drawing_starter = nullptr;
    // Fills in the data, queues the path, clicks and waits for the unlocking. Relative paths go
    // into the fresh folder, so the list of files made there is complete.
    auto solve = [&](bool pinched, const QString& to) {
        figui::fill_fields(r.tab, pinched ? kPinchFields : kLongFields);
        // The pinch has 17 points and the long column 21, so cells of an earlier, longer table
        // could otherwise remain behind the new ones.
        r.tab.ui->tableWidget->clearContents();
        if (pinched)
            figui::fill_table(r.tab, kEthanolX, kEthanolY);
        else
            figui::fill_table(r.tab, long_x(), long_y());
        r.dialog_answers << (QDir::isAbsolutePath(to) ? to : dir.filePath(to));
        r.click();
        QTRY_VERIFY_WITH_TIMEOUT(!r.locked(), 60000);
    };
    if (after_success) {
        solve(false, QStringLiteral("first"));
        QVERIFY(r.board().contains(QStringLiteral("......✅图解完成！......")));
    }
    // From here on the board holds only the solve under test, and a text left by the preceding
    // good solve cannot satisfy a check.
    r.tab.ui->fig_plainTextEdit_display->clear();
    r.tab.ui->fig_checkBox_output_pdf->setChecked(pdf);
    solve(pinch, path);
    QDir::setCurrent(previous);
    const QString text = r.board();
    for (const QString& b : board)
        QVERIFY2(text.contains(b), qPrintable(b + QStringLiteral("\nnot in\n") + text));
    // The reverse check: a row that does not expect the PDF warning must not get one.
    if (!board.join(QString()).contains(QStringLiteral("PDF未输出")))
        QVERIFY(!text.contains(QStringLiteral("PDF未输出")));
    if (steps < 0) {
        QVERIFY(!r.tab.calsloution);
    } else {
        QVERIFY(r.tab.calsloution);
        QCOMPARE(int(r.tab.calsloution->theoretical_steps.size()), steps);
        QCOMPARE(r.tab.calsloution->distribution.count('\n'), steps);
    }
    // Listed before the save button is used, since that adds plates.docx to the same folder. The
    // list is sorted because the iterator's order is not fixed, and the rows give their files in
    // sorted order.
    QStringList made;
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        made << QDir(dir.path()).relativeFilePath(it.next());
    made.sort();
    QCOMPARE(made, files);
    // The save button writes the result that stayed, or says there is none.
    r.dialog_answers << dir.filePath(QStringLiteral("plates.docx"));
    r.tab.ui->fig_pushButton_savefig_data->click();
    QVERIFY2(r.board().endsWith(steps < 0 ? QStringLiteral("......ℹ️无计算结果可以保存......")
                                          : QStringLiteral("......ℹ️塔板分布成功保存......")),
             qPrintable(r.board()));
}

void FigSolveTest::intersection_below_xw_is_warned_data()
{
    QTest::addColumn<QString>("xw");
    QTest::addColumn<QString>("named"); // as the warning writes it
    QTest::newRow("xw 0.6") << "0.6" << "0.6";
    // Rounding to four places would change this value, so the row shows that the warning repeats
    // xw as it was typed.
    QTest::newRow("xw as typed, not to four places") << "0.60005" << "0.60005";
}

void FigSolveTest::intersection_below_xw_is_warned()
{
    QFETCH(QString, xw);
    QFETCH(QString, named);
    // The lines meet at x 0.5, below xw: the step below 0.5 is both feed plate and reboiler.
    Road r;
    figui::fill_fields(r.tab, {"0.95", xw, "0.7", "0.285", "1.3", "-0.015"});
    r.dialog_answers << QStringLiteral("/tmp/a.dxf");
    r.click();
    QVERIFY(r.tab.calsloution);
    // The feed plate is the last step here, so its number, d + 1, equals the number of steps; the
    // text expected below relies on that.
    QCOMPARE(r.tab.calsloution->strip_stages, 0);
    r.tab.on_figcad_success();
    const QString text = r.board();
    QVERIFY2(text.contains(QStringLiteral("提馏段(包括进料板、不包括再沸器)：0块;进料板在第") +
                           QString::number(r.tab.calsloution->theoretical_steps.size()) +
                           QStringLiteral("块\n\n......⚠️操作线交点xe=0.5低于塔底组成xw=%1：提馏段没有理论板，进料板即再沸器......")
                               .arg(named)),
             qPrintable(text));
    // A sound column gets no such line.
    Road sound;
    sound.dialog_answers << QStringLiteral("/tmp/a.dxf");
    sound.click();
    sound.tab.on_figcad_success();
    QVERIFY(!sound.board().contains(QStringLiteral("⚠️")));
}

void FigSolveTest::columns_at_the_edges_are_solved_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("y");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("reboiler");
    // The stripping line meets the diagonal at 1e-6, far below the first table point after zero.
    // The outlet is step 29, after 28 plates, and its tiny values print as 0.0 at four places.
    QTest::newRow("xw 1e-6")
        << QStringList{"0.95", "1e-06", "0.6666666666666666", "0.31666666666666665", "1.3000006000011997",
                       "-3.0000060000119955e-07"}
        << volatility_y(2.5, 4) << "理论板数(不包括再沸器)：28块,其中精馏段：4块" << "再沸器出口,(x₂₉,y₂₉)=(0.0,0.0)";
    // The same extreme at the other end: 29 of the 35 plates lie in the rectifying section,
    // closing in on an xd just short of 1.
    QTest::newRow("xd 0.9999995")
        << QStringList{"0.9999995", "0.05", "0.6666666666666666", "0.3333331666666667", "1.37037", "-0.0185185"}
        << volatility_y(2.5, 4) << "理论板数(不包括再沸器)：35块,其中精馏段：29块" << "再沸器出口,(x₃₆,y₃₆)=";
    // At x 0.5 the curve is about 0.50495 and the lines cross at 0.50441. Rounding y to four
    // places could shift the curve by a tenth of that gap, so this row uses six.
    QTest::newRow("1 030 steps")
        << QStringList{"0.99", "0.01", "0.990990990990991", "0.008918918918918918", "1.009009009009009",
                       "-9.009009009008917e-05"}
        << volatility_y(1.02, 6) << "理论板数(不包括再沸器)：1029块,其中精馏段：515块"
        << "再沸器出口,(x₁₀₃₀,y₁₀₃₀)=";
}

// High-purity and long columns pass the check, are stepped to their end and reported whole.
void FigSolveTest::columns_at_the_edges_are_solved()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, y);
    QFETCH(QString, summary);
    QFETCH(QString, reboiler);
    Road r;
    figui::fill_fields(r.tab, fields);
    r.tab.ui->tableWidget->clearContents();
    // volatility_y works on the same 21 values of x as long_x, which is what lets the two lists be
    // paired.
    figui::fill_table(r.tab, long_x(), y);
    r.dialog_answers << QStringLiteral("/tmp/a.dxf");
    r.click();
    QCOMPARE(r.drawings, 1);
    r.tab.on_figcad_success();
    const QString board = r.board();
    // Looked for separately because a failure writes its own line, and the full board is then
    // printed as the reason.
    QVERIFY2(!board.contains(QStringLiteral("❌")), qPrintable(board));
    QVERIFY2(board.contains(QStringLiteral("......✅图解完成！......\n") + summary), qPrintable(board));
    QVERIFY2(board.contains(QStringLiteral("\n") + reboiler), qPrintable(board.right(200)));
    QVERIFY(!r.locked());
}

void FigSolveTest::columns_as_typed_are_solved_data()
{
    QTest::addColumn<QStringList>("x");
    QTest::addColumn<QStringList>("y");
    QTest::addColumn<QString>("summary"); // the plate counts, as a stepping in Python gives them
    QTest::newRow("ends (0.98, 1.0)") << QStringList{"0.1", "0.2", "0.4", "0.6", "0.8", "0.98"}
                                      << QStringList{"0.25", "0.43", "0.67", "0.82", "0.92", "1.0"}
                                      << "理论板数(不包括再沸器)：6块,其中精馏段：3块,提馏段(包括进料板、不包括再沸器)：3块";
    QTest::newRow("starts (0.02, 0.0)") << QStringList{"0.02", "0.1", "0.2", "0.4", "0.6", "0.8"}
                                        << QStringList{"0.0", "0.25", "0.43", "0.67", "0.82", "0.92"}
                                        << "理论板数(不包括再沸器)：6块,其中精馏段：3块,提馏段(包括进料板、不包括再沸器)：3块";
    // The last two points go back in x while y still rises. The first step, at y 0.9, lands on x
    // 0.95, to the right of xd 0.9; the line there gives 0.6·0.95 + 0.36 = 0.93, the y of the last
    // point.
    QTest::newRow("first step rises") << QStringList{"0.1", "0.2", "0.4", "0.6", "0.95", "0.7"}
                                      << QStringList{"0.25", "0.43", "0.67", "0.82", "0.9", "0.93"}
                                      << "理论板数(不包括再沸器)：7块,其中精馏段：3块,提馏段(包括进料板、不包括再沸器)：4块";
    // Neighbours of equal y typed as different texts: no step meets that y.
    QTest::newRow("equal y (0.67, 0.670)") << QStringList{"0.1", "0.2", "0.4", "0.5", "0.6", "0.8"}
                                           << QStringList{"0.25", "0.43", "0.67", "0.670", "0.82", "0.92"}
                                           << "理论板数(不包括再沸器)：7块,其中精馏段：4块,提馏段(包括进料板、不包括再沸器)：3块";
    // Both texts are the number 0.92, so the curve ends in a flat stretch from x 0.8 to 0.9, above
    // the first step's y of 0.9.
    QTest::newRow("equal y (0.92, 0.920) at the end") << QStringList{"0.1", "0.2", "0.4", "0.6", "0.8", "0.9"}
                                                      << QStringList{"0.25", "0.43", "0.67", "0.82", "0.92", "0.920"}
                                                      << "理论板数(不包括再沸器)：6块,其中精馏段：3块,提馏段(包括进料板、不包括再沸器)：3块";
}

// Tables as users type them, on the worked example's lines: through the check and the stepping
// to the report.
void FigSolveTest::columns_as_typed_are_solved()
{
    QFETCH(QStringList, x);
    QFETCH(QStringList, y);
    QFETCH(QString, summary);
    Road r;
    // The lines meet the diagonal at 0.9 and 0.1, since 0.6·0.9 + 0.36 = 0.9 and 1.5·0.1 - 0.05 =
    // 0.1, and cross near x 0.456.
    figui::fill_fields(r.tab, {"0.9", "0.1", "0.6", "0.36", "1.5", "-0.05"});
    r.tab.ui->tableWidget->clearContents();
    figui::fill_table(r.tab, x, y);
    r.dialog_answers << QStringLiteral("/tmp/a.dxf");
    r.click();
    QCOMPARE(r.drawings, 1);
    r.tab.on_figcad_success();
    const QString board = r.board();
    QVERIFY2(!board.contains(QStringLiteral("❌")), qPrintable(board));
    QVERIFY2(board.contains(QStringLiteral("......✅图解完成！......\n") + summary), qPrintable(board));
}

// A report longer than the board ends in view, with the board full of it: after a drawing and
// after a failed one, whose report lists the plates too.
// A report longer than the board keeps its verdict and the counts in view, and a failure's
// cause above the results it kept; a short one is seen down to its last plate.
void FigSolveTest::report_keeps_the_counts_in_view()
{
    Road r;
    // A fixed size makes the board's height predictable enough for 80 plates to overflow it and
    // three to fit.
    r.tab.resize(1000, 700);
    r.tab.show();
    // Scroll positions and cursor rectangles mean something only once the window is shown and laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(&r.tab));
    graphical::EquilibriumData data(80, {0.5, 0.6});
    QPlainTextEdit* board = r.tab.ui->fig_plainTextEdit_display;
    const auto line_in_view = [board](const QString& begins) {
        // Searches backwards from the end, because the three reports share line beginnings and
        // only the newest one counts.
        for (QTextBlock b = board->document()->lastBlock(); b.isValid(); b = b.previous())
            if (b.text().startsWith(begins)) {
                // cursorRect is relative to the viewport, so a top below 0 or a bottom past its
                // height means that the line is cut off or scrolled away.
                const QRect r = board->cursorRect(QTextCursor(b));
                return r.top() >= 0 && r.bottom() <= board->viewport()->height();
            }
        return false;
    };
    r.tab.calsloution = solution(data, 40);
    // The argument is the reason the PDF is missing; the drawing itself still counts as finished.
    r.tab.on_figcad_success(QStringLiteral("磁盘已满"));
    QVERIFY(board->verticalScrollBar()->maximum() > 0); // the report is longer than the board
    // A point just inside the upper left corner hits the first visible line, which has to be the
    // verdict.
    const QTextBlock top = board->cursorForPosition(QPoint(4, 4)).block();
    QCOMPARE(top.text(), QStringLiteral("......✅图解完成！......"));
    QVERIFY2(top.next().text().startsWith(QStringLiteral("理论板数(不包括再沸器)：79块")), qPrintable(top.next().text()));
    QVERIFY(line_in_view(QStringLiteral("......⚠️PDF未输出：磁盘已满")));
    // Shows that the view was not simply scrolled to the end, where the counts would be out of
    // sight.
    QVERIFY(!line_in_view(QStringLiteral("再沸器出口")));
    // After a failed drawing its cause heads the view.
    r.tab.calsloution = solution(data, 40);
    r.tab.on_figcad_failed(QStringLiteral("绘图模板不存在"));
    const QTextBlock failed = board->cursorForPosition(QPoint(4, 4)).block();
    QCOMPARE(failed.text(), QStringLiteral("......❌图解失败：绘图模板不存在......"));
    // A short column: its last plate at the bottom, the verdict above it.
    r.tab.calsloution = solution(graphical::EquilibriumData(3, {0.5, 0.6}), 2);
    r.tab.on_figcad_success();
    QVERIFY(line_in_view(QStringLiteral("再沸器出口")));
    QVERIFY(line_in_view(QStringLiteral("......✅图解完成！......")));
}

void FigSolveTest::exit_button()
{
    Road r;
    int exits = 0;
    // Counts the calls in place of ending the program, which would take the test run with it.
    r.tab.exit_program = [&] { ++exits; };
    r.tab.ui->fig_pushButton_exit->click();
    QCOMPARE(exits, 1);
    QVERIFY(r.board().isEmpty());
}

QTEST_MAIN(FigSolveTest)
#include "test_fig_solve.moc"
