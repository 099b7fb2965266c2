#pragma once

#include "requests/TRequestQueueUnit.h"

#include <cstdint>
#include <memory>
#include <vector>

class TVKEmulationRequest;

// A queued request with its callbacks. OnRequestResult is called on the
// interface thread with the finished task as sender; OnRequestStart is kept
// for callers but this queue never raises it.
class TVKEmulationRequestData : public TObject
{
public:
    TVKEmulationRequestData(
        std::unique_ptr<TVKEmulationRequest> ARequest, TNotifyEvent AOnRequestStart, TNotifyEvent AOnRequestResult);
    ~TVKEmulationRequestData() override;

    // Moves to the task when the entry starts.
    std::unique_ptr<TVKEmulationRequest> Request;
    TNotifyEvent OnRequestStart;
    TNotifyEvent OnRequestResult;
};

using TVKEmulationRequestStateSet = unsigned;

class TVKEmulationRequestManagerData : public TObject
{
public:
    TVKEmulationRequestManagerData(
        std::uint32_t AOperationID, std::unique_ptr<TVKEmulationRequestData> AData, TVKEmulationRequestStateSet AState);

    std::uint32_t OperationID;
    std::unique_ptr<TVKEmulationRequestData> Data;
    // The running task's ID; 0 before it starts.
    std::uint32_t RequestTaskID = 0;
    TVKEmulationRequestStateSet State;
};

// The web client's queue of audio requests, served by one worker thread: at
// most one start per pass, never sooner than the interval after the last
// start, in queue order. Queueing under an operation identifier removes
// whatever is queued or running under it; a removed entry's result is never
// delivered. Results come back on the interface thread with the queue's
// re-entrant lock held, so a callback may queue again. The worker sleeps
// while nothing waits. The end notice also follows a task whose entry was
// replaced or that was refused a thread.
class TVKEmulationRequestManager : public TRequestQueue
{
public:
    explicit TVKEmulationRequestManager(std::uint32_t ARequestsInterval);
    ~TVKEmulationRequestManager() override;

    void Add(std::uint32_t AOperationID, std::unique_ptr<TVKEmulationRequestData> AData);
    void Delete(std::uint32_t AOperationID);
    void Reset();

private:
    void ProcessPass() override;
    // Idle while nothing waits to start.
    bool IsIdle() const override;
    void StartEntry(TVKEmulationRequestManagerData &Entry);
    void DoRequestEnd(TObject *Sender) override;

    std::vector<std::unique_ptr<TVKEmulationRequestManagerData>> FRequests;
};
