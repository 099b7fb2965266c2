#pragma once

#include "settings/TQelmSettingsUnit.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
enum class TAudioPlayerChange;
class TAudioPlaylist;
class TCustomPlaylistItem;

// The lists a session is taken up again from, as stored.
enum class TSessionList { slNone = 0, slMyMusic = 1, slDownloads = 2 };

// How a move of the volume comes: steps (keys, the wheel, the desktop) are
// stored once they stop; the moves of a drag are not stored, its end is.
enum class TVolumeMove { vmStep, vmDrag };

// What is asked of the player, whichever control asks it: the window's
// buttons and keys, or the desktop's media controls. It keeps the volume and
// the mute with their stored values and the play queue, and tells its
// listeners when they, the repeat or the shuffle change, so that every
// control shows the same.
class TPlayerController : public QObject
{
    Q_OBJECT
public:
    // The volume runs from 0 to this, as stored.
    static constexpr int MaximumVolume = 100;
    // Steps of the volume are stored this long after the last one.
    static constexpr int VolumeStoreDelay = 500; // ms
    // Previous restarts a track played longer than this, else goes back.
    static constexpr int PreviousRestartsAfter = 3; // s

    TPlayerController();
    ~TPlayerController() override;

    // The list that Play starts from a stop (the one in view), or null.
    std::function<const TAudioPlaylist *()> VisiblePlaylist;

    // The list the window holds for each kind, or null.
    std::function<const TAudioPlaylist *(TSessionList)> SessionPlaylist;

    // Resumes; from a stop starts the visible list.
    void Play();
    // Pauses what plays or connects.
    void Pause();
    // Pauses or resumes; from a stop starts the visible list.
    void PlayPause();
    // Pauses or resumes; a stop stays a stop.
    void PauseOrResume();
    void Stop();
    void Next();
    // Restarts the track once it has played a while; goes back otherwise.
    void Previous();
    // Plays List from its track at Index.
    void PlayList(const TAudioPlaylist &List, int Index);
    // Seeks while a track plays or is paused.
    void SeekTo(int Seconds);
    // Seeks by Seconds, staying within the track.
    void SeekBy(int Seconds);

    // Gives the player the stored volume and mute.
    void RestoreVolume();
    int Volume() const { return FVolume; }
    // Moving the volume unmutes.
    void SetVolume(int Value, TVolumeMove Move = TVolumeMove::vmStep);
    // Stores the volume a drag left.
    void EndVolumeDrag();
    // A step up while muted unmutes where the user was; a step down keeps the mute.
    void StepVolume(int Step);
    // Stores a step's volume that still waits for its store (at the end).
    void StorePendingVolume();
    // Gives the player the stored repeat and shuffle, and keeps the stored
    // track until its list has its tracks.
    void RestoreSession();
    // List has its tracks: the stored track, when it is there, waits paused at
    // its position. Once; nothing when the user has started something meanwhile.
    void SessionListLoaded(TSessionList List);
    // Stores the position of what plays (a track's change and a pause store themselves).
    void StoreSession();
    bool Muted() const { return FMuted; }
    void SetMuted(bool Value);
    bool Repeat() const;
    void SetRepeat(bool Value);
    bool Shuffle() const;
    void SetShuffle(bool Value);

    // The play queue: copies of tracks from any list, played first to last
    // ahead of the list's order, which goes on afterwards where it was.
    const TAudioPlaylist &Queue() const { return *FQueue; }
    // Puts Item first in the queue.
    void PlayNext(const TCustomPlaylistItem &Item);
    // Puts Item last in the queue.
    void AddToQueue(const TCustomPlaylistItem &Item);
    // Puts every track of List last in the queue, in its order.
    void AddToQueue(const TAudioPlaylist &List);
    // Indexes outside the queue change nothing.
    void RemoveFromQueue(int Index);
    void MoveInQueue(int From, int To);

Q_SIGNALS:
    void VolumeChanged(int Value);
    void MutedChanged(bool Value);
    void RepeatChanged(bool Value);
    void ShuffleChanged(bool Value);
    // The queue's tracks or their order changed (also when one starts playing).
    void QueueChanged();

private:
    void PlayVisibleList();
    void StoreVolume();
    void PlayerChanged(TAudioPlayerChange Change);
    TSessionList PlayingList() const;
    void StoreSessionAt(int Position);
    // The queue's first track, taken out as the player moves on to it.
    std::unique_ptr<TCustomPlaylistItem> TakeQueued();
    bool InQueue(int Index) const;

    int FVolume = 0;
    bool FMuted = false;
    // Single shot: runs only while a step's volume waits to be stored.
    QTimer *FVolumeStoreTimer;
    // The stored session until its list has its tracks.
    std::optional<TStoredSession> FPendingSession;
    std::uint64_t FPlayerToken = 0;
    std::unique_ptr<TAudioPlaylist> FQueue;
};
