#include "graphical/fig_cad_thread.h"

#include "cad/cad.h"
#include "core/logging.h"
#include "graphical/colour_schemes.h"
#include "graphical/fig_cad.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

namespace graphical {

QPointer<FigCADThread> figCADthread;

namespace {

const QString kTemplate = QStringLiteral("korpe/fig.dxf");

core::Logger& logger()
{
    return core::get_logger(QStringLiteral("moudule_fig"));
}

QString absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString what(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// A save that the path itself rules out; `cause` already says why.
struct SaveRefused {};

// A PDF that is not plotted, and why.
struct PlotRefused {
    QString cause;
};

// Whether both paths lead to one file. Looked at once the drawing is saved: a name linked to
// the drawing's then leads to the new drawing, while a second name of the old file (a hard
// link) has been parted from it by the save and is a file of its own.
bool same_file(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void close_all(const cad::Application& acad, bool save_changes)
{
    if (acad.Documents().Count() > 0)
        for (cad::Document d : acad.Documents().Documents())
            d.Close(save_changes);
}

// (xd, xd), (x0, xd), then (x[i-1], y[i]), (x[i], y[i]) for each later step, and the diagonal
// point below the last step.
std::vector<FigPoint> staircase(const FigDrawingValues& s)
{
    const EquilibriumData& steps = s.theoretical_steps;
    if (steps.empty())
        throw std::out_of_range("the staircase has no steps");
    std::vector<FigPoint> points{{s.xd, s.xd}, {steps[0].first, s.xd}};
    for (std::size_t i = 1; i < steps.size(); ++i) {
        points.emplace_back(points.back().first, steps[i].second);
        points.emplace_back(steps[i].first, steps[i].second);
    }
    points.emplace_back(steps.back().first, steps.back().first);
    return points;
}

} // namespace

QString fig_pdf_path(const QString& fig_path)
{
    const QFileInfo info(fig_path);
    const QString suffix = info.suffix();
    // "a/b." has an empty suffix but its dot stays; a name without a dot gets one, and so does a
    // drawing named ".pdf" (in any case: some file systems take the cases for one name).
    if (suffix.isEmpty())
        return fig_path.endsWith(QLatin1Char('.')) ? fig_path + QStringLiteral("pdf")
                                                    : fig_path + QStringLiteral(".pdf");
    if (suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return fig_path + QStringLiteral(".pdf");
    return fig_path.left(fig_path.size() - suffix.size()) + QStringLiteral("pdf");
}

FigCADThread::FigCADThread(FigDrawingValues fig_solution, QString pdf_path, bool if_print)
    : QThread(nullptr), fig_solution(std::move(fig_solution)), pdf_path(std::move(pdf_path)),
      if_print(if_print)
{
}

void FigCADThread::run()
{
    emit fig_start();
    fig_draw(fig_solution, pdf_path, if_print);
}

bool FigCADThread::fig_draw(const FigDrawingValues& fig_solution, const QString& fig_path,
                            bool if_print)
{
    failure_cause.clear();
    pdf_problem.clear();
    // What the board says if the road breaks from here on; the log adds the engine's words.
    QString cause = QStringLiteral("内置CAD引擎无法启动");
    auto fail_before_drawing = [&](const QString& record, const QString& why) {
        logger().error(record);
        failure_cause = why;
        emit fig_failed();
        return false;
    };
    bool ok = false;
    try {
        // This run's own engine instance: closing "every document" reaches no other drawing's.
        cad::Application acad = cad::Application::Create();
        acad.setVisible(true);
        acad.Wait(8);
        close_all(acad, false);
        acad.Wait(5);

        const QString c_fig_abs_path = absolute(QDir::current().filePath(kTemplate));
        const QString shown = QDir::toNativeSeparators(c_fig_abs_path);
        if (!QFileInfo::exists(c_fig_abs_path))
            return fail_before_drawing(QStringLiteral("错误: 模板文件不存在: ") + c_fig_abs_path,
                                       QStringLiteral("绘图模板不存在：") + shown);
        cad::Document doc;
        try {
            doc = acad.Documents().Open(c_fig_abs_path);
            acad.Wait(4);
            try {
                doc.ModelSpace();
            } catch (const std::exception& e) {
                return fail_before_drawing(
                    QStringLiteral("错误: CAD文档打开但ModelSpace不可访问: ") + what(e),
                    QStringLiteral("绘图模板无法使用：") + shown);
            }
        } catch (const std::exception& e) {
            return fail_before_drawing(QStringLiteral("错误: 打开CAD文档失败: ") + what(e),
                                       QStringLiteral("绘图模板无法打开（文件损坏或不是DXF文件）：") + shown);
        }

        cause = QStringLiteral("图解数据无法绘制（相平衡线或阶梯的坐标有误）");
        fig_draw_polyline(doc, fig_solution.equil_data);
        const FigPoint strip_pt1{fig_solution.xw, fig_solution.xw};
        const FigPoint dist_pt1{fig_solution.xd, fig_solution.xd};
        const FigPoint jiaodian{fig_solution.xe, fig_solution.ye};
        fig_draw_line(doc, strip_pt1, jiaodian, fig_color_manager.get_color(QStringLiteral("strip_line")));
        fig_draw_line(doc, dist_pt1, jiaodian, fig_color_manager.get_color(QStringLiteral("distill_line")));
        const std::vector<FigPoint> jieti_points = staircase(fig_solution);
        for (std::size_t k = 0; k + 1 < jieti_points.size(); ++k)
            fig_draw_line(doc, jieti_points[k], jieti_points[k + 1],
                          fig_color_manager.get_color(QStringLiteral("step_lines")));

        acad.Wait(0.5);
        doc.SendCommand(QStringLiteral("Z\nE\n"));
        acad.Wait(0.5);
        // The save road names a folder that is missing or a folder in the file's place itself.
        const QString target = absolute(fig_path);
        try {
            doc.SaveAs(target);
        } catch (const std::exception& e) {
            cause = cad::user_cause(e);
            if (cause.isEmpty()) {
                cause = QStringLiteral("图形文件无法保存（原因见日志）");
                throw;
            }
            throw SaveRefused();   // the cause is the whole story
        }

        if (if_print) {
            emit pdf_start();
            const QString pdf = fig_pdf_path(fig_path);
            try {
                cad::Layout layout = doc.ActiveLayout();
                layout.setConfigName(QStringLiteral("DWG To PDF.pc3"));
                layout.setStyleSheet(QStringLiteral("monochrome.ctb"));
                layout.setPlotWithLineweights(true);
                layout.setPlotRotation(0);
                try {
                    layout.setPlotRotation(0);
                } catch (const std::exception& e) {
                    logger().error(QStringLiteral("设置打印参数失败: ") + what(e));
                }
                try {
                    layout.setPlotType(1);
                    layout.setCenterPlot(true);
                } catch (const std::exception& e) {
                    logger().error(QStringLiteral("设置打印范围失败: ") + what(e));
                    layout.setPlotType(2);
                }
                const QString pdf_abs_path = absolute(pdf);
                if (same_file(pdf_abs_path, target))
                    throw PlotRefused{QStringLiteral("PDF的保存位置就是刚保存的图形文件，不能用PDF覆盖图形：") +
                                      QDir::toNativeSeparators(pdf_abs_path)};
                // The engine plots synchronously, so the moment that tells a new PDF from an old
                // one is taken before the plot, in whole seconds (file times can lag the clock).
                const qint64 start_time = QDateTime::currentSecsSinceEpoch();
                QString why;
                if (!doc.Plot().PlotToFile(pdf_abs_path, &why)) {
                    logger().error(QStringLiteral("PDF导出失败: 打印命令返回False: ") + pdf_abs_path +
                                   QStringLiteral(": ") + why);
                    pdf_problem = why.isEmpty() ? QStringLiteral("PDF输出出错（原因见日志）") : why;
                } else {
                    const int max_wait_time = 60;
                    const int wait_interval = 5;
                    int waited_time = 0;
                    const QString progress = QStringLiteral(" (%1/%2秒)");
                    while (waited_time < max_wait_time) {
                        const QFileInfo file(pdf_abs_path);
                        if (file.exists()) {
                            const qint64 file_mtime = file.lastModified().toMSecsSinceEpoch();
                            if (file_mtime >= start_time * 1000) {
                                const qint64 initial_size = file.size();
                                acad.Wait(2);
                                const qint64 final_size = QFileInfo(pdf_abs_path).size();
                                if (initial_size == final_size)
                                    break;
                            } else {
                                logger().info(QStringLiteral("检测到已存在的PDF文件，等待新文件生成...") +
                                              progress.arg(waited_time).arg(max_wait_time));
                            }
                        } else {
                            logger().info(QStringLiteral("等待PDF文件生成...") +
                                          progress.arg(waited_time).arg(max_wait_time));
                        }
                        acad.Wait(wait_interval);
                        waited_time += wait_interval;
                    }
                    if (waited_time >= max_wait_time)
                        emit pdf_timeout();
                    acad.Wait(8);
                }
            } catch (const PlotRefused& refused) {
                logger().error(QStringLiteral("PDF未输出: ") + refused.cause);
                pdf_problem = refused.cause;
            } catch (const std::exception& e) {
                logger().error(QStringLiteral("PDF导出错误: ") + what(e));
                pdf_problem = QStringLiteral("PDF输出出错（原因见日志）");
            }
        }

        cause = QStringLiteral("关闭图形时出错");
        acad.Wait(2);
        doc.Close();
        acad.Wait(2);
        close_all(acad, true);
        acad.Quit();
        ok = true;
    } catch (const SaveRefused&) {
        logger().error(QStringLiteral("图解绘制失败: ") + cause);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("图解绘制失败: ") + cause + QStringLiteral(": ") + what(e));
    } catch (...) {
        logger().error(QStringLiteral("图解绘制失败: ") + cause);
    }
    if (!ok) {
        failure_cause = cause;
        // Close what this thread's instance holds, unsaved, and quit it.
        try {
            cad::Application acad = cad::Application::GetActiveObject();
            close_all(acad, false);
            acad.Quit();
        } catch (...) {
        }
    }
    if (ok)
        emit fig_successed();
    else
        emit fig_failed();
    return ok;
}

} // namespace graphical
