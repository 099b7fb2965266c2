/*
 * Loads the captcha image for a captcha SID on a background task. On success it passes the image
 * on through OnCaptchaKeyRequest; on failure it calls the handler the caller passed. Only the task
 * started last is heeded, and results reach this object through a shared pointer that the
 * destructor nulls.
 */
#include "vkweb/TVKEmulationCaptchaManagerUnit.h"

#include "vkweb/TVKEmulationCaptchaLoaderTaskUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"

#include <utility>

TVKEmulationCaptchaManager::TVKEmulationCaptchaManager(TVKEmulationManager &AEmulationManager) :
      FEmulationManager(AEmulationManager), FSelf(std::make_shared<TVKEmulationCaptchaManager *>(this))
{
}

TVKEmulationCaptchaManager::~TVKEmulationCaptchaManager()
{
    *FSelf = nullptr;
}

void TVKEmulationCaptchaManager::RequestCaptchaKey(const QString &ACaptchaSID, TNotifyEvent AOnFailed)
{
    FCaptchaSID = ACaptchaSID;
    FOnFailed = std::move(AOnFailed);
    auto task = std::make_unique<TVKEmulationCaptchaLoaderTask>(
        FEmulationManager.Session(), FEmulationManager.Timeouts(), ACaptchaSID);
    FLastCaptchaImageLoaderTaskID = task->ID();
    // From here on the threaded-objects manager owns the task.
    task.release()->Start([self = FSelf](TObject *Sender) {
        if (*self)
            (*self)->DoCaptchaImageLoaded(Sender);
    });
}

void TVKEmulationCaptchaManager::Reset()
{
    FLastCaptchaImageLoaderTaskID = 0;
    FCaptchaSID.clear();
    FOnFailed = nullptr;
}

void TVKEmulationCaptchaManager::DoCaptchaImageLoaded(TObject *Sender)
{
    const auto &task = SenderAs<const TVKEmulationCaptchaLoaderTask>(Sender);
    // A newer request has replaced this one, so this image is dropped.
    if (task.ID() != FLastCaptchaImageLoaderTaskID)
        return;
    if (task.ResultCode() != 0) {
        // The handler is taken out before it runs, so it fires at most once, and a new request
        // made from inside it keeps its own handler.
        if (const TNotifyEvent failed = std::exchange(FOnFailed, nullptr))
            failed(this);
        return;
    }
    FOnFailed = nullptr;
    FCaptchaImageStream = task.ImageStream();
    if (OnCaptchaKeyRequest)
        OnCaptchaKeyRequest(this);
}
