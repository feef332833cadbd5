/*
 * Holds the one state object of the tab and fills in its outside services: dialogs, drawing viewer
 * and process end. Callers reach these through the function members, so they can be replaced, and
 * reset_tb_state puts the real ones back.
 */
#include "tray/tb_state.h"

#include "cad/cad.h"
#include "core/threads.h"
#include "tray/tb_cad_thread.h"
#include "tray/tb_open_result.h"

#include "core/process.h"
#include "core/save_folder.h"

#include <QMessageBox>


namespace tray {

namespace {

void install_real_services(TbState& s)
{
    s.choose_path = [](QWidget* parent, const QString& title, const QString& proposed,
                       const QString& filter) {
        return core::ask_save_path(parent, title, proposed, filter);
    };
    s.show_drawing = [](const cad::Document& doc) { doc.Show(); };
    s.ask_question = [](QWidget* parent, const QString& title, const QString& text) {
        // Only Yes counts as consent, and No is the default button, so pressing Enter does not
        // start a huge drawing.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    s.show_notice = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::information(parent, title, text);
    };
    s.end_process = core::end_process;
}

} // namespace

TbState& tb_state()
{
    static TbState* state = [] {
        auto* s = new TbState; // never destroyed: a thread may still run at exit
        install_real_services(*s);
        return s;
    }();
    return *state;
}

void reset_tb_state()
{
    // Resets the same object in place, so references from tb_state() stay valid.
    TbState& s = tb_state();
    s.taban_path.clear();
    s.tb_is_data_right = false;
    // Each thread is retired before its pointer is cleared, as the pointer is needed to reach it.
    core::retire_thread(s.tb_cad_thread);
    s.tb_cad_thread = nullptr;
    core::retire_thread(s.tb_opendrawpic);
    s.tb_opendrawpic = nullptr;
    install_real_services(s);
}

} // namespace tray
