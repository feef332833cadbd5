// The help browser as a program of its own.
#include "help/help_window.h"

int main(int argc, char** argv)
{
    return help::main(argc, argv);
}
