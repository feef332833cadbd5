// What each tab's message board keeps in view after an action, in the main window at the tab's
// own size and in the program's font: a long report shows its last line at the bottom with the
// board full of the report above it (a solution or calculation, whose verdict heads more detail
// than the board holds, shows that verdict at the top instead), and a short report after it is
// seen whole. On a screen smaller than the tab, where the page scrolls, every button that writes
// to the board brings the action's last line (or the verdict that heads it) into view, with as
// much of the action as fits.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include "condition/draw_road.h"
#include "condition/tab_state.h"
#include "core/desktop.h"
#include "core/fonts.h"
#include "graphical/fig_stepping.h"
#include "graphical/fig_window.h"
#include "graphical/plate_document.h"
#include "shell/main_window.h"
#include "stages/caltn_window.h"
#include "tray/tb_draw_road.h"
#include "tray/tb_state.h"
#include "tray/tb_window.h"

namespace {

QString top_line(QPlainTextEdit* board)
{
    return board->cursorForPosition(QPoint(4, 4)).block().text();
}

// The board's last line that says something: a report may end with a line break.
QTextBlock last_line(QPlainTextEdit* board)
{
    QTextBlock b = board->document()->lastBlock();
    while (b.previous().isValid() && b.text().trimmed().isEmpty())
        b = b.previous();
    return b;
}

// The last line of the board that begins with `text` is in view from its top to its bottom.
bool in_view(QPlainTextEdit* board, const QString& text)
{
    for (QTextBlock b = board->document()->lastBlock(); b.isValid(); b = b.previous()) {
        if (!b.text().startsWith(text))
            continue;
        const QRect r = board->cursorRect(QTextCursor(b));
        return r.top() >= 0 && r.bottom() <= board->viewport()->height();
    }
    return false;
}

// The worked example of the calculation tab, and a column of the graphical tab over a table of
// 21 points: what their buttons need to have something to report.
void fill_calculation(stages::caltnMainWindow& t)
{
    const QStringList values{"0.5", "0.95", "0.05", "2.5", "0.7", "0.285", "1.3", "-0.015"};
    QLineEdit* const edits[] = {t.ui->lineEdit_XF_LK,       t.ui->lineEdit_XD_LK,     t.ui->lineEdit_XW_LK,
                                t.ui->lineEdit_alpha,       t.ui->lineEdit_distill_k, t.ui->lineEdit_distill_b,
                                t.ui->lineEdit_stripping_k, t.ui->lineEdit_stripping_b};
    for (int i = 0; i < 8; ++i)
        edits[i]->setText(values[i]);
}

void fill_graphical(graphical::FigMainWindow& t)
{
    const QStringList fields{"0.98", "0.01", "0.875", "0.1225", "1.125", "-0.0025"};
    QLineEdit* const edits[] = {t.ui->fig_lineEdit_XD_LK,       t.ui->fig_lineEdit_XW_LK,
                                t.ui->fig_lineEdit_distill_k,   t.ui->fig_lineEdit_distill_b,
                                t.ui->fig_lineEdit_stripping_k, t.ui->fig_lineEdit_stripping_b};
    for (int i = 0; i < 6; ++i)
        edits[i]->setText(fields[i]);
    for (int c = 0; c <= 20; ++c) {
        const double x = c * 0.05;
        t.ui->tableWidget->setItem(0, c, new QTableWidgetItem(QString::number(x)));
        t.ui->tableWidget->setItem(1, c, new QTableWidgetItem(QString::number(1.3 * x / (1 + 0.3 * x), 'f', 4)));
    }
}

} // namespace

class BoardViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void long_report_then_short_one_data();
    void long_report_then_short_one();
    void board_in_view_on_a_small_screen_data();
    void board_in_view_on_a_small_screen();

private:
    QTemporaryDir dir;
};

void BoardViewTest::initTestCase()
{
    QVERIFY(dir.isValid());
    QDir::setCurrent(QStringLiteral(TESMORAK_RUN_DIR));
    QVERIFY(core::set_font(*qApp));
    QVERIFY(QDir::setCurrent(dir.path()));
    core::desktop_opener() = [](const QString&) {};
}

void BoardViewTest::long_report_then_short_one_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("end");   // how the long report's last line begins
    QTest::addColumn<QString>("heads"); // the verdict at the top of the view instead; empty: none
    QTest::addColumn<QString>("below"); // how the line below that verdict begins
    QTest::addColumn<QString>("last");  // the last line of the short report
    QTest::newRow("condition") << 0 << "    ⚠️提示：" << "" << "" << "......❌绘制失败：模板缺失......";
    QTest::newRow("tray") << 1 << "    ❌" << "" << "" << "......❌绘制失败：模板缺失......";
    QTest::newRow("calculation") << 2 << "故理论板数为9块" << "......✅计算完成！......" << "理论板数(不包括再沸器)：9块"
                                 << "......ℹ️取消选择保存位置......";
    QTest::newRow("graphical") << 3 << "再沸器出口" << "......✅图解完成！......" << "理论板数(不包括再沸器)："
                               << "......ℹ️塔板分布成功保存";
}

void BoardViewTest::long_report_then_short_one()
{
    QFETCH(int, tab);
    QFETCH(QString, end);
    QFETCH(QString, heads);
    QFETCH(QString, below);
    QFETCH(QString, last);
    condition::reset_tab_state();
    tray::reset_tb_state();
    shell::MainWindow w;
    w.show();
    w.tabs->setCurrentIndex(tab);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPlainTextEdit* board = nullptr;
    QStringList answers; // of the save dialogs
    switch (tab) {
    case 0: // every length empty: a long list of problems
        board = w.ui->plainTextEdit_messageboard;
        for (QLineEdit* e : {w.ui->lineEdit_tubeN1_DO, w.ui->lineEdit_tubeN1_Th, w.ui->lineEdit_tubeN2_DO,
                             w.ui->lineEdit_tubeN2_Th, w.ui->lineEdit_tubeN3_DO, w.ui->lineEdit_tubeN3_Th})
            e->clear();
        w.ui->pushButton_check->click();
        break;
    case 1:
        board = w.tb_window->ui->tb_plainTextEdit_messageboard;
        // Every field the user types below its range: a long list of problems.
        for (QLineEdit* e : w.tb_window->ui->centralwidget->findChildren<QLineEdit*>())
            if (!e->isReadOnly() && e->isEnabled())
                e->setText(QStringLiteral("-1"));
        w.tb_window->ui->tb_pushButton_check->click();
        break;
    case 2: { // every plate of the worked example is written out
        stages::caltnMainWindow& t = *w.caltn_window;
        board = t.ui->plainTextEdit_display;
        fill_calculation(t);
        t.ui->pushButton_cal->click();
        break;
    }
    case 3: { // a column of 72 steps, drawn by the test
        graphical::FigMainWindow& t = *w.fig_window;
        board = t.ui->fig_plainTextEdit_display;
        fill_graphical(t);
        answers = QStringList{dir.filePath(QStringLiteral("fig.dxf")), dir.filePath(QStringLiteral("plates.docx"))};
        t.save_path_chooser = [&](QWidget*, const QString&, const QString&, const QString&, const core::WrittenBeside&) {
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
        t.drawing_starter = [](graphical::FigMainWindow*, const std::shared_ptr<graphical::FigCalSolution>&,
                               const QString&, bool) {};
        t.ui->fig_pushButton_fig_solve->click();
        QVERIFY2(t.calsloution, qPrintable(board->toPlainText()));
        t.on_figcad_success();
        break;
    }
    }
    QVERIFY(board->isVisible());
    QVERIFY2(board->document()->lineCount() > board->viewport()->height() / board->fontMetrics().lineSpacing(),
             "the report fits the board");
    const QString end_line = last_line(board).text();
    QVERIFY2(end_line.startsWith(end), qPrintable(end_line));
    if (heads.isEmpty()) {
        // Its last line at the bottom, and above it lines of the report as far up as the board goes.
        QVERIFY2(in_view(board, end_line), qPrintable(end_line));
        QVERIFY2(board->cursorRect(QTextCursor(board->document()->firstBlock())).top() < 0, qPrintable(top_line(board)));
        // Below it only the line breaks that end the report.
        const QRect bottom = board->cursorRect(QTextCursor(board->document()->lastBlock()));
        QVERIFY2(board->viewport()->height() - bottom.bottom() < 2 * board->fontMetrics().lineSpacing(),
                 qPrintable(QStringLiteral("the last line ends at %1 in a view %2 high")
                                .arg(bottom.bottom()).arg(board->viewport()->height())));
    } else {
        // The verdict at the top with the counts below it; the plates go on out of view.
        QCOMPARE(top_line(board), heads);
        QVERIFY2(in_view(board, below), qPrintable(board->toPlainText().left(300)));
        QVERIFY2(!in_view(board, end_line), qPrintable(end_line));
    }

    // A short report after it: the last line is in view.
    switch (tab) {
    case 0:
        condition::on_cad_thread_draw_failed_signal(w.ui.get(), QStringLiteral("模板缺失"));
        break;
    case 1:
        tray::tb_on_cad_thread_draw_failed_signal(w.tb_window->ui.get(), QStringLiteral("模板缺失"));
        break;
    case 2:
        w.caltn_window->save_path_chooser = [](QWidget*, const QString&, const QString&, const QString&) {
            return QString();
        };
        w.caltn_window->ui->pushButton_savedocx->click();
        break;
    case 3:
        w.fig_window->ui->fig_pushButton_savefig_data->click();
        break;
    }
    QVERIFY2(in_view(board, last), qPrintable(board->toPlainText().right(200)));
}

namespace {

// What a drawing or a report may take on a machine whose every core is busy.
const int kLong = qEnvironmentVariableIsSet("BOARD_WAIT") ? qEnvironmentVariableIntValue("BOARD_WAIT") : 120000;

// Where a span [from, to) of the page stands in a view `length` long: whole where it fits,
// else from its start.
QString placed_in_view(int from, int to, int length)
{
    const bool fits = to - from <= length;
    if (fits ? (from >= 0 && to <= length) : from == 0)
        return QString();
    return QStringLiteral("%1 to %2 in a view %3 long").arg(from).arg(to).arg(length);
}

} // namespace

void BoardViewTest::board_in_view_on_a_small_screen_data()
{
    QTest::addColumn<QSize>("screen");     // of the offscreen desktop
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("button");   // its object name
    QTest::addColumn<bool>("solved_first"); // the tab's calculation done before
    QTest::addColumn<QString>("shown");    // how a line begins that the action writes last
    QTest::addColumn<QString>("inputs");   // "passing", "empty" (every field), "cancel" (the save dialog)
    QTest::addColumn<bool>("heads");       // that line is a verdict above more detail than fits: it heads the view
    const auto row = [](const QByteArray& name, QSize screen, int tab, const char* button, bool solved_first,
                        const char* shown, const char* inputs = "passing", bool heads = false) {
        QTest::newRow(name.constData()) << screen << tab << QString::fromUtf8(button) << solved_first
                                        << QString::fromUtf8(shown) << QString::fromUtf8(inputs) << heads;
    };
    // A netbook and a 1280 x 720 laptop at 200 %: the pages of the drawing tabs scroll on both,
    // those of the calculation tabs on the laptop.
    for (const QSize screen : {QSize(1024, 600), QSize(640, 360)}) {
        const QByteArray name = QByteArray::number(screen.width()) + "x" + QByteArray::number(screen.height());
        row(name + ", condition 检查数据", screen, 0, "pushButton_check", false, "ℹ️数据检查完成");
        row(name + ", condition 绘制cad", screen, 0, "pushButton_draw", false, "......✅绘制完成");
        row(name + ", condition 查看结果", screen, 0, "pushButton_opendrawpic", false, "......❌打开失败");
        row(name + ", tray 检查数据", screen, 1, "tb_pushButton_check", false, "ℹ️数据检查完成");
        row(name + ", tray 绘制cad", screen, 1, "tb_pushButton_draw", false, "......✅绘制完成");
        row(name + ", tray 查看结果", screen, 1, "tb_pushButton_opendrawpic", false, "......❌打开失败");
    }
    const QSize laptop(640, 360);
    row("640x360, calculation 计算", laptop, 2, "pushButton_cal", false, "......✅计算完成！", "passing", true);
    row("640x360, calculation 计算, every field empty", laptop, 2, "pushButton_cal", false,
        "......❌数据检查不通过，无法计算......", "empty");
    row("640x360, calculation 保存docx", laptop, 2, "pushButton_savedocx", true, "......ℹ️计算过程成功保存");
    row("640x360, calculation 画阶梯图", laptop, 2, "pushButton_savecurve", true, "......ℹ️");
    row("640x360, graphical 开始图解", laptop, 3, "fig_pushButton_fig_solve", false, "......✅图解完成！", "passing",
        true);
    row("640x360, graphical 开始图解, every field empty", laptop, 3, "fig_pushButton_fig_solve", false,
        "......❌数据检查不通过，无法计算......", "empty");
    row("640x360, graphical 开始图解, the save cancelled", laptop, 3, "fig_pushButton_fig_solve", true,
        "......ℹ️取消绘制......", "cancel");
    row("640x360, graphical 保存数据", laptop, 3, "fig_pushButton_savefig_data", true, "......ℹ️塔板分布成功保存");
}

void BoardViewTest::board_in_view_on_a_small_screen()
{
    QFETCH(QSize, screen);
    QFETCH(int, tab);
    QFETCH(QString, button);
    QFETCH(bool, solved_first);
    QFETCH(QString, shown);
    QFETCH(QString, inputs);
    QFETCH(bool, heads);
    condition::reset_tab_state();
    tray::reset_tb_state();
    QScreen* small = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().size() == screen)
            small = s;
    QVERIFY2(small, "no such offscreen screen");
    const QRect area = small->availableGeometry();

    shell::MainWindow w;
    w.setScreen(small);
    w.move(area.topLeft());
    w.show();
    w.tabs->setCurrentIndex(tab);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(area.contains(w.frameGeometry()));

    // The drawing templates, as in the program's tree; files go to the test's folder, and no
    // program is started for them.
    if (!QFileInfo::exists(QStringLiteral("korpe")))
        QVERIFY(QFile::link(QStringLiteral(TESMORAK_RUN_DIR "/korpe"), QStringLiteral("korpe")));
    int saved = 0;
    const auto save_to = [&](const QString& suffix) {
        return dir.filePath(QStringLiteral("saved%1.%2").arg(++saved).arg(suffix));
    };
    condition::tab_state().choose_path = [&](QWidget*, const QString&, const QString&, const QString&) {
        return save_to(QStringLiteral("dxf"));
    };
    tray::tb_state().choose_path = condition::tab_state().choose_path;
    tray::tb_state().ask_question = [](QWidget*, const QString&, const QString&) { return true; };
    w.caltn_window->save_path_chooser = [&](QWidget*, const QString&, const QString& name, const QString&) {
        return save_to(QFileInfo(name).suffix());
    };
    w.fig_window->save_path_chooser = [&](QWidget* parent, const QString& caption, const QString& name,
                                          const QString& filter, const core::WrittenBeside&) {
        return w.caltn_window->save_path_chooser(parent, caption, name, filter);
    };
    QPlainTextEdit* const boards[] = {w.ui->plainTextEdit_messageboard, w.tb_window->ui->tb_plainTextEdit_messageboard,
                                      w.caltn_window->ui->plainTextEdit_display,
                                      w.fig_window->ui->fig_plainTextEdit_display};
    QPlainTextEdit* board = boards[tab];
    // Inputs that pass the drawing tabs' checks.
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    };
    if (tab == 0) {
        type(w.ui->lineEdit_HT, QStringLiteral("450"));
        type(w.ui->lineEdit_HD, QStringLiteral("1000"));
        type(w.ui->lineEdit_HB, QStringLiteral("1500"));
        type(w.ui->lineEdit_H2, QStringLiteral("3000"));
        type(w.ui->lineEdit_RK_FBU, QStringLiteral("3,10,17"));
    }
    if (tab == 1) {
        tray::Ui& ui = *w.tb_window->ui;
        type(ui.tb_lineEdit_hole_d0, QStringLiteral("5"));
        type(ui.tb_lineEdit_hole_dstnce, QStringLiteral("15"));
        type(ui.tb_lineEdit_Wc, QStringLiteral("50"));
        type(ui.tb_lineEdit_yly_frt_Ws, QStringLiteral("70"));
        type(ui.tb_lineEdit_lw, QStringLiteral("700"));
    }
    if (tab == 2)
        fill_calculation(*w.caltn_window);
    if (tab == 3)
        fill_graphical(*w.fig_window);
    if (solved_first) {
        QPushButton* solve = tab == 2 ? w.caltn_window->ui->pushButton_cal : w.fig_window->ui->fig_pushButton_fig_solve;
        solve->click();
        QTRY_VERIFY_WITH_TIMEOUT(solve->isEnabled() && board->toPlainText().contains(QStringLiteral("完成")), kLong);
    }
    if (inputs == QLatin1String("empty")) {
        // Every field the user types in cleared: the check reports a long list, then its verdict.
        for (QLineEdit* e : w.tabs->widget(tab)->findChildren<QLineEdit*>())
            if (!e->isReadOnly() && e->isEnabled())
                e->clear();
        if (tab == 3)
            w.fig_window->ui->tableWidget->clearContents();
    }
    if (inputs == QLatin1String("cancel")) {
        w.caltn_window->save_path_chooser = [](QWidget*, const QString&, const QString&, const QString&) {
            return QString();
        };
        w.fig_window->save_path_chooser = [](QWidget*, const QString&, const QString&, const QString&,
                                             const core::WrittenBeside&) { return QString(); };
    }

    auto* scroll = qobject_cast<QScrollArea*>(w.tabs->currentWidget());
    QVERIFY(scroll);
    QVERIFY2(scroll->verticalScrollBar()->maximum() > 0, "the page fits the window: nothing to bring into view");
    auto* pressed = scroll->widget()->findChild<QPushButton*>(button);
    QVERIFY(pressed);
    // The page at its top, scrolled only as far as the button needs to be pressed.
    scroll->horizontalScrollBar()->setValue(0);
    scroll->verticalScrollBar()->setValue(0);
    scroll->ensureWidgetVisible(pressed, 0, 0);
    // Where the action's lines will begin: after what the board holds where it appends to it.
    const QString before = board->toPlainText();
    QTest::mouseClick(pressed, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(in_view(board, shown) && pressed->isEnabled(), qPrintable(board->toPlainText().right(300)),
                              kLong);
    const QString after = board->toPlainText();
    const int start = !before.isEmpty() && after.startsWith(before + QLatin1Char('\n'))
                          ? before.count(QLatin1Char('\n')) + 1
                          : 0;

    const QRect r(board->mapTo(scroll->viewport(), QPoint(0, 0)), board->size());
    const QSize view = scroll->viewport()->size();
    const QString across = placed_in_view(r.left(), r.right() + 1, view.width());
    QVERIFY2(across.isEmpty(), qPrintable(QStringLiteral("board across: ") + across));
    if (r.height() <= view.height()) {
        const QString down = placed_in_view(r.top(), r.bottom() + 1, view.height());
        QVERIFY2(down.isEmpty(), qPrintable(QStringLiteral("board down: ") + down));
    }
    // The part of the board's text the user sees, in the board's view: the action's last line (or
    // the verdict that heads the view) lies in it, and the action's first line too, or else the
    // part is as tall as the page lets it be.
    QWidget* text = board->viewport();
    const QRect seen = QRect(text->mapTo(scroll->viewport(), QPoint(0, 0)), text->size())
                           .intersected(scroll->viewport()->rect())
                           .translated(-text->mapTo(scroll->viewport(), QPoint(0, 0)));
    const auto line_of = [board](const QString& begins) {
        for (QTextBlock b = board->document()->lastBlock(); b.isValid(); b = b.previous())
            if (b.text().startsWith(begins))
                return b;
        return QTextBlock();
    };
    if (heads)
        QCOMPARE(top_line(board), line_of(shown).text());
    const QTextBlock last = heads ? line_of(shown) : last_line(board);
    QTextCursor last_end(last);
    last_end.movePosition(QTextCursor::EndOfBlock);
    const int last_top = board->cursorRect(QTextCursor(last)).top();
    const int last_bottom = board->cursorRect(last_end).bottom();
    QVERIFY2(last_top >= seen.top() && last_bottom <= seen.bottom(),
             qPrintable(QStringLiteral("the last line \"%1\" from %2 to %3, seen from %4 to %5")
                            .arg(last.text()).arg(last_top).arg(last_bottom).arg(seen.top()).arg(seen.bottom())));
    if (heads) {
        // The verdict, and below it as much of its detail as the page lets be seen.
        const int tallest = std::min(text->height() - last_top, view.height());
        QVERIFY2(seen.top() <= last_top && seen.bottom() - last_top + 1 >= tallest - 2,
                 qPrintable(QStringLiteral("the verdict at %1, seen from %2 to %3, %4 high at most")
                                .arg(last_top).arg(seen.top()).arg(seen.bottom()).arg(tallest)));
        return;
    }
    const int first_top = board->cursorRect(QTextCursor(board->document()->findBlockByNumber(start))).top();
    const int tallest = std::min(text->height(), view.height());
    QVERIFY2(first_top >= seen.top() || seen.height() >= tallest - 2,
             qPrintable(QStringLiteral("the action begins at %1, seen from %2, %3 of %4 high")
                            .arg(first_top).arg(seen.top()).arg(seen.height()).arg(tallest)));
}

QTEST_MAIN(BoardViewTest)
#include "test_board_view.moc"
