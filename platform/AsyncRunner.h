#pragma once
// A worker that does one job on a thread of its own and posts MessageId to MessageTarget when
// the job is over: wParam 1 when it succeeded, 0 when it failed. The exam's import and saves and
// the PDF import are such jobs; each derived class holds the job's inputs and results as fields
// and does the job in Run.
#include "platform/Thread.h"

#include <string>

class IMessageTarget;

class TAsyncRunner : public TThread {
public:
    explicit TAsyncRunner(IMessageTarget* messageTarget) : MessageTarget(messageTarget) {}
    // Execute reads our fields, which go before the base class would wait for the thread. A
    // derived class whose Run reads its own fields waits in its own destructor as well.
    ~TAsyncRunner() override;

    IMessageTarget* MessageTarget; // not owned
    unsigned MessageId = 0;
    // What made the job fail, for callers that can show it; the completion message itself
    // carries only 1 or 0. Read it after the message arrived.
    std::string ErrorMessage;

    // Posts MessageId with 1 (success) or 0 to MessageTarget.
    void NotifyDone(bool success);

protected:
    // The job, on the worker thread: false when it failed, with ErrorMessage set. An exception
    // fails it too, its text becoming ErrorMessage.
    virtual bool Run() = 0;
    void Execute() final;
};
