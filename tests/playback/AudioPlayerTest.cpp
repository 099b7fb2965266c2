/*
 * Drives the global AudioPlayer through local MP3 fixtures, test HTTP servers and a raw-sound
 * output file, and checks the events it raises, its state, and what the audio library reports for
 * its channel. Each test gets a fixture that creates fresh global objects under an audio sink
 * override and routes every player event into a TEventLog with its playlist index or position and
 * its time. Tests then wait on that log with TestEnvironment::WaitFor. Playlists are handed over
 * by tag, so a test that plays a new list in a loop gives each pass a different tag. Two small
 * servers, one that never answers and one that answers once opened, keep a connection under way
 * for the tests of pausing, stopping and freeing while connecting.
 */
#include "app/globals/TGlobalObjectsUnit.h"
#include "playback/AudioLibraryUnit.h"
#include "playback/AudioTestSupport.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "playback/TPlaybackOrderUnit.h"
#include "support/TestEnvironment.h"
#include "support/TestHTTPServer.h"
#include "tracks/records/QelmTypesUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Every event of the global player, in order, with what it showed.
struct TEventLog
{
    struct TEntry
    {
        // One of "url", "file", "stop", "position", "pause", "resume", "connect", "error" or
        // "progress", as SetUp assigns them.
        std::string Name;
        int Value; // position, percent, or the current playlist index
        // Milliseconds on Clock at the moment the handler recorded the event.
        qint64 At;
    };
    std::vector<TEntry> Entries;
    // Started in SetUp; a test's Entries.clear() leaves it running, so At keeps counting from the
    // fixture's start.
    QElapsedTimer Clock;

    // Counts entries with exactly that name; zero on an empty log.
    int Count(const std::string &Name) const
    {
        return static_cast<int>(
            std::count_if(Entries.begin(), Entries.end(), [&](const TEntry &e) { return e.Name == Name; }));
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto &e : Entries)
            names.push_back(e.Name);
        return names;
    }
    // The events but the download's progress and the position's ticks, which come as they may.
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        for (const auto &e : Entries)
            if (e.Name != "progress" && e.Name != "position")
                steps.push_back(e.Name);
        return steps;
    }
    // The Value of each entry with that name, in arrival order; a two-track list that moves on
    // gives Values("file") == {0, 1}.
    std::vector<int> Values(const std::string &Name) const
    {
        std::vector<int> values;
        for (const auto &e : Entries)
            if (e.Name == Name)
                values.push_back(e.Value);
        return values;
    }
};

class AudioPlayerTest : public ::testing::Test
{
protected:
    // Sink names the output the player writes to. FSink is the first member, so the override is in
    // place before SetUp creates the globals and stays until TearDown has reset them.
    explicit AudioPlayerTest(const char *Sink = FastSink) : FSink(Sink) { }

    void SetUp() override
    {
        FGlobals = std::make_unique<TGlobalObjects>();
        FLog.Clock.start();
        // Builds one handler per event name. The name is a string literal, so capturing the
        // pointer stays valid. Position events store the position; all others store
        // CurrentPlaylistIndex at that moment, which is how tests tell which track an event
        // belongs to.
        auto record = [this](const char *Name) {
            return [this, Name](TObject *Sender) {
                // Every handler checks that the player itself is the sender.
                EXPECT_EQ(Sender, AudioPlayer);
                const bool position = std::string(Name) == "position";
                FLog.Entries.push_back(
                    {Name, position ? AudioPlayer->PlayingPosition() : AudioPlayer->CurrentPlaylistIndex(),
                        FLog.Clock.elapsed()});
            };
        };
        AudioPlayer->OnStartPlayingURL = record("url");
        AudioPlayer->OnStartPlayingLocalFile = record("file");
        AudioPlayer->OnStop = record("stop");
        AudioPlayer->OnPlayingPositionChange = record("position");
        AudioPlayer->OnPause = record("pause");
        AudioPlayer->OnResume = record("resume");
        AudioPlayer->OnConnectionStart = record("connect");
        AudioPlayer->OnConnectionError = record("error");
        // Progress carries its own percent, so it stores that instead of a player value.
        AudioPlayer->OnDownloadProgress = [this](TObject *, std::uint8_t Percent) {
            FLog.Entries.push_back({"progress", Percent, FLog.Clock.elapsed()});
        };
    }

    void TearDown() override
    {
        // The globals go first, while the sink override and FLog still exist, since the player's
        // handlers write into FLog.
        FGlobals.reset();
        // Tests install URL requesters that capture their locals by reference; clearing the
        // requester keeps a later request from calling into a finished test.
        TVKAudioPlaylistItem::SetURLRequester({});
    }

    // Waits until at least Count events of that name are logged. Returns false if WaitFor gives up
    // first, and the tests turn that into an ASSERT failure.
    bool WaitForEvent(const std::string &Name, int Count = 1)
    {
        return TestEnvironment::WaitFor([&] { return FLog.Count(Name) >= Count; });
    }

    // A remote track. An empty URL makes a track the player must ask a URL for, as the URL tests
    // use.
    static std::unique_ptr<TVKAudioPlaylistItem> VKItem(int AID, const QString &URL)
    {
        TVKAudioRecord record;
        record.AID = AID;
        record.Title = QStringLiteral("Track %1").arg(AID);
        record.URL = URL;
        return std::make_unique<TVKAudioPlaylistItem>(record);
    }
    static std::unique_ptr<TLocalVKAudioPlaylistItem> LocalItem(int AID, const QString &FilePath)
    {
        TSavedTrackRecord record;
        record.AID = AID;
        record.Title = QStringLiteral("Saved %1").arg(AID);
        record.FilePath = FilePath;
        return std::make_unique<TLocalVKAudioPlaylistItem>(record);
    }
    // The list is local: the player keeps its own copy (see PlaylistsAreCopiedByTag), so the list
    // may die on return. If Tag equals the tag of the list already held, SetPlaylist does nothing
    // and PlayFirst plays the old list, so loops give each pass a new tag.
    void PlayList(std::uint32_t Tag, std::vector<std::unique_ptr<TCustomPlaylistItem>> Items)
    {
        TAudioPlaylist list;
        list.Tag = Tag;
        for (auto &item : Items)
            list.Add(std::move(item));
        AudioPlayer->SetPlaylist(&list);
        AudioPlayer->PlayFirst();
    }

    // Declared before FGlobals, so it is constructed before them and destroyed after them.
    TAudioSinkOverride FSink;
    std::unique_ptr<TGlobalObjects> FGlobals;
    TEventLog FLog;
};

// The null output playing in real time, for what depends on the clock.
class AudioPlayerRealTimeTest : public AudioPlayerTest
{
protected:
    // Only the sink differs; every hook and helper of AudioPlayerTest is shared.
    AudioPlayerRealTimeTest() : AudioPlayerTest("fakesink") { }
};

// The fold expression pushes the items in argument order, each unique_ptr<T> converting to the
// base pointer, so Items(a, b) yields a at index 0 and b at index 1.
template<class... T> std::vector<std::unique_ptr<TCustomPlaylistItem>> Items(std::unique_ptr<T>... Item)
{
    std::vector<std::unique_ptr<TCustomPlaylistItem>> items;
    (items.push_back(std::move(Item)), ...);
    return items;
}

TEST_F(AudioPlayerRealTimeTest, LocalFilePlaysReportsItsPositionEverySecondAndMovesOn)
{
    // Two local tracks, two seconds and then one; the wait for the second "file" is the wait for
    // the move to index 1.
    PlayList(1, Items(LocalItem(1, AudioFixture("tone2s.mp3")), LocalItem(2, AudioFixture("tone1s.mp3"))));
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPlaying);
    ASSERT_TRUE(WaitForEvent("file", 2));
    const auto names = FLog.Names();
    ASSERT_EQ(names.front(), "file");
    EXPECT_EQ(FLog.Entries.front().Value, 0);
    // Position reports step by whole units from 1, so none is skipped or repeated.
    const auto positions = FLog.Values("position");
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 1);
    for (std::size_t i = 1; i < positions.size(); ++i)
        EXPECT_EQ(positions[i], positions[i - 1] + 1);
    // 900 rather than 1000 ms leaves 100 ms of slack, since At is stamped when the handler runs.
    for (const auto &e : FLog.Entries) {
        if (e.Name == "position") {
            EXPECT_GE(e.At, 900) << "the first report comes after a second";
        }
    }
    EXPECT_EQ(FLog.Entries.back().Value, 1) << "the next track is the second item";
    EXPECT_EQ(AudioPlayer->CurrentPlaylistIndex(), 1);
}

TEST_F(AudioPlayerTest, URLTrackConnectsPlaysDownloadsFullyAndMovesOn)
{
    TAudioTestServer server;
    // The second track is fetched through a redirect path of the test server, so a redirected URL
    // must also connect and play.
    PlayList(1,
        Items(VKItem(1, server.URL(QStringLiteral("tone2s.mp3"))),
            VKItem(2, server.URL(QStringLiteral("redirect/tone1s.mp3")))));
    ASSERT_TRUE(WaitForEvent("url", 2));
    // Waits until two downloads, one per track, have reached 100 percent, so both were fetched to
    // the end.
    ASSERT_TRUE(TestEnvironment::WaitFor([&] {
        const auto percents = FLog.Values("progress");
        return std::count(percents.begin(), percents.end(), 100) >= 2;
    }));
    const auto names = FLog.Names();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "connect");
    EXPECT_EQ(FLog.Entries[0].Value, 0) << "the requested item is current once connecting";
    EXPECT_EQ(names[1], "url");
    EXPECT_EQ(FLog.Entries[1].Value, 0);
    // Searches from the third entry on, past the first connect and url, for the next track's
    // connect, which must already carry index 1.
    const auto second
        = std::find_if(FLog.Entries.begin() + 2, FLog.Entries.end(), [](const auto &e) { return e.Name == "connect"; });
    ASSERT_NE(second, FLog.Entries.end());
    EXPECT_EQ(second->Value, 1);
    // Every progress report lies in 1..100; a 0 percent report fails here.
    for (const auto &e : FLog.Entries) {
        if (e.Name == "progress") {
            EXPECT_GT(e.Value, 0);
            EXPECT_LE(e.Value, 100);
        }
    }
}

TEST_F(AudioPlayerTest, EndOfTrackAdvancesOrWithRepeatReplays)
{
    // The repeat flag lives in PlaybackOrder and is set on each pass, so the second pass does not
    // inherit the first pass's setting.
    for (const bool repeat : {false, true}) {
        FLog.Entries.clear();
        AudioPlayer->PlaybackOrder()->SetIsRepeat(repeat);
        // Tags 2 and 3 differ, so the second pass replaces the list instead of being ignored.
        PlayList(repeat ? 3 : 2,
            Items(LocalItem(1, AudioFixture("tone1s.mp3")), LocalItem(2, AudioFixture("tone1s.mp3")),
                LocalItem(3, AudioFixture("tone1s.mp3"))));
        // Four starts with three tracks show the wrap: without repeat the order is 0, 1, 2 and
        // back to 0.
        ASSERT_TRUE(WaitForEvent("file", 4));
        const auto indexes = FLog.Values("file");
        const std::vector<int> expected = repeat ? std::vector<int> {0, 0, 0, 0} : std::vector<int> {0, 1, 2, 0};
        // Only the first four are compared, as the log may hold more starts by the time the wait
        // returns.
        EXPECT_EQ(std::vector<int>(indexes.begin(), indexes.begin() + 4), expected) << "repeat " << repeat;
        EXPECT_EQ(FLog.Count("stop"), 0) << "tracks follow each other without a stop";
        if (repeat) {
            // Repeat governs how a track ends, yet Next called during the replaying first track
            // still moves from index 0 to 1.
            AudioPlayer->Next();
            EXPECT_EQ(AudioPlayer->CurrentPlaylistIndex(), 1) << "Next still moves under repeat";
        }
        // Each pass ends stopped. That stop is cleared from the log when the next pass begins, so
        // it never reaches the "stop" count.
        AudioPlayer->Stop();
    }
}

// A one-track list goes on to the same track: it is tried until the failures
// in a row stop it.
TEST_F(AudioPlayerTest, ConnectionsThatFailEndInAConnectionError)
{
    TAudioTestServer server;
    // Four ways to fail: a file the server lacks, a closed loopback port, a corrupt file, and a
    // picture named as an MP3.
    for (const QString &url :
        {server.URL(QStringLiteral("missing.mp3")), QStringLiteral("http://127.0.0.1:1/refused.mp3"),
            server.URL(QStringLiteral("corrupt.mp3")), server.URL(QStringLiteral("picture.mp3"))}) {
        FLog.Entries.clear();
        // The tag comes from the clock, so passes that start at different milliseconds hand over
        // different lists.
        PlayList(static_cast<std::uint32_t>(10 + FLog.Clock.elapsed()), Items(VKItem(1, url)));
        // A one-track list retries its only item, so the player connects again after each error
        // until MaxFailuresInARow errors in a row stop it.
        ASSERT_TRUE(WaitForEvent("error", TAudioPlayer::MaxFailuresInARow)) << url.toStdString();
        // The expected names spell out three connect/error pairs, the count of MaxFailuresInARow
        // this test relies on. No "url" appears, since no attempt started to play.
        EXPECT_EQ(FLog.Names(), (std::vector<std::string> {"connect", "error", "connect", "error", "connect", "error"}))
            << url.toStdString();
        // After the last failure the player holds no item and channel 0.
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped);
        EXPECT_EQ(AudioPlayer->CurrentPlaylistItem(), nullptr);
        EXPECT_EQ(AudioPlayer->Channel(), 0u);
    }
}

TEST_F(AudioPlayerTest, AFileThatCannotBeOpenedStopsWithNotice)
{
    // A picture named as an MP3 opens as a picture, with no sound to play.
    for (const char *name : {"corrupt.mp3", "picture.mp3"}) {
        FLog.Entries.clear();
        // The tag is the name's first letter, 'c' for corrupt and 'p' for picture; they differ, so
        // the second pass's list replaces the first.
        PlayList(static_cast<std::uint32_t>(name[0]),
            Items(LocalItem(1, AudioFixture("tone1s.mp3")), LocalItem(2, AudioFixture(name))));
        // All is checked without waiting, so opening the second local file and giving it up both
        // happen within Next.
        AudioPlayer->Pause();
        AudioPlayer->Next();
        // The second item never raises "file": the paused player stops instead of moving on, and
        // no resume appears.
        EXPECT_EQ(FLog.Names(), (std::vector<std::string> {"file", "pause", "stop"})) << name;
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped);
        EXPECT_EQ(AudioPlayer->CurrentPlaylistItem(), nullptr);
        EXPECT_EQ(AudioPlayer->Channel(), 0u);
    }
}

// The download breaks off half way: the track plays what came, then ends
// with a connection error instead of staying "playing" on its last second,
// and the list goes on.
TEST_F(AudioPlayerTest, ADownloadThatBreaksOffEndsTheTrackWithAConnectionErrorAndGoesOn)
{
    TAudioTestServer server;
    // The first track is served through "cut/", whose download breaks off.
    PlayList(1,
        Items(VKItem(1, server.URL(QStringLiteral("cut/tone2s.mp3"))),
            VKItem(2, server.URL(QStringLiteral("tone1s.mp3")))));
    ASSERT_TRUE(WaitForEvent("url", 2));
    // Steps leaves out the progress and position reports, whose number depends on timing, so
    // connect, url, error, connect can be compared exactly.
    const auto names = FLog.Steps();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
        (std::vector<std::string> {"connect", "url", "error", "connect"}));
    // Both tracks started, at indexes 0 and 1: the broken track counts as played and then failed.
    EXPECT_EQ(FLog.Values("url"), (std::vector<int> {0, 1}));
    // The error leads to the next track with no stop in between.
    EXPECT_EQ(FLog.Count("stop"), 0);
}

// Each failed stream names its track and the list goes on; a track that
// plays whole starts the count again; the third failure in a row stops.
TEST_F(AudioPlayerTest, FailedStreamsAreNamedAndTheListGoesOnUntilThreeInARow)
{
    TAudioTestServer server;
    const QString refused = QStringLiteral("http://127.0.0.1:%1/refused.mp3").arg(UnusedLoopbackPort());
    const QString missing = server.URL(QStringLiteral("missing.mp3"));
    const QString cut = server.URL(QStringLiteral("cut/tone2s.mp3"));
    const QString good = server.URL(QStringLiteral("tone1s.mp3"));
    struct TCase
    {
        const char *Name;
        std::vector<QString> URLs; // the tracks' AIDs count from 1
        // "play N" when track N starts, "fail N/C" when it failed as the C-th in a row.
        std::vector<std::string> Seen;
        bool Stops;
    };
    // Case one: the cut track starts ("play 2") yet still fails as the second in a row, so a start
    // alone does not reset the count. Case two: the cut track is the third failure in a row, and
    // the list stops before track 4. Case three: track 3 plays whole, so track 4 fails as 4/1
    // again.
    const TCase cases[] = {
        {"two, then a good one", {refused, cut, good}, {"fail 1/1", "play 2", "fail 2/2", "play 3"}, false},
        {"three stop", {missing, refused, cut, good}, {"fail 1/1", "fail 2/2", "play 3", "fail 3/3"}, true},
        {"a whole track between", {refused, missing, good, refused, missing, good},
            {"fail 1/1", "fail 2/2", "play 3", "fail 4/1", "fail 5/2", "play 6"}, false},
    };
    // The pre-increment gives tags 101, 102 and 103, one new list per case.
    std::uint32_t tag = 100;
    for (const TCase &c : cases) {
        std::vector<std::string> seen;
        // Every item here is a VK track, so the cast holds; a null item prints "none".
        const auto aid = [](const TCustomPlaylistItem *Item) {
            return Item ? std::to_string(static_cast<const TVKAudioPlaylistItem *>(Item)->AID) : std::string("none");
        };
        // These handlers replace the fixture's "url" and "error" recorders for the case, so FLog
        // gets no url or error entries here. They are reset to nullptr at the end because they
        // capture seen, c and aid by reference.
        AudioPlayer->OnStartPlayingURL
            = [&](TObject *) { seen.push_back("play " + aid(AudioPlayer->CurrentPlaylistItem())); };
        // When an error is raised, the player is already stopped with no current item;
        // FailedPlaylistItem and FailuresInARow give the failed track and the count so far.
        AudioPlayer->OnConnectionError = [&](TObject *) {
            seen.push_back(
                "fail " + aid(AudioPlayer->FailedPlaylistItem()) + "/" + std::to_string(AudioPlayer->FailuresInARow()));
            EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped) << c.Name;
            EXPECT_EQ(AudioPlayer->CurrentPlaylistItem(), nullptr) << c.Name;
        };
        std::vector<std::unique_ptr<TCustomPlaylistItem>> items;
        for (std::size_t i = 0; i < c.URLs.size(); ++i)
            items.push_back(VKItem(static_cast<int>(i + 1), c.URLs[i]));
        FLog.Entries.clear();
        PlayList(++tag, std::move(items));
        // Waits for as many notes as the case expects; a case that never gets that far fails here.
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return seen.size() >= c.Seen.size(); })) << c.Name;
        if (c.Stops) {
            EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped) << c.Name;
            // After the stop no track is requested, and there are MaxFailuresInARow connects, one
            // per failing track.
            EXPECT_EQ(AudioPlayer->RequestedPlaylistItem(), nullptr) << c.Name << ": nothing asked after the stop";
            EXPECT_EQ(FLog.Count("connect"), TAudioPlayer::MaxFailuresInARow) << c.Name;
        }
        // Stopping first means no note can be added during the comparison. Only the expected
        // prefix is compared, because a case that goes on may note more.
        AudioPlayer->Stop();
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + std::ptrdiff_t(c.Seen.size())), c.Seen)
            << c.Name;
        if (c.Stops) {
            // A case that stops must have noted nothing beyond its expected list.
            EXPECT_EQ(seen.size(), c.Seen.size()) << c.Name;
        }
        AudioPlayer->OnStartPlayingURL = nullptr;
        AudioPlayer->OnConnectionError = nullptr;
    }
}

// Playback catches up with a slow download, so the source reaches the
// announced size at the same moment the download thread ends: every end must
// still count as complete. A one-track list replays at each end; 40 ends in a
// row leave the race no room.
TEST_F(AudioPlayerTest, ATrackWhosePlaybackCatchesUpWithItsDownloadEndsEveryTime)
{
    TAudioTestServer server;
    constexpr int Ends = 40;
    // A one-track list: each end of the slow download replays the same track, so every end adds
    // one "url".
    PlayList(1, Items(VKItem(1, server.URL(QStringLiteral("slow/tone1s.mp3")))));
    // Ends + 1 starts, the first play plus one per end; the message reports how many ends were
    // taken before the wait gave up.
    ASSERT_TRUE(WaitForEvent("url", Ends + 1)) << FLog.Count("url") - 1 << " of " << Ends << " ends were taken";
    EXPECT_EQ(FLog.Count("stop"), 0);
    EXPECT_EQ(FLog.Count("error"), 0);
}

TEST_F(AudioPlayerTest, AServerThatSendsNoSizeStillPlaysAndMovesOn)
{
    TAudioTestServer server;
    // "chunked/" serves the track without a size; it must still play and hand over to track 2
    // without an error.
    PlayList(1,
        Items(VKItem(1, server.URL(QStringLiteral("chunked/tone1s.mp3"))),
            VKItem(2, server.URL(QStringLiteral("tone1s.mp3")))));
    ASSERT_TRUE(WaitForEvent("url", 2));
    EXPECT_EQ(FLog.Values("url"), (std::vector<int> {0, 1}));
    EXPECT_EQ(FLog.Count("error"), 0);
}

TEST_F(AudioPlayerTest, ASeekIsTakenWhileTheLengthIsNotKnownYet)
{
    // Pausing right after the start puts the seek before the player knows the length, as the test
    // name has it.
    PlayList(1, Items(LocalItem(1, AudioFixture("vbr4s.mp3"))));
    AudioPlayer->Pause();
    AudioPlayer->SetPlayingPosition(2);
    // The "position" event with value 2 is logged within SetPlayingPosition itself, with no wait.
    EXPECT_EQ(FLog.Values("position"), std::vector<int> {2});
    // The channel's byte position must come within a tenth of a second of two seconds' worth of
    // bytes: |pos − 2·BytesPerSecond| < BytesPerSecond/10.
    EXPECT_TRUE(TestEnvironment::WaitFor([] {
        return std::abs(AudioLibrary::ChannelGetPosition(AudioPlayer->Channel()) - 2 * AudioLibrary::BytesPerSecond)
            < AudioLibrary::BytesPerSecond / 10;
    }));
}

TEST_F(AudioPlayerRealTimeTest, TwoURLsInARowPlayOnlyTheSecond)
{
    TAudioTestServer server;
    // The second PlayURL follows the first at once; only one connect is logged, and only the
    // second track plays.
    AudioPlayer->PlayURL(server.URL(QStringLiteral("tone2s.mp3")));
    AudioPlayer->PlayURL(server.URL(QStringLiteral("tone1s.mp3")));
    ASSERT_TRUE(WaitForEvent("url"));
    const std::uint32_t channel = AudioPlayer->Channel();
    ASSERT_NE(channel, 0u);
    // The length must fall within 10 % of 44100·4, that is 176400 ± 17640; the two-second track
    // would be about twice as long and fall outside.
    EXPECT_NEAR(static_cast<double>(AudioLibrary::ChannelGetLength(channel)), 44100.0 * 4, 44100.0 * 4 * 0.1)
        << "the second track";
    // The first connection's stream is freed once its late result comes.
    EXPECT_TRUE(TestEnvironment::WaitFor([&] {
        // Every handle number below the live channel must report length -1, so no stream from the
        // first connection is left open.
        for (std::uint32_t handle = 1; handle < channel; ++handle)
            if (AudioLibrary::ChannelGetLength(handle) != -1)
                return false;
        return true;
    }));
    EXPECT_EQ(FLog.Count("connect"), 1);
    EXPECT_EQ(FLog.Count("url"), 1);
    EXPECT_EQ(FLog.Count("error"), 0);
}

TEST_F(AudioPlayerRealTimeTest, PauseResumeAndSeekFollowTheState)
{
    // With the player stopped, seek, pause and resume change nothing and raise no event.
    AudioPlayer->SetPlayingPosition(1); // stopped: nothing
    AudioPlayer->Pause();
    AudioPlayer->Resume();
    EXPECT_TRUE(FLog.Entries.empty());

    PlayList(1, Items(LocalItem(1, AudioFixture("tone2s.mp3"))));
    AudioPlayer->Pause();
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPaused);
    AudioPlayer->SetPlayingPosition(1);
    // A seek while paused is taken at once: the position reads 1 and a "position" event is logged.
    EXPECT_EQ(AudioPlayer->PlayingPosition(), 1);
    // 30 lies past the two-second track's end, so the seek is refused and raises no event.
    AudioPlayer->SetPlayingPosition(30); // beyond the end: nothing changes
    EXPECT_EQ(AudioPlayer->PlayingPosition(), 1);
    AudioPlayer->Resume();
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPlaying);
    AudioPlayer->Stop();
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped);
    // The seek is reported through the same "position" event as the ticks.
    EXPECT_EQ(FLog.Names(), (std::vector<std::string> {"file", "pause", "position", "resume", "stop"}));
}

// Those who follow the player besides the window hear of every change, each
// after the window's event, but not of the position's ticks.
TEST_F(AudioPlayerRealTimeTest, TheChangeListTellsEveryChangeButThePositionTicks)
{
    std::vector<std::pair<TAudioPlayerChange, std::size_t>> changes;
    // OnChange holds a list of handlers; this one records each change and how many window events
    // the log held at that moment.
    const auto token = AudioPlayer->OnChange.Add([&](TObject *Sender, TAudioPlayerChange Change) {
        EXPECT_EQ(Sender, AudioPlayer);
        changes.emplace_back(Change, FLog.Entries.size());
    });
    PlayList(1, Items(LocalItem(1, AudioFixture("tone2s.mp3"))));
    ASSERT_TRUE(WaitForEvent("position"));
    AudioPlayer->Pause();
    AudioPlayer->SetPlayingPosition(0);
    AudioPlayer->SetVolume(0.5f);
    AudioPlayer->SetMuteFlag(true);
    AudioPlayer->Resume();
    AudioPlayer->Stop();
    AudioPlayer->OnChange.Remove(token);
    AudioPlayer->SetVolume(0.2f);

    using enum TAudioPlayerChange;
    // Starting a track gives pcTrack alone; Pause, Resume and Stop each give pcState; the seek
    // gives pcSeek; the volume and the mute each give pcVolume. The SetVolume after Remove is not
    // seen, and the position ticks while waiting add nothing.
    const std::vector<TAudioPlayerChange> expected {pcTrack, pcState, pcSeek, pcVolume, pcVolume, pcState, pcState};
    ASSERT_EQ(changes.size(), expected.size());
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_EQ(changes[i].first, expected[i]) << i;
    // The first change found one log entry, the "file" event, so the window's handler ran first.
    EXPECT_EQ(changes[0].second, 1u) << "after the window's start event";
}

// Counts the timer events the interface thread delivers, to any object.
class TTimerEvents : public QObject
{
public:
    // Filters every event the application delivers; returning false lets each event go on to its
    // target.
    TTimerEvents() { QCoreApplication::instance()->installEventFilter(this); }
    // Serves the interface thread for Period and counts its timer events.
    int Over(std::chrono::milliseconds Period)
    {
        FCount = 0;
        // A condition that is never true makes WaitFor run for the whole Period.
        TestEnvironment::WaitFor([] { return false; }, Period);
        return FCount;
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        // A bool adds 1 for a timer event and 0 for any other.
        FCount += Event->type() == QEvent::Timer;
        return false;
    }

private:
    int FCount = 0;
};

TEST_F(AudioPlayerRealTimeTest, NoTimerRunsWhilePausedOrStopped)
{
    using namespace std::chrono_literals;
    // Every timer event of the application counts, the player's or any other.
    TTimerEvents timers;
    PlayList(1, Items(LocalItem(1, AudioFixture("tone2s.mp3"))));
    // 1100 ms spans at least one once-a-second position check while playing.
    EXPECT_GT(timers.Over(1100ms), 0) << "the position is looked at while playing";
    AudioPlayer->Pause();
    EXPECT_EQ(timers.Over(1500ms), 0);
    AudioPlayer->Resume();
    // Resuming and then stopping checks that a stop from playing also ends the timer.
    AudioPlayer->Stop();
    EXPECT_EQ(timers.Over(1500ms), 0);
}

TEST_F(AudioPlayerRealTimeTest, UnmuteRestoresThePlayingStreamsVolume)
{
    AudioPlayer->SetVolume(0.5f);
    PlayList(1, Items(LocalItem(1, AudioFixture("tone2s.mp3"))));
    const std::uint32_t channel = AudioPlayer->Channel();
    // The volume is already on the channel when PlayList returns.
    EXPECT_FLOAT_EQ(AudioLibrary::ChannelGetVolume(channel), 0.5f);
    AudioPlayer->SetMuteFlag(true);
    // Mute puts the channel at 0 while Volume stays 0.5, which is what unmuting restores.
    EXPECT_FLOAT_EQ(AudioLibrary::ChannelGetVolume(channel), 0.0f);
    AudioPlayer->SetMuteFlag(false);
    EXPECT_FLOAT_EQ(AudioLibrary::ChannelGetVolume(channel), 0.5f);
    AudioPlayer->SetMuteFlag(true);
    AudioPlayer->SetVolume(0.75f);
    EXPECT_FLOAT_EQ(AudioLibrary::ChannelGetVolume(channel), 0.75f) << "a new volume unmutes the stream";
}

// The player's output added to a file as raw sound, as fast as it decodes.
class AudioPlayerOutputTest : public AudioPlayerTest
{
protected:
    // The sink string lives in a static QByteArray, so the pointer handed over outlives every
    // fixture.
    AudioPlayerOutputTest() : AudioPlayerTest(Sink().constData()) { }
    // The output file is removed only after the globals are reset, once the player is gone.
    void TearDown() override
    {
        AudioPlayerTest::TearDown();
        QFile::remove(Output());
    }
    // A function-static directory is made on first use and kept for the whole run, so every test
    // writes to the same path.
    static QString Output()
    {
        static const QTemporaryDir dir;
        return dir.filePath(QStringLiteral("output.raw"));
    }
    static const QByteArray &Sink()
    {
        // Built once from that path. "append=true" adds to the file, so removing the file between
        // cases starts a fresh one.
        static const QByteArray sink = RawSoundFileSink(Output(), "sync=false append=true");
        return sink;
    }
};

// A track sounds at the player's volume from its first block on: not at all
// while muted, a quarter as loud at a quarter; from a file or a download. A
// list of one track plays it again and again.
TEST_F(AudioPlayerOutputTest, ATrackSoundsAtThePlayersVolumeFromItsFirstBlock)
{
    TAudioTestServer server;
    struct TCase
    {
        const char *Name;
        float Volume;
        bool Muted;
        bool Download;
    };
    const TCase cases[] = {
        {"full", 1, false, false},
        {"a quarter", 0.25f, false, false},
        {"muted", 1, true, false},
        {"muted, downloaded", 1, true, true},
        {"a quarter, downloaded", 0.25f, false, true},
    };
    // ++tag gives each case a new list, starting at 1.
    std::uint32_t tag = 0;
    // -1 marks the reference as not yet taken; the first case, full and unmuted, sets it.
    int full = -1;
    for (const TCase &c : cases) {
        AudioPlayer->SetVolume(c.Volume);
        AudioPlayer->SetMuteFlag(c.Muted);
        const std::string started = c.Download ? "url" : "file";
        // Starts are counted before playing, because the log is not cleared between cases.
        const int starts = FLog.Count(started);
        // What the track before still writes goes to the file removed.
        QFile::remove(Output());
        if (c.Download)
            PlayList(++tag, Items(VKItem(1, server.URL(QStringLiteral("tone1s.mp3")))));
        else
            PlayList(++tag, Items(LocalItem(1, AudioFixture("tone1s.mp3"))));
        // Two more starts mean the track played to its end once and started again, so one whole
        // pass was written.
        ASSERT_TRUE(WaitForEvent(started, starts + 2)) << c.Name << ": played to its end and again";
        const int loudest = LoudestSample(Output());
        if (full < 0) {
            full = loudest;
            ASSERT_GT(full, 1000) << "the tone was written";
        } else if (c.Muted)
            EXPECT_EQ(loudest, 0) << c.Name;
        else
            EXPECT_NEAR(loudest, full * c.Volume, full * 0.02) << c.Name;
    }
}

TEST_F(AudioPlayerTest, VolumeAndMuteRules)
{
    AudioPlayer->SetVolume(0.5f);
    AudioPlayer->SetMuteFlag(true);
    EXPECT_TRUE(AudioPlayer->MuteFlag());
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), 0.5f) << "muting keeps the volume";
    // The same volume while muted is not a new volume, so the mute stays.
    AudioPlayer->SetVolume(0.5f);
    EXPECT_TRUE(AudioPlayer->MuteFlag()) << "the same volume again changes nothing";
    AudioPlayer->SetVolume(0.25f);
    EXPECT_FALSE(AudioPlayer->MuteFlag()) << "a new volume unmutes";
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), 0.25f);
}

TEST_F(AudioPlayerTest, PlaylistsAreCopiedByTag)
{
    // With no list yet, PlayFirst does nothing.
    AudioPlayer->PlayFirst(); // empty: nothing
    EXPECT_TRUE(FLog.Entries.empty());

    TAudioPlaylist list;
    list.Tag = 7;
    list.Add(LocalItem(1, AudioFixture("tone2s.mp3")));
    std::vector<bool> changes;
    // OnChanged passes false for a list set anew and true for an update under the same tag.
    AudioPlayer->Playlist()->OnChanged
        = [&](TObject *, bool IsCurrentDataUpdated) { changes.push_back(IsCurrentDataUpdated); };
    AudioPlayer->SetPlaylist(&list);
    ASSERT_EQ(AudioPlayer->Playlist()->Count(), 1);
    // The items are compared by address.
    EXPECT_NE(AudioPlayer->Playlist()->getItem(0), list.getItem(0)) << "the player plays its own copy";

    list.Add(LocalItem(2, AudioFixture("tone1s.mp3")));
    // Tag 7 is already held.
    AudioPlayer->SetPlaylist(&list); // same tag: nothing, even though it changed
    EXPECT_EQ(AudioPlayer->Playlist()->Count(), 1);
    // UpdatePlaylist takes the changed list because its tag matches, and the playback order grows
    // with it.
    AudioPlayer->UpdatePlaylist(&list);
    EXPECT_EQ(AudioPlayer->Playlist()->Count(), 2);
    EXPECT_EQ(AudioPlayer->PlaybackOrder()->OrderList().size(), 2u);

    // Playing index 1 puts a track under way when the list is replaced.
    AudioPlayer->Play(1);
    TAudioPlaylist other;
    other.Tag = 8;
    // UpdatePlaylist applies only a list whose tag matches the one held; tag 8 does not, so
    // nothing changes and OnChanged does not fire.
    AudioPlayer->UpdatePlaylist(&other); // another list: ignored
    EXPECT_EQ(AudioPlayer->Playlist()->Count(), 2);
    // SetPlaylist with a new tag replaces the list, here with an empty one.
    AudioPlayer->SetPlaylist(&other);
    EXPECT_EQ(AudioPlayer->Playlist()->Count(), 0);
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPlaying) << "the track plays on while its list is replaced";
    // One entry each for the first SetPlaylist, the UpdatePlaylist and the second SetPlaylist.
    EXPECT_EQ(changes, (std::vector<bool> {false, true, false}));
}

TEST_F(AudioPlayerTest, ATrackWithoutURLPlaysOnceTheURLArrives)
{
    TAudioTestServer server;
    std::vector<const TVKAudioPlaylistItem *> asked;
    TAudioPlaylist *owner = nullptr;
    // Records which track is asked for and for which playlist; the capture by reference is why
    // TearDown clears the requester.
    TVKAudioPlaylistItem::SetURLRequester([&](const TVKAudioPlaylistItem &Track, TAudioPlaylist *Owner) {
        asked.push_back(&Track);
        owner = Owner;
    });
    PlayList(1, Items(VKItem(1, QString()), VKItem(2, QString())));
    // Only the first track is asked for when playing starts; the second is not asked ahead.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(owner, AudioPlayer->Playlist());
    // A copy of the asked track to answer with later.
    const auto track = CloneOf(*static_cast<const TVKAudioPlaylistItem *>(asked[0]));

    const QString url = server.URL(QStringLiteral("tone1s.mp3"));
    // Answers for other tracks change nothing (a failed one for the requested
    // track ends the request: see the playback URL tests).
    TVKAudioPlaylistItem::URLReceived(owner, *VKItem(2, QString()), 1, {}); // failed, not requested
    TVKAudioPlaylistItem::URLReceived(owner, *VKItem(9, QString()), 0, {url}); // not in the list
    EXPECT_TRUE(FLog.Entries.empty());

    // The answer for the asked track makes it play.
    TVKAudioPlaylistItem::URLReceived(owner, *track, 0, {url});
    ASSERT_TRUE(WaitForEvent("url"));
    EXPECT_EQ(AudioPlayer->Playlist()->getItem(0) == nullptr, false);
    EXPECT_EQ(static_cast<TVKAudioPlaylistItem *>(AudioPlayer->Playlist()->getItem(0))->URL, url)
        << "kept for the next time";
}

TEST_F(AudioPlayerRealTimeTest, ALateURLIsKeptButDoesNotInterruptTheTrackNowPlaying)
{
    TAudioTestServer server;
    std::unique_ptr<TCustomPlaylistItem> asked;
    TVKAudioPlaylistItem::SetURLRequester(
        [&](const TVKAudioPlaylistItem &Track, TAudioPlaylist *) { asked = CloneOf(Track); });
    PlayList(1, Items(VKItem(1, QString()), LocalItem(2, AudioFixture("tone2s.mp3"))));
    ASSERT_TRUE(asked);
    // The player moves on to the local file before any URL has come.
    AudioPlayer->Play(1);
    ASSERT_TRUE(WaitForEvent("file"));

    const QString url = server.URL(QStringLiteral("tone1s.mp3"));
    // The late answer names the copied track and is matched to item 0 of the player's list.
    TVKAudioPlaylistItem::URLReceived(
        AudioPlayer->Playlist(), static_cast<const TVKAudioPlaylistItem &>(*asked), 0, {url});
    EXPECT_EQ(static_cast<TVKAudioPlaylistItem *>(AudioPlayer->Playlist()->getItem(0))->URL, url) << "kept for later";
    // The URL is stored in item 0 but not started: no "url" is logged and the file plays on.
    EXPECT_EQ(FLog.Count("url"), 0);
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPlaying);
}

// A server that accepts the connection and never answers; Closed() counts
// the connections the player has closed.
class TSilentServer
{
public:
    // The handler stalls until the connection ends and then counts it. It runs on the server's
    // side, so FClosed is atomic.
    TSilentServer() :
          FServer([this](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
              Connection.Stall();
              ++FClosed;
          })
    {
    }
    QString URL() const { return FServer.URL(QStringLiteral("/tone1s.mp3")); }
    bool Connected() const { return !FServer.Requests().empty(); }
    int Closed() const { return FClosed; }

private:
    // Declared before FServer, so it exists before the server can call the handler and is
    // destroyed after the server.
    std::atomic<int> FClosed {0};
    TRawTestServer FServer;
};

// A server that holds each answer back until it is let go, then sends a
// whole track: a connection that stays under way as long as a test wants.
class TGatedServer
{
public:
    TGatedServer() :
          FServer([this](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
              // Polls every 5 ms until Open or the destructor sets FOpen.
              while (!FOpen)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              const QByteArray file = ReadAudioFixture("tone2s.mp3");
              // A header with the file's size, then the whole file.
              Connection.Send(TRawTestServer::Head(200, "OK", file.size()));
              Connection.Send(std::string_view(file.constData(), std::size_t(file.size())));
          })
    {
    }
    // Lets any handler still waiting go before FServer is destroyed, since the destructor body
    // runs before the members are destroyed.
    ~TGatedServer() { FOpen = true; }
    QString URL() const { return FServer.URL(QStringLiteral("/tone2s.mp3")); }
    bool Connected() const { return !FServer.Requests().empty(); }
    void Open() { FOpen = true; }

private:
    std::atomic<bool> FOpen {false};
    TRawTestServer FServer;
};

// A pause while the track connects holds it when it arrives; a resume lets
// it start, at once or when it comes; a stop ends the connection.
TEST_F(AudioPlayerRealTimeTest, APauseWhileConnectingHoldsTheTrackWhenItArrives)
{
    struct TCase
    {
        const char *Name;
        bool ResumeBeforeArrival;
        bool StopBeforeArrival;
        std::vector<std::string> Names; // the player's events up to the arrival (and a resume after it)
    };
    const TCase cases[] = {
        {"paused", false, false, {"connect", "pause", "url", "resume"}},
        {"resumed before it came", true, false, {"connect", "pause", "resume", "url"}},
        {"stopped", false, true, {"connect", "pause", "stop"}},
    };
    for (const TCase &c : cases) {
        // A fresh gated server per case; leaving the iteration destroys it, which releases any
        // answer still held.
        TGatedServer gated;
        FLog.Entries.clear();
        AudioPlayer->PlayURL(gated.URL());
        ASSERT_TRUE(WaitForEvent("connect")) << c.Name;
        // Waits until the server has the request, so the pause lands while connecting.
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return gated.Connected(); })) << c.Name;
        AudioPlayer->PauseOrResume();
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPaused) << c.Name;
        if (c.ResumeBeforeArrival) {
            AudioPlayer->PauseOrResume();
            // A resume before the arrival returns to psConnecting, not psPlaying.
            EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psConnecting) << c.Name;
        }
        if (c.StopBeforeArrival) {
            AudioPlayer->Stop();
            // The answer is released after the stop; it must not start the track.
            gated.Open();
            EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped) << c.Name;
            EXPECT_EQ(FLog.Steps(), c.Names) << c.Name;
            continue;
        }
        gated.Open();
        ASSERT_TRUE(WaitForEvent("url")) << c.Name;
        if (!c.ResumeBeforeArrival) {
            EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPaused) << c.Name;
            // The channel's position must stay at 0 for 1.5 s, so WaitFor is expected to time out
            // here.
            EXPECT_FALSE(
                TestEnvironment::WaitFor([] { return AudioLibrary::ChannelGetPosition(AudioPlayer->Channel()) > 0; },
                    std::chrono::milliseconds(1500)))
                << c.Name << ": it does not play while paused";
            // The resume the paused case expects after the arrival.
            AudioPlayer->PauseOrResume();
        }
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPlaying) << c.Name;
        // A position tick shows that the track plays.
        EXPECT_TRUE(WaitForEvent("position")) << c.Name << ": it plays";
        const auto names = FLog.Steps();
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + std::ptrdiff_t(c.Names.size())), c.Names)
            << c.Name;
        AudioPlayer->Stop();
    }
}

// Well inside the default net time-out of 10 s: a connection that only ended
// at the time-out would miss it.
constexpr auto PromptDeadline = std::chrono::seconds(3);

TEST_F(AudioPlayerTest, StopWhileConnectingEndsTheConnectionAtOnce)
{
    TSilentServer silent;
    AudioPlayer->PlayURL(silent.URL());
    ASSERT_TRUE(WaitForEvent("connect"));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return silent.Connected(); }));
    AudioPlayer->Stop();
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped);
    // The silent server must see its connection closed well before the 10 s time-out.
    EXPECT_TRUE(TestEnvironment::WaitFor([&] { return silent.Closed() == 1; }, PromptDeadline));
    // The globals are freed before the check, so any event raised while tearing down would also
    // show in the log.
    FGlobals.reset();
    EXPECT_EQ(FLog.Names(), (std::vector<std::string> {"connect", "stop"}));
}

TEST_F(AudioPlayerTest, FreeingThePlayerWhileConnectingAbortsWithoutAnError)
{
    TAudioTestServer server;
    TSilentServer silent;
    // The second PlayURL supersedes the first at once; the silent connection is the one under way
    // when the globals are freed.
    AudioPlayer->PlayURL(server.URL(QStringLiteral("tone2s.mp3")));
    AudioPlayer->PlayURL(silent.URL());
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return silent.Connected(); }));
    FGlobals.reset();
    EXPECT_TRUE(TestEnvironment::WaitFor([&] { return silent.Closed() == 1; }, PromptDeadline));
    EXPECT_EQ(FLog.Count("url"), 0);
    EXPECT_EQ(FLog.Count("error"), 0) << "the program's own abort is no connection error";
}

TEST_F(AudioPlayerTest, AConnectionThatMakesNoRealProgressEndsInAConnectionError)
{
    TAudioTestServer server;
    // A 1000 ms net time-out, so the trickling answer ends as no progress within PromptDeadline.
    ASSERT_TRUE(AudioLibrary::SetConfig(AudioLibrary::TConfigOption::coNetTimeout, 1000));
    AudioPlayer->PlayURL(server.URL(QStringLiteral("trickle/tone1s.mp3")));
    EXPECT_TRUE(TestEnvironment::WaitFor([&] { return FLog.Count("error") == 1; }, PromptDeadline));
    // Restores the 10000 ms default for later tests; this line runs even when the wait above
    // fails, since EXPECT does not return.
    AudioLibrary::SetConfig(AudioLibrary::TConfigOption::coNetTimeout, 10000);
    // One connect and one error: PlayURL made no second attempt.
    EXPECT_EQ(FLog.Names(), (std::vector<std::string> {"connect", "error"}));
}

TEST_F(AudioPlayerRealTimeTest, AFilePlayedWhileAConnectionIsPendingPlaysOn)
{
    TSilentServer silent;
    // Item 0 connects to the silent server, which never answers.
    PlayList(1, Items(VKItem(1, silent.URL()), LocalItem(2, AudioFixture("tone2s.mp3"))));
    ASSERT_TRUE(WaitForEvent("connect"));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return silent.Connected(); }));
    // Switching to the local file gives up the pending connection.
    AudioPlayer->Play(1);
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPlaying);
    EXPECT_TRUE(TestEnvironment::WaitFor([&] { return silent.Closed() == 1; }, PromptDeadline))
        << "the connection is given up";
    // The pending connection's result has come once the player is gone; it changed nothing.
    FGlobals.reset();
    // The file started at index 1, and the single stop is the last event logged, with no Stop
    // called by the test.
    EXPECT_EQ(FLog.Names(), (std::vector<std::string> {"connect", "file", "stop"}));
    EXPECT_EQ(FLog.Values("file"), std::vector<int> {1});
}

} // namespace
