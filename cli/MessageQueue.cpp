/*
 * A first-in, first-out queue guarded by one mutex: Post appends under the lock and wakes one
 * waiter after releasing it, and Wait sleeps until the deque is not empty, then pops its front.
 */
#include "cli/MessageQueue.h"

void TMessageQueue::Post(unsigned messageId, std::intptr_t wParam, std::intptr_t lParam) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FMessages.push_back(TMessage{messageId, wParam, lParam});
    }
    FPosted.notify_one();
}

TMessage TMessageQueue::Wait() {
    std::unique_lock<std::mutex> lock(FMutex);
    FPosted.wait(lock, [this] { return !FMessages.empty(); });
    TMessage message = FMessages.front();
    FMessages.pop_front();
    return message;
}
