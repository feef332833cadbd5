// The entry of the help module that the main program loads when help is first opened.
#include "help/help_window.h"

extern "C" __attribute__((visibility("default"))) help::HelpWindowInterface* tesmorak_help_create_window()
{
    return new help::HelpWindow();
}
