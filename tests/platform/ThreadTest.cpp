/*
 * Tests TThread through a TWorker subclass: Execute runs only after Start, a second Start throws
 * std::logic_error, an exception thrown in Execute is kept for FatalException instead of escaping,
 * and destruction waits for a running thread but not for one never started.
 */
#include "platform/Thread.h"

#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class TWorker : public TThread {
public:
    // WaitFor here makes a started worker finish Execute before its fields go away; for an
    // unstarted worker it returns at once.
    ~TWorker() override { WaitFor(); }
    int Input = 0; // set by the owner before Start
    std::atomic<int>* Done = nullptr;
    bool Fail = false;
    int SleepMs = 0;

protected:
    void Execute() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(SleepMs));
        if (Fail)
            throw std::runtime_error("worker failed");
        *Done = Input * 2;
    }
};

} // namespace

TEST(Thread, RunsOnlyWhenStartedWithTheFieldsSetBefore) {
    std::atomic<int> done{0};
    TWorker w;
    w.Done = &done;
    w.Input = 21;
    w.SleepMs = 0;
    // The pause would give a thread that started too early time to write done before it is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(done, 0); // created suspended
    EXPECT_FALSE(w.Started());
    w.Start();
    w.WaitFor();
    EXPECT_TRUE(w.Finished());
    EXPECT_EQ(done, 42);
    EXPECT_FALSE(w.FatalException());
    EXPECT_THROW(w.Start(), std::logic_error);
}

TEST(Thread, ExceptionStaysInTheThread) {
    std::atomic<int> done{0};
    TWorker w;
    w.Done = &done;
    w.Fail = true;
    w.Start();
    w.WaitFor();
    EXPECT_TRUE(w.Finished());
    ASSERT_TRUE(w.FatalException());
    EXPECT_THROW(std::rethrow_exception(w.FatalException()), std::runtime_error);
}

TEST(Thread, DestructionWaitsForTheEnd) {
    std::atomic<int> done{0};
    {
        TWorker w;
        w.Done = &done;
        w.Input = 1;
        w.SleepMs = 100;
        w.Start();
    }
    // done is already 2 when the scope ends, so the destructor waited out the 100 ms sleep.
    EXPECT_EQ(done, 2);
    TWorker never; // never started: destruction does not block
}
