#include "condition/cad_thread.h"

#include <utility>

namespace condition {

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

void CADThread::run()
{
    const bool ok = draw_conditiondiagram(
        D, HT, HD, HW, NP, SR, HF, N_FEED, HR, R_RENKONG, Ha, H1, h1, N_RENKONG, N1_DO, N1_Th,
        N1_DN, N2_DO, N2_Th, N2_DN, N3_DO, N3_Th, N3_DN, N4_DO, N4_Th, N4_DN, N5_DO, N5_Th, N5_DN,
        checkBox_IF_noDZ_isChecked, david_size, sheet_size, conditiondiagram_path, center);
    if (ok)
        emit draw_successed_signal();
    else
        emit draw_failed_signal();
}

bool CADThread::draw_conditiondiagram(double, double, double, double, int, int, double, int,
                                      double, double, double, double, double, const QStringList&,
                                      double, double, double, double, double, double, double,
                                      double, double, double, double, double, double, double,
                                      double, bool, const DavitRow&, const QString&,
                                      const QString&, Point3)
{
    // Stub until the CAD engine's automation API is in place.
    emit start_signal();
    return false;
}

} // namespace condition
