// What each tab's message board keeps in view after an action, in the main window at the tab's
// own size and in the program's font: a long report shows its first line at the top, and a short
// report after it is seen whole.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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

} // namespace

class BoardViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void long_report_then_short_one_data();
    void long_report_then_short_one();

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
    QTest::addColumn<QString>("head");   // the long report's first line that says something
    QTest::addColumn<QString>("second"); // the line under it, in view too
    QTest::addColumn<QString>("last");   // the last line of the short report
    QTest::newRow("condition") << 0 << "ℹ️数据检查完成,结果如下：" << "    ❌1.塔板间距HT中含有非数字(或空)"
                               << "......❌绘制失败：模板缺失......";
    QTest::newRow("tray") << 1 << "ℹ️数据检查完成,结果如下：" << "" << "......❌绘制失败：模板缺失......";
    QTest::newRow("calculation") << 2 << "......✅计算完成！......" << "理论板数(不包括再沸器)："
                                 << "......ℹ️取消选择保存位置......";
    QTest::newRow("graphical") << 3 << "......✅图解完成！......" << "理论板数(不包括再沸器)："
                               << "......ℹ️塔板分布成功保存";
}

void BoardViewTest::long_report_then_short_one()
{
    QFETCH(int, tab);
    QFETCH(QString, head);
    QFETCH(QString, second);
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
        const QStringList values{"0.5", "0.95", "0.05", "2.5", "0.7", "0.285", "1.3", "-0.015"};
        QLineEdit* const edits[] = {t.ui->lineEdit_XF_LK,      t.ui->lineEdit_XD_LK,       t.ui->lineEdit_XW_LK,
                                    t.ui->lineEdit_alpha,      t.ui->lineEdit_distill_k,   t.ui->lineEdit_distill_b,
                                    t.ui->lineEdit_stripping_k, t.ui->lineEdit_stripping_b};
        for (int i = 0; i < 8; ++i)
            edits[i]->setText(values[i]);
        t.ui->pushButton_cal->click();
        break;
    }
    case 3: { // a column of 72 steps, drawn by the test
        graphical::FigMainWindow& t = *w.fig_window;
        board = t.ui->fig_plainTextEdit_display;
        const QStringList fields{"0.98", "0.01", "0.875", "0.1225", "1.125", "-0.0025"};
        QLineEdit* const edits[] = {t.ui->fig_lineEdit_XD_LK,       t.ui->fig_lineEdit_XW_LK,
                                    t.ui->fig_lineEdit_distill_k,   t.ui->fig_lineEdit_distill_b,
                                    t.ui->fig_lineEdit_stripping_k, t.ui->fig_lineEdit_stripping_b};
        for (int i = 0; i < 6; ++i)
            edits[i]->setText(fields[i]);
        for (int c = 0; c <= 20; ++c) {
            const double x = c * 0.05;
            t.ui->tableWidget->setItem(0, c, new QTableWidgetItem(QString::number(x)));
            t.ui->tableWidget->setItem(
                1, c, new QTableWidgetItem(QString::number(1.3 * x / (1 + 0.3 * x), 'f', 4)));
        }
        answers = QStringList{dir.filePath(QStringLiteral("fig.dxf")), dir.filePath(QStringLiteral("plates.docx"))};
        t.save_path_chooser = [&](QWidget*, const QString&, const QString&, const QString&) {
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
    QCOMPARE(top_line(board), head);
    if (!second.isEmpty()) {
        const QTextBlock next = board->cursorForPosition(QPoint(4, 4)).block().next();
        QVERIFY2(next.text().startsWith(second), qPrintable(next.text()));
        QVERIFY(in_view(board, next.text()));
        QVERIFY(!in_view(board, board->document()->lastBlock().text())); // long indeed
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

QTEST_MAIN(BoardViewTest)
#include "test_board_view.moc"
