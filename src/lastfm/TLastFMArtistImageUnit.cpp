/*
 * Fetches one artist image in three synchronous steps on the getter's own thread: an artist-info
 * request, a parse that reduces the answer to the "large" image address, and a download of that
 * address. Any step that fails ends the chain with code 2 and its message. An error escaping Fetch
 * gives code 3, and the bytes are kept only on success and when the getter was not aborted.
 */
#include "lastfm/TLastFMArtistImageUnit.h"

#include "foundation/BaseTypesUnit.h"
#include "lastfm/TLastFMAPIRequestFactoryUnit.h"
#include "lastfm/TLastFMAPIResponseParserUnit.h"
#include "requests/THTTPFileDownloaderUnit.h"
#include "requests/THTTPRequestExecutorUnit.h"

#include <QJsonArray>

void TLastFMArtistGetInfoParser::Execute()
{
    try {
        const QJsonObject answer = LastFMJSON::ParseObject(FJSONString);
        if (answer.contains(QStringLiteral("error"))) {
            FResultCode = 2;
            FErrorMessage = LastFMJSON::Text(answer, QStringLiteral("message"));
            return;
        }
        // Set before the search so that a list with no "large" entry ends as code 2, like a
        // service error; the first "large" entry wins and sets 0.
        FResultCode = 2;
        const QJsonValue images = LastFMJSON::Payload(answer).value(QStringLiteral("image"));
        if (!images.isArray())
            throw Exception(QStringLiteral("The member \"image\" is not a list"));
        for (const QJsonValue &image : images.toArray()) {
            // A non-object element turns into an empty object here and simply does not match.
            if (image.toObject().value(QStringLiteral("size")).toString() == u"large") {
                FImageURL = LastFMJSON::Text(image.toObject(), QStringLiteral("#text"));
                FResultCode = 0;
                return;
            }
        }
    } catch (const Exception &error) {
        // Routed through the override so a malformed answer gives code 1 with the message.
        ExecuteFailed(error.Message());
    }
}

void TLastFMArtistGetInfoParser::ExecuteFailed(const QString &Message)
{
    FResultCode = 1;
    FErrorMessage = Message;
}

void TLastFMArtistRandomImageGetter::Execute()
{
    try {
        Fetch();
    } catch (const std::exception &error) {
        ExecuteFailed(QString::fromLocal8Bit(error.what()));
    }
    // An aborted getter drops the image even after a finished download, so its result step finds
    // no data.
    if (IsAborted())
        FImageDataStream.reset();
}

void TLastFMArtistRandomImageGetter::ExecuteFailed(const QString &Message)
{
    // Code 3 keeps an escaped error apart from a failed step (2), and the stream is cleared so no
    // partial image survives.
    FResultCode = 3;
    FErrorMessage = Message;
    FImageDataStream.reset();
}

void TLastFMArtistRandomImageGetter::Fetch()
{
    THTTPRequestExecutor executor(
        TLastFMAPIRequestFactory::ConstructArtistGetInfoRequestDepr(LastFMAPIKey, FArtistName, 1));
    // A getter given up (the track changed) ends its exchanges at once.
    executor.FollowAbortOf(*this);
    // Runs and waits on this thread; the executor lives on the stack, so it is freed when Fetch
    // returns.
    executor.Start(true);
    if (executor.Result().ResultCode != hrOK) {
        FResultCode = 2;
        FErrorMessage = executor.Result().ErrorMessage;
        return;
    }
    TLastFMArtistGetInfoParser parser(executor.Result().Response);
    parser.Start(true);
    if (parser.ResultCode() != 0) {
        FResultCode = 2;
        FErrorMessage = parser.ErrorMessage();
        return;
    }
    THTTPFileDownloader downloader(parser.ImageURL());
    downloader.FollowAbortOf(*this);
    downloader.Start(true);
    if (downloader.Result().ResultCode != fdOK) {
        FResultCode = 2;
        FErrorMessage = downloader.Result().ErrorMessage;
        return;
    }
    // The bytes are copied out because the downloader and its result are destroyed when Fetch
    // returns.
    FImageDataStream = std::make_unique<QByteArray>(*downloader.Result().ContentStream);
    FResultCode = 0;
}
