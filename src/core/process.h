#pragma once

namespace core {

// Ends the program with `status`. Inside the event loop (the exit buttons) ending the loop ends
// the process; before the loop exists (a failed start) the process ends directly.
void end_process(int status);

// WebEngine refuses to start as root unless its sandbox is off; users are not root. Called by
// both programs before their application object exists.
void allow_webengine_as_root();

} // namespace core
