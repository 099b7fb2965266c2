/*
 * Runs the web sign-in as tasks started on the threaded-objects manager. Authorize, Login, a
 * captcha retry and code verification each start one task, and DoAuthTaskResult maps its result to
 * the user ID or to one of the events. Results reach this object through a shared pointer that the
 * destructor nulls. Each result is tagged with the round current when its task started, so after
 * Reset the results of earlier tasks are ignored. The last login and password are kept so a
 * captcha answer can rerun the login, and the hash from a login result is kept for VerifyCode.
 */
#include "vkweb/TVKEmulationAuthManagerUnit.h"

#include "vkweb/TVKEmulationAuthTaskUnit.h"
#include "vkweb/TVKEmulationCaptchaManagerUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"

TVKEmulationAuthManager::TVKEmulationAuthManager(TVKEmulationManager &AEmulationManager) :
      FEmulationManager(AEmulationManager), FSelf(std::make_shared<TVKEmulationAuthManager *>(this))
{
}

TVKEmulationAuthManager::~TVKEmulationAuthManager()
{
    *FSelf = nullptr;
}

void TVKEmulationAuthManager::Authorize()
{
    StartTask(std::make_unique<TVKEmulationAuthTask>(FEmulationManager.Session(), FEmulationManager.Timeouts()));
}

void TVKEmulationAuthManager::Login(const QString &ALogin, const QString &APassword)
{
    FLastLogin = ALogin;
    FLastPassword = APassword;
    // A first login sends an empty captcha SID and key.
    ReloginWithCaptcha(QString(), QString());
}

void TVKEmulationAuthManager::ReloginWithCaptcha(const QString &CaptchaSid, const QString &CaptchaKey)
{
    StartTask(std::make_unique<TVKEmulationLoginTask>(
        FEmulationManager.Session(), FEmulationManager.Timeouts(), FLastLogin, FLastPassword, CaptchaSid, CaptchaKey));
}

void TVKEmulationAuthManager::VerifyCode(const QString &ACode)
{
    StartTask(std::make_unique<TVKEmulationVerificationTask>(
        FEmulationManager.Session(), FEmulationManager.Timeouts(), ACode, FHash));
}

void TVKEmulationAuthManager::Reset()
{
    FEmulationManager.SetUserID(0);
    FHash.clear();
    FLastLogin.clear();
    FLastPassword.clear();
    // Bumping the round makes DoAuthTaskResult drop the results of tasks started before the reset.
    ++FRound;
}

int TVKEmulationAuthManager::UserID() const
{
    return FEmulationManager.UserID();
}

void TVKEmulationAuthManager::StartTask(std::unique_ptr<TVKEmulationAuthTask> Task)
{
    // From here on the threaded-objects manager owns the task.
    Task.release()->Start([self = FSelf, round = FRound](TObject *Sender) {
        // The shared pointer outlives this object, and the destructor nulls it, so a result that
        // arrives after destruction is dropped.
        if (*self)
            (*self)->DoAuthTaskResult(Sender, round);
    });
}

void TVKEmulationAuthManager::DoAuthTaskResult(TObject *Sender, std::uint32_t Round)
{
    // A sign-in begun before a logout must not sign the new session in.
    if (Round != FRound)
        return;
    const auto &task = SenderAs<const TVKEmulationAuthTask>(Sender);
    switch (task.ResultCode()) {
    case arSignedIn:
        FEmulationManager.SetUserID(task.UserID());
        FOnAuthSuccessList.InvokeEvents(this);
        break;
    case arNotSignedIn:
        Raise(OnAuthDataRequired);
        break;
    case arInvalidAuthData:
        Raise(OnInvalidAuthData);
        break;
    case arVerificationRequired:
        FHash = SenderAs<const TVKEmulationLoginTask>(Sender).Hash();
        Raise(OnVerificationCodeRequired);
        break;
    case arCaptchaRequired:
        // Without its picture nobody can answer the captcha: the sign-in ends there.
        FEmulationManager.CaptchaManager().RequestCaptchaKey(
            SenderAs<const TVKEmulationLoginTask>(Sender).CaptchaSid(), [self = FSelf, Round](TObject *) {
                // The round is checked again here, because the picture can fail after a Reset.
                if (*self && (*self)->FRound == Round)
                    (*self)->Raise((*self)->OnUnexpectedError);
            });
        break;
    case arInvalidVerificationCode:
        Raise(OnInvalidVerificationCode);
        break;
    default:
        Raise(OnUnexpectedError);
        break;
    }
    // Cookies are stored after each result of the current round, failures included.
    FEmulationManager.StoreCookies();
}

void TVKEmulationAuthManager::Raise(const TNotifyEvent &Event)
{
    if (Event)
        Event(this);
}
