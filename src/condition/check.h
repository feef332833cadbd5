#pragma once
// The data check of the condition-diagram tab: every rule in a fixed order, one numbered problem
// per rule that fires, the report on the message board and the data-check flag.

#include "condition/tab.h"
#include "condition/title_block.h"

#include <QStringList>

#include <optional>

namespace condition {

// Runs every rule, sets the tab's `is_data_right` and replaces the board with the report.
void check_data(Ui* ui);

// The column the form describes on the chosen sheet, worked out as the drawing thread works it
// out; nothing while a height the total is made of is no finite number.
std::optional<SheetFit> form_sheet_fit(Ui* ui);

// True when the list holds the same text more than once.
bool has_duplicates(const QStringList& lst);

} // namespace condition
