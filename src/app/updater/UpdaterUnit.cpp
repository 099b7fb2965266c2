#include "app/updater/UpdaterUnit.h"

#include "app/helpers/RemoteHostsUnit.h"
#include "foundation/InterfaceThreadUnit.h"
#include "platform/TRegistryUnit.h"
#include "requests/THTTPClientUnit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>
#include <thread>

namespace Updater {

namespace {

const QString MarkKey = QStringLiteral("software\\Orlentec\\");
// The product's number: the update file's name and the mark's value name.
const QString ProductID = QStringLiteral("30");
const QString SkippedVersionValue = ProductID + QStringLiteral("Skipped");
// The day mark has no year and stays until an offer is dealt with: the last
// answered check is a value of its own, as an ISO date.
const QString LastCheckValue = ProductID + QStringLiteral("LastCheck");

QString ReadMarkValue(const QString &Name)
{
    try {
        TRegistry registry(TRegistryRoot::CurrentUser);
        if (registry.OpenKeyReadOnly(MarkKey) && registry.ValueExists(Name))
            return registry.ReadString(Name).trimmed();
    } catch (const std::exception &) {
        // An unreadable mark is no mark.
    }
    return {};
}

void WriteMarkValue(const QString &Name, const QString &Value)
{
    try {
        TRegistry registry(TRegistryRoot::CurrentUser);
        if (registry.OpenKey(MarkKey, true))
            registry.WriteExpandString(Name, Value);
    } catch (const std::exception &) {
        // A mark not written only makes the next start check again.
    }
}

std::optional<TVersionNumbers> StrictVersion(const QString &Text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,5}\\.\\d{1,5}\\.\\d{1,5}\\.\\d{1,5}$"));
    if (!pattern.match(Text).hasMatch())
        return std::nullopt;
    for (const QString &part : Text.split(u'.'))
        if (part.toUInt() > 0xFFFF)
            return std::nullopt;
    return ParseVersion(Text);
}

// The checks' threads, under one lock: the end of a run cancels them and
// joins them, and a check posts its outcome under the same lock, so nothing
// is posted once the run is ending and no check outlives the program.
// Lock order: this lock, then the interface thread's queue lock.
struct TCheckThread
{
    std::thread Thread;
    bool Ended = false;
};

struct TCheckThreads
{
    std::mutex Lock;
    std::condition_variable CancelStarted; // cuts short the waits between attempts
    bool Cancelling = false;
    std::list<TCheckThread> Threads;

    // Also when a program ends without cancelling (a test program).
    ~TCheckThreads() { Cancel(); }

    // The threads that have ended, or all of them, taken out to be joined
    // outside the lock.
    std::list<TCheckThread> TakeThreads(bool All)
    {
        std::list<TCheckThread> taken;
        for (auto i = Threads.begin(); i != Threads.end();) {
            const auto next = std::next(i);
            if (All || i->Ended)
                taken.splice(taken.end(), Threads, i);
            i = next;
        }
        return taken;
    }

    void Cancel()
    {
        std::list<TCheckThread> running;
        {
            std::lock_guard guard(Lock);
            Cancelling = true;
            running = TakeThreads(true);
        }
        CancelStarted.notify_all();
        Join(running);
        std::lock_guard guard(Lock);
        Cancelling = false;
    }

    static void Join(std::list<TCheckThread> &Taken)
    {
        for (TCheckThread &taken : Taken)
            taken.Thread.join();
    }
};

TCheckThreads GChecks;

bool IsCancelling()
{
    std::lock_guard guard(GChecks.Lock);
    return GChecks.Cancelling;
}

// False when the checks were cancelled meanwhile.
bool Pause(std::chrono::milliseconds Delay)
{
    std::unique_lock lock(GChecks.Lock);
    return !GChecks.CancelStarted.wait_for(lock, Delay, [] { return GChecks.Cancelling; });
}

// One check, blocking; never throws.
TUpdateCheckResult RunUpdateCheck(bool Manual, const QString &URL, const TVersionNumbers &Own)
{
    TUpdateCheckResult result;
    try {
        const int attempts = Manual ? 1 : AutomaticAttempts;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            if (!Manual && !Pause(std::chrono::milliseconds(AttemptDelayStep * attempt)))
                break;
            QString text;
            if (!DownloadUpdateFile(URL, text, result.ErrorMessage, IsCancelling))
                continue;
            const std::optional<TUpdateOffer> offer = ParseUpdateFile(text);
            if (!offer) {
                result.ErrorMessage = QStringLiteral("The update file does not begin with a version");
                continue;
            }
            if (VersionValue(offer->Version) > VersionValue(Own))
                return {ucNewerVersion, *offer, {}};
            return {ucNoNewerVersion, {}, {}};
        }
    } catch (const std::exception &e) {
        result.ErrorMessage = QString::fromLocal8Bit(e.what());
    }
    result.ResultCode = ucFailed;
    return result;
}

void Deliver(std::function<void(const TUpdateCheckResult &)> Handler, TUpdateCheckResult Result)
{
    InterfaceThread::Queue([Handler = std::move(Handler), Result = std::move(Result)] { Handler(Result); });
}

} // namespace

QString UpdateFileURL()
{
    return GetUpdateURL() + QStringLiteral("/updates/") + ProductID + QStringLiteral(".txt");
}

QString DownloadPageURL()
{
    return GetUpdateURL() + QStringLiteral("/download/");
}

std::uint64_t VersionValue(const TVersionNumbers &Version)
{
    return (std::uint64_t(Version.Major) << 48) | (std::uint64_t(Version.Minor) << 32)
        | (std::uint64_t(Version.Release) << 16) | std::uint64_t(Version.Build);
}

TVersionNumbers OwnVersion()
{
    return ParseVersion(GetFileVersionString(QCoreApplication::applicationFilePath()));
}

QString VersionText(const TVersionNumbers &Version)
{
    return QStringLiteral("%1.%2.%3.%4").arg(Version.Major).arg(Version.Minor).arg(Version.Release).arg(Version.Build);
}

std::optional<TUpdateOffer> ParseUpdateFile(const QString &Text)
{
    QStringList lines = Text.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    QString first = lines.value(0).trimmed();
    if (first.startsWith(QChar(0xFEFF)))
        first.remove(0, 1);
    const std::optional<TVersionNumbers> version = StrictVersion(first);
    if (!version)
        return std::nullopt;
    TUpdateOffer offer {*version, first, {}};
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString feature = lines[i].trimmed();
        if (feature.isEmpty())
            break;
        offer.Features << feature;
    }
    return offer;
}

bool DownloadUpdateFile(
    const QString &URL, QString &Text, QString &ErrorMessage, const std::function<bool()> &IsCancelled)
{
    try {
        THTTPClient client;
        client.SetTimeouts(ConnectTimeoutMilliseconds, TotalTimeoutMilliseconds);
        client.SetStallTimeout(StallTimeoutSeconds);
        client.SetMaxBodySize(MaxUpdateFileSize);
        client.AddHeaderLine(QStringLiteral("User-Agent: open support"));
        // Past any cache: a stale file would hide a new version.
        client.AddHeaderLine(QStringLiteral("Cache-Control: no-cache"));
        client.AddHeaderLine(QStringLiteral("Pragma: no-cache"));
        client.IsAborted = IsCancelled;
        QByteArray body;
        client.OnData = [&body](const char *Data, qsizetype Size) {
            body.append(Data, Size);
            return true;
        };
        if (!client.Perform(URL)) {
            ErrorMessage = QStringLiteral("%1 %2").arg(client.ErrorCode()).arg(client.ErrorDescription());
            return false;
        }
        if (client.StatusCode() != 200) {
            ErrorMessage = QStringLiteral("%1 %2").arg(client.StatusCode()).arg(client.ReasonPhrase());
            return false;
        }
        Text = QString::fromUtf8(body);
        return true;
    } catch (const std::exception &e) {
        ErrorMessage = QString::fromLocal8Bit(e.what());
        return false;
    }
}

void StartUpdateCheck(bool Manual, std::function<void(const TUpdateCheckResult &Result)> OnResult)
{
    const QString url = UpdateFileURL();
    const TVersionNumbers own = OwnVersion();
    std::list<TCheckThread> ended;
    {
        std::lock_guard guard(GChecks.Lock);
        ended = GChecks.TakeThreads(false);
        const auto check = GChecks.Threads.emplace(GChecks.Threads.end());
        try {
            // The thread reaches its entry only under this lock, so after the entry is complete.
            check->Thread = std::thread([&entry = *check, Manual, url, own, OnResult]() mutable {
                TUpdateCheckResult result = RunUpdateCheck(Manual, url, own);
                std::lock_guard delivering(GChecks.Lock);
                if (!GChecks.Cancelling)
                    Deliver(std::move(OnResult), std::move(result));
                OnResult = nullptr;
                entry.Ended = true;
            });
        } catch (const std::exception &e) {
            GChecks.Threads.erase(check);
            Deliver(std::move(OnResult), {ucFailed, {}, QString::fromLocal8Bit(e.what())});
        }
    }
    TCheckThreads::Join(ended);
}

void CancelUpdateChecks()
{
    GChecks.Cancel();
}

bool HasInstallArgument(const QStringList &Arguments)
{
    for (const QString &argument : Arguments)
        if (argument.toLower().contains(u"install"))
            return true;
    return false;
}

QString DayMark(const QDate &Day)
{
    return QString::number(Day.month() * 4096 + Day.day());
}

bool IsAutoCheckDue(const QDate &Today)
{
    const QString mark = ReadMarkValue(ProductID);
    if (mark.isEmpty())
        return true;
    // A mark with a dot is a version: the program's own when an older program's user skipped.
    return mark != (mark.contains(u'.') ? VersionText(OwnVersion()) : DayMark(Today));
}

void StoreDayMark(const QDate &Today)
{
    WriteMarkValue(ProductID, DayMark(Today));
}

QDate LastCheckDate()
{
    return QDate::fromString(ReadMarkValue(LastCheckValue), Qt::ISODate);
}

void StoreLastCheckDate(const QDate &Day)
{
    WriteMarkValue(LastCheckValue, Day.toString(Qt::ISODate));
}

QString SkippedVersion()
{
    return ReadMarkValue(SkippedVersionValue);
}

void StoreSkippedVersion(const QString &Version)
{
    WriteMarkValue(SkippedVersionValue, Version);
}

bool IsSkipped(const TUpdateOffer &Offer)
{
    const std::optional<TVersionNumbers> skipped = StrictVersion(SkippedVersion());
    return skipped && VersionValue(Offer.Version) <= VersionValue(*skipped);
}

QDate TodayUTC()
{
    return QDateTime::currentDateTimeUtc().date();
}

} // namespace Updater
