/*
 * Creates the tab's single state object on first use, fills in the real save dialog, viewer and
 * process exit, and can reset it in place.
 */
#include "condition/tab_state.h"

#include "cad/cad.h"
#include "condition/cad_thread.h"
#include "condition/open_result.h"

#include "core/process.h"
#include "core/save_folder.h"

#include <QFileDialog>


namespace condition {

namespace {

void install_real_services(TabState& s)
{
    s.choose_path = [](QWidget* parent, const QString& title, const QString& proposed,
                       const QString& filter) {
        return core::ask_save_path(parent, title, proposed, filter);
    };
    s.show_drawing = [](const cad::Document& doc) { doc.Show(); };
    s.end_process = core::end_process;
}

} // namespace

TabState& tab_state()
{
    // Initialisation of a local static runs once, even if two threads arrive here together.
    static TabState* state = [] {
        auto* s = new TabState; // never destroyed: a thread may still run at exit
        install_real_services(*s);
        return s;
    }();
    return *state;
}

void reset_tab_state()
{
    TabState& s = tab_state();
    s.conditiondiagram_path.clear();
    s.is_data_right = false;
    // Retired before the pointer is cleared, since it is needed to reach the thread. The state
    // object itself stays, so references to it remain valid.
    retire_thread(s.cad_thread);
    s.cad_thread = nullptr;
    retire_thread(s.opendrawpic);
    s.opendrawpic = nullptr;
    install_real_services(s);
}

} // namespace condition
