#include "tray/tb_cad_thread.h"

namespace tray {

tbCADThread::tbCADThread(TrayRecord taban, HoleRecord holes, QString sheetsize, Point3 center,
                         QString taban_path)
    : QThread(nullptr), taban(taban), holes(std::move(holes)), sheetsize(std::move(sheetsize)),
      center(center), taban_path(std::move(taban_path))
{
}

std::pair<bool, int> tbCADThread::draw_taban()
{
    emit start_signal();
    return {false, 0};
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

} // namespace tray
