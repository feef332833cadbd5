// The help browser as a program of its own.
#include "core/program_tree.h"
#include "core/save_file.h"
#include "help/help_window.h"

int main(int argc, char** argv)
{
    core::take_file_size_limit_as_failure();
    // The same tree as the main program's, so its pages are found and its log lands there.
    if (!core::enter_program_tree())
        return 1;
    return help::main(argc, argv);
}
