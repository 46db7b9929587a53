/*
 * Turns a worker's message into a Qt event posted to the receiver, which handles it on its own
 * thread; all such events share one event type registered on first use.
 */
#include "shell/QtMessageTarget.h"

#include <QCoreApplication>

TWorkerMessageEvent::TWorkerMessageEvent(unsigned messageId, std::intptr_t wParam, std::intptr_t lParam)
    : QEvent(EventType()), FMessageId(messageId), FWParam(wParam), FLParam(lParam) {}

QEvent::Type TWorkerMessageEvent::EventType() {
    // A static local, so the type is registered once, on the first call.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TWorkerMessageEvent* TWorkerMessageEvent::From(QEvent* event) {
    return event && event->type() == EventType() ? static_cast<TWorkerMessageEvent*>(event) : nullptr;
}

void TQtMessageTarget::Post(unsigned messageId, std::intptr_t wParam, std::intptr_t lParam) {
    QCoreApplication::postEvent(&FReceiver, new TWorkerMessageEvent(messageId, wParam, lParam));
}
