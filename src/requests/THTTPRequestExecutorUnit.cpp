/*
 * Runs one HTTP request to FURL on the calling thread and sorts its outcome into FResult: a result
 * code (OK, redirect, HTTP error, transport error or exception), the body decoded as UTF-8, and a
 * redirect target or an error text. Execute builds a fresh client on each call and hands it the
 * stored content type, header lines, cookies and optional form body. It collects the body in
 * memory and writes the cookies the server sent back into FCookies.
 */
#include "requests/THTTPRequestExecutorUnit.h"

#include "app/helpers/TextUtilsUnit.h"
#include "requests/THTTPClientUnit.h"

namespace {
constexpr long TimeoutMilliseconds = 5000;
}

THTTPRequestExecutor::THTTPRequestExecutor(QString AURL) : FURL(std::move(AURL))
{
}

void THTTPRequestExecutor::Execute()
{
    try {
        THTTPClient client;
        client.SetTimeouts(TimeoutMilliseconds, TimeoutMilliseconds);
        client.SetContentType(FMimeType);
        if (!FOrigin.isEmpty())
            client.AddHeaderLine(FOrigin);
        if (!FReferer.isEmpty())
            client.AddHeaderLine(FReferer);
        client.SetCookies(FCookies);
        client.SetMaxBodySize(THTTPClient::MaxMemoryBodySize);
        // The client asks the executor's own abort state through this callback during the
        // transfer.
        client.IsAborted = [this] { return IsAborted(); };
        // Without post data no body is set; the form fields are URL-encoded and sent as Latin-1
        // bytes.
        if (!FPostData.isEmpty())
            client.SetBody(EncodeURLParams(FPostData).toLatin1());

        QByteArray body;
        client.OnData = [&body](const char *Data, qsizetype Size) {
            body.append(Data, Size);
            return true;
        };

        if (client.Perform(FURL)) {
            client.UpdateCookies(FCookies);
            FResult.Response = QString::fromUtf8(body);
            const int status = client.StatusCode();
            // Only 301, 302 and 307 count as redirects; 303 or 308, for example, end as
            // hrHTTPError with the status number and the client's reason phrase.
            if (status == 200) {
                FResult.ResultCode = hrOK;
            } else if (status == 301 || status == 302 || status == 307) {
                FResult.ResultCode = hrRedirect;
                FResult.Location = client.Header(QStringLiteral("Location"));
            } else {
                FResult.ResultCode = hrHTTPError;
                FResult.ErrorMessage = QString::number(status) + u' ' + client.ReasonPhrase();
            }
        } else {
            FResult.ResultCode = hrTransportError;
            FResult.ErrorMessage = QString::number(client.ErrorCode()) + u' ' + client.ErrorDescription();
        }
    } catch (const Exception &error) {
        // Any exception, whatever its type, ends as hrException with a message, so no exception
        // leaves Execute.
        ExecuteFailed(error.Message());
    } catch (const std::exception &error) {
        ExecuteFailed(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ExecuteFailed(QStringLiteral("Unknown error"));
    }
}

void THTTPRequestExecutor::ExecuteFailed(const QString &Message)
{
    FResult.ResultCode = hrException;
    FResult.ErrorMessage = Message;
}
