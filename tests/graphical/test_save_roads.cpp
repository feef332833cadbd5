// The graphical tab's "保存数据", clicked on the real tab after a solution report: a document that
// cannot be saved keeps the old file, says no success and names the system's cause on the board
// and in the log; a saved document that nothing can show is said to be saved, but not shown;
// a saved file replaces the old one whole and keeps its mode, owner and group.

#include "core/desktop.h"
#include "graphical/fig_stepping.h"
#include "support/save_dialog_driver.h"
#include "graphical/fig_window.h"
#include "support/save_targets.h"
#include "support/stub_desktop.h"
#include "support_figui.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QByteArray kOldDocument = QByteArray("PK\x03\x04 plates the user saved before\n").repeated(30);

// One click of "保存数据" on a tab that has reported a solution; the dialog answers `path`.
QString save_data(const QString& path, bool stand_in_opener)
{
    QStringList handed;
    if (stand_in_opener)
        core::desktop_opener() = [&handed](const QString& file) { handed << file; };
    save_targets::LogCapture log(QStringLiteral("moudule_fig"));
    graphical::FigMainWindow tab;
    tab.save_path_chooser = [&path](QWidget*, const QString&, const QString&, const QString&,
                                    const core::WrittenBeside&) { return path; };
    graphical::FigPar par{0.95, 0.05, {{0, 0}, {1, 1}}, 0.7, 0.285, 1.3, -0.015};
    auto solution = std::make_shared<graphical::FigCalSolution>(par);
    solution->theoretical_steps = {{0.95, 0.9}, {0.5, 0.6}};
    solution->distill_stages = 0;
    solution->strip_stages = 1;
    tab.calsloution = solution;
    tab.on_figcad_success();
    tab.ui->fig_plainTextEdit_display->clear();
    tab.ui->fig_pushButton_savefig_data->click();
    core::desktop_opener() = core::open_with_desktop;
    QString board = figui::unstamp(tab.ui->fig_plainTextEdit_display->toPlainText());
    if (!handed.isEmpty())
        board += QStringLiteral("\n[handed over] ") + handed.join(QLatin1Char(' '));
    return log.answer(board);
}

const save_targets::OfferRoad kDocument(QStringLiteral("plate document"),
                                        [](const QString& path) { return save_data(path, true); });

const QByteArray kOldDrawing = QByteArray("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n").repeated(40);

// The worked example drawn through the real tab with its PDF, the save dialog having answered
// `path`: the board from the drawing's start on, and the log.
QString draw(const QString& path)
{
    save_targets::LogCapture log(QStringLiteral("moudule_fig"));
    graphical::FigMainWindow tab;
    const QString here = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(TESMORAK_RUN_DIR)); // the template is below it
    auto solution = std::make_shared<graphical::FigCalSolution>(graphical::FigPar{
        0.9, 0.1, {{0, 0}, {0.1, 0.25}, {0.2, 0.43}, {0.4, 0.67}, {0.6, 0.82}, {0.8, 0.92}, {1, 1}}, 0.6, 0.36,
        1.5, -0.05});
    solution->fig_cal();
    tab.calsloution = solution;
    tab.set_btn_is_disable(2);
    solution->start_figcadthread(&tab, path, true);
    // Also in the children of the file-size and permission rows, where no test runs to fail.
    const bool ended = QTest::qWaitFor([&] { return tab.ui->fig_pushButton_savefig_data->isEnabled(); }, 60000);
    QDir::setCurrent(here);
    const QString board = figui::unstamp(tab.ui->fig_plainTextEdit_display->toPlainText());
    return log.answer(ended ? board : QStringLiteral("the drawing did not end: ") + board);
}

const save_targets::OfferRoad kDrawing(QStringLiteral("drawing"), draw);

// Every entry of `folder` and what it holds: the old bytes the test put there ("old"), a
// drawing or a plot that the road wrote, or the link it is.
QStringList listing(const QString& folder)
{
    QStringList seen;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                              QDir::NoDotAndDotDot, QDir::Name)) {
        QString what = QStringLiteral("?");
        QFile f(entry.absoluteFilePath());
        if (entry.isSymLink()) {
            what = QStringLiteral("link to ") + QFileInfo(entry.symLinkTarget()).fileName();
        } else if (!entry.isFile()) {
            what = entry.isDir() ? QStringLiteral("folder") : QStringLiteral("no regular file");
        } else if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            if (bytes == "old " + entry.fileName().toUtf8())
                what = QStringLiteral("old");
            else if (bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"))
                what = QStringLiteral("plot");
            else if (bytes.startsWith("  0\nSECTION\n") && bytes.endsWith("EOF\n"))
                what = QStringLiteral("drawing");
        }
        seen << entry.fileName() + QStringLiteral(": ") + what;
    }
    return seen;
}

QString replace_question(const QStringList& names)
{
    if (names.isEmpty())
        return QString();
    if (names.size() == 1)
        return names[0] + QStringLiteral(" 已存在。\n您想要替换它吗？");
    return names[0] + QStringLiteral(" 和 ") + names[1] + QStringLiteral(" 已存在。\n您想要替换它们吗？");
}

} // namespace

class SaveRoadsTest : public QObject {
    Q_OBJECT
private slots:
    void failed_save_keeps_the_old_file_data();
    void failed_save_keeps_the_old_file();
    void failed_drawing_keeps_the_old_file_data();
    void failed_drawing_keeps_the_old_file();
    void saved_but_nothing_shows_it_data();
    void saved_but_nothing_shows_it();
    void saved_and_handed_to_the_program();
    void saved_file_keeps_what_the_old_one_had_data();
    void saved_file_keeps_what_the_old_one_had();
    void replaces_only_what_it_asked_about_data();
    void replaces_only_what_it_asked_about();
};

// "开始图解" with the real dialog typed into and the real drawing: the one question names every
// file of the two that stands there and would be replaced; a No writes nothing, and with the box
// unticked the PDF's name is never touched.
void SaveRoadsTest::replaces_only_what_it_asked_about_data()
{
    QTest::addColumn<bool>("ticked");        // "输出PDF" when the button is pressed
    QTest::addColumn<bool>("flipped");       // the tick changed while the dialog is open
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("present");   // "name", "name>target" a link, "name|" a named pipe
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("question");      // empty: none
    QTest::addColumn<QStringList>("after");     // the folder's entries after the road
    QTest::addColumn<QString>("said");          // on the board; "@" stands for the folder
    const QString dxf = QStringLiteral("plan.dxf"), pdf = QStringLiteral("plan.pdf");
    const QList<QPair<QString, QStringList>> states{
        {QStringLiteral("nothing there"), {}},
        {QStringLiteral("the drawing there"), {dxf}},
        {QStringLiteral("the PDF there"), {pdf}},
        {QStringLiteral("both there"), {dxf, pdf}},
    };
    for (const bool ticked : {true, false})
        for (const auto& [state, present] : states)
            for (const bool replace : {false, true}) {
                QStringList asked;
                for (const QString& name : present)
                    if (name == dxf || ticked)
                        asked << name;
                if (asked.isEmpty() && !replace)
                    continue;   // no question: the answer is never given
                const bool cancelled = !asked.isEmpty() && !replace;
                QStringList after;
                if (cancelled) {
                    for (const QString& name : present)
                        after << name + QStringLiteral(": old");
                } else {
                    after << dxf + QStringLiteral(": drawing");
                    if (ticked)
                        after << pdf + QStringLiteral(": plot");
                    else if (present.contains(pdf))
                        after << pdf + QStringLiteral(": old");
                }
                const QString row = QStringLiteral("%1, %2%3")
                                        .arg(ticked ? QStringLiteral("PDF") : QStringLiteral("no PDF"), state,
                                             asked.isEmpty() ? QString() : replace ? QStringLiteral(", Yes")
                                                                                   : QStringLiteral(", No"));
                QTest::newRow(qPrintable(row))
                    << ticked << false << QStringLiteral("plan") << present << replace << replace_question(asked) << after
                    << (cancelled ? QStringLiteral("......ℹ️取消选择保存位置......\n\n......ℹ️取消绘制......")
                                  : QStringLiteral("图解完成"));
            }
    // A drawing typed with the PDF's suffix keeps its name; the PDF goes beside it.
    QTest::newRow("PDF, a drawing named .pdf")
        << true << false << QStringLiteral("plan.pdf") << QStringList{pdf} << true << replace_question({pdf})
        << QStringList{"plan.pdf: drawing", "plan.pdf.pdf: plot"} << QStringLiteral("图解完成");
    // The PDF's name leads to the drawing: the drawing is asked about once and not plotted over.
    QTest::newRow("PDF, its name a link to the drawing")
        << true << false << QStringLiteral("plan") << QStringList{dxf, "plan.pdf>plan.dxf"} << true
        << replace_question({dxf}) << QStringList{"plan.dxf: drawing", "plan.pdf: link to plan.dxf"}
        << QStringLiteral("PDF未输出：PDF的保存位置就是刚保存的图形文件，不能用PDF覆盖图形：@/plan.pdf");
    // What no save replaces is not asked about; the drawing is saved and the board says why the
    // PDF is not, without waiting for a reader of the pipe.
    QTest::newRow("PDF, a named pipe at its name")
        << true << false << QStringLiteral("plan") << QStringList{"plan.pdf|"} << true << QString()
        << QStringList{"plan.dxf: drawing", "plan.pdf: no regular file"}
        << QStringLiteral("PDF未输出：保存位置不是普通文件（是命名管道）：@/plan.pdf");
    // The tick as it stood when the road began decides, before and after the question alike.
    QTest::newRow("no PDF, ticked while the dialog is open")
        << false << true << QStringLiteral("plan") << QStringList{pdf} << true << QString()
        << QStringList{"plan.dxf: drawing", "plan.pdf: old"} << QStringLiteral("图解完成");
    QTest::newRow("PDF, unticked while the dialog is open")
        << true << true << QStringLiteral("plan") << QStringList{pdf} << true << replace_question({pdf})
        << QStringList{"plan.dxf: drawing", "plan.pdf: plot"} << QStringLiteral("图解完成");
}

void SaveRoadsTest::replaces_only_what_it_asked_about()
{
    QFETCH(bool, ticked);
    QFETCH(bool, flipped);
    QFETCH(QString, typed);
    QFETCH(QStringList, present);
    QFETCH(bool, replace);
    QFETCH(QString, question);
    QFETCH(QStringList, after);
    QFETCH(QString, said);
    QTemporaryDir dir;
    for (const QString& entry : present) {
        const QString name = entry.section(QLatin1Char('>'), 0, 0);
        if (entry.contains(QLatin1Char('>'))) {
            QVERIFY(QFile::link(entry.section(QLatin1Char('>'), 1), dir.filePath(name)));
            continue;
        }
        if (entry.endsWith(QLatin1Char('|'))) {
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(name.chopped(1))).constData(), 0600), 0);
            continue;
        }
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old " + name.toUtf8());
    }
    graphical::FigMainWindow tab;   // with the real dialog
    figui::fill_fields(tab, {"0.95", "0.05", "0.7", "0.285", "1.3", "-0.015"});
    figui::fill_table(tab, {"0.1", "0.3", "0.5", "0.8"}, {"0.25", "0.55", "0.72", "0.9"});
    QCheckBox* const tick = tab.ui->fig_checkBox_output_pdf;
    tick->setChecked(ticked);
    const QString here = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(TESMORAK_RUN_DIR)); // the template is below it
    save_dialog_driver::SaveDialogDriver driver(dir.filePath(typed), replace, [&] {
        if (flipped)
            tick->setChecked(!ticked);
    });
    tab.ui->fig_pushButton_fig_solve->click();
    const bool ended = QTest::qWaitFor([&] { return tab.ui->fig_pushButton_fig_solve->isEnabled(); }, 60000);
    QDir::setCurrent(here);
    const QString board = figui::unstamp(tab.ui->fig_plainTextEdit_display->toPlainText());
    QVERIFY2(ended, qPrintable(board));
    QCOMPARE(driver.seen().questions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(listing(dir.path()), after);
    QVERIFY2(board.contains(QString(said).replace(QLatin1Char('@'), dir.path())), qPrintable(board));
}

void SaveRoadsTest::failed_save_keeps_the_old_file_data()
{
    save_targets::add_rows({QStringLiteral("plate document")});
}

void SaveRoadsTest::failed_drawing_keeps_the_old_file_data()
{
    save_targets::add_rows({QStringLiteral("drawing")});
}

// No drawing, so no PDF either: the stepping's result is shown, the failure names the cause.
void SaveRoadsTest::failed_drawing_keeps_the_old_file()
{
    QFETCH(QString, road);
    QFETCH(int, target);
    const save_targets::Place place(save_targets::Target(target), QStringLiteral("图解理论板数.dxf"), kOldDrawing);
    if (!place.skipped().isEmpty())
        QSKIP(qPrintable(place.skipped()));
    const save_targets::Said said = save_targets::said(place.run(road));
    QVERIFY2(said.board.startsWith(QStringLiteral("<stamp>\n......ℹ️开始图解，请勿进行其他操作......\n......❌图解失败：") +
                                   place.cause() + QStringLiteral("......\n<stamp>\n......ℹ️图形未保存，计算结果如下......")),
             qPrintable(said.board));
    QVERIFY2(!said.board.contains(QStringLiteral("PDF")) && !said.board.contains(QStringLiteral("✅")),
             qPrintable(said.board));
    QVERIFY2(said.log.contains(QStringLiteral("图解绘制失败: ") + place.cause()), qPrintable(said.log));
    QCOMPARE(place.changes(), QString());
}

void SaveRoadsTest::failed_save_keeps_the_old_file()
{
    QFETCH(QString, road);
    QFETCH(int, target);
    const save_targets::Place place(save_targets::Target(target), QStringLiteral("塔板组成分布.docx"), kOldDocument);
    if (!place.skipped().isEmpty())
        QSKIP(qPrintable(place.skipped()));
    const save_targets::Said said = save_targets::said(place.run(road));
    QCOMPARE(said.board, QStringLiteral("\n......ℹ️选择完成......\n\n......ℹ️保存docx文件时出错: ") + place.cause() +
                             QStringLiteral("......"));
    QVERIFY2(said.log.contains(place.cause()), qPrintable(said.log));
    QCOMPARE(place.changes(), QString());
}

void SaveRoadsTest::saved_but_nothing_shows_it_data()
{
    QTest::addColumn<QString>("opener"); // empty: the desktop names no program
    QTest::addColumn<QString>("cause");
    QTest::newRow("no program") << QString() << "未安装可打开 .docx 文件的程序";
    QTest::newRow("opener fails at once")
        << "exit 4" << "打开文件的程序（stub-viewer.desktop）未能启动（xdg-open 报告失败，状态 4）";
}

void SaveRoadsTest::saved_but_nothing_shows_it()
{
    QFETCH(QString, opener);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("塔板组成分布.docx"));
    stub_desktop::StubDesktop desktop; // no program for any type
    if (!opener.isEmpty())
        desktop.add_program(QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
    desktop.stub_tool(QStringLiteral("xdg-open"), opener);
    const save_targets::Said said = save_targets::said(save_data(path, false));
    QCOMPARE(said.board, QStringLiteral("\n......ℹ️选择完成......\n\n......ℹ️保存docx文件时出错: 文件已保存，但无法打开：") +
                             cause + QStringLiteral("......"));
    QVERIFY2(said.log.contains(cause), qPrintable(said.log));
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(desktop.launched(), opener.isEmpty() ? QStringList() : QStringList{path});
}

// The desktop names a program for .docx: it gets the saved document, and the board says so.
void SaveRoadsTest::saved_and_handed_to_the_program()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("塔板组成分布.docx"));
    stub_desktop::StubDesktop desktop;
    desktop.add_program(QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
    const save_targets::Said said = save_targets::said(save_data(path, false));
    QCOMPARE(said.board, QStringLiteral("\n......ℹ️选择完成......\n\n......ℹ️塔板分布成功保存......"));
    QTRY_COMPARE_WITH_TIMEOUT(desktop.opened(), QStringList{path}, 20000);
}

void SaveRoadsTest::saved_file_keeps_what_the_old_one_had_data()
{
    save_targets::add_kept_rows({QStringLiteral("plate document"), QStringLiteral("drawing")});
}

// The drawing writes its PDF beside the DXF, as a new file.
void SaveRoadsTest::saved_file_keeps_what_the_old_one_had()
{
    QFETCH(QString, road);
    QFETCH(int, keep);
    const bool drawing = road == QLatin1String("drawing");
    const save_targets::Kept kept(save_targets::Keep(keep),
                                  drawing ? QStringLiteral("图解理论板数.dxf") : QStringLiteral("塔板组成分布.docx"),
                                  drawing ? kOldDrawing : kOldDocument);
    if (!kept.skipped().isEmpty())
        QSKIP(qPrintable(kept.skipped()));
    const save_targets::Said said = save_targets::said(kept.run(road));
    const QFileInfo file(kept.path());
    if (drawing) {
        QVERIFY2(said.board.contains(QStringLiteral("✅")) && !said.board.contains(QStringLiteral("❌")),
                 qPrintable(said.board));
        QCOMPARE(kept.changes({file.completeBaseName() + QStringLiteral(".pdf")}), QString());
    } else {
        QCOMPARE(said.board, QStringLiteral("\n......ℹ️选择完成......\n\n......ℹ️塔板分布成功保存......\n[handed over] ") +
                                 kept.path());
        QCOMPARE(kept.changes(), QString());
    }
}

SAVE_TARGETS_MAIN(SaveRoadsTest)
#include "test_save_roads.moc"
