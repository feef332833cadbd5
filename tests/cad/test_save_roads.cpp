// The engine's three file roads, the DXF (SaveAs), the plot (PlotToFile) and the viewer's
// "导出PDF…": a file that cannot be written keeps the old one, is no success, and its cause is
// the system's, in the user's words. A file that can be written replaces the old one whole and
// keeps its mode, owner and group.

#include "cad/cad.h"
#include "cad/viewer/viewer.h"
#include "support/save_targets.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kOld = QByteArray("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n").repeated(40);

// A sheet with a frame and a Chinese text, in a document of its own.
cad::Document sheet(cad::Application& acad)
{
    cad::Document doc = acad.Documents().Add();
    cad::Space ms = doc.ModelSpace();
    ms.AddPolyline({0, 0, 0, 420, 0, 0, 420, 297, 0, 0, 297, 0, 0, 0, 0});
    ms.AddMText({20, 280, 0}, 200, QStringLiteral("精馏塔工艺条件图"));
    ms.AddCircle({210, 150, 0}, 80);
    return doc;
}

const save_targets::OfferRoad kDrawing(QStringLiteral("drawing"), [](const QString& path) {
    cad::Application acad = cad::Application::Create();
    cad::Document doc = sheet(acad);
    QString said = QStringLiteral("saved");
    try {
        doc.SaveAs(path);
    } catch (const cad::Error& e) {
        said = e.kind() == cad::ErrorKind::Save ? cad::user_cause(e) : QStringLiteral("not a save error");
    }
    acad.Quit();
    return said;
});

const save_targets::OfferRoad kPlot(QStringLiteral("plot"), [](const QString& path) {
    cad::Application acad = cad::Application::Create();
    cad::Document doc = sheet(acad);
    QString why;
    const bool plotted = doc.Plot().PlotToFile(path, &why);
    acad.Quit();
    return plotted ? QStringLiteral("plotted") : why;
});

const save_targets::OfferRoad kViewer(QStringLiteral("viewer export"), [](const QString& path) {
    // The drawing as the viewer got it from its file; no file is written for it here, where the
    // file-size limit would refuse it.
    cad::Application acad = cad::Application::Create();
    auto drawing = std::make_shared<const cad::model::Drawing>(sheet(acad).Database());
    acad.Quit();
    save_targets::LogCapture log(QStringLiteral("root"));
    cad::viewer::ViewerWindow* w =
        cad::viewer::show(QFileInfo(path).absolutePath() + QStringLiteral("/sheet.dxf"), drawing);
    cad::viewer::services().choose_pdf_path = [&path](QWidget*, const QString&, const QString&, const QString&) {
        return path;
    };
    w->action(QStringLiteral("action_export_pdf"))->trigger();
    const QString status = w->statusText();
    delete w;
    cad::viewer::reset_services();
    return log.answer(status);
});

} // namespace

class SaveRoadsTest : public QObject {
    Q_OBJECT
private slots:
    void failed_save_keeps_the_old_file_data();
    void failed_save_keeps_the_old_file();
    void saved_file_keeps_what_the_old_one_had_data();
    void saved_file_keeps_what_the_old_one_had();
};

void SaveRoadsTest::failed_save_keeps_the_old_file_data()
{
    save_targets::add_rows({QStringLiteral("drawing"), QStringLiteral("plot"), QStringLiteral("viewer export")});
}

void SaveRoadsTest::failed_save_keeps_the_old_file()
{
    QFETCH(QString, road);
    QFETCH(int, target);
    const bool viewer = road == QLatin1String("viewer export");
    const save_targets::Place place(save_targets::Target(target),
                                    road == QLatin1String("drawing") ? QStringLiteral("工艺条件图.dxf")
                                                                     : QStringLiteral("工艺条件图.pdf"),
                                    kOld);
    if (!place.skipped().isEmpty())
        QSKIP(qPrintable(place.skipped()));
    const save_targets::Said said = save_targets::said(place.run(road));
    if (viewer) {
        QCOMPARE(said.board, QStringLiteral("导出PDF失败：") + place.cause());
        QVERIFY2(said.log.contains(place.cause()), qPrintable(said.log));
    } else {
        QCOMPARE(said.board, place.cause());
    }
    QCOMPARE(place.changes(), QString());
}

void SaveRoadsTest::saved_file_keeps_what_the_old_one_had_data()
{
    save_targets::add_kept_rows({QStringLiteral("drawing"), QStringLiteral("plot"), QStringLiteral("viewer export")});
}

void SaveRoadsTest::saved_file_keeps_what_the_old_one_had()
{
    QFETCH(QString, road);
    QFETCH(int, keep);
    const save_targets::Kept kept(save_targets::Keep(keep),
                                  road == QLatin1String("drawing") ? QStringLiteral("工艺条件图.dxf")
                                                                   : QStringLiteral("工艺条件图.pdf"),
                                  kOld);
    if (!kept.skipped().isEmpty())
        QSKIP(qPrintable(kept.skipped()));
    const save_targets::Said said = save_targets::said(kept.run(road));
    if (road == QLatin1String("viewer export"))
        QCOMPARE(said.board, QStringLiteral("已导出PDF：") + kept.path());
    else
        QCOMPARE(said.board, road == QLatin1String("drawing") ? QStringLiteral("saved") : QStringLiteral("plotted"));
    QCOMPARE(kept.changes(), QString());
}

SAVE_TARGETS_MAIN(SaveRoadsTest)
#include "test_save_roads.moc"
