/*
 * Keeps the queue entries in FRequests under FLock. Add replaces any entry of the same operation
 * and wakes the worker, whose passes start the first pending entry through a fresh invoker and
 * mark it running. When an invoker ends, DoRequestEnd hands it to the queue base to settle the
 * entry it ran.
 */
#include "requests/TAPIRequestManagerUnit.h"

#include "requests/TAPIRequestFactoryUnit.h"

#include <algorithm>

TAPIRequestData::TAPIRequestData(TAPIRequestInvokerClass ARequestInvokerClass, std::unique_ptr<TAPIRequest> ARequest,
    TNotifyEvent AOnRequestStart, TNotifyEvent AOnRequestResult) :
      APIRequest(std::move(ARequest)),
      RequestInvokerClass(std::move(ARequestInvokerClass)), OnRequestStart(std::move(AOnRequestStart)),
      OnRequestResult(std::move(AOnRequestResult))
{
}

TAPIRequestData::~TAPIRequestData() = default;

TAPIRequestManagerData::TAPIRequestManagerData(std::uint32_t AOperationID, std::unique_ptr<TAPIRequestData> AData) :
      OperationID(AOperationID), Data(std::move(AData))
{
}

TAPIRequestManager::TAPIRequestManager(std::uint32_t ARequestsInterval) : TRequestQueue(ARequestsInterval)
{
}

void TAPIRequestManager::Add(std::uint32_t OperationID, std::unique_ptr<TAPIRequestData> AData)
{
    DoAdd(OperationID, std::move(AData));
    Wake();
}

void TAPIRequestManager::Delete(std::uint32_t OperationID)
{
    std::lock_guard guard(FLock);
    std::erase_if(FRequests, [OperationID](const auto &entry) { return entry->OperationID == OperationID; });
}

void TAPIRequestManager::Reset()
{
    DoReset();
}

void TAPIRequestManager::DoAdd(std::uint32_t OperationID, std::unique_ptr<TAPIRequestData> AData)
{
    std::lock_guard guard(FLock);
    // The lock is re-entrant, so Delete can take it again here; the new entry goes to the back, so
    // a replaced request loses its place in line.
    Delete(OperationID);
    FRequests.push_back(std::make_unique<TAPIRequestManagerData>(OperationID, std::move(AData)));
}

void TAPIRequestManager::DoReset()
{
    std::lock_guard guard(FLock);
    FRequests.clear();
}

void TAPIRequestManager::ProcessPass()
{
    auto pending = std::find_if(
        FRequests.begin(), FRequests.end(), [](const auto &entry) { return entry->State == StateSet(rsPending); });
    if (pending != FRequests.end() && IntervalPassed())
        StartEntry(**pending);
}

void TAPIRequestManager::StartEntry(TAPIRequestManagerData &Entry)
{
    std::unique_ptr<TAPIRequestInvoker> invoker = CreateInvoker(*Entry.Data);
    // The ID is read before the invoker is moved away, since the pointer is empty afterwards.
    Entry.RequestInvokerID = invoker->ID();
    Entry.State = StateSet(rsRunning);
    StartObject(std::move(invoker));
}

std::unique_ptr<TAPIRequestInvoker> TAPIRequestManager::CreateInvoker(const TAPIRequestData &AData)
{
    // The invoker owns its own copy, so freeing the entry through Delete or Reset does not free a
    // request an invoker is still running.
    std::unique_ptr<TAPIRequestInvoker> invoker = AData.RequestInvokerClass(CloneOf(*AData.APIRequest));
    invoker->SetStartCallback(AData.OnRequestStart);
    return invoker;
}

void TAPIRequestManager::DoRequestEnd(TObject *Sender)
{
    FinishEntry(FRequests, &TAPIRequestManagerData::RequestInvokerID, Sender);
}
