// The player controller on its own: the real player with a null sink, and the
// settings in a file of the test's own.
#include "app/control/TPlayerControllerUnit.h"
#include "app/globals/TGlobalObjectsUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "playback/AudioTestSupport.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "playback/TPlaybackOrderUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "settings/TVariantUnit.h"
#include "support/TestEnvironment.h"
#include "tracks/records/QelmTypesUnit.h"

#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using TestEnvironment::WaitFor;

// Titles in failure messages as text.
void PrintTo(const QString &Text, std::ostream *Stream)
{
    *Stream << '"' << Text.toStdString() << '"';
}

namespace {

constexpr int TrackSeconds = 10;

class PlayerControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Globals = std::make_unique<TGlobalObjects>();
        Visible.Tag = 7;
        for (int aid = 1; aid <= 3; ++aid) {
            TSavedTrackRecord record;
            record.AID = aid;
            record.Title = QStringLiteral("Saved %1").arg(aid);
            record.Duration = TrackSeconds;
            record.FilePath = AudioFixture("tone10s.mp3");
            Visible.Add(std::make_unique<TLocalVKAudioPlaylistItem>(record));
            // My Music's tracks are another owner's: only the owner tells them apart.
            record.OwnerID = MusicOwner;
            MyMusic.Add(std::make_unique<TLocalVKAudioPlaylistItem>(record));
        }
        MyMusic.Tag = 8;
        Open();
    }

    void TearDown() override
    {
        Controller.reset();
        Globals.reset();
        THierarchicalSingleton::DoDestroy();
    }

    // A controller as the window makes one at its start, telling Told what changes.
    void Open()
    {
        Controller = std::make_unique<TPlayerController>();
        Controller->VisiblePlaylist = [this] { return VisibleShown ? &Visible : nullptr; };
        // The visible list stands for the downloads.
        Controller->SessionPlaylist = [this](TSessionList List) -> const TAudioPlaylist * {
            return List == TSessionList::slMyMusic ? &MyMusic : &Visible;
        };
        TPlayerController *controller = Controller.get();
        QObject::connect(controller, &TPlayerController::VolumeChanged,
            [this](int Value) { Told << QStringLiteral("volume %1").arg(Value); });
        QObject::connect(controller, &TPlayerController::MutedChanged,
            [this](bool Value) { Told << QStringLiteral("muted %1").arg(Value); });
        QObject::connect(controller, &TPlayerController::RepeatChanged,
            [this](bool Value) { Told << QStringLiteral("repeat %1").arg(Value); });
        QObject::connect(controller, &TPlayerController::ShuffleChanged,
            [this](bool Value) { Told << QStringLiteral("shuffle %1").arg(Value); });
        Controller->RestoreVolume();
        Told.clear();
    }

    // What the settings file holds, read afresh as after a restart.
    static TQelmSettings *Stored()
    {
        delete GetInstance<TQelmSettings>();
        return GetInstance<TQelmSettings>();
    }

    // The program starts again over the same settings file.
    void StartAgain()
    {
        Controller.reset();
        Globals.reset();
        Globals = std::make_unique<TGlobalObjects>();
        Stored();
        Open();
    }

    // The window closes and the program starts again, taking up its session.
    void Restart()
    {
        Controller->StoreSession();
        StartAgain();
        Controller->RestoreSession();
    }

    bool StoreWaits() const { return Controller->findChild<QTimer *>()->isActive(); }

    static bool Steady(TAudioPlayerState State)
    {
        return WaitFor([State] { return AudioPlayer->State() == State; });
    }

    TTempUserFolders Folders;
    std::unique_ptr<TGlobalObjects> Globals;
    std::unique_ptr<TPlayerController> Controller;
    static constexpr int MusicOwner = 5;
    TAudioPlaylist Visible;
    TAudioPlaylist MyMusic;
    bool VisibleShown = true;
    QStringList Told;
};

} // namespace

// Every intent gives the player the calls it means, from each state it may
// find: Play from a stop starts the list in view, the pop-up's toggle never does.
TEST_F(PlayerControllerTest, IntentsDriveThePlayerFromEachState)
{
    using enum TAudioPlayerState;
    struct TIntent
    {
        const char *Name;
        TAudioPlayerState From;
        std::function<void(TPlayerController &)> Ask;
        TAudioPlayerState State;
        int Index; // the player's current track afterwards; -1 for none
    };
    const TIntent intents[] = {
        {"PlayPause from a stop", psStopped, [](auto &C) { C.PlayPause(); }, psPlaying, 0},
        {"Play from a stop", psStopped, [](auto &C) { C.Play(); }, psPlaying, 0},
        {"PauseOrResume from a stop", psStopped, [](auto &C) { C.PauseOrResume(); }, psStopped, -1},
        {"Pause from a stop", psStopped, [](auto &C) { C.Pause(); }, psStopped, -1},
        {"PlayPause while playing", psPlaying, [](auto &C) { C.PlayPause(); }, psPaused, 0},
        {"PauseOrResume while playing", psPlaying, [](auto &C) { C.PauseOrResume(); }, psPaused, 0},
        {"Pause while playing", psPlaying, [](auto &C) { C.Pause(); }, psPaused, 0},
        {"Play while playing", psPlaying, [](auto &C) { C.Play(); }, psPlaying, 0},
        {"PlayPause while paused", psPaused, [](auto &C) { C.PlayPause(); }, psPlaying, 0},
        {"Play while paused", psPaused, [](auto &C) { C.Play(); }, psPlaying, 0},
        {"Pause while paused", psPaused, [](auto &C) { C.Pause(); }, psPaused, 0},
        {"Next", psPlaying, [](auto &C) { C.Next(); }, psPlaying, 1},
        {"Previous from the first", psPlaying, [](auto &C) { C.Previous(); }, psPlaying, 2},
        {"Stop", psPaused, [](auto &C) { C.Stop(); }, psStopped, -1},
        {"a list from its third track", psStopped, [this](auto &C) { C.PlayList(Visible, 2); }, psPlaying, 2},
        {"a list from a track it lacks", psStopped, [this](auto &C) { C.PlayList(Visible, 3); }, psStopped, -1},
    };
    for (const TIntent &intent : intents) {
        AudioPlayer->Stop();
        // Another list played last: Play starts the visible one from its start.
        AudioPlayer->Playlist()->Tag = 0;
        if (intent.From != psStopped) {
            Controller->PlayList(Visible, 0);
            ASSERT_TRUE(Steady(psPlaying)) << intent.Name;
        }
        if (intent.From == psPaused)
            AudioPlayer->Pause();
        ASSERT_EQ(AudioPlayer->State(), intent.From) << intent.Name;
        intent.Ask(*Controller);
        EXPECT_TRUE(Steady(intent.State)) << intent.Name;
        const int index = AudioPlayer->State() == psStopped ? -1 : AudioPlayer->CurrentPlaylistIndex();
        EXPECT_EQ(index, intent.Index) << intent.Name;
        if (intent.Index >= 0) {
            EXPECT_EQ(AudioPlayer->Playlist()->Tag, Visible.Tag) << intent.Name;
        }
    }

    // Nothing in view: Play from a stop starts nothing.
    AudioPlayer->Stop();
    VisibleShown = false;
    Controller->PlayPause();
    Controller->Play();
    EXPECT_EQ(AudioPlayer->State(), psStopped);
}

// Seeks stay within the playing track; stopped, nothing seeks.
TEST_F(PlayerControllerTest, SeeksStayWithinTheTrack)
{
    Controller->SeekBy(3);
    EXPECT_EQ(AudioPlayer->PlayingPosition(), 0) << "stopped";
    Controller->PlayPause();
    ASSERT_TRUE(Steady(TAudioPlayerState::psPlaying));
    Controller->Pause();
    const std::pair<std::function<void()>, int> seeks[] = {
        {[this] { Controller->SeekTo(4); }, 4},
        {[this] { Controller->SeekBy(3); }, 7},
        {[this] { Controller->SeekBy(-20); }, 0},
        {[this] { Controller->SeekBy(60); }, TrackSeconds - 1},
    };
    for (const auto &[seek, position] : seeks) {
        seek();
        EXPECT_EQ(AudioPlayer->PlayingPosition(), position);
    }
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPaused);
}

// Previous restarts a track played longer than a few seconds, playing or
// paused; sooner it goes back, from the first track to the last.
TEST_F(PlayerControllerTest, PreviousRestartsATrackUnderWayAndGoesBackEarlier)
{
    using enum TAudioPlayerState;
    struct TCase
    {
        int Index;
        int Position;
        TAudioPlayerState State;
        int ExpectedIndex; // the track then under way, from its start
        TAudioPlayerState ExpectedState;
    };
    const TCase cases[] = {
        {1, 1, psPlaying, 0, psPlaying},
        {1, 3, psPlaying, 0, psPlaying},
        {1, 4, psPlaying, 1, psPlaying},
        {1, 5, psPlaying, 1, psPlaying},
        {1, 5, psPaused, 1, psPaused},
        {1, 1, psPaused, 0, psPlaying},
        {0, 1, psPlaying, 2, psPlaying},
        {0, 5, psPlaying, 0, psPlaying},
    };
    for (const TCase &c : cases) {
        const std::string name = "#" + std::to_string(c.Index) + " at " + std::to_string(c.Position) + " s"
            + (c.State == psPaused ? ", paused" : ", playing");
        Controller->PlayList(Visible, c.Index);
        ASSERT_TRUE(Steady(psPlaying)) << name;
        if (c.State == psPaused)
            Controller->Pause();
        Controller->SeekTo(c.Position);
        ASSERT_EQ(AudioPlayer->PlayingPosition(), c.Position) << name;
        Controller->Previous();
        EXPECT_TRUE(Steady(c.ExpectedState)) << name;
        EXPECT_EQ(AudioPlayer->CurrentPlaylistIndex(), c.ExpectedIndex) << name;
        EXPECT_LT(AudioPlayer->PlayingPosition(), TPlayerController::PreviousRestartsAfter) << name;
    }
}

// Steps (keys, the wheel, the desktop) are written once they stop, a drag
// once it ends, a step still waiting at the end at once; the store's timer
// runs only while a write waits.
TEST_F(PlayerControllerTest, TheVolumeIsWrittenOncePerBurstAndOncePerDrag)
{
    EXPECT_EQ(Controller->Volume(), 50) << "the stored default";
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), 0.50f);
    EXPECT_FALSE(StoreWaits());
    struct TBurst
    {
        const char *Name;
        std::function<void(int Step)> Move;
        int Volume; // after the burst
    };
    const TBurst bursts[] = {
        {"steps down", [this](int) { Controller->StepVolume(-5); }, 30},
        {"steps up", [this](int) { Controller->StepVolume(5); }, 50},
        {"the desktop's", [this](int Step) { Controller->SetVolume(70 + Step); }, 73},
    };
    for (const TBurst &burst : bursts) {
        const double stored = Stored()->Volume();
        for (int step = 0; step < 4; ++step) {
            burst.Move(step);
            EXPECT_FLOAT_EQ(AudioPlayer->Volume(), float(Controller->Volume()) / 100) << burst.Name;
            EXPECT_EQ(Stored()->Volume(), stored) << burst.Name << ": written at step " << step;
            EXPECT_TRUE(StoreWaits()) << burst.Name;
        }
        EXPECT_EQ(Controller->Volume(), burst.Volume) << burst.Name;
        ASSERT_TRUE(WaitFor([this] { return !StoreWaits(); })) << burst.Name;
        EXPECT_EQ(Stored()->Volume(), double(burst.Volume)) << burst.Name;
    }

    for (int position : {60, 40, 20}) {
        Controller->SetVolume(position, TVolumeMove::vmDrag);
        EXPECT_FLOAT_EQ(AudioPlayer->Volume(), float(position) / 100) << "the player follows the drag";
        EXPECT_FALSE(StoreWaits()) << "nothing waits while dragged";
        EXPECT_EQ(Stored()->Volume(), 73.0) << "nothing written while dragged";
    }
    Controller->EndVolumeDrag();
    EXPECT_EQ(Stored()->Volume(), 20.0);

    Controller->StepVolume(5);
    Controller->StorePendingVolume();
    EXPECT_FALSE(StoreWaits());
    EXPECT_EQ(Stored()->Volume(), 25.0) << "kept at the end";

    Controller->SetVolume(250);
    EXPECT_EQ(Controller->Volume(), 100);
    for (int step = 0; step < 25; ++step)
        Controller->StepVolume(-5);
    EXPECT_EQ(Controller->Volume(), 0);
    // Each change told once; the steps below 0 change nothing and tell nothing.
    EXPECT_EQ(Told.count(), 37) << Told.join(u',').toStdString();
    EXPECT_EQ(Told.mid(Told.count() - 2), QStringList({QStringLiteral("volume 5"), QStringLiteral("volume 0")}));
}

// The mute is stored at once; moving the volume unmutes, a step down keeps
// the mute, a step up unmutes where the user was; a restart brings both back.
TEST_F(PlayerControllerTest, TheMuteIsStoredAndAMoveOfTheVolumeUnmutes)
{
    Controller->SetVolume(60);
    Controller->SetMuted(true);
    EXPECT_TRUE(AudioPlayer->MuteFlag());
    EXPECT_TRUE(Stored()->MuteFlag());
    Controller->SetMuted(true);
    Controller->StepVolume(-5);
    EXPECT_TRUE(AudioPlayer->MuteFlag()) << "a step down keeps the mute";
    EXPECT_EQ(Controller->Volume(), 60);
    Controller->StepVolume(5);
    EXPECT_FALSE(AudioPlayer->MuteFlag()) << "a step up unmutes";
    EXPECT_FALSE(Stored()->MuteFlag());
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), 0.60f) << "where the user was";
    Controller->SetMuted(true);
    Controller->SetVolume(60);
    EXPECT_FALSE(AudioPlayer->MuteFlag()) << "a move to the same level unmutes too";
    Controller->SetMuted(true);
    Controller->SetVolume(30, TVolumeMove::vmDrag);
    EXPECT_FALSE(AudioPlayer->MuteFlag());
    EXPECT_FALSE(Stored()->MuteFlag());
    EXPECT_EQ(Told.join(u','), QStringLiteral("volume 60,muted 1,muted 0,muted 1,muted 0,muted 1,muted 0,volume 30"));

    Controller->EndVolumeDrag();
    Controller->SetMuted(true);
    StartAgain();
    EXPECT_EQ(Controller->Volume(), 30);
    EXPECT_TRUE(Controller->Muted());
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), 0.30f);
    EXPECT_TRUE(AudioPlayer->MuteFlag());
}

// Repeat and shuffle reach the player's order, each change told once.
TEST_F(PlayerControllerTest, RepeatAndShuffleReachThePlaybackOrder)
{
    const TPlaybackOrder &order = *AudioPlayer->PlaybackOrder();
    Controller->SetRepeat(true);
    EXPECT_TRUE(order.IsRepeat());
    EXPECT_TRUE(Controller->Repeat());
    Controller->SetRepeat(true);
    Controller->SetShuffle(true);
    EXPECT_TRUE(order.IsShuffle());
    EXPECT_TRUE(Controller->Shuffle());
    Controller->SetShuffle(false);
    EXPECT_FALSE(order.IsShuffle());
    Controller->SetRepeat(false);
    EXPECT_FALSE(order.IsRepeat());
    EXPECT_EQ(Told.join(u','), QStringLiteral("repeat 1,shuffle 1,shuffle 0,repeat 0"));
}

// A restart takes the session up where it was left: the list, the track, the
// position, paused, repeat and shuffle; nothing sounds until asked.
TEST_F(PlayerControllerTest, TheSessionIsTakenUpAfterARestart)
{
    struct TCase
    {
        const char *Name;
        TSessionList List;
        int Index;
        bool Repeat;
        bool Shuffle;
        bool Pause; // paused before the end; else playing at the end
    };
    const TCase cases[] = {
        {"the downloads, paused", TSessionList::slDownloads, 1, true, false, true},
        {"My Music, playing at the end", TSessionList::slMyMusic, 2, false, true, false},
    };
    for (const TCase &c : cases) {
        const TAudioPlaylist &list = c.List == TSessionList::slMyMusic ? MyMusic : Visible;
        Controller->PlayList(list, c.Index);
        ASSERT_TRUE(Steady(TAudioPlayerState::psPlaying)) << c.Name;
        Controller->SetRepeat(c.Repeat);
        Controller->SetShuffle(c.Shuffle);
        Controller->SeekTo(6);
        if (c.Pause)
            Controller->Pause();
        Restart();
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped) << c.Name << ": nothing before the list";
        EXPECT_EQ(Controller->Repeat(), c.Repeat) << c.Name;
        EXPECT_EQ(Controller->Shuffle(), c.Shuffle) << c.Name;
        EXPECT_EQ(Told.contains(QStringLiteral("repeat 1")), c.Repeat) << c.Name << ": the buttons are told";
        EXPECT_EQ(Told.contains(QStringLiteral("shuffle 1")), c.Shuffle) << c.Name;

        // The other list coming first takes nothing up.
        const TSessionList other
            = c.List == TSessionList::slMyMusic ? TSessionList::slDownloads : TSessionList::slMyMusic;
        Controller->SessionListLoaded(other);
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped) << c.Name;
        Controller->SessionListLoaded(c.List);
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPaused) << c.Name;
        EXPECT_EQ(AudioPlayer->CurrentPlaylistIndex(), c.Index) << c.Name;
        EXPECT_EQ(AudioPlayer->Playlist()->Tag, list.Tag) << c.Name;
        EXPECT_EQ(AudioPlayer->PlayingPosition(), 6) << c.Name;
        // Paused means the stream holds still: a resume plays on from there.
        Controller->Play();
        ASSERT_TRUE(Steady(TAudioPlayerState::psPlaying)) << c.Name;
        EXPECT_GE(AudioPlayer->PlayingPosition(), 6) << c.Name;
        // Once: a later load of the same list changes nothing.
        Controller->Stop();
        Controller->SessionListLoaded(c.List);
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped) << c.Name;
    }
}

// What cannot be taken up leaves a stop, quietly: a fresh profile, a track
// that is gone, damaged or impossible stored values, a track the user started first.
TEST_F(PlayerControllerTest, ASessionThatCannotBeTakenUpLeavesAStop)
{
    struct TCase
    {
        const char *Name;
        const char *Session; // null: nothing stored
        const char *Flags; // the stored repeat and shuffle; null: nothing stored
        std::function<void()> Before; // after the start, before the list comes
    };
    const TCase cases[] = {
        {"a fresh profile", nullptr, nullptr, {}},
        {"a track that is gone", "2 0 9 3", nullptr, {}},
        {"a track of another owner", "2 5 2 3", nullptr, {}},
        {"garbage", "garbage", "maybe", {}},
        {"flags stored as text", nullptr, "1", {}},
        {"a part missing", "2 0 2", "", {}},
        {"a part not a number", "2 0 x 3", "2.5.1", {}},
        {"no such list", "7 0 2 3", nullptr, {}},
        {"no list", "0 0 2 3", nullptr, {}},
        {"a negative position", "2 0 2 -4", nullptr, {}},
        {"past the track's end", "2 0 2 10", nullptr, {}},
        {"a track the user started first", "2 0 2 3", nullptr, [this] { Controller->PlayList(Visible, 0); }},
    };
    for (const TCase &c : cases) {
        Controller->Stop();
        auto *settings = GetInstance<TQelmSettings>();
        settings->ClearSource();
        if (c.Session)
            settings->SetValue(QStringLiteral("Session"), TVariant::FromString(QLatin1String(c.Session)));
        if (c.Flags) {
            settings->SetValue(QStringLiteral("RepeatFlag"), TVariant::FromString(QLatin1String(c.Flags)));
            settings->SetValue(QStringLiteral("ShuffleFlag"), TVariant::FromString(QLatin1String(c.Flags)));
        }
        StartAgain();
        Controller->RestoreSession();
        EXPECT_FALSE(Controller->Repeat()) << c.Name;
        EXPECT_FALSE(Controller->Shuffle()) << c.Name;
        EXPECT_TRUE(Told.isEmpty()) << c.Name << ": " << Told.join(u',').toStdString();
        if (c.Before)
            c.Before();
        const TAudioPlayerState state = AudioPlayer->State();
        Controller->SessionListLoaded(TSessionList::slDownloads);
        Controller->SessionListLoaded(TSessionList::slMyMusic);
        EXPECT_EQ(AudioPlayer->State(), state) << c.Name;
        if (c.Before) {
            EXPECT_EQ(AudioPlayer->CurrentPlaylistIndex(), 0) << c.Name << ": what the user chose plays on";
        }
    }
}

// A list played that cannot be taken up (a search, a page) leaves no track
// stored; a stop keeps the last one stored.
TEST_F(PlayerControllerTest, OnlyTheListsThatComeBackAreStored)
{
    Controller->PlayList(Visible, 1);
    ASSERT_TRUE(Steady(TAudioPlayerState::psPlaying));
    Controller->Stop();
    EXPECT_EQ(Stored()->Session().AID, 2) << "a stop keeps the last track";
    TAudioPlaylist search;
    search.Tag = 9;
    search.Add(CloneOf(*Visible.getItem(0)));
    Controller->PlayList(search, 0);
    ASSERT_TRUE(Steady(TAudioPlayerState::psPlaying));
    Restart();
    Controller->SessionListLoaded(TSessionList::slDownloads);
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped);
}

namespace {

// A track of another list (a search, the pages, a dropped file) by its title.
std::unique_ptr<TCustomPlaylistItem> Track(const char *Title, const char *File = "tone10s.mp3")
{
    auto item = std::make_unique<TLocalFilePlaylistItem>(AudioFixture(File));
    item->Title = QLatin1String(Title);
    return item;
}

// "A,B" as a list of titles.
QStringList TitleList(const char *Titles)
{
    return QString::fromLatin1(Titles).split(u',');
}

QStringList Titles(const TAudioPlaylist &List)
{
    QStringList titles;
    for (int i = 0; i < List.Count(); ++i)
        titles << List.getItem(i)->Title;
    return titles;
}

QString PlayingTitle()
{
    const TCustomPlaylistItem *item = AudioPlayer->CurrentPlaylistItem();
    return item ? item->Title : QString();
}

// The titles of the list's tracks after Index in the order the player keeps.
QStringList OrderAfter(const TAudioPlaylist &List, int Index, int Count)
{
    const std::vector<int> &order = AudioPlayer->PlaybackOrder()->OrderList();
    auto at = std::find(order.begin(), order.end(), Index) - order.begin();
    QStringList titles;
    for (int i = 1; i <= Count; ++i)
        titles << List.getItem(order[std::size_t(at + i) % order.size()])->Title;
    return titles;
}

} // namespace

// Play next puts a track first, Add to queue last; a track comes out of the
// queue, or moves within it, by its place; places outside change nothing and
// tell nothing.
TEST_F(PlayerControllerTest, TheQueueTakesTracksFirstOrLastAndGivesThemUpOrMovesThem)
{
    int told = 0;
    QObject::connect(Controller.get(), &TPlayerController::QueueChanged, [&told] { ++told; });
    struct TStep
    {
        const char *Name;
        std::function<void(TPlayerController &)> Do;
        const char *Queue; // the titles afterwards
        bool Told;
    };
    const TStep steps[] = {
        {"add A", [](auto &C) { C.AddToQueue(*Track("A")); }, "A", true},
        {"add B", [](auto &C) { C.AddToQueue(*Track("B")); }, "A,B", true},
        {"play C next", [](auto &C) { C.PlayNext(*Track("C")); }, "C,A,B", true},
        {"add a list", [this](auto &C) { C.AddToQueue(Visible); }, "C,A,B,Saved 1,Saved 2,Saved 3", true},
        {"add an empty list", [](auto &C) { C.AddToQueue(TAudioPlaylist()); }, "C,A,B,Saved 1,Saved 2,Saved 3", false},
        {"move the first to the last", [](auto &C) { C.MoveInQueue(0, 5); }, "A,B,Saved 1,Saved 2,Saved 3,C", true},
        {"move the last to the second", [](auto &C) { C.MoveInQueue(5, 1); }, "A,C,B,Saved 1,Saved 2,Saved 3", true},
        {"move onto itself", [](auto &C) { C.MoveInQueue(2, 2); }, "A,C,B,Saved 1,Saved 2,Saved 3", false},
        {"move past the end", [](auto &C) { C.MoveInQueue(0, 6); }, "A,C,B,Saved 1,Saved 2,Saved 3", false},
        {"move from before the start", [](auto &C) { C.MoveInQueue(-1, 0); }, "A,C,B,Saved 1,Saved 2,Saved 3", false},
        {"remove the fourth", [](auto &C) { C.RemoveFromQueue(3); }, "A,C,B,Saved 2,Saved 3", true},
        {"remove past the end", [](auto &C) { C.RemoveFromQueue(5); }, "A,C,B,Saved 2,Saved 3", false},
        {"remove the first", [](auto &C) { C.RemoveFromQueue(0); }, "C,B,Saved 2,Saved 3", true},
    };
    for (const TStep &step : steps) {
        told = 0;
        step.Do(*Controller);
        EXPECT_EQ(Titles(Controller->Queue()).join(u','), QLatin1String(step.Queue)) << step.Name;
        EXPECT_EQ(told, step.Told ? 1 : 0) << step.Name;
    }
    // Copies: the list they came from may go.
    EXPECT_NE(Controller->Queue().getItem(2), Visible.getItem(1));
}

// Next plays the queue first to last, ahead of the list's order, which then
// goes on from the track before the queue, shuffled or not; the desktop's
// media controls go through the same Next. Previous from a queued track goes
// back to that track.
TEST_F(PlayerControllerTest, NextPlaysTheQueueAheadOfTheOrder)
{
    for (const bool shuffle : {false, true}) {
        const std::string name = shuffle ? "shuffled" : "in order";
        Controller->SetShuffle(shuffle);
        Controller->PlayList(Visible, 1);
        ASSERT_TRUE(Steady(TAudioPlayerState::psPlaying)) << name;
        Controller->AddToQueue(*Track("A"));
        Controller->AddToQueue(*Track("B"));
        Controller->PlayNext(*Track("C"));
        const QStringList expected = TitleList("C,A,B") + OrderAfter(Visible, 1, 2);
        QStringList played;
        for (int i = 0; i < expected.count(); ++i) {
            const QString before = PlayingTitle();
            Controller->Next();
            ASSERT_TRUE(WaitFor([&] {
                return AudioPlayer->State() == TAudioPlayerState::psPlaying && PlayingTitle() != before;
            })) << name;
            played << PlayingTitle();
            if (i < 3) {
                EXPECT_TRUE(AudioPlayer->PlayingQueued()) << name;
                EXPECT_EQ(Controller->Queue().Count(), 2 - i) << name << ": taken out as it starts";
            }
        }
        EXPECT_EQ(played, expected) << name;

        Controller->PlayNext(*Track("D"));
        Controller->Next();
        ASSERT_TRUE(WaitFor([] { return PlayingTitle() == QLatin1String("D"); })) << name;
        const QString listTrack = expected.last();
        Controller->Previous();
        ASSERT_TRUE(WaitFor([&] { return PlayingTitle() == listTrack; })) << name << ": back to the list's track";
        EXPECT_FALSE(AudioPlayer->PlayingQueued()) << name;
    }
}

// Play from a stop plays the queue first, then the list in view from its start.
TEST_F(PlayerControllerTest, PlayFromAStopPlaysTheQueueFirst)
{
    Controller->AddToQueue(*Track("A"));
    Controller->Play();
    ASSERT_TRUE(Steady(TAudioPlayerState::psPlaying));
    EXPECT_EQ(PlayingTitle(), QStringLiteral("A"));
    EXPECT_EQ(AudioPlayer->Playlist()->Tag, Visible.Tag);
    Controller->Next();
    EXPECT_TRUE(WaitFor([] { return PlayingTitle() == QLatin1String("Saved 1"); }));
}

// A saved track queued and deleted since does not stop the music: the
// queue goes on past it.
TEST_F(PlayerControllerTest, AQueuedSavedTrackWhoseFileIsGoneIsPassedOver)
{
    TSavedTrackRecord gone;
    gone.AID = 9;
    gone.Title = QStringLiteral("Gone");
    gone.Duration = TrackSeconds;
    gone.FilePath = Folders.Root() + QStringLiteral("/Music/deleted.mp3");
    Controller->PlayList(Visible, 0);
    ASSERT_TRUE(Steady(TAudioPlayerState::psPlaying));
    Controller->AddToQueue(TLocalVKAudioPlaylistItem(gone));
    Controller->AddToQueue(*Track("A"));
    Controller->Next();
    EXPECT_TRUE(WaitFor(
        [] { return AudioPlayer->State() == TAudioPlayerState::psPlaying && PlayingTitle() == QLatin1String("A"); }));
    EXPECT_EQ(Controller->Queue().Count(), 0);
}

namespace {

// The tracks play as fast as they decode, so that they end by themselves.
class PlayerQueueTrackEndTest : public PlayerControllerTest
{
protected:
    TAudioSinkOverride Sink {FastSink};
};

} // namespace

// A track that ends goes on to the queue first to last, then to the list's
// order from where it was; repeat holds the track in hand, queued or not.
TEST_F(PlayerQueueTrackEndTest, TracksThatEndGoOnThroughTheQueue)
{
    struct TCase
    {
        const char *Name;
        bool Shuffle;
        bool Repeat;
    };
    const TCase cases[] = {{"in order", false, false}, {"shuffled", true, false}, {"repeated", false, true}};
    for (const TCase &c : cases) {
        Controller->Stop();
        Controller->SetShuffle(c.Shuffle);
        Controller->SetRepeat(c.Repeat);
        Controller->AddToQueue(*Track("A", "tone1s.mp3"));
        Controller->PlayNext(*Track("B", "tone1s.mp3"));
        // The order the list will play in, before it plays.
        AudioPlayer->SetPlaylist(&Visible);
        const QStringList expected
            = c.Repeat ? TitleList("Saved 2,Saved 2,Saved 2") : TitleList("Saved 2,B,A") + OrderAfter(Visible, 1, 2);
        QStringList played;
        const auto token = AudioPlayer->OnChange.Add([&](TObject *, TAudioPlayerChange Change) {
            if (Change != TAudioPlayerChange::pcTrack || played.count() == expected.count())
                return;
            played << PlayingTitle();
            if (played.count() == expected.count())
                AudioPlayer->Pause();
        });
        Controller->PlayList(Visible, 1);
        EXPECT_TRUE(WaitFor([&] { return played.count() == expected.count(); })) << c.Name;
        AudioPlayer->OnChange.Remove(token);
        EXPECT_EQ(played, expected) << c.Name;
        EXPECT_EQ(Controller->Queue().Count(), c.Repeat ? 2 : 0) << c.Name;
        while (Controller->Queue().Count() > 0)
            Controller->RemoveFromQueue(0);
    }
}
