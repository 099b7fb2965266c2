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
#include "support/TestEnvironment.h"
#include "tracks/records/QelmTypesUnit.h"

#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using TestEnvironment::WaitFor;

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
        }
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

    bool StoreWaits() const { return Controller->findChild<QTimer *>()->isActive(); }

    static bool Steady(TAudioPlayerState State)
    {
        return WaitFor([State] { return AudioPlayer->State() == State; });
    }

    TTempUserFolders Folders;
    std::unique_ptr<TGlobalObjects> Globals;
    std::unique_ptr<TPlayerController> Controller;
    TAudioPlaylist Visible;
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
    Controller.reset();
    Globals.reset();
    Globals = std::make_unique<TGlobalObjects>();
    Stored();
    Open();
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
