// The calculation tab's two file roads, "画阶梯图" and "保存docx", clicked on the real tab: a save
// that cannot be done keeps the old file, says no success and names the system's cause on the
// board and in the log; a saved file that nothing can show is said to be saved, but not shown;
// a saved file replaces the old one whole and keeps its mode, owner and group.

#include "core/desktop.h"
#include "core/fonts.h"
#include "stages/caltn_window.h"
#include "support/save_targets.h"
#include "support/stub_desktop.h"
#include "support_stages.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A real PNG and a real .docx stand where the roads write, so a replaced file shows.
const QByteArray kOldPicture = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
// The blank after the last escape ends it; a letter from a to f there would be read as part of the
// hex number. One line is 34 bytes, so the file holds 1020.
const QByteArray kOldDocument = QByteArray("PK\x03\x04 an old report the user keeps\n").repeated(30);

// The tab after the worked example, its save dialog answering `path`, and one click. A stand-in
// opener keeps what would have been handed to the desktop; without it the real hand-over runs.
QString click(QPushButton* (*button)(stages::caltnMainWindow&), const QString& path, bool stand_in_opener)
{
    // A static initializer runs once, at the first click, however many rows follow. The current
    // directory belongs to the whole process, so it is switched only for loading the fonts and
    // then put back.
    static const bool fonts = [] {
        const QString here = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(TESMORAK_RUN_DIR));
        core::load_fonts(QStringLiteral("r"));
        return QDir::setCurrent(here);
    }();
    // Only the side effect of the initializer matters, not its value.
    Q_UNUSED(fonts);
    QStringList handed;
    // The opener is shared by the whole process, and this one refers to the local list. It
    // therefore has to be replaced before the function returns.
    if (stand_in_opener)
        core::desktop_opener() = [&handed](const QString& file) { handed << file; };
    // Created before the tab and therefore destroyed after it, so it is there for everything the
    // tab does, from construction on.
    save_targets::LogCapture log(QStringLiteral("moudule_cal_tn"));
    stages::caltnMainWindow tab;
    // Answers in place of the file dialog, which would otherwise wait for a user.
    tab.save_path_chooser = [&path](QWidget*, const QString&, const QString&, const QString&) { return path; };
    support::fill(tab, support::worked_example());
    // Both save buttons need a finished calculation, as their tooltips say, so the example is
    // worked out first.
    tab.ui->pushButton_cal->click();
    // Drops the calculation's output, so that the returned text holds only what the save wrote.
    tab.ui->plainTextEdit_display->clear();
    // The button is passed as a function because the tab, and with it the button, exists only
    // inside this call.
    button(tab)->click();
    core::desktop_opener() = core::open_with_desktop;
    QString board = support::unstamp(tab.ui->plainTextEdit_display->toPlainText());
    // Adds a line only when something was handed over. The tests compare the board exactly, so an
    // unexpected or repeated hand-over makes them fail.
    if (!handed.isEmpty())
        board += QStringLiteral("\n[handed over] ") + handed.join(QLatin1Char(' '));
    // Joins board and log into one string, which save_targets::said() splits again into its board
    // and log members.
    return log.answer(board);
}

// This and the next function fit the button parameter of click().
QPushButton* picture_button(stages::caltnMainWindow& tab) { return tab.ui->pushButton_savecurve; }
QPushButton* document_button(stages::caltnMainWindow& tab) { return tab.ui->pushButton_savedocx; }

const save_targets::OfferRoad kPicture(QStringLiteral("picture"),
                                       [](const QString& path) { return click(picture_button, path, true); });
const save_targets::OfferRoad kDocument(QStringLiteral("document"),
                                        [](const QString& path) { return click(document_button, path, true); });

} // namespace

// Two of the tests take their rows from save_targets, which sets up the file targets and the
// properties to keep. The other two define their own columns and call click() with the real
// hand-over.
class SaveRoadsTest : public QObject {
    Q_OBJECT
private slots:
    void failed_save_keeps_the_old_file_data();
    void failed_save_keeps_the_old_file();
    void saved_but_nothing_shows_it_data();
    void saved_but_nothing_shows_it();
    void saved_and_handed_to_the_program_data();
    void saved_and_handed_to_the_program();
    void saved_file_keeps_what_the_old_one_had_data();
    void saved_file_keeps_what_the_old_one_had();
};

void SaveRoadsTest::failed_save_keeps_the_old_file_data()
{
    // The helper supplies the columns "road" and "target", which the test fetches by name and
    // type.
    save_targets::add_rows({QStringLiteral("picture"), QStringLiteral("document")});
}

void SaveRoadsTest::failed_save_keeps_the_old_file()
{
    QFETCH(QString, road);
    QFETCH(int, target);
    const bool picture = road == QLatin1String("picture");
    // The target travels through the row as an int and becomes the enum again here. The old
    // content lets a file that was replaced be told from one that was kept.
    const save_targets::Place place(save_targets::Target(target),
                                    picture ? QStringLiteral("阶梯图.png") : QStringLiteral("逐板计算过程.docx"),
                                    picture ? kOldPicture : kOldDocument);
    // Some targets can't be set up everywhere; a reason in skipped() turns the row into a skip
    // instead of a failure.
    if (!place.skipped().isEmpty())
        QSKIP(qPrintable(place.skipped()));
    const save_targets::Said said = save_targets::said(place.run(road));
    const QString failure = picture ? QStringLiteral("\n......❌绘制失败：") + place.cause() + QStringLiteral("......")
                                    : QStringLiteral("\n......ℹ️保存docx文件时出错: ") + place.cause() +
                                          QStringLiteral("......");
    // The exact comparison also rules out a success message or a "[handed over]" line after the
    // failure.
    QCOMPARE(said.board, QStringLiteral("\n......ℹ️选择完成......\n<stamp>") + failure);
    QVERIFY2(said.log.contains(place.cause()), qPrintable(said.log));
    // An empty text means that nothing changed; otherwise the failure output shows what did.
    QCOMPARE(place.changes(), QString());
}

void SaveRoadsTest::saved_but_nothing_shows_it_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("opener"); // empty: the desktop names no program
    QTest::addColumn<QString>("cause");
    // The status 4 in this message comes from "exit 4", the opener of the last two rows. Change
    // one and the other must follow.
    const QString fails = QStringLiteral("打开文件的程序（stub-viewer.desktop）未能启动（xdg-open 报告失败，状态 4）");
    QTest::newRow("picture") << "picture" << "阶梯图.png" << QString() << "未安装可打开 .png 文件的程序";
    QTest::newRow("document") << "document" << "逐板计算过程.docx" << QString() << "未安装可打开 .docx 文件的程序";
    // The desktop names a program, and its opener fails at once.
    QTest::newRow("picture, opener fails") << "picture" << "阶梯图.png" << "exit 4" << fails;
    QTest::newRow("document, opener fails") << "document" << "逐板计算过程.docx" << "exit 4" << fails;
}

void SaveRoadsTest::saved_but_nothing_shows_it()
{
    QFETCH(QString, road);
    QFETCH(QString, name);
    QFETCH(QString, opener);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const bool picture = road == QLatin1String("picture");
    // Has to be in place before the click, since the real hand-over runs in this test.
    stub_desktop::StubDesktop desktop; // no program for any type
    if (!opener.isEmpty())
        desktop.add_program(picture ? QStringLiteral("image/png")
                                    : QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
    // Stubbed in every row, with an empty script when no program is named, so that launched() can
    // be checked in both cases.
    desktop.stub_tool(QStringLiteral("xdg-open"), opener);
    const save_targets::Said said = save_targets::said(click(picture ? picture_button : document_button, path, false));
    // The two roads report differently: the picture gets a success line and then a separate
    // opening error, while the document gets one line that says both.
    const QString result = picture ? QStringLiteral("<stamp>\n......✅绘制完成......\n\n......ℹ️打开图片时出错: ")
                                   : QStringLiteral("<stamp>\n......ℹ️保存docx文件时出错: 文件已保存，但无法打开：");
    QCOMPARE(said.board, QStringLiteral("\n......ℹ️选择完成......\n") + result + cause + QStringLiteral("......"));
    QVERIFY2(said.log.contains(cause), qPrintable(said.log));
    // Failing to show the file must not undo the save.
    QVERIFY(QFileInfo(path).isFile());
    // With no program named nothing may be launched; with one, the path must appear exactly once,
    // even though the opener fails.
    QCOMPARE(desktop.launched(), opener.isEmpty() ? QStringList() : QStringList{path});
}

void SaveRoadsTest::saved_and_handed_to_the_program_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");
    QTest::newRow("picture") << "picture" << "阶梯图.png" << "<stamp>\n......✅绘制完成......\n\n......ℹ️打开成功......";
    QTest::newRow("document") << "document" << "逐板计算过程.docx" << "<stamp>\n......ℹ️计算过程成功保存......";
}

// The desktop names a program for the type: it gets the saved file, and the board says so.
void SaveRoadsTest::saved_and_handed_to_the_program()
{
    QFETCH(QString, road);
    QFETCH(QString, name);
    QFETCH(QString, result);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    stub_desktop::StubDesktop desktop;
    // The type follows the file's extension, so the stub offers a program for just the file being
    // saved.
    desktop.add_program(name.endsWith(QLatin1String(".png"))
                            ? QStringLiteral("image/png")
                            : QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
    const save_targets::Said said = save_targets::said(
        click(road == QLatin1String("picture") ? picture_button : document_button, path, false));
    QCOMPARE(said.board, QStringLiteral("\n......ℹ️选择完成......\n") + result);
    // The program may record the file only after the click has returned, so the comparison is
    // repeated until it holds or 20 seconds have passed.
    QTRY_COMPARE_WITH_TIMEOUT(desktop.opened(), QStringList{path}, 20000);
}

void SaveRoadsTest::saved_file_keeps_what_the_old_one_had_data()
{
    save_targets::add_kept_rows({QStringLiteral("picture"), QStringLiteral("document")});
}

void SaveRoadsTest::saved_file_keeps_what_the_old_one_had()
{
    QFETCH(QString, road);
    QFETCH(int, keep);
    const bool picture = road == QLatin1String("picture");
    // Sets up the old file with the property named by the row. The road then writes over it, and
    // changes() compares afterwards.
    const save_targets::Kept kept(save_targets::Keep(keep),
                                  picture ? QStringLiteral("阶梯图.png") : QStringLiteral("逐板计算过程.docx"),
                                  picture ? kOldPicture : kOldDocument);
    if (!kept.skipped().isEmpty())
        QSKIP(qPrintable(kept.skipped()));
    const save_targets::Said said = save_targets::said(kept.run(road));
    QCOMPARE(said.board, QStringLiteral("\n......ℹ️选择完成......\n<stamp>") +
                             (picture ? QStringLiteral("\n......✅绘制完成......\n\n......ℹ️打开成功......")
                                      : QStringLiteral("\n......ℹ️计算过程成功保存......")) +
                             QStringLiteral("\n[handed over] ") + kept.path());
    QCOMPARE(kept.changes(), QString());
}

SAVE_TARGETS_MAIN(SaveRoadsTest)
#include "test_save_roads.moc"
