#pragma once
#include <QString>
#include <functional>

namespace core {
class Logger;
}

namespace shell {

// The logger "module" of the shell and the condition-diagram tab; it writes through the root log.
core::Logger& logger();

// The program's road from start to the end of the event loop; returns the exit status.
int main();

// The start-up update check: true means go on. Any failure of the check counts as go on.
bool check_for_updates();

// The check that start-up calls; tests put their own answer in its place.
void set_update_check(std::function<bool()> check);

// What shows the user why the start ended (a box "错误"; the text is also logged and written to
// standard error); tests put their own in its place.
void set_start_failure_report(std::function<void(const QString&)> report);

} // namespace shell
