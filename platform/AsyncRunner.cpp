#include "platform/AsyncRunner.h"

#include "platform/MessageTarget.h"

#include <exception>

TAsyncRunner::~TAsyncRunner() {
    WaitFor();
}

void TAsyncRunner::NotifyDone(bool success) {
    if (MessageTarget)
        MessageTarget->Post(MessageId, success ? 1 : 0, 0);
}

void TAsyncRunner::Execute() {
    bool success = false;
    ErrorMessage.clear();
    try {
        success = Run();
    } catch (const std::exception& e) {
        ErrorMessage = e.what();
        success = false;
    } catch (...) {
        ErrorMessage = "unknown error";
        success = false;
    }
    // The last thing the thread does: the owner may free the runner once this arrives.
    NotifyDone(success);
}
