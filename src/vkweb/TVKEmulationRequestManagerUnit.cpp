/*
 * A queue of web-client requests, each held under an operation identifier and served on the worker
 * thread of the TRequestQueue base. Add replaces any entry with the same identifier and then wakes
 * the worker. On each pass, ProcessPass starts the first pending entry once the interval has
 * passed. StartEntry moves the request into a new task and marks the entry running. When the task
 * ends, DoRequestEnd lets the base's FinishEntry find the entry by its task ID.
 */
#include "vkweb/TVKEmulationRequestManagerUnit.h"

#include "vkweb/TVKEmulationRequestTaskUnit.h"
#include "vkweb/TVKEmulationRequestUnit.h"

#include <algorithm>

namespace {
// The states of a queued request: its own, so that they never meet the API
// queues' states of the same names in a file that uses both queues.
enum TVKEmulationRequestState : unsigned { rsPending = 1u << 0, rsRunning = 1u << 1, rsFinished = 1u << 2 };
} // namespace

// The request is held here until StartEntry moves it into a task; the two callbacks are kept as
// given.
TVKEmulationRequestData::TVKEmulationRequestData(
    std::unique_ptr<TVKEmulationRequest> ARequest, TNotifyEvent AOnRequestStart, TNotifyEvent AOnRequestResult) :
      Request(std::move(ARequest)),
      OnRequestStart(std::move(AOnRequestStart)), OnRequestResult(std::move(AOnRequestResult))
{
}

TVKEmulationRequestData::~TVKEmulationRequestData() = default;

TVKEmulationRequestManagerData::TVKEmulationRequestManagerData(
    std::uint32_t AOperationID, std::unique_ptr<TVKEmulationRequestData> AData, TVKEmulationRequestStateSet AState) :
      OperationID(AOperationID),
      Data(std::move(AData)), State(AState)
{
}

// ARequestsInterval is the least gap the base keeps between two starts.
TVKEmulationRequestManager::TVKEmulationRequestManager(std::uint32_t ARequestsInterval) :
      TRequestQueue(ARequestsInterval)
{
    StartThread();
}

TVKEmulationRequestManager::~TVKEmulationRequestManager()
{
    // The worker is stopped in the destructor's body, so it is gone before FRequests is destroyed.
    StopThread();
}

void TVKEmulationRequestManager::Add(std::uint32_t AOperationID, std::unique_ptr<TVKEmulationRequestData> AData)
{
    {
        std::lock_guard guard(FLock);
        // Delete takes FLock again while Add holds it, which works because the queue's lock is
        // re-entrant. An entry of the same identifier goes even if it is running, so its result is
        // never delivered.
        Delete(AOperationID);
        // Appended at the back, so entries start in the order they were added.
        FRequests.push_back(
            std::make_unique<TVKEmulationRequestManagerData>(AOperationID, std::move(AData), rsPending));
    }
    // Woken after the lock is released, so the worker can take the lock at once.
    Wake();
}

void TVKEmulationRequestManager::Delete(std::uint32_t AOperationID)
{
    std::lock_guard guard(FLock);
    std::erase_if(FRequests, [AOperationID](const auto &Entry) { return Entry->OperationID == AOperationID; });
}

void TVKEmulationRequestManager::Reset()
{
    std::lock_guard guard(FLock);
    FRequests.clear();
}

bool TVKEmulationRequestManager::IsIdle() const
{
    // Running entries do not keep the worker awake; it sleeps until some entry is pending.
    return std::none_of(
        FRequests.begin(), FRequests.end(), [](const auto &Entry) { return Entry->State == rsPending; });
}

void TVKEmulationRequestManager::ProcessPass()
{
    // Only the first pending entry is looked at, so a pass starts at most one entry.
    auto pending
        = std::find_if(FRequests.begin(), FRequests.end(), [](const auto &Entry) { return Entry->State == rsPending; });
    // When nothing is pending, IntervalPassed is not called at all.
    if (pending != FRequests.end() && IntervalPassed())
        StartEntry(**pending);
}

void TVKEmulationRequestManager::StartEntry(TVKEmulationRequestManagerData &Entry)
{
    // The request moves out of the entry's data into the task. The entry keeps its callbacks for
    // the result.
    std::unique_ptr<TVKEmulationRequestTask> task = TVKEmulationRequestTask::Create(std::move(Entry.Data->Request));
    // DoRequestEnd finds this entry again by this ID.
    Entry.RequestTaskID = task->ID();
    // Marked running before the start, so a later pass never starts it a second time.
    Entry.State = rsRunning;
    // A refused task never reports, so its end is raised here.
    if (!StartObject(std::move(task)))
        RaiseRequestEnd();
}

void TVKEmulationRequestManager::DoRequestEnd(TObject *Sender)
{
    // FinishEntry matches Sender against each entry's RequestTaskID.
    FinishEntry(FRequests, &TVKEmulationRequestManagerData::RequestTaskID, Sender);
}
