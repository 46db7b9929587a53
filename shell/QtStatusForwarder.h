#pragma once
// Progress and status from worker threads to the GUI thread without making the worker wait:
// each Post stores the latest value and, when no delivery is pending, queues one. The GUI
// thread then shows only the newest value, however many came in between.
#include <QObject>
#include <QString>

#include <mutex>
#include <string>

// round(position * maximum / count), halves to even; 0 when count is not positive.
int ProgressPosition(long long position, long long count, int maximum = 100);

class TStatusForwarder : public QObject {
    Q_OBJECT
public:
    explicit TStatusForwarder(QObject* parent = nullptr);

    // Any thread. position of count done: the bar gets ProgressPosition(position, count).
    void PostProgress(long long position, long long count);
    void PostStatus(const std::string& text); // Windows-1252

    // GUI thread: delivers what is pending now (a worker's end is about to be handled).
    void Flush();

signals:
    void Progress(int percent);
    void Status(const QString& text);

private:
    void Deliver();

    std::mutex FLock;
    int FPercent = 0;
    bool FPercentPending = false;
    std::string FStatus;
    bool FStatusPending = false;
    bool FDeliveryQueued = false;
};
