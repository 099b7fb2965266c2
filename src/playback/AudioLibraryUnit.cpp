/*
 * Keeps a table of open audio streams under integer handles and passes each channel call to the
 * stream found there, giving -1, 0 or false when no stream has that handle. Init starts GStreamer,
 * picks the output sink and starts the worker thread. Stream creation returns 0 until that thread
 * exists. When a stream ends, StreamEnded posts a task to the thread; the task copies the
 * channel's end syncs under GLock and calls them after releasing it. Free empties the table first,
 * then stops the thread.
 */
#include "playback/AudioLibraryUnit.h"

#include "foundation/InterfaceThreadUnit.h"
#include "playback/TAudioStreamUnit.h"
#include "playback/TStreamDownloadUnit.h"

#include <QFileInfo>
#include <QUrl>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace AudioLibrary {
namespace {

// One end-of-stream sync added by ChannelSetSyncEnd: its own handle, the procedure, and the user
// value passed back to it.
struct TSync
{
    THandle Handle;
    TSyncProc Proc;
    std::uint32_t User;
};

// Stream is shared so that a caller of Find keeps it alive even after StreamFree erases the entry.
struct TChannel
{
    std::shared_ptr<TAudioStream> Stream;
    std::vector<TSync> Syncs;
};

// The library's own thread: runs the end-of-stream procedures, which may wait
// for the interface thread.
class TSyncThread
{
public:
    TSyncThread() : FThread([this] { Run(); }) { }
    // FStop is set under the lock so that Run's wait predicate sees it; tasks already queued still
    // run before the worker ends.
    ~TSyncThread()
    {
        {
            std::lock_guard guard(FLock);
            FStop = true;
        }
        FWake.notify_all();
        // A procedure may be waiting for the interface thread: keep serving it.
        InterfaceThread::WaitUntil([this] { return FEnded.load(); });
        FThread.join();
    }
    void Post(std::function<void()> Task)
    {
        {
            std::lock_guard guard(FLock);
            FTasks.push_back(std::move(Task));
        }
        FWake.notify_all();
    }

private:
    void Run()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(FLock);
                FWake.wait(lock, [this] { return FStop || !FTasks.empty(); });
                // The loop only breaks on an empty queue, so stopping never drops a posted task.
                if (FTasks.empty())
                    break;
                task = std::move(FTasks.front());
                FTasks.pop_front();
            }
            task();
        }
        // FEnded is set before WakeWaiters so the destructor's WaitUntil sees it and can go on to
        // join.
        FEnded = true;
        InterfaceThread::WakeWaiters();
    }

    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FTasks;
    bool FStop = false;
    std::atomic<bool> FEnded {false};
    std::thread FThread;
};

std::mutex GLock;
std::map<THandle, TChannel> GChannels;
THandle GLastHandle = 0;
QByteArray GSinkDescription;
std::unique_ptr<TSyncThread> GSyncThread;
std::atomic<std::uint32_t> GNetTimeout {10000};

THandle NewHandle()
{
    std::lock_guard guard(GLock);
    // Channels and syncs draw from one counter; 0 means failure, so a wrap skips it: after
    // 4294967295 comes 1.
    if (++GLastHandle == 0)
        ++GLastHandle;
    return GLastHandle;
}

std::shared_ptr<TAudioStream> Find(THandle Channel)
{
    std::lock_guard guard(GLock);
    const auto found = GChannels.find(Channel);
    return found == GChannels.end() ? nullptr : found->second.Stream;
}

void StreamEnded(THandle Channel)
{
    // The lock is held while posting so Free cannot destroy the thread between the check and Post.
    std::lock_guard guard(GLock);
    if (!GSyncThread)
        return;
    GSyncThread->Post([Channel] {
        std::vector<TSync> syncs;
        {
            // The channel is looked up again when the task runs: a stream freed in between calls
            // no syncs. The syncs are copied so the procedures run without GLock held, always with
            // Data 0.
            std::lock_guard channelsGuard(GLock);
            const auto found = GChannels.find(Channel);
            if (found == GChannels.end())
                return;
            syncs = found->second.Syncs;
        }
        for (const TSync &sync : syncs)
            sync.Proc(sync.Handle, Channel, 0, sync.User);
    });
}

THandle Register(
    std::unique_ptr<TStreamDownload> Download, const QByteArray &URI, float Volume, TConnectionAbort *Abort = nullptr)
{
    // The handle is taken before Open so the end callback can name it; a failed open uses up that
    // number.
    if (!GSyncThread)
        return 0;
    const THandle handle = NewHandle();
    auto stream = std::make_shared<TAudioStream>(GSinkDescription, URI, std::move(Download));
    stream->SetVolume(Volume);
    stream->SetOnEnd([handle] { StreamEnded(handle); });
    // The abort action exists only while Open runs. SetAction runs it at once if Abort came
    // earlier, and clearing it afterwards drops the stream's capture.
    if (Abort)
        Abort->SetAction([stream] { stream->Abort(); });
    const bool opened = stream->Open();
    if (Abort)
        Abort->SetAction({});
    if (!opened)
        return 0;
    std::lock_guard guard(GLock);
    // A channel becomes visible to the other calls only once its stream has opened.
    GChannels[handle].Stream = std::move(stream);
    return handle;
}

} // namespace

bool Init()
{
    // A second call returns true without reading the variable again.
    if (GSyncThread)
        return true;
    gst_init(nullptr, nullptr);
    GSinkDescription = qgetenv("MARVANE_AUDIO_SINK");
    if (GSinkDescription.trimmed().isEmpty())
        GSinkDescription = "autoaudiosink";
    // If no output opens, GSyncThread stays null and every later stream creation returns 0.
    if (!TAudioStream::CanOpenOutput(GSinkDescription))
        return false;
    GSyncThread = std::make_unique<TSyncThread>();
    return true;
}

// Streams are freed before the thread stops, so pending tasks find no channel. Both are destroyed
// outside GLock, since the thread's destructor waits for tasks that take GLock.
void Free()
{
    std::map<THandle, TChannel> channels;
    {
        std::lock_guard guard(GLock);
        channels.swap(GChannels);
    }
    channels.clear();
    std::unique_ptr<TSyncThread> thread;
    {
        std::lock_guard guard(GLock);
        thread = std::move(GSyncThread);
    }
    thread.reset();
}

bool SetConfig(TConfigOption Option, std::uint32_t Value)
{
    switch (Option) {
    case TConfigOption::coNetTimeout:
        // Zero is refused and the timeout already set is kept.
        if (Value == 0)
            return false;
        GNetTimeout = Value;
        return true;
    }
    return false;
}

THandle StreamCreateURL(
    const QString &URL, TDownloadProc Proc, std::uint32_t User, TConnectionAbort *Abort, float Volume)
{
    if (!GSyncThread)
        return 0;
    // The timeout is read here, so SetConfig affects only streams created later.
    auto download = std::make_unique<TStreamDownload>(
        QUrl(URL).toEncoded(),
        [Proc, User](const void *Buffer, std::uint32_t Length) {
            if (Proc)
                Proc(Buffer, Length, User);
        },
        std::chrono::milliseconds(GNetTimeout.load()));
    return Register(std::move(download), QByteArrayLiteral("appsrc://"), Volume, Abort);
}

THandle StreamCreateFile(const QString &FilePath, float Volume)
{
    if (FilePath.isEmpty())
        return 0;
    // A file URL is always absolute: a relative path would be read from the root.
    return Register(nullptr, QUrl::fromLocalFile(QFileInfo(FilePath).absoluteFilePath()).toEncoded(), Volume);
}

std::int64_t StreamGetFilePosition(THandle Channel, TFilePosition Mode)
{
    const auto stream = Find(Channel);
    if (!stream || !stream->IsURLStream())
        return -1;
    // File streams give -1 as unknown handles do; a negative size is reported as 0.
    return Mode == TFilePosition::fpStart ? 0 : std::max<std::int64_t>(stream->FileSize(), 0);
}

bool StreamFree(THandle Channel)
{
    std::shared_ptr<TAudioStream> stream;
    {
        std::lock_guard guard(GLock);
        const auto found = GChannels.find(Channel);
        if (found == GChannels.end())
            return false;
        // The stream is moved out so its destruction happens at return, after GLock is released.
        stream = std::move(found->second.Stream);
        GChannels.erase(found);
    }
    return true;
}

THandle ChannelSetSyncEnd(THandle Channel, TSyncProc Proc, std::uint32_t User)
{
    if (!Proc)
        return 0;
    // NewHandle takes GLock itself, so it must run before the guard; an unknown channel still
    // consumes the number.
    const THandle handle = NewHandle();
    std::lock_guard guard(GLock);
    const auto found = GChannels.find(Channel);
    if (found == GChannels.end())
        return 0;
    found->second.Syncs.push_back({handle, Proc, User});
    return handle;
}

bool ChannelPlay(THandle Channel)
{
    const auto stream = Find(Channel);
    return stream && stream->Play();
}

bool ChannelPause(THandle Channel)
{
    const auto stream = Find(Channel);
    return stream && stream->Pause();
}

bool ChannelSetVolume(THandle Channel, float Volume)
{
    const auto stream = Find(Channel);
    // Negative volumes are refused; no upper bound is checked here.
    if (!stream || Volume < 0)
        return false;
    stream->SetVolume(Volume);
    return true;
}

float ChannelGetVolume(THandle Channel)
{
    const auto stream = Find(Channel);
    return stream ? static_cast<float>(stream->Volume()) : -1;
}

std::int64_t ChannelGetPosition(THandle Channel)
{
    const auto stream = Find(Channel);
    return stream ? stream->Position() : -1;
}

std::int64_t ChannelGetLength(THandle Channel)
{
    const auto stream = Find(Channel);
    return stream ? stream->Length() : -1;
}

bool ChannelSetPosition(THandle Channel, std::int64_t Bytes)
{
    const auto stream = Find(Channel);
    return stream && stream->SetPosition(Bytes);
}

double ChannelBytes2Seconds(THandle Channel, std::int64_t Bytes)
{
    if (!Find(Channel) || Bytes < 0)
        return -1;
    // The channel only has to exist; the rate is fixed, e.g. 176400 bytes give 1.0 s.
    return static_cast<double>(Bytes) / static_cast<double>(BytesPerSecond);
}

std::int64_t ChannelSeconds2Bytes(THandle Channel, double Seconds)
{
    if (!Find(Channel) || Seconds < 0)
        return -1;
    // Rounds down to whole frames: 1.5 s gives 66150 frames, times 4 bytes, 264600.
    return static_cast<std::int64_t>(std::floor(Seconds * SampleRate)) * BytesPerFrame;
}

} // namespace AudioLibrary
