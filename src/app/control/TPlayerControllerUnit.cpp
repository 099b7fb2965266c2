/*
 * Turns requests from the window and from the desktop into calls on the global AudioPlayer, and
 * keeps beside it the volume and mute (mirrored to the stored settings), the repeat and shuffle
 * flags, a play queue and a stored session. The player reaches back in two ways, both set up in
 * the constructor: its OnChange list reports changes to PlayerChanged, which stores the session,
 * and its OnTakeQueued hook pulls the queue's first track as it moves on. Volume steps restart a
 * single-shot timer, so a burst of steps is written once, while a drag is written only at
 * EndVolumeDrag. RestoreSession has to run before the window's lists load, because
 * SessionListLoaded acts only on the session it kept.
 */
#include "app/control/TPlayerControllerUnit.h"

#include "app/application/ApplicationUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "playback/TPlaybackOrderUnit.h"
#include "settings/TQelmSettingsUnit.h"

#include <QTimer>

#include <utility>

// The timer is a child of this object, so Qt deletes it with the controller, and the queue is
// owned here.
TPlayerController::TPlayerController() : FVolumeStoreTimer(new QTimer(this)), FQueue(std::make_unique<TAudioPlaylist>())
{
    FVolumeStoreTimer->setSingleShot(true);
    FVolumeStoreTimer->setInterval(VolumeStoreDelay);
    connect(FVolumeStoreTimer, &QTimer::timeout, this, Application::Guarded([this] { StoreVolume(); }));
    // The token is kept so that the destructor can take this listener off the player's list.
    FPlayerToken = AudioPlayer->OnChange.Add([this](TObject *, TAudioPlayerChange Change) { PlayerChanged(Change); });
    // The player calls this hook when it moves on, so the queue's tracks come ahead of its list's
    // next one.
    AudioPlayer->OnTakeQueued = [this] { return TakeQueued(); };
}

TPlayerController::~TPlayerController()
{
    // The player may be gone already: the window outlives it.
    if (AudioPlayer) {
        // Both hooks capture this, so they must be cleared before the controller goes, or the
        // player would call into a destroyed object.
        AudioPlayer->OnChange.Remove(FPlayerToken);
        AudioPlayer->OnTakeQueued = nullptr;
    }
}

void TPlayerController::Play()
{
    // From a stop this starts the visible list or the queue, and from a pause it resumes. Playing
    // or connecting are left as they are.
    if (AudioPlayer->State() == TAudioPlayerState::psStopped)
        PlayVisibleList();
    else if (AudioPlayer->State() == TAudioPlayerState::psPaused)
        AudioPlayer->Resume();
}

void TPlayerController::Pause()
{
    // Connecting counts as playing here, so a track that is still opening can be paused. Paused
    // and stopped change nothing.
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
    // Example: 5 s into a playing track, 5 > 3, so the track restarts at 0. At 2 s, or while
    // connecting, the player goes back to the previous track.
    if ((state == TAudioPlayerState::psPlaying || state == TAudioPlayerState::psPaused)
        && AudioPlayer->PlayingPosition() > PreviousRestartsAfter)
        SeekTo(0);
    else
        AudioPlayer->Previous();
}

void TPlayerController::PlayList(const TAudioPlaylist &List, int Index)
{
    // The list is set even when Index is out of range. Only a valid Index, checked against the
    // list now held by the player, starts playback.
    AudioPlayer->SetPlaylist(&List);
    if (Index >= 0 && Index < AudioPlayer->Playlist()->Count())
        AudioPlayer->Play(Index);
}

void TPlayerController::PlayVisibleList()
{
    const TAudioPlaylist *list = VisiblePlaylist ? VisiblePlaylist() : nullptr;
    // With an empty queue, the visible list plays from its first track. With no list, nothing
    // happens at all.
    if (FQueue->Count() == 0) {
        if (list)
            PlayList(*list, 0);
        return;
    }
    // The queue first, then the list in view from its start.
    if (list)
        AudioPlayer->SetPlaylist(list);
    // Next takes the queue's first track through OnTakeQueued. The visible list, already set
    // above, is what follows once the queue is empty.
    AudioPlayer->Next();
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
    // Clamped to the last whole second of the track: with a duration of 200, position 195 and +10,
    // the seek goes to 199. With no item or a duration of 0 the bound is 0, so any seek lands at
    // the start.
    SeekTo(qBound(0, AudioPlayer->PlayingPosition() + Seconds, qMax(0, duration - 1)));
}

void TPlayerController::RestoreVolume()
{
    auto *settings = GetInstance<TQelmSettings>();
    // The stored value is rounded and then clamped, so 130 becomes 100. The player takes a
    // fraction, for example 58 / 100 = 0.58.
    FVolume = qBound(0, qRound(settings->Volume()), MaximumVolume);
    FMuted = settings->MuteFlag();
    AudioPlayer->SetVolume(float(FVolume) / float(MaximumVolume));
    AudioPlayer->SetMuteFlag(FMuted);
    // Both signals go out even when nothing changed, so every control starts in step with the
    // player.
    Q_EMIT VolumeChanged(FVolume);
    Q_EMIT MutedChanged(FMuted);
}

void TPlayerController::SetVolume(int Value, TVolumeMove Move)
{
    // This unmutes first, even when the value turns out unchanged, so any move of the volume
    // brings the sound back.
    SetMuted(false);
    Value = qBound(0, Value, MaximumVolume);
    // An equal value returns before the timer starts: a step up while already at 100 stores
    // nothing.
    if (Value == FVolume)
        return;
    FVolume = Value;
    AudioPlayer->SetVolume(float(FVolume) / float(MaximumVolume));
    // Each step restarts the timer, so the store waits for 500 ms without steps. The moves of a
    // drag write nothing until EndVolumeDrag.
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
    // While muted, the level is left alone: a step up unmutes at the kept level, and a step down
    // does nothing.
    if (!FMuted)
        SetVolume(FVolume + Step);
    else if (Step > 0)
        SetMuted(false);
}

void TPlayerController::StorePendingVolume()
{
    // Only an active timer means a step is still waiting. Storing it here keeps the last step from
    // being lost when the timer never fires.
    if (FVolumeStoreTimer->isActive())
        StoreVolume();
}

void TPlayerController::StoreVolume()
{
    // Stopping the timer first means the end of a drag also cancels a step that is still pending,
    // so the value is written once.
    FVolumeStoreTimer->stop();
    auto *settings = GetInstance<TQelmSettings>();
    // The value is written only when it differs from the stored one.
    if (settings->Volume() != FVolume)
        settings->SetVolume(FVolume);
}

void TPlayerController::SetMuted(bool Value)
{
    if (Value == FMuted)
        return;
    FMuted = Value;
    AudioPlayer->SetMuteFlag(FMuted);
    // The mute, unlike the volume, is written to the settings at once.
    GetInstance<TQelmSettings>()->SetMuteFlag(FMuted);
    Q_EMIT MutedChanged(FMuted);
}

bool TPlayerController::Repeat() const
{
    return AudioPlayer->PlaybackOrder()->IsRepeat();
}

void TPlayerController::SetRepeat(bool Value)
{
    // The value is compared with the player's own order, so the settings and the signal follow
    // only real changes.
    if (Value == Repeat())
        return;
    AudioPlayer->PlaybackOrder()->SetIsRepeat(Value);
    GetInstance<TQelmSettings>()->SetRepeatFlag(Value);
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
    GetInstance<TQelmSettings>()->SetShuffleFlag(Value);
    Q_EMIT ShuffleChanged(Value);
}

void TPlayerController::RestoreSession()
{
    auto *settings = GetInstance<TQelmSettings>();
    // These go through the setters, which write back and signal only where the stored flag differs
    // from the player's order.
    SetRepeat(settings->RepeatFlag());
    SetShuffle(settings->ShuffleFlag());
    FPendingSession.reset();
    // A session stored as slNone has no list to find its track in, so it is dropped.
    if (const TStoredSession session = settings->Session(); session.List != int(TSessionList::slNone))
        FPendingSession = session;
}

void TPlayerController::SessionListLoaded(TSessionList List)
{
    // This acts only for the list the pending session names, and only once the window can hand
    // that list over.
    if (!FPendingSession || FPendingSession->List != int(List) || !SessionPlaylist)
        return;
    const TAudioPlaylist *list = SessionPlaylist(List);
    // An empty list is one still on its way (or cleared): the next load decides.
    if (!list || list->Count() == 0)
        return;
    // The session is used up here, before the state check: if the user has already started
    // something, the stored track is forgotten rather than kept for a later load.
    const TStoredSession session = *std::exchange(FPendingSession, std::nullopt);
    if (AudioPlayer->State() != TAudioPlayerState::psStopped)
        return;
    // The stored track is looked up by owner and id. If it is not in the list, the session simply
    // ends unused.
    for (int i = 0; i < list->Count(); ++i) {
        const auto *item = dynamic_cast<const TCustomVKAudioPlaylistItem *>(list->getItem(i));
        if (!item || item->OwnerID != session.OwnerID || item->AID != session.AID)
            continue;
        // A position past the track's end is no place to wait at.
        if (item->Duration > 0 && session.Position >= item->Duration)
            return;
        AudioPlayer->SetPlaylist(list);
        // Cue readies the track at the stored position without playing it.
        AudioPlayer->Cue(i, session.Position);
        return;
    }
}

TSessionList TPlayerController::PlayingList() const
{
    // The player's list is matched to the window's lists by Tag, not by address. Any other list,
    // or no SessionPlaylist, gives slNone.
    if (SessionPlaylist)
        for (const TSessionList list : {TSessionList::slMyMusic, TSessionList::slDownloads})
            if (const TAudioPlaylist *playlist = SessionPlaylist(list);
                playlist && playlist->Tag == AudioPlayer->Playlist()->Tag)
                return list;
    return TSessionList::slNone;
}

void TPlayerController::StoreSession()
{
    StoreSessionAt(AudioPlayer->PlayingPosition());
}

void TPlayerController::StoreSessionAt(int Position)
{
    // Nothing in hand (a stop, or the stored track still waiting for its list):
    // what is stored stands.
    const auto *item = dynamic_cast<const TCustomVKAudioPlaylistItem *>(AudioPlayer->CurrentPlaylistItem());
    if (!item)
        return;
    const TSessionList list = PlayingList();
    // A track from any other list is stored as slNone with zero ids, which RestoreSession later
    // ignores. The position is stored either way.
    GetInstance<TQelmSettings>()->SetSession({int(list), list == TSessionList::slNone ? 0 : item->OwnerID,
        list == TSessionList::slNone ? 0 : item->AID, Position});
}

void TPlayerController::PlayerChanged(TAudioPlayerChange Change)
{
    if (Change == TAudioPlayerChange::pcTrack) {
        // Whatever the user started first wins over the stored track.
        FPendingSession.reset();
        // The position is still the last track's until the new one opens.
        StoreSessionAt(0);
    } else if (Change == TAudioPlayerChange::pcState && AudioPlayer->State() == TAudioPlayerState::psPaused)
        StoreSession();
}

void TPlayerController::PlayNext(const TCustomPlaylistItem &Item)
{
    // Insert at 0 puts the item ahead of earlier PlayNext calls too: calling it with A and then B
    // plays B first.
    FQueue->Insert(0, CloneOf(Item));
    Q_EMIT QueueChanged();
}

void TPlayerController::AddToQueue(const TCustomPlaylistItem &Item)
{
    FQueue->Add(CloneOf(Item));
    Q_EMIT QueueChanged();
}

void TPlayerController::AddToQueue(const TAudioPlaylist &List)
{
    // An empty list returns before the signal, so listeners hear of no change that did not happen.
    if (List.Count() == 0)
        return;
    for (int i = 0; i < List.Count(); ++i)
        FQueue->Add(CloneOf(*List.getItem(i)));
    Q_EMIT QueueChanged();
}

bool TPlayerController::InQueue(int Index) const
{
    return Index >= 0 && Index < FQueue->Count();
}

void TPlayerController::RemoveFromQueue(int Index)
{
    if (!InQueue(Index))
        return;
    FQueue->Take(Index);
    Q_EMIT QueueChanged();
}

void TPlayerController::MoveInQueue(int From, int To)
{
    // Both indexes must lie inside the queue, and a move onto itself sends no signal.
    if (!InQueue(From) || !InQueue(To) || From == To)
        return;
    FQueue->Move(From, To);
    Q_EMIT QueueChanged();
}

std::unique_ptr<TCustomPlaylistItem> TPlayerController::TakeQueued()
{
    // A null result tells the player that nothing is queued.
    if (FQueue->Count() == 0)
        return nullptr;
    // Ownership of the item passes to the caller, and QueueChanged tells the views that a track
    // has left the queue.
    std::unique_ptr<TCustomPlaylistItem> item = FQueue->Take(0);
    Q_EMIT QueueChanged();
    return item;
}
