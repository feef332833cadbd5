#include "core/program_tree.h"
#include "shell/startup.h"

int main()
{
    // Everything after this reads and writes relative to the program's own tree.
    if (!core::enter_program_tree())
        return 1;
    return shell::main();
}
