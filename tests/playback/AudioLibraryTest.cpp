/*
 * Tests the AudioLibrary playback calls: local and HTTP streams are opened, played to their end,
 * seeked, converted between bytes and seconds and freed, against a test HTTP server and raw socket
 * servers serving the fixtures. The library's callbacks are plain functions, so they write into
 * the global GLog under its mutex; each fixture test clears it and calls Init in SetUp, and Free
 * in TearDown. Callbacks come on other threads, so most checks poll with TestEnvironment::WaitFor.
 * The Sweep helpers build a long variable-rate MP3 whose pitch tells the time, so where a seek
 * landed can be measured in the raw output.
 */
#include "playback/AudioLibraryUnit.h"
#include "playback/AudioTestSupport.h"
#include "playback/MpegFramesUnit.h"
#include "support/TestEnvironment.h"
#include "support/TestHTTPServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gst/gst.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

using namespace AudioLibrary;

namespace {

// 44100 frames a second of 16-bit stereo, 4 bytes a frame: 176400 bytes per second of decoded
// sound, the unit of positions and lengths below.
constexpr std::int64_t BytesPerSecond = 44100 * 4;

// What the library's callbacks saw; the callbacks are plain procedures.
struct TCallbackLog
{
    // Guards the download fields and EndedChannel; Ends and EndOnInterfaceThread are atomics read
    // without it.
    std::mutex Lock;
    std::int64_t Downloaded = 0;
    int Blocks = 0;
    // Set by the call with a null buffer that marks the download's end, never by a block.
    bool DownloadEnded = false;
    std::atomic<int> Ends {0};
    std::atomic<bool> EndOnInterfaceThread {false};
    THandle EndedChannel = 0;
    std::uint32_t User = 0;
} GLog;

// A null buffer marks the end of the download; every other call adds its length, so Downloaded
// sums the bytes handed over.
void RecordBlock(const void *Buffer, std::uint32_t Length, std::uint32_t User)
{
    std::lock_guard guard(GLog.Lock);
    GLog.User = User;
    if (Buffer) {
        GLog.Downloaded += Length;
        ++GLog.Blocks;
    } else {
        GLog.DownloadEnded = true;
    }
}

// A download procedure that takes its time: the download thread is often
// between handing a block over and feeding it to the decoder.
void RecordBlockSlowly(const void *Buffer, std::uint32_t Length, std::uint32_t User)
{
    RecordBlock(Buffer, Length, User);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void RecordEnd(THandle, THandle Channel, std::uint32_t, std::uint32_t)
{
    // Compared with the application's main thread at the moment the end sync runs; the tests
    // expect it not to be.
    GLog.EndOnInterfaceThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    {
        std::lock_guard guard(GLog.Lock);
        GLog.EndedChannel = Channel;
    }
    // Ends is raised last, so a waiter that sees it above zero also sees EndedChannel already set.
    ++GLog.Ends;
}

class AudioLibraryTest : public ::testing::Test
{
protected:
    // Fixture tests use FastSink unless a subclass names another output; FSink is built before
    // SetUp, so the override is in place when Init runs.
    explicit AudioLibraryTest(const char *Sink = FastSink) : FSink(Sink) { }
    void SetUp() override
    {
        // The log outlives each test, so it is cleared before Init can start any callback.
        ResetLog();
        ASSERT_TRUE(Init());
    }
    void TearDown() override { Free(); }

    static void ResetLog()
    {
        {
            std::lock_guard guard(GLog.Lock);
            GLog.Downloaded = 0;
            GLog.Blocks = 0;
            GLog.DownloadEnded = false;
            GLog.EndedChannel = 0;
        }
        // Ends is atomic, so it is reset outside the lock.
        GLog.Ends = 0;
    }

    TAudioSinkOverride FSink;
};

TEST_F(AudioLibraryTest, OpensFilesAtAnyPathAndRefusesWhatItCannotDecode)
{
    QTemporaryDir dir;
    const QString cyrillic = dir.path() + QStringLiteral("/Музыка/Песня №1 — тест.mp3");
    QDir().mkpath(QFileInfo(cyrillic).path());
    ASSERT_TRUE(QFile::copy(AudioFixture("tone1s.mp3"), cyrillic));

    const struct
    {
        QString Path;
        bool Opens;
    } cases[] = {
        {AudioFixture("tone1s.mp3"), true},
        {cyrillic, true},
        {AudioFixture("corrupt.mp3"), false},
        {AudioFixture("picture.mp3"), false}, // a picture prerolls too, with no sound
        {dir.path() + QStringLiteral("/missing.mp3"), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        // A handle of 0 means the open failed; the empty path and the missing file must fail the
        // same way as undecodable data.
        const THandle channel = StreamCreateFile(c.Path);
        EXPECT_EQ(channel != 0, c.Opens) << c.Path.toStdString();
        if (channel) {
            // Each opening fixture lasts about 1 s, so its length must be within 10% of 176400
            // bytes.
            EXPECT_NEAR(static_cast<double>(ChannelGetLength(channel)), BytesPerSecond, BytesPerSecond * 0.1);
            EXPECT_EQ(ChannelGetPosition(channel), 0);
            EXPECT_TRUE(StreamFree(channel));
            // A freed handle must answer -1, as a handle the library does not know does.
            EXPECT_EQ(ChannelGetLength(channel), -1) << "a freed handle is not used again";
        }
    }
}

TEST_F(AudioLibraryTest, ARelativePathIsTakenFromTheCurrentFolder)
{
    const QString saved = QDir::currentPath();
    // The fixtures folder becomes current, so the nested path goes up one level and back in
    // through fixtures.
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(AudioFixture("tone1s.mp3")).path()));
    const THandle channel = StreamCreateFile(QStringLiteral("tone1s.mp3"));
    const THandle nested = StreamCreateFile(QStringLiteral("../fixtures/tone1s.mp3"));
    // Restored before any check runs, so later tests start from the saved folder.
    QDir::setCurrent(saved);
    EXPECT_NE(channel, 0u);
    EXPECT_NE(nested, 0u);
    StreamFree(channel);
    StreamFree(nested);
}

TEST_F(AudioLibraryTest, PlaysAFileToItsEndAndReportsTheEndOnItsOwnThread)
{
    const THandle channel = StreamCreateFile(AudioFixture("tone2s.mp3"));
    ASSERT_NE(channel, 0u);
    // The end sync is set before playing so the end cannot pass unseen.
    ASSERT_NE(ChannelSetSyncEnd(channel, &RecordEnd, 0), 0u);
    ASSERT_TRUE(ChannelPlay(channel));
    ASSERT_TRUE(TestEnvironment::WaitFor([] { return GLog.Ends > 0; }));
    EXPECT_FALSE(GLog.EndOnInterfaceThread);
    EXPECT_EQ(GLog.EndedChannel, channel);
    // At the end the position equals the length exactly, not merely nearly.
    EXPECT_EQ(ChannelGetPosition(channel), ChannelGetLength(channel)) << "the whole stream was played";
    EXPECT_NEAR(static_cast<double>(ChannelGetLength(channel)), 2.0 * BytesPerSecond, BytesPerSecond * 0.1);
    EXPECT_TRUE(StreamFree(channel));
}

TEST_F(AudioLibraryTest, ConvertsBytesAndSecondsAndSeeksOnlyInsideTheStream)
{
    const THandle channel = StreamCreateFile(AudioFixture("tone2s.mp3"));
    ASSERT_NE(channel, 0u);
    // 1 s is 176400 bytes and 88200 bytes are 0.5 s; handle 0 gives -1.
    EXPECT_EQ(ChannelSeconds2Bytes(channel, 1.0), BytesPerSecond);
    EXPECT_DOUBLE_EQ(ChannelBytes2Seconds(channel, BytesPerSecond / 2), 0.5);
    EXPECT_EQ(ChannelSeconds2Bytes(0, 1.0), -1) << "no such stream";

    const std::int64_t length = ChannelGetLength(channel);
    // A seek to the length itself or below 0 is refused; one to 1 s in is taken.
    EXPECT_FALSE(ChannelSetPosition(channel, length));
    EXPECT_FALSE(ChannelSetPosition(channel, -4));
    ASSERT_TRUE(ChannelSetPosition(channel, BytesPerSecond));
    // The position settles after the call returns, so it is polled until within a tenth of a
    // second, 17640 bytes, of the target.
    EXPECT_TRUE(TestEnvironment::WaitFor(
        [&] { return std::abs(ChannelGetPosition(channel) - BytesPerSecond) < BytesPerSecond / 10; }));
    ASSERT_NE(ChannelSetSyncEnd(channel, &RecordEnd, 0), 0u);
    ASSERT_TRUE(ChannelPlay(channel));
    ASSERT_TRUE(TestEnvironment::WaitFor([] { return GLog.Ends > 0; }));
    EXPECT_EQ(ChannelGetPosition(channel), ChannelGetLength(channel));
    StreamFree(channel);
}

// A variable rate without a header that gives the length: the length is not
// known until the whole file has been read, yet a seek must not be refused.
TEST_F(AudioLibraryTest, SeeksWhileTheLengthIsNotKnownYet)
{
    TAudioTestServer server;
    const THandle file = StreamCreateFile(AudioFixture("vbr4s.mp3"));
    // The same seek check runs on the file and on a URL stream of the same fixture served over the
    // crawl/ route.
    const THandle url = StreamCreateURL(server.URL(QStringLiteral("crawl/vbr4s.mp3")), &RecordBlock, 0);
    for (const THandle channel : {file, url}) {
        ASSERT_NE(channel, 0u);
        ASSERT_TRUE(ChannelSetPosition(channel, 2 * BytesPerSecond));
        EXPECT_TRUE(TestEnvironment::WaitFor([&] {
            return std::abs(ChannelGetPosition(channel) - 2 * BytesPerSecond) < BytesPerSecond / 10;
        })) << ChannelGetPosition(channel);
        StreamFree(channel);
    }
}

TEST_F(AudioLibraryTest, URLStreamHandsOverEveryDownloadedBlockAndTheFileSize)
{
    TAudioTestServer server;
    const qint64 size = ReadAudioFixture("tone2s.mp3").size();
    // Both the direct and the redirect/ path must report the fixture's size and hand over every
    // byte of it.
    for (const QString &path : {QStringLiteral("tone2s.mp3"), QStringLiteral("redirect/tone2s.mp3")}) {
        ResetLog();
        const THandle channel = StreamCreateURL(server.URL(path), &RecordBlock, 77);
        ASSERT_NE(channel, 0u) << path.toStdString();
        // fpEnd reports the size of the encoded file in bytes, not of the decoded sound.
        EXPECT_EQ(StreamGetFilePosition(channel, TFilePosition::fpStart), 0);
        EXPECT_EQ(StreamGetFilePosition(channel, TFilePosition::fpEnd), size);
        ASSERT_TRUE(TestEnvironment::WaitFor([] {
            std::lock_guard guard(GLog.Lock);
            return GLog.DownloadEnded;
        }));
        {
            std::lock_guard guard(GLog.Lock);
            EXPECT_EQ(GLog.Downloaded, size);
            EXPECT_GE(GLog.Blocks, 1);
            // 77 shows the user value given at creation reaches the download procedure.
            EXPECT_EQ(GLog.User, 77u);
        }
        ASSERT_NE(ChannelSetSyncEnd(channel, &RecordEnd, 0), 0u);
        ASSERT_TRUE(ChannelPlay(channel));
        ASSERT_TRUE(TestEnvironment::WaitFor([] { return GLog.Ends > 0; }));
        EXPECT_EQ(ChannelGetPosition(channel), ChannelGetLength(channel));
        StreamFree(channel);
    }
}

TEST_F(AudioLibraryTest, URLStreamsThatCannotBeOpenedGiveNoHandle)
{
    TAudioTestServer server;
    for (const QString &url : {server.URL(QStringLiteral("missing.mp3")), server.URL(QStringLiteral("corrupt.mp3")),
             server.URL(QStringLiteral("picture.mp3")), QStringLiteral("http://127.0.0.1:1/refused.mp3"),
             QStringLiteral("ftp://127.0.0.1/tone.mp3")})
        EXPECT_EQ(StreamCreateURL(url, &RecordBlock, 0), 0u) << url.toStdString();
}

// What a browser plays: a body ended by its last chunk, or by the server
// closing the connection.
TEST_F(AudioLibraryTest, URLStreamsWithoutASizePlayToTheirEnd)
{
    TAudioTestServer server;
    const QByteArray data = ReadAudioFixture("tone1s.mp3");
    // Head with -1 announces no size; the body ends when this handler returns and the connection
    // closes.
    TRawTestServer closing([&](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        Connection.Send(TRawTestServer::Head(200, "OK", -1, {"Content-Type: audio/mpeg"}));
        Connection.Send(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    });
    for (const QString &url :
        {server.URL(QStringLiteral("chunked/tone1s.mp3")), closing.URL(QStringLiteral("/tone1s.mp3"))}) {
        ResetLog();
        const THandle channel = StreamCreateURL(url, &RecordBlock, 0);
        ASSERT_NE(channel, 0u) << url.toStdString();
        // Without an announced size fpEnd gives 0.
        EXPECT_EQ(StreamGetFilePosition(channel, TFilePosition::fpEnd), 0) << "no size known";
        ASSERT_NE(ChannelSetSyncEnd(channel, &RecordEnd, 0), 0u);
        ASSERT_TRUE(ChannelPlay(channel));
        ASSERT_TRUE(TestEnvironment::WaitFor([] { return GLog.Ends > 0; })) << url.toStdString();
        EXPECT_EQ(ChannelGetPosition(channel), ChannelGetLength(channel)) << url.toStdString();
        EXPECT_NEAR(static_cast<double>(ChannelGetLength(channel)), BytesPerSecond, BytesPerSecond * 0.1);
        {
            std::lock_guard guard(GLog.Lock);
            EXPECT_EQ(GLog.Downloaded, data.size());
        }
        StreamFree(channel);
    }
}

// A server without a size that holds the second half of the file back until
// told: the length is unknown (not 0) until the whole file is in, then the
// real one, and seeks are taken all along, as on any other stream. A constant
// rate with a Xing header and a variable rate, chunked and ended by closing.
TEST_F(AudioLibraryTest, URLStreamsWithoutASizeKnowTheirLengthOnceWholeAndSeek)
{
    // Caps how long either server holds the second half back, so a test that fails before the
    // release still ends.
    constexpr auto HoldDeadline = std::chrono::seconds(10);
    const std::pair<const char *, double> files[] = {{"tone2s.mp3", 2.0}, {"vbr4s.mp3", 4.0}};
    for (const auto &[name, seconds] : files) {
        const QByteArray data = ReadAudioFixture(name);
        // The file splits at size/2, the second half taking any odd byte: 40001 bytes give 20000
        // and 20001.
        const std::string firstHalf(data.constData(), static_cast<std::size_t>(data.size() / 2));
        const std::string secondHalf(
            data.constData() + data.size() / 2, static_cast<std::size_t>(data.size() - data.size() / 2));
        for (const bool chunked : {true, false}) {
            const std::string context = std::string(name) + (chunked ? " chunked" : " ended by closing");
            std::promise<void> release;
            // Shared so both servers' handlers can wait on the one release that set_value opens.
            const std::shared_future<void> released = release.get_future().share();
            TTestHTTPServer chunkedServer;
            chunkedServer.Routes().Get("/held.mp3", [&](const httplib::Request &, httplib::Response &Response) {
                Response.set_chunked_content_provider("audio/mpeg", [&](std::size_t, httplib::DataSink &Sink) {
                    Sink.write(firstHalf.data(), firstHalf.size());
                    // The provider sends the whole body and marks it done in one call, holding
                    // back between the halves.
                    released.wait_for(HoldDeadline);
                    Sink.write(secondHalf.data(), secondHalf.size());
                    Sink.done();
                    return true;
                });
            });
            chunkedServer.Start();
            TRawTestServer closingServer([&](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
                Connection.Send(TRawTestServer::Head(200, "OK", -1, {"Content-Type: audio/mpeg"}));
                Connection.Send(firstHalf);
                released.wait_for(HoldDeadline);
                Connection.Send(secondHalf);
            });
            // Both servers run in each round, but only the one for this mode is asked.
            const QString url = chunked ? chunkedServer.URL(QStringLiteral("/held.mp3"))
                                        : closingServer.URL(QStringLiteral("/held.mp3"));

            ResetLog();
            const THandle channel = StreamCreateURL(url, &RecordBlock, 0);
            ASSERT_NE(channel, 0u) << context;
            // -1, not 0: an unknown length must not read as an empty stream.
            EXPECT_EQ(ChannelGetLength(channel), -1) << context << ": unknown while half the file is in";
            const auto isNear = [channel](std::int64_t Target) {
                return TestEnvironment::WaitFor(
                    [&] { return std::abs(ChannelGetPosition(channel) - Target) < BytesPerSecond / 10; });
            };
            // Half a second in lies inside the first half of either file, in data that has already
            // come.
            ASSERT_TRUE(ChannelSetPosition(channel, BytesPerSecond / 2)) << context;
            EXPECT_TRUE(isNear(BytesPerSecond / 2)) << context;

            release.set_value();
            ASSERT_TRUE(TestEnvironment::WaitFor([] {
                std::lock_guard guard(GLog.Lock);
                return GLog.DownloadEnded;
            })) << context;
            // 2.0 * 176400 = 352800 bytes for tone2s.mp3; the length must come within 10% of it.
            const auto whole = static_cast<std::int64_t>(seconds * BytesPerSecond);
            // The download's end reaches the stream's own thread a moment later.
            EXPECT_TRUE(TestEnvironment::WaitFor([&] {
                return std::abs(static_cast<double>(ChannelGetLength(channel) - whole)) <= whole * 0.1;
            })) << context
                << ": " << ChannelGetLength(channel) << " for " << whole;
            // Half a second before the now-known end, a seek well inside the length.
            ASSERT_TRUE(ChannelSetPosition(channel, whole - BytesPerSecond / 2)) << context;
            EXPECT_TRUE(isNear(whole - BytesPerSecond / 2)) << context;

            ASSERT_NE(ChannelSetSyncEnd(channel, &RecordEnd, 0), 0u);
            ASSERT_TRUE(ChannelPlay(channel));
            ASSERT_TRUE(TestEnvironment::WaitFor([] { return GLog.Ends > 0; })) << context;
            EXPECT_EQ(ChannelGetPosition(channel), ChannelGetLength(channel)) << context;
            StreamFree(channel);
        }
    }
}

// A connection runs on its own thread, as a track player runs it.
std::future<THandle> ConnectInBackground(const QString &URL, TConnectionAbort *Abort = nullptr)
{
    // URL and the Abort pointer are captured by value; the caller keeps the abort object alive
    // until it reads the future.
    return std::async(std::launch::async, [URL, Abort] { return StreamCreateURL(URL, &RecordBlock, 0, Abort); });
}

bool Ready(const std::future<THandle> &Result)
{
    // A zero wait only polls, so this never blocks.
    return Result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Well inside the default net time-out of 10 s: an abort that only took
// effect at the time-out would miss these deadlines.
constexpr auto PromptDeadline = std::chrono::seconds(3);

TEST_F(AudioLibraryTest, AnAbortEndsAConnectionUnderWayAtOnce)
{
    TAudioTestServer server;
    std::atomic<bool> peerGone {false};
    // Stall holds the connection open without answering; peerGone is set once Stall returns.
    TRawTestServer silent([&](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        Connection.Stall();
        peerGone = true;
    });
    for (const QString &url :
        {silent.URL(QStringLiteral("/tone1s.mp3")), server.URL(QStringLiteral("trickle/tone1s.mp3"))}) {
        TConnectionAbort abort;
        auto result = ConnectInBackground(url, &abort);
        // Waits until the silent server has a request before aborting; in the trickle round its
        // earlier request already meets this.
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return !silent.Requests().empty(); }));
        abort.Abort();
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return Ready(result); }, PromptDeadline)) << url.toStdString();
        // An aborted connection gives handle 0.
        EXPECT_EQ(result.get(), 0u) << url.toStdString();
    }
    EXPECT_TRUE(TestEnvironment::WaitFor([&] { return peerGone.load(); }, PromptDeadline))
        << "the connection was closed";

    TConnectionAbort early;
    // Aborted before StreamCreateURL starts: no stream may be made.
    early.Abort();
    EXPECT_EQ(StreamCreateURL(server.URL(QStringLiteral("tone1s.mp3")), &RecordBlock, 0, &early), 0u)
        << "aborted before it began";
}

TEST_F(AudioLibraryTest, AConnectionWithoutRealProgressFailsAfterTheNetTimeOut)
{
    TAudioTestServer server;
    TRawTestServer silent(
        [](const TRecordedRequest &, TRawTestServer::TConnection &Connection) { Connection.Stall(); });
    // 1000 ms, so both the silent and the trickling server must fail well inside the 3 s deadline.
    ASSERT_TRUE(SetConfig(TConfigOption::coNetTimeout, 1000));
    for (const QString &url :
        {silent.URL(QStringLiteral("/tone1s.mp3")), server.URL(QStringLiteral("trickle/tone1s.mp3"))}) {
        auto result = ConnectInBackground(url);
        EXPECT_TRUE(TestEnvironment::WaitFor([&] { return Ready(result); }, PromptDeadline)) << url.toStdString();
        EXPECT_EQ(result.get(), 0u) << url.toStdString();
    }
    // Put back to 10000 ms, the 10 s default named above.
    SetConfig(TConfigOption::coNetTimeout, 10000);
}

// The download thread hands blocks to the decoder's source until the very
// moment it is stopped; freeing must wait for it before the source goes.
int OpenFiles()
{
    // Each entry of /proc/self/fd is one descriptor of this process, file or socket; the listing's
    // own descriptor appears in every count alike.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// A player goes through thousands of streams in a session: each one played
// to its end and freed must give back every file and socket it opened.
TEST_F(AudioLibraryTest, StreamsPlayedToTheirEndAndFreedLeaveNothingOpen)
{
    TAudioTestServer server;
    // Ends is reset per round so each wait is for this stream's end.
    const auto playOnce = [](THandle Channel) {
        ASSERT_NE(Channel, 0u);
        GLog.Ends = 0;
        ASSERT_NE(ChannelSetSyncEnd(Channel, &RecordEnd, 0), 0u);
        ASSERT_TRUE(ChannelPlay(Channel));
        ASSERT_TRUE(TestEnvironment::WaitFor([] { return GLog.Ends > 0; }));
        EXPECT_TRUE(StreamFree(Channel));
    };
    const std::pair<const char *, std::function<THandle()>> kinds[] = {
        {"file", [] { return StreamCreateFile(AudioFixture("tone1s.mp3")); }},
        {"URL", [&] { return StreamCreateURL(server.URL(QStringLiteral("tone1s.mp3")), &RecordBlock, 0); }},
    };
    for (const auto &[kind, open] : kinds) {
        // A first round is played before counting, so descriptors kept for the whole session are
        // not taken for leaks.
        playOnce(open()); // whatever is made once and kept
        const int before = OpenFiles();
        for (int i = 0; i < 10; ++i)
            playOnce(open());
        // The server's end of a connection may close a moment later.
        EXPECT_TRUE(TestEnvironment::WaitFor([&] { return OpenFiles() <= before; }))
            << kind << ": " << OpenFiles() - before << " left open by 10 streams";
    }
}

TEST_F(AudioLibraryTest, FreeingAStreamWhileItDownloadsIsSafe)
{
    TAudioTestServer server;
    for (int i = 0; i < 20; ++i) {
        ResetLog();
        const THandle channel
            = StreamCreateURL(server.URL(QStringLiteral("endless/tone2s.mp3")), &RecordBlockSlowly, 0);
        ASSERT_NE(channel, 0u);
        ASSERT_TRUE(ChannelPlay(channel));
        ASSERT_TRUE(TestEnvironment::WaitFor([] {
            std::lock_guard guard(GLog.Lock);
            // Twenty blocks in, playback and the download are both under way.
            return GLog.Blocks >= 20;
        }));
        EXPECT_TRUE(StreamFree(channel));
        std::lock_guard guard(GLog.Lock);
        // No null-buffer end call may follow a stop made by freeing.
        EXPECT_FALSE(GLog.DownloadEnded) << "stopped, not ended";
    }
}

TEST_F(AudioLibraryTest, ASeekAheadOfTheDownloadFetchesFromThere)
{
    TAudioTestServer server;
    const auto size = static_cast<std::size_t>(ReadAudioFixture("tone10s.mp3").size());
    const THandle channel = StreamCreateURL(server.URL(QStringLiteral("crawl/tone10s.mp3")), &RecordBlock, 0);
    ASSERT_NE(channel, 0u);
    ASSERT_NE(ChannelSetSyncEnd(channel, &RecordEnd, 0), 0u);
    // 8 s into a 10 s track, set before playing.
    ASSERT_TRUE(ChannelSetPosition(channel, 8 * BytesPerSecond));
    ASSERT_TRUE(ChannelPlay(channel));
    ASSERT_TRUE(TestEnvironment::WaitFor([] { return GLog.Ends > 0; }));
    EXPECT_EQ(ChannelGetPosition(channel), ChannelGetLength(channel)) << "played to its end";
    // ThrottledBytesSent counts what the slow route sent; less than the file shows the part before
    // the seek point was not waited for.
    EXPECT_LT(server.ThrottledBytesSent(), size) << "the part before the seek point was never waited for";
    const auto ranges = server.Ranges();
    ASSERT_EQ(ranges.size(), 1u);
    // The single Range header is read past bytes=; stoll stops at the dash, so bytes=180000- gives
    // 180000.
    const long long from = std::stoll(ranges[0].substr(std::string("bytes=").size()));
    // The range must start past 60% of the file; 8 s of 10 s is 80% at a constant rate.
    EXPECT_GT(from, static_cast<long long>(size) * 6 / 10);
    {
        std::lock_guard guard(GLog.Lock);
        // Downloaded sums the blocks handed over, and the skipped part never came.
        EXPECT_LT(GLog.Downloaded, static_cast<std::int64_t>(size)) << "only what was received is reported";
    }
    StreamFree(channel);
}

// A server that ignores ranges sends the file from its start again; the
// decoder must still get each byte at its own place.
TEST_F(AudioLibraryTest, ASeekAheadOnAServerThatIgnoresRangesStillPlaysRight)
{
    const QByteArray data = ReadAudioFixture("tone10s.mp3");
    TRawTestServer server([&](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        // Send returns false once the client has gone, and the handler stops sending then.
        if (!Connection.Send(TRawTestServer::Head(200, "OK", data.size(), {"Content-Type: audio/mpeg"})))
            return;
        // 4000-byte pieces every 20 ms, about 200 kB a second, always from the file's start
        // whatever range was asked.
        for (qsizetype offset = 0; offset < data.size(); offset += 4000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!Connection.Send(std::string_view(data.constData() + offset,
                    static_cast<std::size_t>(std::min<qsizetype>(4000, data.size() - offset)))))
                return;
        }
    });
    const THandle channel = StreamCreateURL(server.URL(QStringLiteral("/tone10s.mp3")), &RecordBlock, 0);
    ASSERT_NE(channel, 0u);
    ASSERT_NE(ChannelSetSyncEnd(channel, &RecordEnd, 0), 0u);
    ASSERT_TRUE(ChannelSetPosition(channel, 8 * BytesPerSecond));
    ASSERT_TRUE(ChannelPlay(channel));
    ASSERT_TRUE(TestEnvironment::WaitFor([] { return GLog.Ends > 0; }));
    EXPECT_EQ(ChannelGetPosition(channel), ChannelGetLength(channel));
    // A length within 0.2 s of 10 s shows the resent start did not shift the bytes the decoder
    // got.
    EXPECT_NEAR(static_cast<double>(ChannelGetLength(channel)), 10.0 * BytesPerSecond, BytesPerSecond * 0.2);
    StreamFree(channel);
}

TEST_F(AudioLibraryTest, AnAnnouncedSizeBeyondMemoryStillPlaysWhatCame)
{
    TAudioTestServer server;
    // The huge/ route announces TAudioTestServer::HugeSize and fpEnd reports that size, while only
    // tone1s.mp3's bytes arrive.
    const THandle channel = StreamCreateURL(server.URL(QStringLiteral("huge/tone1s.mp3")), &RecordBlock, 0);
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(
        StreamGetFilePosition(channel, TFilePosition::fpEnd), static_cast<std::int64_t>(TAudioTestServer::HugeSize));
    ASSERT_TRUE(TestEnvironment::WaitFor([] {
        std::lock_guard guard(GLog.Lock);
        return GLog.DownloadEnded;
    }));
    {
        std::lock_guard guard(GLog.Lock);
        EXPECT_EQ(GLog.Downloaded, ReadAudioFixture("tone1s.mp3").size());
    }
    StreamFree(channel);
}

TEST_F(AudioLibraryTest, ADownloadCutShortEndsTheStreamBeforeItsLength)
{
    TAudioTestServer server;
    const THandle channel = StreamCreateURL(server.URL(QStringLiteral("cut/tone2s.mp3")), &RecordBlock, 0);
    ASSERT_NE(channel, 0u);
    ASSERT_TRUE(TestEnvironment::WaitFor([] {
        std::lock_guard guard(GLog.Lock);
        return GLog.DownloadEnded;
    }));
    // 1.8 s of the 2 s track lies past the half that came, so the seek is refused.
    EXPECT_FALSE(ChannelSetPosition(channel, ChannelSeconds2Bytes(channel, 1.8))) << "nothing came beyond the half";
    ASSERT_NE(ChannelSetSyncEnd(channel, &RecordEnd, 0), 0u);
    ASSERT_TRUE(ChannelPlay(channel));
    ASSERT_TRUE(TestEnvironment::WaitFor([] { return GLog.Ends > 0; }));
    // Playback ends where the data stops, short of the stream's length.
    EXPECT_LT(ChannelGetPosition(channel), ChannelGetLength(channel));
    StreamFree(channel);
}

// The volume scales the sound itself: what reaches the output, written to a
// file as the raw samples, is a quarter as loud at a quarter of the volume.
TEST(AudioLibrary, TheVolumeScalesTheSoundThatReachesTheOutput)
{
    QTemporaryDir dir;
    // Each run brings the library up with its own raw-file output, plays the tone and frees it, so
    // the file is complete when read.
    const auto loudestSample = [&](float Volume) {
        const QString path = dir.filePath(QStringLiteral("volume-%1.raw").arg(Volume));
        {
            TAudioSinkOverride sink(RawSoundFileSink(path, "sync=false"));
            // -1 marks a failed Init, which then fails the full > 1000 check below.
            if (!Init())
                return -1;
            const THandle channel = StreamCreateFile(AudioFixture("tone1s.mp3"));
            GLog.Ends = 0;
            if (channel != 0 && ChannelSetVolume(channel, Volume) && ChannelSetSyncEnd(channel, &RecordEnd, 0) != 0
                && ChannelPlay(channel))
                TestEnvironment::WaitFor([] { return GLog.Ends > 0; });
            StreamFree(channel);
            Free();
        }
        return LoudestSample(path);
    };
    const int full = loudestSample(1.0f);
    const int quarter = loudestSample(0.25f);
    ASSERT_GT(full, 1000) << "the tone was written";
    // Within 2% of full: a loudest sample of 12000 at full volume needs 2760 to 3240 at a quarter.
    EXPECT_NEAR(quarter, full / 4.0, full * 0.02);
}

// A tone whose pitch tells the time: silent for its first seconds, then
// rising steadily, over a noise that makes its frames larger than the
// silence's. Encoded at a variable rate without a Xing header, as many
// uploads are: the first frames' rate says little about the rest.
namespace Sweep {
constexpr int Seconds = 180;
constexpr double Silence = 2;
constexpr double StartPitch = 300;
constexpr double Rise = 8; // Hz a second
constexpr int Amplitude = 12000;

// Inverse of the sweep: the pitch rises from StartPitch at Silence by Rise Hz a second, so 1500 Hz
// is heard at 2 + 1200 / 8 = 152 s.
double TimeOfPitch(double Pitch)
{
    return Silence + (Pitch - StartPitch) / Rise;
}

QByteArray MakeMP3(const QString &Folder)
{
    constexpr int rate = 44100;
    QByteArray wave;
    const auto put = [&](auto Value) { wave.append(reinterpret_cast<const char *>(&Value), sizeof(Value)); };
    // Mono 16-bit, two bytes a sample: 180 * 44100 * 2 = 15876000 bytes of data.
    const std::uint32_t data = Seconds * rate * 2;
    wave.append("RIFF");
    // The RIFF size counts what follows its own field: the 36 header bytes after it plus the data.
    put(std::uint32_t(36 + data));
    wave.append("WAVEfmt ");
    put(std::uint32_t(16));
    // PCM format 1, one channel, 44100 frames a second, 88200 bytes a second, 2 bytes a frame, 16
    // bits a sample.
    put(std::uint16_t(1));
    put(std::uint16_t(1));
    put(std::uint32_t(rate));
    put(std::uint32_t(rate * 2));
    put(std::uint16_t(2));
    put(std::uint16_t(16));
    wave.append("data");
    put(data);
    double phase = 0;
    std::uint32_t noise = 1;
    for (int i = 0; i < Seconds * rate; ++i) {
        const double t = double(i) / rate;
        std::int16_t sample = 0;
        if (t >= Silence) {
            // The phase is summed sample by sample, so the rising frequency never makes the wave
            // jump.
            phase += 2 * M_PI * (StartPitch + Rise * (t - Silence)) / rate;
            // A linear congruential step; its top 12 bits mod 4001, less 2000, give noise from
            // -2000 to 2000, so samples stay within 14000.
            noise = noise * 1664525u + 1013904223u;
            sample = std::int16_t(Amplitude * std::sin(phase) + int(noise >> 20) % 4001 - 2000);
        }
        put(sample);
    }
    const QString wavePath = Folder + QStringLiteral("/sweep.wav");
    const QString mp3Path = Folder + QStringLiteral("/sweep.mp3");
    QFile waveFile(wavePath);
    if (!waveFile.open(QIODevice::WriteOnly) || waveFile.write(wave) != wave.size())
        return {};
    waveFile.close();
    // lamemp3enc with target=quality encodes at a variable rate; paths are quoted in case they
    // hold spaces.
    const QByteArray description = "filesrc location=\"" + wavePath.toUtf8()
        + "\" ! wavparse ! audioconvert ! lamemp3enc target=quality quality=6 ! filesink location=\"" + mp3Path.toUtf8()
        + '"';
    GstElement *pipeline = gst_parse_launch(description.constData(), nullptr);
    if (!pipeline)
        return {};
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Waits up to 120 s for the end of stream or an error; only the end of stream counts as
    // encoded.
    GstMessage *done = gst_bus_timed_pop_filtered(
        bus, 120 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool encoded = done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
    if (done)
        gst_message_unref(done);
    gst_object_unref(bus);
    // The pipeline is set to NULL before its last reference is dropped, as GStreamer requires.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    QFile mp3(mp3Path);
    // Any failure gives an empty array, which the caller's size check catches.
    return encoded && mp3.open(QIODevice::ReadOnly) ? mp3.readAll() : QByteArray();
}

// The pitch of the left channel over Frames frames of raw output from First
// (at their middle),
// by its swings across a third of the tone's height either way.
double PitchAt(const QByteArray &Raw, qsizetype First, qsizetype Frames)
{
    const auto left = [&](qsizetype Frame) {
        const auto at = Frame * BytesPerFrame;
        // The left sample is the little-endian 16-bit value at the frame's first two bytes.
        return int(static_cast<qint16>(static_cast<quint8>(Raw[at]) | static_cast<quint8>(Raw[at + 1]) << 8));
    };
    int swings = 0;
    int side = 0;
    for (qsizetype frame = First; frame < First + Frames && (frame + 1) * BytesPerFrame <= Raw.size(); ++frame) {
        const int value = left(frame);
        // Values between the thresholds keep the last side, so noise near zero adds no swings;
        // side 0 means none seen yet.
        const int now = value > Amplitude / 3 ? 1 : value < -Amplitude / 3 ? -1 : side;
        if (now != side && side != 0)
            ++swings;
        side = now;
    }
    // Two swings make a cycle: 1000 swings over half a second of frames are 500 cycles, 1000 Hz.
    return swings / 2.0 / (double(Frames) / SampleRate);
}

// The first frame of Raw that is not silent.
qsizetype FirstSound(const QByteArray &Raw)
{
    for (qsizetype frame = 0; (frame + 1) * BytesPerFrame <= Raw.size(); ++frame) {
        const auto at = frame * BytesPerFrame;
        // Above half the amplitude, 6000, which only the tone reaches; -1 if no frame does.
        if (std::abs(int(static_cast<qint16>(static_cast<quint8>(Raw[at]) | static_cast<quint8>(Raw[at + 1]) << 8)))
            > Amplitude / 2)
            return frame;
    }
    return -1;
}
} // namespace Sweep

// A seek into a part of a long variable-rate MP3 without a Xing header that
// has not come yet lands near its target, by the rate of what has come, and
// the position says where it landed; so does a seek back from there, and one
// into the part that has come.
TEST(AudioLibrary, ASeekIntoAVariableRateFileWithoutAMapLandsWhereItSays)
{
    QTemporaryDir dir;
    {
        // The library is brought up only while the sweep is encoded and freed right after, before
        // each case brings it up with its own output.
        TAudioSinkOverride sink(FastSink);
        ASSERT_TRUE(Init());
    }
    const QByteArray file = Sweep::MakeMP3(dir.path());
    Free();
    ASSERT_GT(file.size(), 100000) << "the sweep was encoded";
    // A slow line: 60 kB a second, ranges honoured.
    TTestHTTPServer server;
    server.Routes().Get("/sweep.mp3", [&file](const httplib::Request &, httplib::Response &Response) {
        // Each call sends at most 6000 bytes after 100 ms, about 60 kB a second, starting at the
        // Offset asked, so a range is served from its start.
        Response.set_content_provider(std::size_t(file.size()), "audio/mpeg",
            [&file](std::size_t Offset, std::size_t Length, httplib::DataSink &Sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return Sink.write(file.constData() + Offset, std::min<std::size_t>(Length, 6000));
            });
    });
    server.Start();
    struct TCase
    {
        const char *Name;
        std::vector<double> Targets; // seconds, one seek after the other
    };
    const TCase cases[] = {
        {"beyond what came", {150}},
        {"back from there", {150, 60}},
        {"into what came", {20}},
    };
    constexpr double Tolerance = 3; // seconds
    for (const TCase &c : cases) {
        // Played in real time into a file, written as it goes; each seek
        // empties it.
        const QString output = dir.filePath(QStringLiteral("sweep.raw"));
        TAudioSinkOverride sink(RawSoundFileSink(output, "buffer-mode=unbuffered"));
        ASSERT_TRUE(Init());
        {
            std::lock_guard guard(GLog.Lock);
            GLog.Downloaded = 0;
        }
        const THandle channel = StreamCreateURL(server.URL(QStringLiteral("/sweep.mp3")), &RecordBlock, 0);
        ASSERT_NE(channel, 0u) << c.Name;
        // Some 40 s of the track have come.
        ASSERT_TRUE(TestEnvironment::WaitFor([] {
            std::lock_guard guard(GLog.Lock);
            return GLog.Downloaded >= 280000;
        })) << c.Name;
        for (const double target : c.Targets) {
            // Seconds become whole frames before bytes, so the target is a frame boundary.
            ASSERT_TRUE(ChannelSetPosition(channel, std::int64_t(target * SampleRate) * BytesPerFrame)) << c.Name;
            ASSERT_TRUE(ChannelPlay(channel));
            // Two seconds played past the target give sound enough to measure; 30 s allows for the
            // slow line.
            ASSERT_TRUE(TestEnvironment::WaitFor(
                [&] { return ChannelGetPosition(channel) >= std::int64_t((target + 2) * SampleRate) * BytesPerFrame; },
                std::chrono::seconds(30)))
                << c.Name << ": it plays on from " << target;
            ASSERT_TRUE(ChannelPause(channel));
            const double reported = double(ChannelGetPosition(channel)) / BytesPerSecond;
            QFile raw(output);
            ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
            const QByteArray sound = raw.readAll();
            // The output is emptied on each seek, so its first sound is where this seek landed.
            const qsizetype first = Sweep::FirstSound(sound);
            ASSERT_GE(first, 0) << c.Name;
            const qsizetype half = SampleRate / 2;
            // The pitch over half a second belongs to its middle, 0.25 s after the first sound,
            // hence the subtraction.
            const double landed = Sweep::TimeOfPitch(Sweep::PitchAt(sound, first, half)) - 0.25;
            EXPECT_NEAR(landed, target, Tolerance) << c.Name << ": where the seek to " << target << " landed";
            const qsizetype frames = sound.size() / BytesPerFrame;
            // The last half second's middle lies 0.25 s before the end of the output, so adding it
            // gives where playback stopped.
            const double last = Sweep::TimeOfPitch(Sweep::PitchAt(sound, frames - half, half)) + 0.25;
            EXPECT_NEAR(reported, last, Tolerance) << c.Name << ": the position said after " << target;
        }
        StreamFree(channel);
        Free();
    }
}

// The frames' own count of time: from the start, behind a tag, from inside a
// frame, up to a time; and whether the parser has a map of its own.
TEST(MpegFrames, CountTheTimeOfTheFramesWhereverThePieceBegins)
{
    const QByteArray vbr = ReadAudioFixture("vbr4s.mp3");
    ASSERT_FALSE(vbr.isEmpty());
    QByteArray tagged("ID3\x04\x00\x00\x00\x00\x01\x00", 10);
    // Scan must skip the whole tag, not stop at the first of these bytes.
    tagged += QByteArray(128, '\xFF') + vbr; // a tag of 128 bytes that looks like frame syncs
    struct TCase
    {
        const char *Name;
        QByteArray Data;
        double Seconds; // at least
    };
    const TCase cases[] = {
        {"from the start", vbr, 3.9},
        {"behind a tag", tagged, 3.9},
        {"from inside a frame", vbr.mid(1001), 3.5},
    };
    for (const TCase &c : cases) {
        // First is the offset of the first frame or -1 if none, Nanoseconds the frames' summed
        // time, End where the count stopped.
        const MpegFrames::TSpan span = MpegFrames::Scan(c.Data.constData(), std::size_t(c.Data.size()));
        ASSERT_GE(span.First, 0) << c.Name;
        EXPECT_GE(double(span.Nanoseconds) / 1e9, c.Seconds) << c.Name;
        EXPECT_LE(double(span.Nanoseconds) / 1e9, 4.1) << c.Name;
        EXPECT_LE(span.End, c.Data.size()) << c.Name;
        // With a limit of 2000000000 ns the count stops at the frame that starts at 2 s, and End
        // is that frame's offset, which the next Scan confirms by finding a frame at 0.
        const MpegFrames::TSpan half = MpegFrames::Scan(c.Data.constData(), std::size_t(c.Data.size()), 2000000000);
        EXPECT_EQ(half.First, span.First) << c.Name;
        EXPECT_NEAR(double(half.Nanoseconds) / 1e9, 2.0, 0.03) << c.Name << ": the frame that starts at 2 s";
        EXPECT_EQ(MpegFrames::Scan(c.Data.constData() + half.End, std::size_t(c.Data.size() - half.End)).First, 0)
            << c.Name << ": a frame starts there";
    }
    EXPECT_EQ(MpegFrames::Scan("not an MP3 file at all", 22).First, -1);
    // The variable-rate fixture has no seek header; tone1s.mp3 has one.
    EXPECT_FALSE(MpegFrames::HasSeekHeader(vbr.constData(), std::size_t(vbr.size())));
    const QByteArray mapped = ReadAudioFixture("tone1s.mp3");
    EXPECT_TRUE(MpegFrames::HasSeekHeader(mapped.constData(), std::size_t(mapped.size())));
}

TEST(AudioLibrary, InitFailsWhenNoOutputCanBeOpened)
{
    TAudioSinkOverride sink("nosuchsink");
    // No output element by that name exists, so Init must fail and stream creation then gives 0.
    EXPECT_FALSE(Init());
    EXPECT_EQ(StreamCreateFile(AudioFixture("tone1s.mp3")), 0u) << "nothing plays without an output";
}

} // namespace
