/*
 * Runs one drawing job from template to saved file and turns every outcome into a bool, a signal
 * and a text. The thread's entry point hands the stored inputs to the drawing routine, which opens
 * the template, draws the column, scales it, fills the frame and saves, in that order. Exceptions
 * from these steps end in one shared tail that stores the cause, logs it and shuts the engine
 * down. The two result texts are shared with other threads and are touched only under the mutex.
 */
#include "condition/cad_thread.h"

#include "cad/cad.h"
#include "condition/column_layout.h"
#include "condition/title_block.h"
#include "core/logging.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <stdexcept>
#include <utility>

namespace condition {

namespace {

// `save_changes` is passed to each document's Close: false before drawing and after a failure,
// true once the drawing has been saved.
void close_all(const cad::Application& acad, bool save_changes)
{
    if (acad.Documents().Count() > 0)
        for (cad::Document d : acad.Documents().Documents())
            d.Close(save_changes);
}

// A failure whose text is already the one the user reads.
class DrawingFailure : public std::runtime_error {
public:
    // toStdString encodes as UTF-8, so the handler has to read what() back with fromUtf8 to keep
    // the Chinese text intact.
    explicit DrawingFailure(const QString& cause) : std::runtime_error(cause.toStdString()) {}
};

// The engine's own words stay in the log where the board says the cause in Chinese.
void log_engine_words(const QString& words)
{
    // This is called from inside a catch handler, where an escaping exception would skip the
    // clean-up and leave the drawing routine, so a failing logger is ignored.
    try {
        core::get_logger(QStringLiteral("module")).error(words);
    } catch (...) {
    }
}

} // namespace

// The thread gets no QObject parent, so its creator has to manage its lifetime. The inputs are
// copied into const members, which run() can read without a lock.
CADThread::CADThread(double D, double HT, double HD, double HW, int NP, int SR, double HF,
                     int N_FEED, double HR, double R_RENKONG, double Ha, double H1, double h1,
                     QStringList N_RENKONG, double N1_DO, double N1_Th, double N1_DN, double N2_DO,
                     double N2_Th, double N2_DN, double N3_DO, double N3_Th, double N3_DN,
                     double N4_DO, double N4_Th, double N4_DN, double N5_DO, double N5_Th,
                     double N5_DN, bool checkBox_IF_noDZ_isChecked, DavitRow david_size,
                     QString sheet_size, QString conditiondiagram_path, Point3 center)
    : QThread(nullptr), D(D), HT(HT), HD(HD), HW(HW), NP(NP), SR(SR), HF(HF), N_FEED(N_FEED),
      HR(HR), R_RENKONG(R_RENKONG), Ha(Ha), H1(H1), h1(h1), N_RENKONG(std::move(N_RENKONG)),
      N1_DO(N1_DO), N1_Th(N1_Th), N1_DN(N1_DN), N2_DO(N2_DO), N2_Th(N2_Th), N2_DN(N2_DN),
      N3_DO(N3_DO), N3_Th(N3_Th), N3_DN(N3_DN), N4_DO(N4_DO), N4_Th(N4_Th), N4_DN(N4_DN),
      N5_DO(N5_DO), N5_Th(N5_Th), N5_DN(N5_DN),
      checkBox_IF_noDZ_isChecked(checkBox_IF_noDZ_isChecked), david_size(std::move(david_size)),
      sheet_size(std::move(sheet_size)), conditiondiagram_path(std::move(conditiondiagram_path)),
      center(center)
{
}

QString CADThread::failure_cause() const
{
    // The text is copied while the lock is held, so a reader on another thread gets a complete
    // string even if a new run is replacing it.
    QMutexLocker lock(&cause_mutex_);
    return failure_cause_;
}

QString CADThread::sheet_warning() const
{
    QMutexLocker lock(&cause_mutex_);
    return sheet_warning_;
}

void CADThread::set_failure_cause(const QString& cause)
{
    QMutexLocker lock(&cause_mutex_);
    failure_cause_ = cause;
}

void CADThread::run()
{
    // The result texts are stored before this returns, hence before either signal below. A direct
    // caller of the routine gets only `start_signal` and must use the return value.
    const bool ok = draw_conditiondiagram(
        D, HT, HD, HW, NP, SR, HF, N_FEED, HR, R_RENKONG, Ha, H1, h1, N_RENKONG, N1_DO, N1_Th,
        N1_DN, N2_DO, N2_Th, N2_DN, N3_DO, N3_Th, N3_DN, N4_DO, N4_Th, N4_DN, N5_DO, N5_Th, N5_DN,
        checkBox_IF_noDZ_isChecked, david_size, sheet_size, conditiondiagram_path, center);
    if (ok)
        emit draw_successed_signal();
    else
        emit draw_failed_signal();
}

bool CADThread::draw_conditiondiagram(
    double D, double HT, double HD, double HW, int NP, int SR, double HF, int N_FEED, double HR,
    double R_RENKONG, double Ha, double H1, double h1, const QStringList& N_RENKONG, double N1_DO,
    double N1_Th, double N1_DN, double N2_DO, double N2_Th, double N2_DN, double N3_DO,
    double N3_Th, double N3_DN, double N4_DO, double N4_Th, double N4_DN, double N5_DO,
    double N5_Th, double N5_DN, bool checkBox_IF_noDZ_isChecked, const DavitRow& david_size,
    const QString& sheet_size, const QString& conditiondiagram_path, Point3)
{
    // This run's own engine instance: closing "every document" never reaches another drawing's,
    // and the clean-up after a failure closes and quits exactly this one.
    std::optional<cad::Application> acad;
    // Both texts are cleared before `start_signal`, so a repeated run never shows the previous
    // run's result.
    set_failure_cause({});
    {
        QMutexLocker lock(&cause_mutex_);
        sheet_warning_.clear();
    }
    QString cause;
    try {
        emit start_signal();
        // If Create throws, `acad` stays empty and the tail has no engine to close.
        acad = cad::Application::Create();
        acad->setVisible(true);
        acad->Wait(8);
        close_all(*acad, false);
        acad->Wait(3);
        const QString template_path =
            QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("korpe/c - COPY.dxf")));
        // Checked before opening so that the user is told the full path that was looked for.
        if (!QFileInfo(template_path).isFile())
            throw DrawingFailure(QStringLiteral("找不到图纸模板：") + template_path);
        cad::Document doc = acad->Documents().Open(template_path);
        acad->Wait(4);
        cad::Space model_space = doc.ModelSpace();

        const ColumnParameters p{D, HT, HD, HW, NP, SR, HF, N_FEED, HR, R_RENKONG, Ha, H1, h1,
                                 N_RENKONG, N1_DO, N1_Th, N1_DN, N2_DO, N2_Th, N2_DN, N3_DO,
                                 N3_Th, N3_DN, N4_DO, N4_Th, N4_DN, N5_DO, N5_Th, N5_DN,
                                 checkBox_IF_noDZ_isChecked, david_size, sheet_size};
        const double R = D / 2;
        const double H_Cylinder = cylinder_height(p);
        const double H_TOTAL = total_height(p);
        // This one fit supplies the scale factor, the dimension style and the later sheet warning,
        // which keeps the three consistent.
        const SheetFit fit = sheet_fit_of(p);
        const int SCfactor = fit.SCfactor;
        // Dimensions take the active style, so it must be set before the column is drawn.
        doc.setActiveDimStyle(doc.DimStyles().Item(dimension_style_name(SCfactor)));

        draw_column_layout(doc, model_space, R, H_Cylinder, H_TOTAL, p);
        // The column is drawn first and then scaled about the origin. The frame and title block
        // are filled in afterwards, so this scaling does not touch them.
        cad::cad_scaling(model_space, SCfactor, {0.0, 0.0, 0.0});
        set_tukuang_rep(SCfactor, H_Cylinder, Ha, H1, model_space, doc, sheet_size, H_TOTAL,
                        N_RENKONG, N1_DO, N1_Th, N1_DN, N2_DO, N2_Th, N2_DN, N3_DO, N3_Th, N3_DN,
                        N4_DO, N4_Th, N4_DN, N5_DO, N5_Th, N5_DN, D);
        acad->Wait(0.5);
        doc.SendCommand(QStringLiteral("Z\nE\n"));
        acad->Wait(0.5);
        cad::save_drawing(doc, conditiondiagram_path);
        doc.Close();
        close_all(*acad, true);
        acad->Quit();
        {
            // Stored only after saving and quitting have succeeded; a failed run leaves the
            // warning empty.
            QMutexLocker lock(&cause_mutex_);
            sheet_warning_ = sheet_fit_warning(fit);
        }
        return true;
    } catch (const DrawingFailure& e) {
        // This handler must stand before the std::exception one, which would also match and put
        // the general prefix before a finished message.
        cause = QString::fromUtf8(e.what());
    } catch (const cad::SaveFailure& e) {
        cause = e.cause();
    } catch (const std::exception& e) {
        const QString words = QString::fromUtf8(e.what());
        // With a user text, the engine's words go to the log and the user text is shown; with an
        // empty one, the engine's words are shown themselves.
        const QString said = cad::user_cause(e);
        if (!said.isEmpty())
            log_engine_words(words);
        cause = QStringLiteral("绘制过程中出错：") + (said.isEmpty() ? words : said);
    } catch (...) {
        cause = QStringLiteral("绘制过程中出现未知错误");
    }
    set_failure_cause(cause);
    // Logging has its own try block, so an error in it cannot prevent the engine clean-up below.
    try {
        core::get_logger(QStringLiteral("module"))
            .error(QStringLiteral("绘制工艺条件图时出错: ") + cause);
    } catch (...) {
    }
    try {
        if (acad) {
            // Closes without saving, so a half-finished drawing is discarded; errors here are
            // swallowed and the stored cause remains the original one.
            close_all(*acad, false);
            acad->Quit();
        }
    } catch (...) {
    }
    return false;
}

} // namespace condition
