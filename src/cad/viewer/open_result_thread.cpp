#include "cad/viewer/open_result_thread.h"

#include "cad/automation/application.h"

#include <QDir>
#include <QFileInfo>

namespace cad {

OpenResultThread::OpenResultThread(QString path_, ShowDrawing show_drawing)
    : QThread(nullptr), path(std::move(path_)), show_drawing_(std::move(show_drawing))
{
}

namespace {

void quit_quietly(Application& acad) noexcept
{
    try {
        acad.Quit();
    } catch (...) {
    }
}

} // namespace

void OpenResultThread::run()
{
    emit open_drawpic_start();
    if (!QFileInfo::exists(path)) {
        emit open_drawpic_nofile();
        return;
    }
    try {
        const QString full_path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        Application acad = Application::Connect();
        try {
            acad.setVisible(true);
            acad.Wait(6);
            // Reading it here: a file that is no drawing fails on this thread, not in the viewer.
            const Document doc = acad.Documents().Open(full_path);
            acad.Wait(3);
            show_drawing_(doc);
        } catch (...) {
            quit_quietly(acad);
            throw;
        }
        // The viewer holds its own copy; this thread's engine instance has nothing left to do.
        quit_quietly(acad);
        emit open_drawpic_sucessed();
    } catch (...) {
        emit open_drawpic_failed();
    }
}

} // namespace cad
