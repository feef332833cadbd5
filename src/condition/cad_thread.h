#pragma once
// The worker thread that draws one condition diagram: it opens the template "korpe//c - COPY.dxf"
// (relative to the working directory) in an engine instance of its own, composes the column, scales
// it onto the sheet, fills frame and title block and saves the drawing at the output path it was
// given when it was built. It reports only by its signals; why a run failed, or why its drawing
// runs off the sheet, stays on the object (`failure_cause`, `sheet_warning`).

#include "condition/davit_table.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <array>

namespace condition {

using Point3 = std::array<double, 3>;

class CADThread : public QThread {
    Q_OBJECT
public:
    // Lengths in millimetres. `N_RENKONG` holds the manhole plate numbers as texts, unconverted;
    // `conditiondiagram_path` is where the drawing is saved (a relative path resolves against the
    // working directory). `center` is kept but no drawing step reads it.
    CADThread(double D, double HT, double HD, double HW, int NP, int SR, double HF, int N_FEED,
              double HR, double R_RENKONG, double Ha, double H1, double h1, QStringList N_RENKONG,
              double N1_DO, double N1_Th, double N1_DN, double N2_DO, double N2_Th, double N2_DN,
              double N3_DO, double N3_Th, double N3_DN, double N4_DO, double N4_Th, double N4_DN,
              double N5_DO, double N5_Th, double N5_DN, bool checkBox_IF_noDZ_isChecked,
              DavitRow david_size, QString sheet_size, QString conditiondiagram_path,
              Point3 center = {0.0, 0.0, 0.0});

    // The whole road on the calling thread: emits `start_signal`, draws and saves. True when the
    // drawing was saved and the engine quit; false after any failure (a failure before the save
    // leaves the output path as it was; a file already saved stays), whose cause is then logged
    // and kept in failure_cause(). Never throws.
    bool draw_conditiondiagram(double D, double HT, double HD, double HW, int NP, int SR, double HF,
                               int N_FEED, double HR, double R_RENKONG, double Ha, double H1,
                               double h1, const QStringList& N_RENKONG, double N1_DO, double N1_Th,
                               double N1_DN, double N2_DO, double N2_Th, double N2_DN, double N3_DO,
                               double N3_Th, double N3_DN, double N4_DO, double N4_Th, double N4_DN,
                               double N5_DO, double N5_Th, double N5_DN,
                               bool checkBox_IF_noDZ_isChecked, const DavitRow& david_size,
                               const QString& sheet_size, const QString& conditiondiagram_path,
                               Point3 center = {0.0, 0.0, 0.0});

    const double D, HT, HD, HW;
    const int NP, SR;
    const double HF;
    const int N_FEED;
    const double HR, R_RENKONG, Ha, H1, h1;
    const QStringList N_RENKONG;
    const double N1_DO, N1_Th, N1_DN, N2_DO, N2_Th, N2_DN, N3_DO, N3_Th, N3_DN;
    const double N4_DO, N4_Th, N4_DN, N5_DO, N5_Th, N5_DN;
    const bool checkBox_IF_noDZ_isChecked;
    const DavitRow david_size;
    const QString sheet_size;
    const QString conditiondiagram_path;
    const Point3 center;

    // Why the last drawing failed, in Chinese for the board; empty after a success. Written
    // before the failure signal is emitted, so its handler reads it here.
    QString failure_cause() const;
    // Why the saved drawing runs off its sheet, in Chinese for the board; empty when the column
    // fits. Written before the success signal is emitted.
    QString sheet_warning() const;

signals:
    void start_signal();
    void draw_successed_signal();
    void draw_failed_signal();

protected:
    void run() override;

private:
    void set_failure_cause(const QString& cause);

    QString failure_cause_;
    QString sheet_warning_;
    mutable QMutex cause_mutex_;
};

} // namespace condition
