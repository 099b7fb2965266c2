/*
 * Runs one GET through THTTPClient on a threaded object. The constructor picks the destination, a
 * reserved partial file or an owned QByteArray; Execute runs Download and turns the client's
 * outcome into FResult. Each body block passes through WriteBlock, which stores it and reports
 * progress; a file is moved to its final name only on fdOK, and its partial file is removed
 * otherwise.
 */
#include "requests/THTTPFileDownloaderUnit.h"

#include "app/helpers/FileUtilsUnit.h"
#include "foundation/InterfaceThreadUnit.h"
#include "requests/THTTPClientUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <algorithm>

namespace {

// The stall time-out set by Download surfaces from libcurl as CURLE_OPERATION_TIMEDOUT, hence
// tfStalled.
TTransferFailure TransferFailureOf(int CurlCode)
{
    switch (CurlCode) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return tfNoConnection;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return tfBrokenOff;
    case CURLE_OPERATION_TIMEDOUT:
        return tfStalled;
    case CURLE_WRITE_ERROR:
        return tfNotWritten;
    default:
        return tfOther;
    }
}

} // namespace

THTTPFileDownloader::THTTPFileDownloader(QString AURL, const QString &AFilePath) :
      FURL(std::move(AURL)), FDownloadDestination(ddFile), FFilePath(QFileInfo(AFilePath).absoluteFilePath())
{
    QDir().mkpath(QFileInfo(FFilePath).absolutePath());
    ReserveFilePath();
}

THTTPFileDownloader::THTTPFileDownloader(QString AURL) :
      FURL(std::move(AURL)), FDownloadDestination(ddStream), FContent(std::make_unique<QByteArray>())
{
    FResult.ContentStream = FContent.get();
}

THTTPFileDownloader::~THTTPFileDownloader()
{
    // Never started (or refused): give the reserved name back.
    if (FFile)
        FFile->remove();
}

void THTTPFileDownloader::ReserveFilePath()
{
    // Creating the partial file exclusively is what makes the name ours: of
    // two downloads racing for it, the second moves on to the next name.
    for (;;) {
        const QString path = MakeUniqueFilePath(FFilePath);
        auto file = std::make_unique<QFile>(PartialFilePath(path));
        // NewOnly fails when the file already exists, which the loop takes as a name in use and
        // tries again.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            FFilePath = path;
            FFile = std::move(file);
            return;
        }
        if (!file->exists())
            return; // cannot be created: Execute reports code 5
    }
}

void THTTPFileDownloader::Execute()
{
    // Exceptions that THTTPClient::Perform rethrows from inside a callback also end up here, as
    // code 2.
    try {
        Download();
    } catch (const Exception &error) {
        ExecuteFailed(error.Message());
    } catch (const std::exception &error) {
        ExecuteFailed(QString::fromLocal8Bit(error.what()));
    }
    // Set whatever the outcome, so a failed or aborted download still tells how far it got.
    FResult.ReceivedBytes = FLoadedFileSize;
    if (FFile) {
        FFile->close();
        if (FResult.ResultCode == fdOK && !MoveIntoPlace())
            FResult.ResultCode = fdFileNotCreated;
        if (FResult.ResultCode != fdOK)
            FFile->remove();
        FFile.reset();
    }
}

void THTTPFileDownloader::ExecuteFailed(const QString &Message)
{
    FResult.ResultCode = fdFailed;
    FResult.ErrorMessage = Message;
    FResult.TransferFailure = tfOther;
}

bool THTTPFileDownloader::MoveIntoPlace()
{
    // QFile::rename never replaces an existing file. A name taken since the
    // reservation (by something else than a download) gives way to the next.
    QString target = FFilePath;
    // rename fails both when the target exists and for other reasons; only the first case tries
    // another name, the second gives up.
    while (!FFile->rename(target)) {
        if (!QFileInfo::exists(target))
            return false;
        target = MakeUniqueFilePath(FFilePath);
    }
    FFilePath = target;
    return true;
}

void THTTPFileDownloader::Download()
{
    if (FDownloadDestination == ddFile && !FFile) {
        FResult.ResultCode = fdFileNotCreated;
        return;
    }

    THTTPClient client;
    client.SetStallTimeout(static_cast<long>(FStallTimeout.count()));
    if (FDownloadDestination == ddStream)
        client.SetMaxBodySize(THTTPClient::MaxMemoryBodySize);
    // A missing or non-numeric Content-Length gives 0, and WriteBlock then reports no progress.
    client.OnHeaders = [this, &client] { FFileSize = client.Header(QStringLiteral("Content-Length")).toLongLong(); };
    client.OnData = [this](const char *Data, qsizetype Size) { return WriteBlock(Data, Size); };
    client.IsAborted = [this] { return IsAborted(); };

    if (client.Perform(FURL)) {
        // The client follows no redirects, so a 3xx ends here as fdHTTPError.
        if (client.StatusCode() == 200) {
            FResult.ResultCode = fdOK;
        } else {
            FResult.ResultCode = fdHTTPError;
            FResult.ErrorMessage = QString::number(client.StatusCode()) + u' ' + client.ReasonPhrase();
        }
    } else {
        // An abort makes the progress callback stop libcurl, so Perform fails; the flag tells that
        // failure apart from any other.
        FResult.ResultCode = IsAborted() ? fdAborted : fdFailed;
        FResult.ErrorMessage = QString::number(client.ErrorCode()) + u' ' + client.ErrorDescription();
        FResult.TransferFailure = TransferFailureOf(client.ErrorCode());
    }
}

bool THTTPFileDownloader::WriteBlock(const char *Data, qsizetype Size)
{
    if (FFile) {
        // A short write refuses the block, so libcurl ends with a write error and the result
        // carries tfNotWritten.
        if (FFile->write(Data, Size) != Size)
            return false;
    } else {
        FContent->append(Data, Size);
    }
    FLoadedFileSize += Size;
    if (FFileSize > 0) {
        // With 1000 bytes announced and 333 loaded the percentage is 33; a server sending more
        // than announced is held at 100.
        const auto percent = std::uint8_t(std::min<std::int64_t>(100, FLoadedFileSize * 100 / FFileSize));
        if (percent != FLoadedPercent) {
            FLoadedPercent = percent;
            // A failing progress handler does not stop the download.
            if (FOnDownloadProgress) {
                try {
                    InterfaceThread::Synchronize([this, percent] { FOnDownloadProgress(this, percent); });
                } catch (...) {
                }
            }
        }
    }
    return true;
}
