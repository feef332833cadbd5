#include "core/program_tree.h"
#include "core/save_file.h"
#include "shell/startup.h"

int main()
{
    core::take_file_size_limit_as_failure();
    // Everything after this reads and writes relative to the program's own tree.
    if (!core::enter_program_tree())
        return 1;
    return shell::main();
}
