/*
 * Ties together the VK API request queue, the authentication manager and the captcha manager. The
 * queue's captcha callback forwards to the captcha manager, and no token callback is given.
 * RequestUserName queues a users.get request, and UserNameReceived turns the answer into UserName
 * plus an event. Logout and the destructor reset the parts in a fixed order.
 */
#include "vkapi/TVKAPIManagerUnit.h"

#include "vkapi/TVKAPIAuthManagerUnit.h"
#include "vkapi/TVKAPICaptchaManagerUnit.h"
#include "vkapi/TVKAPIRequestFactoryUnit.h"
#include "vkapi/TVKAPIRequestInvokerUnit.h"
#include "vkapi/TVKAPIRequestManagerUnit.h"
#include "vkapi/TVKAPIUsersSelectResponseParserUnit.h"

namespace {
// This is the interval in milliseconds between request starts, handed to the queue.
constexpr std::uint32_t CRequestsInterval = 500;
}

std::uint32_t NewVKOperationID()
{
    return static_cast<std::uint32_t>(GetInstance<TVKOperationIDGenerator>()->GetID());
}

TVKAPIManager::TVKAPIManager(const QString &AAPIVersion)
{
    FRequestManager = std::make_unique<TVKAPIRequestManager>(
        AAPIVersion, CRequestsInterval,
        [this](TObject *, const QString &CaptchaSID, const QString &CaptchaURL) {
            FCaptchaManager->RequestCaptchaKey(CaptchaSID, CaptchaURL);
        },
        nullptr);
    FAuthManager = std::make_unique<TVKAPIAuthManager>(*this);
    FCaptchaManager = std::make_unique<TVKAPICaptchaManager>(*this);
}

TVKAPIManager::~TVKAPIManager()
{
    // Nothing is delivered to the parts below once they start to go.
    FRequestManager->Reset();
    FRequestManager->StopThread();
    // The captcha and auth managers are built with *this and reach the queue through
    // RequestManager(), so they go before it.
    FCaptchaManager.reset();
    FAuthManager.reset();
    FRequestManager.reset();
}

void TVKAPIManager::RequestUserName(int ID)
{
    if (ID == 0)
        return;
    // Each call gets a fresh operation ID, so it never replaces an earlier name request in the
    // queue.
    FRequestManager->Add(NewVKOperationID(),
        std::make_unique<TAPIRequestData>(InvokerClass<TVKAPIUsersSelectRequestInvoker>(),
            TVKAPIRequestFactory::ConstructUsersGetRequest(QString::number(ID), {}, {}), nullptr,
            [this](TObject *Sender) { UserNameReceived(Sender); }));
}

void TVKAPIManager::UserNameReceived(TObject *Sender)
{
    const auto &invoker = SenderAs<const TVKAPIUsersSelectRequestInvoker>(Sender);
    const TVKAPIUsersSelectResponseResult *result = invoker.GetAPIResult();
    // An answer without a user leaves the name as it was.
    if (invoker.Result().ResultCode != irOK || !result || result->Users.isEmpty()) {
        if (OnUserNameFailed)
            OnUserNameFailed(this);
        return;
    }
    // Only the first user in the answer is used.
    const TVKUserRecord &user = result->Users.first();
    FUserName = user.FirstName + u' ' + user.LastName;
    if (OnUserNameGet)
        OnUserNameGet(this);
}

void TVKAPIManager::Logout()
{
    FRequestManager->Reset();
    FAuthManager->Reset();
    FCaptchaManager->Reset();
    FUserName.clear();
}

void TVKAPIManager::StopThread()
{
    FRequestManager->StopThread();
}
