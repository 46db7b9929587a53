#pragma once
// A worker thread as the program's workers use it: created suspended, given its inputs as
// fields by the owner, started, waited for and freed by the owner.
#include <atomic>
#include <exception>
#include <thread>

class TThread {
public:
    TThread() = default;
    // Waits when the thread still runs. A derived class whose Execute uses its own fields
    // must call WaitFor in its own destructor, since those fields go first.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start(); // once; a second call raises std::logic_error
    void WaitFor();
    bool Started() const { return FStarted; }
    bool Finished() const { return FFinished.load(); }
    // What Execute raised, if anything: it never leaves the thread. Read it after WaitFor.
    std::exception_ptr FatalException() const { return FFatalException; }

protected:
    virtual void Execute() = 0;

private:
    std::thread FThread;
    bool FStarted = false;
    std::atomic<bool> FFinished{false};
    std::exception_ptr FFatalException;
};
