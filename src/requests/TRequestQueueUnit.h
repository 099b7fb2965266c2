#pragma once

#include "foundation/BaseTypesUnit.h"
#include "foundation/TThreadedObjectUnit.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The core every request queue shares: one worker thread making a pass every
// 100 ms while the queue has work and sleeping without a time-out otherwise,
// until something is queued; the minimum interval between starts; and the
// start and end notices, queued calls on the interface thread. What a pass
// does, and what counts as work, is the concrete queue's.
//
// A concrete queue calls StartThread at the end of its constructor and
// StopThread in its destructor: the worker runs virtual operations, so it must
// end before the object loses its type.
class TRequestQueue : public TObject
{
public:
    explicit TRequestQueue(std::uint32_t ARequestsInterval);
    ~TRequestQueue() override;
    TRequestQueue(const TRequestQueue &) = delete;
    TRequestQueue &operator=(const TRequestQueue &) = delete;

    // Asks the worker to end and waits for it, neither for the interval nor for
    // running requests. On the interface thread it serves synchronized calls
    // while it waits.
    void StopThread();

    // Set both before queueing. Both are queued calls on the interface
    // thread, the start's queued before its object starts, so that a busy
    // count driven by them sees every start before its end and never goes
    // below zero, even when the result arrives while the interface thread
    // waits.
    void SetOnRequestStart(TNotifyEvent Event) { FOnRequestStart = std::move(Event); }
    // After every finished request.
    void SetOnRequestEnd(TNotifyEvent Event) { FOnRequestEnd = std::move(Event); }

protected:
    void StartThread();
    bool Terminated() const { return FTerminated; }
    // Wakes a worker sleeping on an empty queue; after queueing.
    void Wake();
    // Sleeps one pass interval, or while IsIdle until Wake; either way no
    // longer than until StopThread.
    void AwaitNextPass();
    // Runs Call on the interface thread later, unless the queue is gone by then.
    void QueueCall(std::function<void()> Call) const;
    // Queues OnRequestEnd.
    void RaiseRequestEnd();
    bool IntervalPassed() const { return TickCount() - FLastTaskExecutionTime >= FRequestsInterval; }
    // Queues the start notice and hands Object to the threaded-objects
    // manager, its end coming to DoRequestEnd; call with the lock held. False
    // when the hand-over was refused: Object is then freed unrun and never
    // reports.
    bool StartObject(std::unique_ptr<TThreadedObject> Object);
    // Takes the entry that Sender (the finished object) ran for out of
    // Entries and delivers its result with the lock held, so a result
    // callback may queue again; then queues the end notice. A dropped entry
    // gets no result.
    template<class TEntry>
    void FinishEntry(std::vector<std::unique_ptr<TEntry>> &Entries, std::uint32_t TEntry::*RunningID, TObject *Sender)
    {
        const std::uint32_t id = SenderAs<const TThreadedObject>(Sender).ID();
        {
            std::lock_guard guard(FLock);
            auto entry = std::find_if(
                Entries.begin(), Entries.end(), [id, RunningID](const auto &e) { return (*e).*RunningID == id; });
            if (entry != Entries.end()) {
                const TNotifyEvent onResult = (*entry)->Data->OnRequestResult;
                Entries.erase(entry);
                if (onResult)
                    onResult(Sender);
            }
        }
        RaiseRequestEnd();
    }
    static std::uint64_t TickCount();
    // How long the worker sleeps between passes.
    static constexpr int PassInterval = 100;

    // The worker: a pass with the lock held, then AwaitNextPass, until StopThread.
    virtual void ProcessRequests();
    // One pass: at most one action.
    virtual void ProcessPass() = 0;
    // With the lock held: whether a pass has nothing to do until something is queued.
    virtual bool IsIdle() const = 0;
    // Sender is the finished object.
    virtual void DoRequestEnd(TObject *Sender) = 0;

    std::uint32_t FRequestsInterval;
    std::uint64_t FLastTaskExecutionTime = 0;
    std::recursive_mutex FLock;
    TNotifyEvent FOnRequestStart;
    TNotifyEvent FOnRequestEnd;

private:
    std::thread FThread;
    std::mutex FSleepLock;
    std::condition_variable FSleep;
    std::atomic<bool> FTerminated {false};
    bool FAdded = false; // under FSleepLock
    std::atomic<bool> FWorkerEnded {false};
    // Lets a result that arrives after the queue is gone find no queue.
    std::shared_ptr<TRequestQueue *> FSelf;
};
