/*
 * Wraps one libcurl easy handle: the setters collect headers, cookies, body and limits, and
 * Perform applies them and runs the blocking exchange. libcurl calls the static callbacks, which
 * feed AddHeader and WriteBody and poll IsAborted; an exception thrown inside them is kept and
 * rethrown by Perform after libcurl returns. The status, headers and error fields then describe
 * the last response.
 */
#include "requests/THTTPClientUnit.h"

#include "platform/CurlApiUnit.h"

#include <utility>

THTTPClient::THTTPClient() : FHandle(Curl::NewEasy())
{
    const Curl::TApi &api = Curl::Api();
    CURL *handle = FHandle.get();
    // Redirects are not followed, so a 3xx answer comes back as the status after Perform.
    api.EasySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Larger blocks than the default 16 KB: fewer calls per megabyte received.
    api.EasySetopt(handle, CURLOPT_BUFFERSIZE, 256L * 1024L);
    api.EasySetopt(handle, CURLOPT_HEADERFUNCTION, &THTTPClient::HeaderCallback);
    api.EasySetopt(handle, CURLOPT_HEADERDATA, this);
    api.EasySetopt(handle, CURLOPT_WRITEFUNCTION, &THTTPClient::WriteCallback);
    api.EasySetopt(handle, CURLOPT_WRITEDATA, this);
    api.EasySetopt(handle, CURLOPT_XFERINFOFUNCTION, &THTTPClient::ProgressCallback);
    api.EasySetopt(handle, CURLOPT_XFERINFODATA, this);
    // Without this libcurl never calls the progress function, and IsAborted would not be polled.
    api.EasySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    // curl's own "Expect: 100-continue" for larger bodies is not ours to send.
    Curl::AppendHeader(FHeaderLines, "Expect:");
}

THTTPClient::~THTTPClient() = default;

void THTTPClient::SetTimeouts(long ConnectMilliseconds, long TotalMilliseconds)
{
    Curl::Api().EasySetopt(FHandle.get(), CURLOPT_CONNECTTIMEOUT_MS, ConnectMilliseconds);
    Curl::Api().EasySetopt(FHandle.get(), CURLOPT_TIMEOUT_MS, TotalMilliseconds);
}

void THTTPClient::SetStallTimeout(long Seconds)
{
    // A rate below 1 byte per second for Seconds, that is nothing arriving at all, ends the
    // transfer with CURLE_OPERATION_TIMEDOUT; with 30, a silent server is given up after 30
    // seconds.
    Curl::Api().EasySetopt(FHandle.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl::Api().EasySetopt(FHandle.get(), CURLOPT_LOW_SPEED_TIME, Seconds);
}

void THTTPClient::SetContentType(const QString &MimeType)
{
    // "Content-Type:" with nothing after it also removes curl's default for POST.
    AddHeaderLine(QStringLiteral("Content-Type:") + (MimeType.isEmpty() ? QString() : u' ' + MimeType));
}

void THTTPClient::AddHeaderLine(const QString &Line)
{
    Curl::AppendHeader(FHeaderLines, Line.toUtf8().constData());
}

void THTTPClient::SetCookies(const QStringList &Cookies)
{
    FCookieHeader = Cookies.join(QStringLiteral("; ")).toUtf8();
}

void THTTPClient::SetBody(const QByteArray &Body)
{
    FBody = Body;
    FHasBody = true;
}

void THTTPClient::SetMaxBodySize(qint64 Size)
{
    FMaxBodySize = Size;
}

bool THTTPClient::Perform(const QString &URL)
{
    const Curl::TApi &api = Curl::Api();
    const QByteArray url = URL.toUtf8();
    api.EasySetopt(FHandle.get(), CURLOPT_URL, url.constData());
    // libcurl keeps pointers to the header list and the post data, not copies, so both must stay
    // unchanged until EasyPerform returns.
    api.EasySetopt(FHandle.get(), CURLOPT_HTTPHEADER, FHeaderLines.get());
    if (!FCookieHeader.isEmpty())
        api.EasySetopt(FHandle.get(), CURLOPT_COOKIE, FCookieHeader.constData());
    if (FHasBody) {
        api.EasySetopt(FHandle.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(FBody.size()));
        api.EasySetopt(FHandle.get(), CURLOPT_POSTFIELDS, FBody.constData());
    }

    if (FMaxBodySize > 0)
        api.EasySetopt(FHandle.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(FMaxBodySize));

    char errorBuffer[CURL_ERROR_SIZE] = {};
    api.EasySetopt(FHandle.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode code = api.EasyPerform(FHandle.get());
    // The buffer lives in this stack frame, so the handle must not keep pointing at it after
    // Perform returns.
    api.EasySetopt(FHandle.get(), CURLOPT_ERRORBUFFER, nullptr);
    // A callback's exception wins over any libcurl code, and is cleared so that the next Perform
    // starts without it.
    if (FHandlerError)
        std::rethrow_exception(std::exchange(FHandlerError, nullptr));
    if (FBodyTooLarge) {
        // The write callback's refusal shows up from libcurl as a write error; this reports it as
        // an oversized body instead.
        Fail(CURLE_FILESIZE_EXCEEDED);
        return false;
    }
    if (code != CURLE_OK) {
        FErrorCode = code;
        FErrorDescription = QString::fromUtf8(errorBuffer[0] ? errorBuffer : api.EasyStrerror(code));
        return false;
    }
    // Catches a body at odds with one of several announced lengths: "Content-Length: 10" and
    // "Content-Length: 12" with 12 bytes received fail here as a partial file.
    if (!BodyMatchesItsLength()) {
        Fail(CURLE_PARTIAL_FILE);
        return false;
    }
    return true;
}

void THTTPClient::Fail(int Code)
{
    FErrorCode = Code;
    FErrorDescription = QString::fromUtf8(Curl::Api().EasyStrerror(CURLcode(Code)));
}

bool THTTPClient::BodyMatchesItsLength() const
{
    // These answers have no body whatever length they announce, and a
    // transfer coding overrides the length.
    if (FStatusCode == 204 || FStatusCode == 304 || !Header(QStringLiteral("Transfer-Encoding")).isEmpty())
        return true;
    // libcurl trusts the last of several Content-Length headers; every one
    // must agree with what arrived.
    for (const auto &[name, value] : FResponseHeaders) {
        if (name.compare(u"Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &item : value.split(u',')) {
            bool isNumber = false;
            const qint64 length = item.trimmed().toLongLong(&isNumber);
            if (!isNumber || length != FBodySize)
                return false;
        }
    }
    return true;
}

template<class TCall> bool THTTPClient::Guard(TCall &&Call)
{
    try {
        Call();
        // Nothing may be thrown through libcurl's C frames, so the exception is stored and the
        // callback tells libcurl to stop.
        return true;
    } catch (...) {
        FHandlerError = std::current_exception();
        return false;
    }
}

QString THTTPClient::Header(const QString &Name) const
{
    for (const auto &[name, value] : FResponseHeaders)
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QStringList THTTPClient::Headers(const QString &Name) const
{
    QStringList values;
    for (const auto &[name, value] : FResponseHeaders)
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

void THTTPClient::UpdateCookies(QStringList &Cookies) const
{
    for (const auto &[name, headerValue] : FResponseHeaders) {
        if (name.compare(u"Set-Cookie", Qt::CaseInsensitive) != 0)
            continue;
        // "sid=abc; Path=/" gives name "sid" and value "abc", attributes ignored; an empty value
        // removes "sid" from the list, otherwise the first entry of that name is replaced or one
        // is appended.
        const QString pair = headerValue.section(u';', 0, 0).trimmed();
        const qsizetype eq = pair.indexOf(u'=');
        const QString cookieName = (eq < 0 ? pair : pair.left(eq)).trimmed();
        const QString cookieValue = eq < 0 ? QString() : pair.mid(eq + 1).trimmed();
        qsizetype index = -1;
        for (qsizetype i = 0; i < Cookies.size() && index < 0; ++i)
            if (Cookies[i].section(u'=', 0, 0) == cookieName)
                index = i;
        if (cookieValue.isEmpty()) {
            if (index >= 0)
                Cookies.removeAt(index);
        } else if (index >= 0) {
            Cookies[index] = cookieName + u'=' + cookieValue;
        } else {
            Cookies << cookieName + u'=' + cookieValue;
        }
    }
}

void THTTPClient::AddHeader(const QByteArray &Line)
{
    const QByteArray line = Line.trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response begins (after a 100 Continue, say): forget the last one.
        FResponseHeaders.clear();
        FBodySize = 0;
        const QList<QByteArray> parts = line.split(' ');
        // "HTTP/1.1 200 OK" gives status 200 and reason "OK"; "HTTP/2 200" has no second space, so
        // the reason stays empty.
        FStatusCode = parts.value(1).toInt();
        const qsizetype reasonStart = line.indexOf(' ', line.indexOf(' ') + 1);
        FReasonPhrase = reasonStart < 0 ? QString() : QString::fromUtf8(line.mid(reasonStart + 1));
    } else if (line.isEmpty()) {
        // The empty line ends a header block; interim 1xx blocks do not raise OnHeaders, only the
        // final response does.
        if (FStatusCode >= 200 && OnHeaders)
            OnHeaders();
    } else {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            FResponseHeaders.append(
                {QString::fromUtf8(line.left(colon).trimmed()), QString::fromUtf8(line.mid(colon + 1).trimmed())});
    }
}

// Returning anything but the size given, or a non-zero progress answer, makes
// libcurl end the exchange.
size_t THTTPClient::HeaderCallback(char *Data, size_t Size, size_t Count, void *Client)
{
    auto *client = static_cast<THTTPClient *>(Client);
    const bool handled
        = client->Guard([&] { client->AddHeader(QByteArray::fromRawData(Data, qsizetype(Size * Count))); });
    return handled ? Size * Count : 0;
}

size_t THTTPClient::WriteCallback(char *Data, size_t Size, size_t Count, void *Client)
{
    return static_cast<THTTPClient *>(Client)->WriteBody(Data, qsizetype(Size * Count)) ? Size * Count : 0;
}

bool THTTPClient::WriteBody(const char *Data, qsizetype Size)
{
    // The block is counted before the check: with a limit of 100, blocks of 80 and 30 reach 110
    // and the second is refused.
    FBodySize += Size;
    if (FMaxBodySize > 0 && FBodySize > FMaxBodySize) {
        FBodyTooLarge = true;
        return false;
    }
    bool keepGoing = true;
    return Guard([&] { keepGoing = !OnData || OnData(Data, Size); }) && keepGoing;
}

int THTTPClient::ProgressCallback(void *Client, long long, long long, long long, long long)
{
    auto *client = static_cast<THTTPClient *>(Client);
    bool aborted = false;
    // Any non-zero answer makes libcurl end with CURLE_ABORTED_BY_CALLBACK; an exception from
    // IsAborted stops it too.
    return client->Guard([&] { aborted = client->IsAborted && client->IsAborted(); }) && !aborted ? 0 : 1;
}
