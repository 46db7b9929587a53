/*
 * Coalesces progress and status updates from worker threads. Each post overwrites the latest value
 * under a mutex and queues at most one Deliver call on the GUI thread; Deliver takes and clears
 * the pending values and emits them.
 */
#include "shell/QtStatusForwarder.h"

#include "shell/QtRoutines.h"

#include <QMetaObject>

#include <cmath>

int ProgressPosition(long long position, long long count, int maximum) {
    if (count <= 0)
        return 0;
    // Example: 1 of 3 with maximum 100 gives 33.33, which rounds to 33. Computing in double keeps
    // position * maximum from overflowing.
    return static_cast<int>(
        std::nearbyint(static_cast<double>(position) * maximum / static_cast<double>(count)));
}

TStatusForwarder::TStatusForwarder(QObject* parent) : QObject(parent) {}

void TStatusForwarder::PostProgress(long long position, long long count) {
    if (count <= 0)
        return;
    std::lock_guard lock(FLock);
    FPercent = ProgressPosition(position, count);
    FPercentPending = true;
    if (!FDeliveryQueued) {
        FDeliveryQueued = true;
        QMetaObject::invokeMethod(this, &TStatusForwarder::Deliver, Qt::QueuedConnection);
    }
}

void TStatusForwarder::PostStatus(const std::string& text) {
    std::lock_guard lock(FLock);
    FStatus = text;
    FStatusPending = true;
    if (!FDeliveryQueued) {
        FDeliveryQueued = true;
        QMetaObject::invokeMethod(this, &TStatusForwarder::Deliver, Qt::QueuedConnection);
    }
}

void TStatusForwarder::Flush() {
    Deliver();
}

void TStatusForwarder::Deliver() {
    int percent = 0;
    bool percentPending, statusPending;
    std::string status;
    {
        // Everything is copied and cleared under the lock and emitted outside it, so connected
        // slots never run while a worker waits on FLock.
        std::lock_guard lock(FLock);
        FDeliveryQueued = false; // a queued call that finds nothing pending does nothing
        percentPending = FPercentPending;
        statusPending = FStatusPending;
        percent = FPercent;
        status = std::move(FStatus);
        FPercentPending = FStatusPending = false;
    }
    // Status first: a step names itself before its progress moves.
    if (statusPending)
        emit Status(FromAnsi(status));
    if (percentPending)
        emit Progress(percent);
}
