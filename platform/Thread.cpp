#include "platform/Thread.h"

#include <stdexcept>

TThread::~TThread() {
    WaitFor();
    // Freed by its own Execute: nothing is left to wait for.
    if (FThread.joinable())
        FThread.detach();
}

void TThread::Start() {
    if (FStarted)
        throw std::logic_error("thread already started");
    FStarted = true;
    FThread = std::thread([this] {
        try {
            Execute();
        } catch (...) {
            FFatalException = std::current_exception();
        }
        FFinished = true;
    });
}

void TThread::WaitFor() {
    // The thread cannot wait for itself (Execute calling WaitFor): it would never return.
    if (!FThread.joinable())
        return;
    if (FThread.get_id() == std::this_thread::get_id())
        return;
    FThread.join();
}
