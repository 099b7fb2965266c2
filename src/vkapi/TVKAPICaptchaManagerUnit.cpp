/*
 * Fetches a captcha picture and asks for its answer. Only the most recent download is acted on. On
 * success, the picture is kept in FCaptchaImageStream and OnCaptchaKeyRequest is raised; on
 * failure, the request manager is told that the captcha failed. The callbacks reach this object
 * only through the shared FSelf cell.
 */
#include "vkapi/TVKAPICaptchaManagerUnit.h"

#include "requests/THTTPFileDownloaderUnit.h"
#include "vkapi/TVKAPIManagerUnit.h"
#include "vkapi/TVKAPIRequestManagerUnit.h"

TVKAPICaptchaManager::TVKAPICaptchaManager(TVKAPIManager &AAPIManager) :
      FAPIManager(AAPIManager), FSelf(std::make_shared<TVKAPICaptchaManager *>(this))
{
}

// Clearing the shared cell makes any download still running call into nothing once this object is
// gone.
TVKAPICaptchaManager::~TVKAPICaptchaManager()
{
    *FSelf = nullptr;
}

void TVKAPICaptchaManager::RequestCaptchaKey(const QString &ACaptchaSID, const QString &ACaptchaURL)
{
    auto downloader = std::make_unique<THTTPFileDownloader>(ACaptchaURL);
    // The ID is remembered so that results of earlier downloads are ignored.
    FLastCaptchaImageDownloaderID = downloader->ID();
    FCaptchaSID = ACaptchaSID;
    // From here on the threaded-objects manager owns the downloader.
    downloader.release()->Start([self = FSelf](TObject *Sender) {
        if (*self)
            (*self)->DoCaptchaImageLoaded(Sender);
    });
}

void TVKAPICaptchaManager::Reset()
{
    FLastCaptchaImageDownloaderID = 0;
    FCaptchaSID.clear();
}

void TVKAPICaptchaManager::DoCaptchaImageLoaded(TObject *Sender)
{
    const auto &downloader = SenderAs<const THTTPFileDownloader>(Sender);
    // A result from any download other than the latest is dropped.
    if (downloader.ID() != FLastCaptchaImageDownloaderID)
        return;
    const TFileDownloadResult &result = downloader.Result();
    if (result.ResultCode != fdOK || !result.ContentStream) {
        Reset();
        // Nobody can answer a captcha that cannot be shown.
        FAPIManager.RequestManager().InputCaptchaFailure(
            QStringLiteral("The captcha picture could not be loaded: ") + result.ErrorMessage);
        return;
    }
    FCaptchaImageStream = *result.ContentStream;
    if (OnCaptchaKeyRequest)
        OnCaptchaKeyRequest(this);
}
