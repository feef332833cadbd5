#pragma once
// The data check of the condition-diagram tab: every rule in a fixed order, one numbered problem
// per rule that fires, the report on the message board and the data-check flag.

#include "condition/tab.h"

#include <QStringList>

namespace condition {

// Runs every rule, sets the tab's `is_data_right` and replaces the board with the report.
void check_data(Ui* ui);

// True when the list holds the same text more than once.
bool has_duplicates(const QStringList& lst);

} // namespace condition
