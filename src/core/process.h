#pragma once

namespace core {

// Ends the program with `status`. Inside the event loop (the exit buttons) ending the loop ends
// the process; before the loop exists (a failed start) the process ends directly.
void end_process(int status);

} // namespace core
