#pragma once
// What the tray-layout tab's handlers share: the output path, the flag of the last data check and
// the latest thread objects, plus the outside services a test replaces (the save dialog, the
// hand-over of a drawing to the viewer, the notice box, the end of the process).
// Written on the GUI thread only.

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace cad {
class Document;
}

namespace tray {

class tbCADThread;
class tbOPENDRAWPIC;

struct TbState {
    QString taban_path;
    bool tb_is_data_right = false;
    QPointer<tbCADThread> tb_cad_thread;
    QPointer<tbOPENDRAWPIC> tb_opendrawpic;
    // Raised at every change of an input the hole count depends on; a drawing that ends after
    // one was drawn from other inputs than the form now shows.
    unsigned long long drawing_input_changes = 0;

    // The save dialog: the chosen path, or the empty text when the user cancels.
    std::function<QString(QWidget* parent, const QString& title, const QString& proposed_name,
                          const QString& filter)>
        choose_path;
    // Shows an opened drawing to the user; runs on the open-result thread and throws when no
    // viewer window could be shown.
    std::function<void(const cad::Document& doc)> show_drawing;
    // A modal yes/no question (title, text): true when the user goes on.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> ask_question;
    // A modal notice box (title, text) with the given parent.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_notice;
    // Ends the program with the given status: the exit button (0) and a failed start (1).
    std::function<void(int status)> end_process;
};

// The tab's one state object.
TbState& tb_state();

// Puts the replaceable services back to the real ones and forgets path, flag and threads (a
// running thread is left to finish and delete itself).
void reset_tb_state();

} // namespace tray
