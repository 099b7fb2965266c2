#include "app/control/TPlayerControllerUnit.h"

#include "app/application/ApplicationUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "playback/TPlaybackOrderUnit.h"
#include "settings/TQelmSettingsUnit.h"

#include <QTimer>

TPlayerController::TPlayerController() : FVolumeStoreTimer(new QTimer(this))
{
    FVolumeStoreTimer->setSingleShot(true);
    FVolumeStoreTimer->setInterval(VolumeStoreDelay);
    connect(FVolumeStoreTimer, &QTimer::timeout, this, Application::Guarded([this] { StoreVolume(); }));
}

void TPlayerController::Play()
{
    if (AudioPlayer->State() == TAudioPlayerState::psStopped)
        PlayVisibleList();
    else if (AudioPlayer->State() == TAudioPlayerState::psPaused)
        AudioPlayer->Resume();
}

void TPlayerController::Pause()
{
    if (AudioPlayer->State() == TAudioPlayerState::psPlaying || AudioPlayer->State() == TAudioPlayerState::psConnecting)
        AudioPlayer->Pause();
}

void TPlayerController::PlayPause()
{
    if (AudioPlayer->State() == TAudioPlayerState::psStopped)
        PlayVisibleList();
    else
        AudioPlayer->PauseOrResume();
}

void TPlayerController::PauseOrResume()
{
    AudioPlayer->PauseOrResume();
}

void TPlayerController::Stop()
{
    AudioPlayer->Stop();
}

void TPlayerController::Next()
{
    AudioPlayer->Next();
}

void TPlayerController::Previous()
{
    const TAudioPlayerState state = AudioPlayer->State();
    if ((state == TAudioPlayerState::psPlaying || state == TAudioPlayerState::psPaused)
        && AudioPlayer->PlayingPosition() > PreviousRestartsAfter)
        SeekTo(0);
    else
        AudioPlayer->Previous();
}

void TPlayerController::PlayList(const TAudioPlaylist &List, int Index)
{
    AudioPlayer->SetPlaylist(&List);
    if (Index >= 0 && Index < AudioPlayer->Playlist()->Count())
        AudioPlayer->Play(Index);
}

void TPlayerController::PlayVisibleList()
{
    if (const TAudioPlaylist *list = VisiblePlaylist ? VisiblePlaylist() : nullptr)
        PlayList(*list, 0);
}

void TPlayerController::SeekTo(int Seconds)
{
    AudioPlayer->SetPlayingPosition(Seconds);
}

void TPlayerController::SeekBy(int Seconds)
{
    const TAudioPlayerState state = AudioPlayer->State();
    if (state != TAudioPlayerState::psPlaying && state != TAudioPlayerState::psPaused)
        return;
    const int duration = AudioPlayer->CurrentPlaylistItem() ? AudioPlayer->CurrentPlaylistItem()->Duration : 0;
    SeekTo(qBound(0, AudioPlayer->PlayingPosition() + Seconds, qMax(0, duration - 1)));
}

void TPlayerController::RestoreVolume()
{
    auto *settings = GetInstance<TQelmSettings>();
    FVolume = qBound(0, qRound(settings->Volume()), MaximumVolume);
    FMuted = settings->MuteFlag();
    AudioPlayer->SetVolume(float(FVolume) / float(MaximumVolume));
    AudioPlayer->SetMuteFlag(FMuted);
    Q_EMIT VolumeChanged(FVolume);
    Q_EMIT MutedChanged(FMuted);
}

void TPlayerController::SetVolume(int Value, TVolumeMove Move)
{
    SetMuted(false);
    Value = qBound(0, Value, MaximumVolume);
    if (Value == FVolume)
        return;
    FVolume = Value;
    AudioPlayer->SetVolume(float(FVolume) / float(MaximumVolume));
    if (Move == TVolumeMove::vmStep)
        FVolumeStoreTimer->start();
    Q_EMIT VolumeChanged(FVolume);
}

void TPlayerController::EndVolumeDrag()
{
    StoreVolume();
}

void TPlayerController::StepVolume(int Step)
{
    if (!FMuted)
        SetVolume(FVolume + Step);
    else if (Step > 0)
        SetMuted(false);
}

void TPlayerController::StorePendingVolume()
{
    if (FVolumeStoreTimer->isActive())
        StoreVolume();
}

void TPlayerController::StoreVolume()
{
    FVolumeStoreTimer->stop();
    auto *settings = GetInstance<TQelmSettings>();
    if (settings->Volume() != FVolume)
        settings->SetVolume(FVolume);
}

void TPlayerController::SetMuted(bool Value)
{
    if (Value == FMuted)
        return;
    FMuted = Value;
    AudioPlayer->SetMuteFlag(FMuted);
    GetInstance<TQelmSettings>()->SetMuteFlag(FMuted);
    Q_EMIT MutedChanged(FMuted);
}

bool TPlayerController::Repeat() const
{
    return AudioPlayer->PlaybackOrder()->IsRepeat();
}

void TPlayerController::SetRepeat(bool Value)
{
    if (Value == Repeat())
        return;
    AudioPlayer->PlaybackOrder()->SetIsRepeat(Value);
    Q_EMIT RepeatChanged(Value);
}

bool TPlayerController::Shuffle() const
{
    return AudioPlayer->PlaybackOrder()->IsShuffle();
}

void TPlayerController::SetShuffle(bool Value)
{
    if (Value == Shuffle())
        return;
    AudioPlayer->PlaybackOrder()->SetIsShuffle(Value);
    Q_EMIT ShuffleChanged(Value);
}
