#pragma once
// A worker's completion message as a Qt event posted to a window. The window handles it in its
// event() (or customEvent()) on its own thread:
//
//     if (auto* message = TWorkerMessageEvent::From(event)) { ... message->MessageId() ... }
#include "platform/MessageTarget.h"

#include <QEvent>

#include <cstdint>

class QObject;

class TWorkerMessageEvent : public QEvent {
public:
    TWorkerMessageEvent(unsigned messageId, std::intptr_t wParam, std::intptr_t lParam);

    unsigned MessageId() const { return FMessageId; } // WM_EXAM_TASK_DONE 1025, ...
    std::intptr_t WParam() const { return FWParam; }
    std::intptr_t LParam() const { return FLParam; }

    static QEvent::Type EventType();                 // one registered event type for all of them
    static TWorkerMessageEvent* From(QEvent* event); // nullptr for other events

private:
    unsigned FMessageId;
    std::intptr_t FWParam;
    std::intptr_t FLParam;
};

// Post from any thread; never blocks. The receiver must outlive every worker that posts here.
class TQtMessageTarget : public IMessageTarget {
public:
    explicit TQtMessageTarget(QObject& receiver) : FReceiver(receiver) {}
    void Post(unsigned messageId, std::intptr_t wParam, std::intptr_t lParam) override;

private:
    QObject& FReceiver;
};
