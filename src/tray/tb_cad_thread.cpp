#include "tray/tb_cad_thread.h"

#include "cad/cad.h"
#include "core/logging.h"
#include "tray/hole_patterns.h"
#include "tray/tray_geometry.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <stdexcept>

namespace tray {

namespace {

void close_all(const cad::Application& acad, bool save_changes)
{
    if (acad.Documents().Count() > 0)
        for (cad::Document d : acad.Documents().Documents())
            d.Close(save_changes);
}

const HoleSettings& entry(const HoleRecord& holes, const QString& name)
{
    const auto it = holes.entries.constFind(name);
    if (it == holes.entries.constEnd())
        throw std::out_of_range("the hole record has no entry '" + name.toStdString() + "'");
    return *it;
}

} // namespace

tbCADThread::tbCADThread(TrayRecord taban, HoleRecord holes, QString sheetsize, Point3 center,
                         QString taban_path)
    : QThread(nullptr), taban(taban), holes(std::move(holes)), sheetsize(std::move(sheetsize)),
      center(center), taban_path(std::move(taban_path))
{
}

void tbCADThread::run()
{
    const auto [ok, count] = draw_taban();
    holes_total_.store(count);
    if (ok)
        emit draw_successed_signal();
    else
        emit draw_failed_signal();
}

std::pair<bool, int> tbCADThread::draw_taban()
{
    int holes_total = 0;
    // This run's own engine instance: closing "every document" never reaches another drawing's,
    // and the clean-up after a failure closes and quits exactly this one.
    std::optional<cad::Application> acad;
    try {
        emit start_signal();
        acad = cad::Application::Create();
        acad->setVisible(true);
        acad->Wait(8);
        close_all(*acad, false);
        acad->Wait(3);

        HoleStepValues v;
        v.D = taban.D;
        v.Wc = taban.Wc;
        v.Wd = taban.Wd;
        v.Ws1 = taban.Ws1;
        v.Ws2 = taban.Ws2;
        v.taban_kuaishu = taban.taban_kuaishu;
        v.arrangement = holes.arrangement;
        const HoleSettings& first = entry(holes, kStaggered);
        v.hole_space = first.hole_space;
        v.hole_diameter = first.hole_diameter;
        v.hole_cat = first.hole_cat;
        if (v.arrangement == kStaggered || v.arrangement == kInLine) {
            const HoleSettings& e = entry(holes, v.arrangement);
            v.hole_space = e.hole_space;
            v.hole_diameter = e.hole_diameter;
            v.hole_cat = e.hole_cat;
        } else if (v.arrangement == kIsosceles) {
            const HoleSettings& e = entry(holes, kIsosceles);
            v.row_space = e.row_space;
            v.col_space = e.col_space;
            v.hole_diameter = e.hole_diameter;
            v.hole_cat = e.hole_cat;
        }

        cad::Document doc = acad->Documents().Open(
            QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("korpe/c-tb.dxf"))));
        acad->Wait(3);
        cad::Space model_space = doc.ModelSpace();
        v.SCfactor = tb_choose_scfactor(sheetsize, 1.25 * v.D);
        doc.setActiveDimStyle(doc.DimStyles().Item(tb_dimension_style_name(v.SCfactor)));

        const cad::Point center_array{center[0], center[1], center[2]};
        std::tie(v.yy, v.jiange) = draw_tb_base(v.D, v.Wc, v.Wd, model_space, center_array, doc,
                                                v.taban_kuaishu, v.Ws1, v.Ws2);
        cad::cad_scaling(model_space, v.SCfactor, {0.0, 0.0, 0.0});
        tb_set_tukuang_rep(doc, model_space, sheetsize, v.SCfactor);
        holes_total = draw_hole_step(model_space, v);

        doc.SaveAs(QDir::cleanPath(QFileInfo(taban_path).absoluteFilePath()));
        doc.Close();
        close_all(*acad, true);
        acad->Quit();
        return {true, holes_total};
    } catch (const std::exception& e) {
        core::get_logger(QStringLiteral("module_tb"))
            .error(QStringLiteral("绘制塔板时出错: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        core::get_logger(QStringLiteral("module_tb"))
            .error(QStringLiteral("绘制塔板时出错: 未知错误"));
    }
    try {
        if (acad) {
            close_all(*acad, false);
            acad->Quit();
        }
    } catch (...) {
    }
    return {false, holes_total};
}

} // namespace tray
