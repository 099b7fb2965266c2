/*
 * Downloads one URL into memory on its own thread through a curl multi handle, holding a
 * contiguous window of bytes that begins at FStart. Connect starts Run and waits for the first
 * data. WriteData hands each block to Append, which stores it, wakes waiters and calls FOnBlock
 * and FOnChange. Other threads read the window and state under FLock. Refetch asks Run to drop the
 * window and restart with a Range request, while Abort and Stop end the thread. The destructor
 * calls Stop.
 */
#include "playback/TStreamDownloadUnit.h"

#include "platform/CurlApiUnit.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// Caps only the up-front reservation: a Content-Length of 1 GiB reserves 64 MiB, and the data may
// still grow past it.
constexpr curl_off_t MaxReserve = 64 * 1024 * 1024;
// Below this rate for the net time-out a transfer is given up: far under what
// any track needs to play, far over a server that only keeps the line open.
constexpr long LowSpeedLimit = 512;
// A read this far beyond what has come is fetched from where it is asked for;
// a shorter gap is quicker to wait for than to reconnect.
constexpr std::int64_t RefetchGap = 16 * 1024;
} // namespace

TStreamDownload::TStreamDownload(QByteArray URL, TBlockEvent OnBlock, std::chrono::milliseconds NetTimeout) :
      FURL(std::move(URL)), FOnBlock(std::move(OnBlock)), FNetTimeout(NetTimeout), FMulti(Curl::NewMulti()),
      FEasy(Curl::NewEasy())
{
    const Curl::TApi &api = Curl::Api();
    CURL *easy = FEasy.get();
    api.EasySetopt(easy, CURLOPT_URL, FURL.constData());
    api.EasySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    api.EasySetopt(easy, CURLOPT_MAXREDIRS, 10L);
    // HTTP statuses of 400 and above end the transfer as an error instead of storing an error page
    // as audio.
    api.EasySetopt(easy, CURLOPT_FAILONERROR, 1L);
    // One file per connection: close it as soon as the file is in.
    api.EasySetopt(easy, CURLOPT_FORBID_REUSE, 1L);
    api.EasySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FNetTimeout.count()));
    api.EasySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, LowSpeedLimit);
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(FNetTimeout).count();
    // The low-speed window is the time-out rounded up to whole seconds, at least 1. For example,
    // 2500 ms gives 3 s, and 0 ms gives 1 s.
    api.EasySetopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<std::int64_t>(seconds, 1)));
    api.EasySetopt(easy, CURLOPT_WRITEFUNCTION, &TStreamDownload::WriteData);
    // curl calls back into this object from Run, so Stop joins that thread before the destructor
    // finishes.
    api.EasySetopt(easy, CURLOPT_WRITEDATA, this);
}

TStreamDownload::~TStreamDownload()
{
    Stop();
}

bool TStreamDownload::Connect()
{
    std::unique_lock lock(FLock);
    // Stamped before the transfer starts, so a stall is measured from Connect even if no byte ever
    // comes.
    FLastProgress = std::chrono::steady_clock::now();
    BeginTransfer();
    FThread = std::thread([this] { Run(); });
    // Waits for the first data, the end of the transfer or an abort, and returns after FNetTimeout
    // otherwise. An empty file that ended cleanly still counts as connected.
    FArrived.wait_for(lock, FNetTimeout, [this] { return !FData.empty() || FFinished || FStop; });
    // A download that breaks off after its start still plays what came.
    return !FStop && (!FData.empty() || (FFinished && !FFailed));
}

void TStreamDownload::Abort()
{
    {
        std::lock_guard guard(FLock);
        FStop = true;
    }
    FArrived.notify_all();
    // Interrupts the up to 1000 ms poll in Run so it notices FStop at once.
    Curl::Api().MultiWakeup(FMulti.get());
}

void TStreamDownload::Stop()
{
    Abort();
    if (FThread.joinable())
        FThread.join();
    // Removed only after the thread has joined, so curl is never driven from two threads.
    Curl::Api().MultiRemoveHandle(FMulti.get(), FEasy.get());
}

std::int64_t TStreamDownload::End() const
{
    std::lock_guard guard(FLock);
    return FStart + static_cast<std::int64_t>(FData.size());
}

QByteArray TStreamDownload::Held(std::int64_t &Start) const
{
    std::lock_guard guard(FLock);
    Start = FStart;
    return QByteArray(FData.data(), static_cast<qsizetype>(FData.size()));
}

std::size_t TStreamDownload::Read(std::int64_t Offset, char *Out, std::size_t Length) const
{
    std::lock_guard guard(FLock);
    // Serves only bytes inside the window and returns 0 elsewhere. For example, with FStart 1000,
    // 500 bytes held, Offset 1400 and Length 200, it copies 100 bytes.
    if (Offset < FStart || Offset >= FStart + static_cast<std::int64_t>(FData.size()))
        return 0;
    const auto from = static_cast<std::size_t>(Offset - FStart);
    const std::size_t count = std::min(Length, FData.size() - from);
    std::memcpy(Out, FData.data() + from, count);
    return count;
}

bool TStreamDownload::Refetch(std::int64_t Offset)
{
    {
        std::lock_guard guard(FLock);
        const std::int64_t end = FStart + static_cast<std::int64_t>(FData.size());
        // An offset inside the window or at most RefetchGap past its end is left to arrive. With
        // FStart 0 and 100000 bytes held, 110000 waits and 120000 refetches; any offset before
        // FStart refetches.
        if (FStop || FRangesRefused || (Offset >= FStart && Offset <= end + RefetchGap))
            return false;
        // Run leaves its perform loop on seeing this, and Append rejects further blocks of the old
        // transfer.
        FRestartAt = Offset;
    }
    FArrived.notify_all();
    Curl::Api().MultiWakeup(FMulti.get());
    return true;
}

bool TStreamDownload::IsFarAhead(std::int64_t Offset) const
{
    std::lock_guard guard(FLock);
    return !FRangesRefused && Offset > FStart + static_cast<std::int64_t>(FData.size()) + RefetchGap;
}

bool TStreamDownload::BrokeOffBefore(std::int64_t Offset) const
{
    std::lock_guard guard(FLock);
    // True only when the transfer ended in error with no restart pending and the offset lies past
    // what came, so reading there cannot succeed.
    return FFinished && FFailed && FRestartAt < 0 && Offset >= FStart + static_cast<std::int64_t>(FData.size());
}

std::chrono::steady_clock::time_point TStreamDownload::LastProgress() const
{
    std::lock_guard guard(FLock);
    return FLastProgress;
}

bool TStreamDownload::IsFinished() const
{
    std::lock_guard guard(FLock);
    // Stays false while a restart is pending, even though the old transfer has ended.
    return FFinished && FRestartAt < 0;
}

bool TStreamDownload::IsFailed() const
{
    std::lock_guard guard(FLock);
    return FFailed;
}

bool TStreamDownload::IsComplete() const
{
    std::lock_guard guard(FLock);
    const std::int64_t end = FStart + static_cast<std::int64_t>(FData.size());
    // FSize is set only from a non-206 response, so after a range restart only a clean end counts.
    return (FFinished && !FFailed) || (FSize >= 0 && end >= FSize);
}

// Callers hold FLock. The easy handle must be removed and re-added for curl to start a new
// transfer.
void TStreamDownload::BeginTransfer()
{
    CURL *easy = FEasy.get();
    Curl::Api().MultiRemoveHandle(FMulti.get(), easy);
    if (FRestartAt >= 0) {
        FStart = FRestartAt;
        FRestartAt = -1;
        FData.clear();
        // An open-ended range, such as "12345-", asks for everything from the offset on.
        const QByteArray range = QByteArray::number(static_cast<qint64>(FStart)) + '-';
        Curl::Api().EasySetopt(easy, CURLOPT_RANGE, range.constData()); // copied by curl
    }
    FHeadSeen = false;
    FFinished = false;
    FFailed = false;
    Curl::Api().MultiAddHandle(FMulti.get(), easy);
}

std::size_t TStreamDownload::WriteData(char *Data, std::size_t Size, std::size_t Count, void *Self)
{
    auto *self = static_cast<TStreamDownload *>(Self);
    // Returning a count other than Size * Count makes curl end the transfer with a write error.
    if (self->FStop)
        return 0; // ends the transfer
    try {
        if (!self->Append(Data, Size * Count))
            return 0;
    } catch (const std::bad_alloc &) {
        return 0; // out of memory: the download fails, the program goes on
    }
    return Size * Count;
}

bool TStreamDownload::Append(const char *Data, std::size_t Length)
{
    {
        std::lock_guard guard(FLock);
        if (FRestartAt >= 0)
            return false; // this transfer is being replaced
        // Only the first block of each transfer checks the status, since the window depends on it.
        if (!FHeadSeen) {
            FHeadSeen = true;
            long status = 0;
            curl_off_t length = -1;
            Curl::Api().EasyGetinfo(FEasy.get(), CURLINFO_RESPONSE_CODE, &status);
            Curl::Api().EasyGetinfo(FEasy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (status != 206) {
                // The whole file (again, from a server that ignores ranges).
                FRangesRefused = FStart != 0;
                FStart = 0;
                FData.clear();
                if (length >= 0)
                    FSize = length;
            }
            if (length > 0)
                // The size comes from the server: reserve no more than a track needs.
                FData.reserve(static_cast<std::size_t>(std::min<curl_off_t>(length, MaxReserve)));
        }
        FData.insert(FData.end(), Data, Data + Length);
        FLastProgress = std::chrono::steady_clock::now();
    }
    FArrived.notify_all();
    // The callbacks run outside the lock, so they may call the accessors without deadlock.
    if (FOnBlock)
        FOnBlock(Data, static_cast<std::uint32_t>(Length));
    if (FOnChange)
        FOnChange();
    return true;
}

void TStreamDownload::Run()
{
    CURLM *multi = FMulti.get();
    for (;;) {
        int running = 1;
        // Stops on the end of the transfer, an abort, a pending restart or a curl error.
        while (running && !FStop) {
            {
                std::lock_guard guard(FLock);
                if (FRestartAt >= 0)
                    break;
            }
            if (Curl::Api().MultiPerform(multi, &running) != CURLM_OK)
                break;
            if (running)
                Curl::Api().MultiPoll(multi, nullptr, 0, 1000, nullptr);
        }
        if (FStop)
            return;
        std::unique_lock lock(FLock);
        if (FRestartAt < 0) {
            // A transfer without a DONE message, such as one broken off by a curl error, counts as
            // failed.
            CURLcode result = CURLE_ABORTED_BY_CALLBACK;
            int queued = 0;
            while (CURLMsg *message = Curl::Api().MultiInfoRead(multi, &queued)) {
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            }
            FFailed = result != CURLE_OK;
            FFinished = true;
            lock.unlock();
            FArrived.notify_all();
            if (FOnBlock)
                FOnBlock(nullptr, 0);
            if (FOnChange)
                FOnChange();
            lock.lock();
            // Idle until a read elsewhere in the file asks for more.
            FArrived.wait(lock, [this] { return FStop || FRestartAt >= 0; });
            if (FStop)
                return;
        }
        // Reached after a restart request, with the lock held as BeginTransfer needs.
        BeginTransfer();
        lock.unlock();
        if (FOnChange)
            FOnChange();
    }
}
