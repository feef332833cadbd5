#pragma once
// The way into the help module: the program does not link the web engine; the help window and
// everything it needs are loaded from a module when help is first opened.

#include <QStringList>

#include "help/help_module.h"

namespace shell {

// The files the module is looked for at, in order: beside the program in ../lib/tesmorak/, then
// in the build tree.
QStringList help_module_candidates();
// Replaces the candidates (tests); an empty list restores the built-in ones.
void set_help_module_candidates(const QStringList& files);

// Builds a new help window from the module, loading the module on first use. Throws
// std::runtime_error with the cause in Chinese when the module cannot be found or loaded.
help::HelpWindowInterface* create_help_window();

} // namespace shell
