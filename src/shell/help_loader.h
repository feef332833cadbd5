#pragma once
// The way into the help module: the program does not link the web engine; the help window and
// everything it needs are loaded from a module when help is first opened.

#include <QStringList>

#include "help/help_module.h"

namespace shell {

// Where the module is looked for: beside the program in ../lib/tesmorak/ only, as installed and as
// built (bin/ and lib/tesmorak/ of the build tree). No other place is named in the program.
QStringList help_module_candidates();
// Replaces the candidates (tests); an empty list restores the built-in ones.
void set_help_module_candidates(const QStringList& files);

// Builds a new help window from the module, loading the module on first use. Throws
// std::runtime_error with the cause in Chinese when the module cannot be found or loaded.
help::HelpWindowInterface* create_help_window();

} // namespace shell
