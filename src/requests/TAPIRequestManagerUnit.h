#pragma once

#include "requests/TAPIRequestInvokerUnit.h"
#include "requests/TRequestQueueUnit.h"

#include <cstdint>
#include <memory>
#include <vector>

class TAPIRequest;

// What a caller hands to a manager: the request, the invoker family that runs
// it, and the callbacks (on the interface thread, the invoker as sender).
class TAPIRequestData : public TObject
{
public:
    TAPIRequestData(TAPIRequestInvokerClass ARequestInvokerClass, std::unique_ptr<TAPIRequest> ARequest,
        TNotifyEvent AOnRequestStart, TNotifyEvent AOnRequestResult);
    ~TAPIRequestData() override;

    std::unique_ptr<TAPIRequest> APIRequest;
    TAPIRequestInvokerClass RequestInvokerClass;
    TNotifyEvent OnRequestStart;
    TNotifyEvent OnRequestResult;
};

// States of a queue entry, as bits of a set; a manager with more states
// numbers them from rsFirstCustomState on.
enum TAPIRequestState : unsigned { rsPending, rsRunning, rsFinished, rsFirstCustomState };
using TAPIRequestStates = std::uint32_t;
constexpr TAPIRequestStates StateSet(unsigned State)
{
    return TAPIRequestStates(1) << State;
}

// One queue entry.
class TAPIRequestManagerData : public TObject
{
public:
    TAPIRequestManagerData(std::uint32_t AOperationID, std::unique_ptr<TAPIRequestData> AData);

    std::uint32_t OperationID;
    std::unique_ptr<TAPIRequestData> Data;
    // The ID of the invoker running this entry; 0 until it starts.
    std::uint32_t RequestInvokerID = 0;
    TAPIRequestStates State = StateSet(rsPending);
};

// A queue of API requests served by one worker thread. Each pass (every
// 100 ms while the queue holds anything; the worker sleeps while it is empty)
// starts at most one waiting request, and never sooner than the interval
// after the last start; several may run at once. Queueing under an
// operation identifier supersedes whatever is queued or running under it,
// whose result is then never delivered. Results come back on the interface
// thread while the queue's re-entrant lock is held, so a result callback may
// queue again.
//
// A concrete manager calls StartThread at the end of its constructor and
// StopThread in its destructor: the worker runs a virtual operation, so it must
// end before the object loses its type. The
// program stops every worker (StopThread) before it frees the threaded-objects
// manager; a request the worker would start after that is refused.
class TAPIRequestManager : public TRequestQueue
{
public:
    explicit TAPIRequestManager(std::uint32_t ARequestsInterval);

    // The manager takes AData.
    void Add(std::uint32_t OperationID, std::unique_ptr<TAPIRequestData> AData);
    // Drops what is queued or running under OperationID; no result of it is
    // delivered after this (a caller that goes calls it first).
    void Delete(std::uint32_t OperationID);
    void Reset();

protected:
    // Starts the first waiting entry once the interval has passed.
    void ProcessPass() override;
    // Idle only while the queue is empty: entries held back wait for passes.
    bool IsIdle() const override { return FRequests.empty(); }
    virtual void DoAdd(std::uint32_t OperationID, std::unique_ptr<TAPIRequestData> AData);
    virtual void DoReset();
    // Sender is the finished invoker.
    void DoRequestEnd(TObject *Sender) override;

    // An invoker for a clone of AData's request; the queued request stays as it is.
    std::unique_ptr<TAPIRequestInvoker> CreateInvoker(const TAPIRequestData &AData);
    // Starts Entry's invoker in the background; call with the lock held.
    void StartEntry(TAPIRequestManagerData &Entry);

    std::vector<std::unique_ptr<TAPIRequestManagerData>> FRequests;
};
