/*
 * Runs the VK API request queue on a worker thread. Entries carry sets of state flags. DoAdd marks
 * each new request with the waits it must join, and each ProcessPass takes at most one step:
 * starting a due pending request, asking for a token or captcha, or applying one that has arrived.
 * DoRequestEnd reads each result. A refused token sends the closed-method entries back to wait,
 * and a captcha demand marks every entry of that method. InputToken, InputCaptchaKey and
 * InputCaptchaFailure are accepted only while the matching wait is open.
 */
#include "vkapi/TVKAPIRequestManagerUnit.h"

#include "requests/TAPIRequestFactoryUnit.h"
#include "vkapi/TVKAPIRequestFactoryUnit.h"
#include "vkapi/TVKAPIRequestInvokerUnit.h"
#include "vkapi/TVKAPIResponseParserUnit.h"

#include <algorithm>
#include <utility>

namespace {

// These are one-flag sets, used both for exact comparisons and as masks.
constexpr TAPIRequestStates CPending = StateSet(rsPending);
constexpr TAPIRequestStates CRunning = StateSet(rsRunning);
constexpr TAPIRequestStates CTokenRequired = StateSet(rsTokenRequired);
constexpr TAPIRequestStates CCaptchaNeeded = StateSet(rsCaptchaNeeded);

} // namespace

TVKAPIRequestManagerData::TVKAPIRequestManagerData(
    std::uint32_t AOperationID, std::unique_ptr<TAPIRequestData> AData, TAPIRequestStates AState) :
      TAPIRequestManagerData(AOperationID, std::move(AData))
{
    State = AState;
}

TVKAPIRequestManager::TVKAPIRequestManager(QString AAPIVersion, std::uint32_t ARequestsInterval,
    TCaptchaKeyRequestEvent AOnCaptchaKeyRequest, TNotifyEvent AOnTokenRequest) :
      TAPIRequestManager(ARequestsInterval),
      FAPIVersion(std::move(AAPIVersion)), FOnCaptchaKeyRequest(std::move(AOnCaptchaKeyRequest)),
      FOnTokenRequest(std::move(AOnTokenRequest))
{
    // The worker starts here, so entries can run as soon as they are added.
    StartThread();
}

TVKAPIRequestManager::~TVKAPIRequestManager()
{
    // The worker runs this class's passes: it must end before the fields go.
    StopThread();
}

TVKAPIRequestManagerData &TVKAPIRequestManager::VKEntry(const std::unique_ptr<TAPIRequestManagerData> &Entry)
{
    // The cast holds because every entry this class adds is a TVKAPIRequestManagerData.
    return static_cast<TVKAPIRequestManagerData &>(*Entry);
}

const QString &TVKAPIRequestManager::MethodOf(const TAPIRequestManagerData &Entry)
{
    return Entry.Data->APIRequest->APIMethodName();
}

void TVKAPIRequestManager::AddCaptchaMethod(const QString &Method)
{
    // Duplicates are kept out, so a single removeOne drops the method.
    if (!FCaptchaMethods.contains(Method))
        FCaptchaMethods.append(Method);
}

void TVKAPIRequestManager::DoAdd(std::uint32_t OperationID, std::unique_ptr<TAPIRequestData> AData)
{
    std::lock_guard guard(FLock);
    // An entry already queued under the same operation ID is replaced.
    Delete(OperationID);
    const QString method = AData->APIRequest->APIMethodName();
    TAPIRequestStates state = CPending;
    // A method that is waiting for a captcha makes the new request wait for it too.
    if (FCaptchaMethods.contains(method))
        state |= CCaptchaNeeded;
    // While a token is awaited, requests for closed methods join the wait.
    if (FIsWaitingForToken && !IsMethodOpen(method))
        state |= CTokenRequired;
    AData->APIRequest->setParam(QStringLiteral("v"), FAPIVersion);
    FRequests.push_back(std::make_unique<TVKAPIRequestManagerData>(OperationID, std::move(AData), state));
}

void TVKAPIRequestManager::DoReset()
{
    std::lock_guard guard(FLock);
    TAPIRequestManager::DoReset();
    FCaptchaMethods.clear();
    FIsWaitingForToken = false;
    FIsWaitingForCaptchaKey = false;
}

void TVKAPIRequestManager::InputToken(const QString &AToken)
{
    std::lock_guard guard(FLock);
    // Input that arrives when nothing was asked for is dropped.
    if (!FIsWaitingForToken)
        return;
    FIsWaitingForToken = false;
    FNewToken = AToken;
}

void TVKAPIRequestManager::InputCaptchaKey(const QString &ACaptchaSID, const QString &ACaptchaKey)
{
    std::lock_guard guard(FLock);
    if (!FIsWaitingForCaptchaKey)
        return;
    FIsWaitingForCaptchaKey = false;
    FCaptchaSID = ACaptchaSID;
    FCaptchaKey = ACaptchaKey;
}

void TVKAPIRequestManager::InputCaptchaFailure(const QString &AErrorMessage)
{
    std::lock_guard guard(FLock);
    if (!FIsWaitingForCaptchaKey)
        return;
    FIsWaitingForCaptchaKey = false;
    // std::exchange reads the waiting method and clears it in one step.
    const QString method = std::exchange(FMethodWaitingForCaptcha, QString());
    FCaptchaMethods.removeAll(method);

    // The failed entries are taken out of the queue first, and their handlers run afterwards.
    std::vector<std::unique_ptr<TAPIRequestManagerData>> failed;
    for (auto entry = FRequests.begin(); entry != FRequests.end();) {
        if (((*entry)->State & CCaptchaNeeded) && MethodOf(**entry) == method) {
            failed.push_back(std::move(*entry));
            entry = FRequests.erase(entry);
        } else {
            ++entry;
        }
    }
    for (const auto &entry : failed) {
        if (!entry->Data->OnRequestResult)
            continue;
        // A fresh invoker carries the failure to the entry's handler; only a VK invoker is given
        // the message.
        const std::unique_ptr<TAPIRequestInvoker> invoker = CreateInvoker(*entry->Data);
        if (auto *vkInvoker = dynamic_cast<TVKAPIRequestInvoker *>(invoker.get()))
            vkInvoker->Fail(AErrorMessage);
        entry->Data->OnRequestResult(invoker.get());
    }
}

void TVKAPIRequestManager::ProcessPass()
{
    // Each pass does at most one step and then returns.
    for (const auto &item : FRequests) {
        TVKAPIRequestManagerData &entry = VKEntry(item);
        // The exact comparison matches entries with no other flag. If the interval has not passed
        // (say 300 ms since the last start, against 500), the loop skips ahead, so a later token
        // or captcha step can still run.
        if (entry.State == CPending) {
            if (TickCount() - FLastTaskExecutionTime < FRequestsInterval)
                continue;
            StartEntry(entry);
            return;
        }
        if (entry.State & CTokenRequired) {
            // The first entry that needs a token opens the wait and asks once; the handler is
            // queued rather than called from inside the pass.
            if (!FIsWaitingForToken && FNewToken.isEmpty()) {
                FIsWaitingForToken = true;
                QueueCall([this] {
                    if (FOnTokenRequest)
                        FOnTokenRequest(this);
                });
                return;
            }
            if (FIsWaitingForToken)
                continue;
            // A token that has arrived goes to every waiting entry at once and is then cleared.
            for (const auto &other : FRequests) {
                if (other->State & CTokenRequired) {
                    other->Data->APIRequest->setParam(QStringLiteral("access_token"), FNewToken);
                    other->State &= ~CTokenRequired;
                }
            }
            FNewToken.clear();
            return;
        }
        if (entry.State & CCaptchaNeeded) {
            const QString &method = MethodOf(entry);
            // The request is made with this entry's sid and URL, and the method is recorded as the
            // one waiting.
            if (!FIsWaitingForCaptchaKey && FCaptchaSID.isEmpty()) {
                FIsWaitingForCaptchaKey = true;
                FMethodWaitingForCaptcha = method;
                QueueCall([this, sid = entry.CaptchaSID, url = entry.CaptchaURL] {
                    if (FOnCaptchaKeyRequest)
                        FOnCaptchaKeyRequest(this, sid, url);
                });
                return;
            }
            // Entries of other methods keep waiting until the awaited method's key has been
            // applied.
            if (FIsWaitingForCaptchaKey || method != FMethodWaitingForCaptcha)
                continue;
            entry.Data->APIRequest->setParam(QStringLiteral("captcha_sid"), FCaptchaSID);
            entry.Data->APIRequest->setParam(QStringLiteral("captcha_key"), FCaptchaKey);
            // Only this entry gets the key. Other entries of the same method lose the flag and run
            // as ordinary pending requests.
            entry.State = CPending;
            FCaptchaMethods.removeOne(method);
            for (const auto &other : FRequests) {
                if (other.get() != &entry && MethodOf(*other) == method)
                    other->State &= ~CCaptchaNeeded;
            }
            // Clearing the key means it is used for one request only.
            FCaptchaSID.clear();
            FCaptchaKey.clear();
            return;
        }
    }
}

void TVKAPIRequestManager::DoRequestEnd(TObject *Sender)
{
    const auto &invoker = SenderAs<const TAPIRequestInvoker>(Sender);
    {
        std::lock_guard guard(FLock);
        auto found = std::find_if(FRequests.begin(), FRequests.end(),
            [&invoker](const auto &e) { return e->RequestInvokerID == invoker.ID(); });
        if (found != FRequests.end()) {
            TVKAPIRequestManagerData &entry = VKEntry(*found);
            const auto *result = dynamic_cast<const TVKAPIResponseParserResult *>(invoker.APIResult());
            // Only a parser failure that carries a VK result counts as an API error.
            const bool apiFailed = invoker.Result().ResultCode == irParserFailed && result;
            // Without a handler nothing can ever supply a token: the refusal is the result.
            if (apiFailed && result->ResultCode == vkTokenRefused && FOnTokenRequest) {
                // Every closed-method entry, running or pending, goes back to pending and waits
                // for a token.
                for (const auto &other : FRequests) {
                    if (IsMethodOpen(MethodOf(*other)))
                        continue;
                    // A running one runs again with the token; only that run delivers.
                    if (other->State & CRunning)
                        other->RequestInvokerID = 0;
                    other->State = (other->State | CPending | CTokenRequired) & ~CRunning;
                }
            } else if (apiFailed && result->ResultCode == vkCaptchaNeeded) {
                // Example: a running entry becomes pending with the captcha flag and keeps the sid
                // and URL it must show.
                entry.State = (entry.State | CPending | CCaptchaNeeded) & ~CRunning;
                entry.CaptchaSID = result->CaptchaSID;
                entry.CaptchaURL = result->CaptchaURL;
                const QString &method = MethodOf(entry);
                AddCaptchaMethod(method);
                for (const auto &other : FRequests) {
                    if (other.get() != &entry && MethodOf(*other) == method)
                        other->State |= CCaptchaNeeded;
                }
            } else {
                entry.State = StateSet(rsFinished);
            }

            if (entry.State == StateSet(rsFinished)) {
                // The handler is copied first because erase destroys the entry; the handler then
                // runs with the entry already out of the queue.
                const TNotifyEvent onResult = entry.Data->OnRequestResult;
                FRequests.erase(found);
                if (onResult)
                    onResult(Sender);
            } else {
                // Retried first; its next run gets an invoker of its own.
                entry.RequestInvokerID = 0;
                // std::rotate moves the entry to the front and keeps the others in their order.
                std::rotate(FRequests.begin(), found, found + 1);
            }
        }
    }
    // The request-end event is raised after the lock has been released.
    RaiseRequestEnd();
}
