#pragma once
// What the condition-diagram tab's handlers share: the output path, the flag of the last data
// check and the running thread objects, plus the few outside services a test replaces (the save
// dialog, the hand-over of a drawing to the viewer, the end of the process). Written on the GUI
// thread only.

#include "core/threads.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace cad {
class Document;
}

namespace condition {

class CADThread;
class OPENDRAWPIC;

struct TabState {
    QString conditiondiagram_path;
    bool is_data_right = false;
    QPointer<CADThread> cad_thread;
    QPointer<OPENDRAWPIC> opendrawpic;

    // The save dialog: the chosen path, or the empty text when the user cancels.
    std::function<QString(QWidget* parent, const QString& title, const QString& proposed_name,
                          const QString& filter)>
        choose_path;
    // Shows an opened drawing to the user; runs on the open-result thread and throws when no
    // viewer window could be shown.
    std::function<void(const cad::Document& doc)> show_drawing;
    // Ends the program with the given status: the exit button (0) and a failed start (1).
    std::function<void(int status)> end_process;
};

// The tab's one state object.
TabState& tab_state();

// Puts the replaceable services back to the real ones and forgets path, flag and threads (a
// running thread is left to finish and delete itself).
void reset_tab_state();

using core::retire_thread;

} // namespace condition
