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

// A failure whose text is already the Chinese cause.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

HoleStepValues hole_step_values(const TrayRecord& taban, const HoleRecord& holes)
{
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
    return v;
}

tbCADThread::tbCADThread(TrayRecord taban, HoleRecord holes, QString sheetsize, Point3 center,
                         QString taban_path)
    : QThread(nullptr), taban(taban), holes(std::move(holes)), sheetsize(std::move(sheetsize)),
      center(center), taban_path(std::move(taban_path))
{
}

QString tbCADThread::failure_cause() const
{
    QMutexLocker lock(&cause_mutex_);
    return failure_cause_;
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
    // The step under way names the cause when something fails in it.
    QString step = QStringLiteral("启动绘图引擎");
    QString cause;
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

        step = QStringLiteral("读取塔板与开孔参数");
        HoleStepValues v = hole_step_values(taban, holes);

        step = QStringLiteral("打开模板korpe/c-tb.dxf");
        const QString template_path =
            QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("korpe/c-tb.dxf")));
        if (!QFileInfo(template_path).isFile())
            throw Refusal(QStringLiteral("模板文件“%1”不存在").arg(QDir::toNativeSeparators(template_path)).toStdString());
        cad::Document doc = acad->Documents().Open(template_path);
        acad->Wait(3);
        cad::Space model_space = doc.ModelSpace();
        step = QStringLiteral("选择比例与标注样式");
        v.SCfactor = tb_choose_scfactor(sheetsize, 1.25 * v.D);
        doc.setActiveDimStyle(doc.DimStyles().Item(tb_dimension_style_name(v.SCfactor)));

        step = QStringLiteral("绘制塔板轮廓");
        const cad::Point center_array{center[0], center[1], center[2]};
        std::tie(v.yy, v.jiange) = draw_tb_base(v.D, v.Wc, v.Wd, model_space, center_array, doc,
                                                v.taban_kuaishu, v.Ws1, v.Ws2);
        cad::cad_scaling(model_space, v.SCfactor, {0.0, 0.0, 0.0});
        step = QStringLiteral("填写图框");
        tb_set_tukuang_rep(doc, model_space, sheetsize, v.SCfactor);

        step = QStringLiteral("绘制开孔");
        // Every tenth of the expected count, and never past it. The count of the next report
        // lives as long as the drawing of the holes that reads it.
        long long next = (expected_holes_ + 9) / 10;
        if (expected_holes_ > 0) {
            v.after_row = [this, &next](int drawn) {
                if (drawn < next)
                    return;
                emit progress_signal(drawn);
                next = drawn + (expected_holes_ + 9) / 10;
            };
        }
        holes_total = draw_hole_step(model_space, v);

        step = QStringLiteral("保存图形文件");
        if (expected_holes_ > 0)
            emit saving_signal();
        cad::save_drawing(doc, taban_path);
        doc.Close();
        close_all(*acad, true);
        acad->Quit();
        return {true, holes_total};
    } catch (const cad::SaveFailure& e) {
        // Said as the condition tab says it: the save road's words name the file and why.
        cause = e.cause();
    } catch (const std::exception& e) {
        const QString words = QString::fromUtf8(e.what());
        const QString said = cad::user_cause(e);
        // The engine's own words stay in the log where the board says the cause in Chinese (a
        // save's cause is already both).
        if (!said.isEmpty() && said != words)
            core::get_logger(QStringLiteral("module_tb")).error(words);
        cause = step + QStringLiteral("失败：") + (said.isEmpty() ? words : said);
    } catch (...) {
        cause = step + QStringLiteral("失败：未知错误");
    }
    core::get_logger(QStringLiteral("module_tb")).error(QStringLiteral("绘制塔板时出错: ") + cause);
    {
        QMutexLocker lock(&cause_mutex_);
        failure_cause_ = cause;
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
