#pragma once
// Thread objects the tabs replace on each click.

class QObject;

namespace core {

// Keeps a thread object that is being replaced alive until its run has ended, then deletes it;
// anything that is not a QThread is left alone.
void retire_thread(QObject* thread);

} // namespace core
