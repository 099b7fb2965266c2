#include "requests/TRequestQueueUnit.h"

#include "foundation/InterfaceThreadUnit.h"

#include <chrono>

TRequestQueue::TRequestQueue(std::uint32_t ARequestsInterval) :
      FRequestsInterval(ARequestsInterval), FSelf(std::make_shared<TRequestQueue *>(this))
{
}

TRequestQueue::~TRequestQueue()
{
    // First: results served while the stop waits find no queue.
    *FSelf = nullptr;
    StopThread();
}

void TRequestQueue::StartThread()
{
    FThread = std::thread([this] {
        ProcessRequests();
        FWorkerEnded = true;
        InterfaceThread::WakeWaiters();
    });
}

void TRequestQueue::StopThread()
{
    {
        std::lock_guard guard(FSleepLock);
        FTerminated = true;
    }
    FSleep.notify_all();
    if (!FThread.joinable())
        return;
    // The worker may be waiting for the interface thread.
    InterfaceThread::WaitUntil([this] { return FWorkerEnded.load(); });
    FThread.join();
}

void TRequestQueue::Wake()
{
    {
        std::lock_guard guard(FSleepLock);
        FAdded = true;
    }
    FSleep.notify_all();
}

void TRequestQueue::AwaitNextPass()
{
    bool idle;
    {
        std::lock_guard guard(FLock);
        idle = IsIdle();
    }
    std::unique_lock lock(FSleepLock);
    if (idle)
        FSleep.wait(lock, [this] { return FTerminated || FAdded; });
    else
        FSleep.wait_for(lock, std::chrono::milliseconds(PassInterval), [this] { return FTerminated.load(); });
    FAdded = false;
}

void TRequestQueue::ProcessRequests()
{
    while (!Terminated()) {
        {
            std::lock_guard guard(FLock);
            ProcessPass();
        }
        AwaitNextPass();
    }
}

std::uint64_t TRequestQueue::TickCount()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TRequestQueue::StartObject(std::unique_ptr<TThreadedObject> Object)
{
    FLastTaskExecutionTime = TickCount();
    // Queued before the object can end, so the end is never seen first.
    QueueCall([this] {
        if (FOnRequestStart)
            FOnRequestStart(this);
    });
    // From here on the threaded-objects manager owns the object (or, once it
    // is going, has freed it unrun).
    return Object.release()->Start([self = FSelf](TObject *Sender) {
        if (*self)
            (*self)->DoRequestEnd(Sender);
    });
}

void TRequestQueue::RaiseRequestEnd()
{
    QueueCall([this] {
        if (FOnRequestEnd)
            FOnRequestEnd(this);
    });
}

void TRequestQueue::QueueCall(std::function<void()> Call) const
{
    InterfaceThread::Queue([self = FSelf, Call = std::move(Call)] {
        if (*self)
            Call();
    });
}
