// The help browser as a program of its own.
#include "core/process.h"
#include "core/program_tree.h"
#include "core/save_file.h"
#include "help/help_window.h"

#include <exception>

int main(int argc, char** argv)
{
    core::take_file_size_limit_as_failure();
    // The same tree as the main program's, so its pages are found and its log lands there.
    if (!core::enter_program_tree())
        return 1;
    // What the tree's set-up did with the user's own entries goes to this program's log; a log
    // that cannot be made is reported by the start that follows.
    try {
        for (const core::TreeNote& note : core::take_tree_notes())
            help::logger().log(note.level, note.text);
    } catch (const std::exception&) {
    }
    // Run by root, the web view would start without a word and show nothing.
    core::allow_webengine_as_root();
    return help::main(argc, argv);
}
