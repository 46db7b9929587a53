#pragma once
// The console front end's stand-in for the main window's message loop: workers post their
// completion message into the queue, and the main thread waits for it there.
#include "platform/MessageTarget.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct TMessage {
    unsigned MessageId = 0;
    std::intptr_t WParam = 0;
    std::intptr_t LParam = 0;
};

class TMessageQueue : public IMessageTarget {
public:
    void Post(unsigned messageId, std::intptr_t wParam, std::intptr_t lParam) override;
    // Blocks until a message is there and takes the oldest.
    TMessage Wait();

private:
    std::mutex FMutex;
    std::condition_variable FPosted;
    std::deque<TMessage> FMessages;
};
