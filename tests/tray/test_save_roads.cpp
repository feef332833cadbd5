// The tray layout drawn through the real tab onto places where the DXF cannot be written: the old
// drawing stays, the board says "绘制失败" with the system's cause, and so does the log. A
// drawing that can be saved replaces the old one whole and keeps its mode, owner and group.

#include "support_tab_fixture.h"

#include "support/save_targets.h"

#include <QDir>
#include <QtTest>

using namespace tbtest;

namespace {

const QByteArray kOldDrawing = QByteArray("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n").repeated(40);

// One drawing of the valid example, its save dialog answering `path`.
QString draw(const QString& path)
{
    const QString here = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(TESMORAK_RUN_DIR)); // the templates are below it
    save_targets::LogCapture log(QStringLiteral("module_tb"));
    QString board;
    {
        Tab tab;
        fill_valid(tab);
        tray::tb_state().choose_path = [path](QWidget*, const QString&, const QString&, const QString&) {
            return path;
        };
        click(tab.ui->tb_pushButton_draw);
        // Also in the children of the file-size and permission rows, where no test runs to fail.
        if (!QTest::qWaitFor([&] { return tab.board().contains(QStringLiteral("绘制完成")) ||
                                          tab.board().contains(QStringLiteral("绘制失败")); },
                             60000) ||
            !QTest::qWaitFor([&] { return controls_enabled(tab); }, 10000))
            return QStringLiteral("the drawing did not end: ") + tab.board();
        board = unstamped(tab.board());
        tray::reset_tb_state();
    }
    QDir::setCurrent(here);
    return log.answer(board.mid(board.lastIndexOf(QStringLiteral("\n<T>\n"))));
}

const save_targets::OfferRoad kDrawing(QStringLiteral("tray layout"), draw);

} // namespace

class SaveRoadsTest : public QObject {
    Q_OBJECT
private slots:
    void failed_save_keeps_the_old_drawing_data();
    void failed_save_keeps_the_old_drawing();
    void saved_drawing_keeps_what_the_old_one_had_data();
    void saved_drawing_keeps_what_the_old_one_had();
};

void SaveRoadsTest::failed_save_keeps_the_old_drawing_data()
{
    save_targets::add_rows({QStringLiteral("tray layout")});
}

void SaveRoadsTest::failed_save_keeps_the_old_drawing()
{
    QFETCH(QString, road);
    QFETCH(int, target);
    const save_targets::Place place(save_targets::Target(target), QStringLiteral("塔板布置图.dxf"), kOldDrawing);
    if (!place.skipped().isEmpty())
        QSKIP(qPrintable(place.skipped()));
    const save_targets::Said said = save_targets::said(place.run(road));
    // Worded as the condition tab words it: the save road's cause, which names the file.
    const QString cause = place.cause();
    QCOMPARE(said.board, QStringLiteral("\n<T>\n......❌绘制失败：") + cause + QStringLiteral("......"));
    QVERIFY2(said.log.contains(QStringLiteral("绘制塔板时出错: ") + cause), qPrintable(said.log));
    QCOMPARE(place.changes(), QString());
}

void SaveRoadsTest::saved_drawing_keeps_what_the_old_one_had_data()
{
    save_targets::add_kept_rows({QStringLiteral("tray layout")});
}

void SaveRoadsTest::saved_drawing_keeps_what_the_old_one_had()
{
    QFETCH(QString, road);
    QFETCH(int, keep);
    const save_targets::Kept kept(save_targets::Keep(keep), QStringLiteral("塔板布置图.dxf"), kOldDrawing);
    if (!kept.skipped().isEmpty())
        QSKIP(qPrintable(kept.skipped()));
    const save_targets::Said said = save_targets::said(kept.run(road));
    // The board goes on with the count of holes drawn.
    QVERIFY2(said.board.startsWith(QStringLiteral("\n<T>\n......✅绘制完成")), qPrintable(said.board));
    QCOMPARE(kept.changes(), QString());
}

SAVE_TARGETS_MAIN(SaveRoadsTest)
#include "test_save_roads.moc"
