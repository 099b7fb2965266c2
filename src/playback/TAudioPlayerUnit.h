#pragma once

#include "foundation/BaseTypesUnit.h"
#include "foundation/TEventListUnit.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;
class TAudioPlaylist;
class TCustomPlaylistItem;
class TPlaybackOrder;
class TVKAudioTrackPlayer;

enum class TAudioPlayerState { psStopped, psPlaying, psPaused, psConnecting };

// What a track player reports.
enum class TTrackPlayerResult : std::uint8_t {
    trOpened = 0, // the end notification is attached; the stream is handed over
    trFailed = 1, // no stream
    trAborted = 2, // aborted; no stream
};

using TDownloadProgressEvent = std::function<void(TObject *Sender, std::uint8_t ProgressPercent)>;

// What changed in the player, for those who follow it besides the window.
enum class TAudioPlayerChange {
    pcTrack, // another track connects or starts
    pcState, // stopped, paused, resumed or a connection failed
    pcVolume, // the volume or the mute flag
    pcSeek, // the position jumped (the ticks of playback are no change)
};
using TAudioPlayerChangeEvent = std::function<void(TObject *Sender, TAudioPlayerChange Change)>;

class TAudioPlayerChangeEventList : public TEventList<TAudioPlayerChangeEvent>
{
public:
    void InvokeEvents(TObject *Sender, TAudioPlayerChange Change) { Invoke(Sender, Change); }
};

// The playback engine: plays one track at a time from its own copy of the
// playlist being played, and reports what the interface shows through its
// events. Everything here runs on the interface thread.
class TAudioPlayer : public TObject
{
public:
    TAudioPlayer();
    ~TAudioPlayer() override;
    TAudioPlayer(const TAudioPlayer &) = delete;
    TAudioPlayer &operator=(const TAudioPlayer &) = delete;

    void Play(int Index);
    // Asks for the item at Index to wait paused at Seconds once it opens (a
    // session taken up again): nothing sounds until Resume. A cued track that
    // fails leaves the player stopped rather than going on by itself.
    void Cue(int Index, int Seconds);
    void PlayFirst();
    void PlayURL(const QString &URL);
    // A file that cannot be opened stops playback, or, when FailureGoesOn,
    // is a connection error after which the list goes on (a dropped folder
    // may hold a broken file among good ones).
    void PlayLocalFile(const QString &FilePath, bool FailureGoesOn = false);
    // Pauses what plays; a track still connecting stays paused when it arrives.
    void Pause();
    // Resumes; a track still connecting starts when it arrives.
    void Resume();
    // Pauses what plays or connects, resumes what is paused.
    void PauseOrResume();
    void Stop();
    void Next();
    // From a track played ahead of the order, goes back to the list's track
    // the order goes on from.
    void Previous();
    // Copies Value's items when Value holds other contents (another tag).
    void SetPlaylist(const TAudioPlaylist *Value);
    // Copies Value's items when Value is the list being played (same tag).
    void UpdatePlaylist(const TAudioPlaylist *Value);
    // The requested track has no stream to play (its URL look-up failed, or
    // the site gave none): raises OnTrackNotAvailable, and the track is no
    // longer requested. What plays goes on.
    void RequestedTrackNotAvailable();

    std::uint32_t Channel() const { return FChannel; }
    TAudioPlayerState State() const { return FState; }
    TAudioPlaylist *Playlist() const { return FPlaylist.get(); }
    int CurrentPlaylistIndex() const;
    // The track in hand was played ahead of the playlist's order (a queued one).
    bool PlayingQueued() const { return FPlayingQueued; }
    // Whether List is one the player plays from: its playlist, or its copy of
    // the queued track in hand.
    bool IsOwnPlaylist(const TAudioPlaylist *List) const;
    const TCustomPlaylistItem *CurrentPlaylistItem() const { return FCurrentPlaylistItem.get(); }
    // The item the user last asked for, until it starts or playback stops.
    const TCustomPlaylistItem *RequestedPlaylistItem() const { return FRequestedPlaylistItem.get(); }
    // False when the track last asked for is the one that follows a track
    // played to its end (the lists leave the user where they are then).
    bool RequestedByUser() const { return FRequestedByUser; }
    int PlayingPosition() const { return FPlayingPosition; }
    // Seeks, in seconds; only while playing or paused.
    void SetPlayingPosition(int Value);
    float Volume() const { return FVolume; }
    void SetVolume(float Value);
    bool MuteFlag() const { return FMuteFlag; }
    void SetMuteFlag(bool Value);
    TPlaybackOrder *PlaybackOrder() const { return FPlaybackOrder.get(); }
    // After this many failed streams in a row playback stops instead of going on.
    static constexpr int MaxFailuresInARow = 3;
    // During OnConnectionError: the track whose stream failed, and how many
    // failed in a row with it (playback stops at MaxFailuresInARow).
    const TCustomPlaylistItem *FailedPlaylistItem() const { return FFailedPlaylistItem.get(); }
    int FailuresInARow() const { return FFailuresInARow; }

    TNotifyEvent OnStartPlayingURL;
    TNotifyEvent OnStartPlayingLocalFile;
    TNotifyEvent OnStop;
    TNotifyEvent OnPlayingPositionChange;
    TNotifyEvent OnPause;
    TNotifyEvent OnResume;
    TNotifyEvent OnConnectionStart;
    // A stream could not be opened or broke off; the list goes on to the next
    // track afterwards unless too many failed in a row.
    TNotifyEvent OnConnectionError;
    // RequestedPlaylistItem names the track during the event.
    TNotifyEvent OnTrackNotAvailable;
    TDownloadProgressEvent OnDownloadProgress;
    // Raised after the event above that tells the same change.
    TAudioPlayerChangeEventList OnChange;
    // Asked whenever the order would move on (a track's end, Next, a failed
    // stream going on): a track given plays ahead of the order, which goes on
    // afterwards from the list's track in hand before it. Null: none waits.
    std::function<std::unique_ptr<TCustomPlaylistItem>()> OnTakeQueued;

private:
    friend void DownloadProcCallBack(const void *Buffer, std::uint32_t Len, std::uint32_t User);
    friend void SyncEndCallBack(std::uint32_t Handle, std::uint32_t Channel, std::uint32_t Data, std::uint32_t User);

    void StartChannel(bool Paused);
    // The current track's stream failed: says so and goes on to the next track.
    void StreamFailed();
    // Gives up every connection under way; their results change nothing.
    void AbortConnections();
    void FreeChannel(bool Notify);
    void ConnectionStarted(TObject *Sender);
    void ConnectionFinished(TObject *Sender);
    void PollPosition();
    void StreamEnded(std::uint32_t EndedChannel, std::int64_t Position, std::int64_t Length);
    void PlayNext(bool IsNext, bool IsManual);
    // Asks the item at Index to play, counting on from the failures before;
    // ByUser tells a track the user chose from one that followed by itself.
    void PlayIndex(int Index, bool ByUser, int CuedPosition = -1);
    void RequestItem(TCustomPlaylistItem &Item, bool ByUser, int CuedPosition = -1);
    // Plays the track OnTakeQueued gives; false when none waits.
    bool PlayQueued(bool ByUser);
    // The list's index the order goes on from.
    int OrderIndex() const;
    // Takes a cued track to its position once its stream is open.
    void SeekCued();
    void CopyPlaylist(const TAudioPlaylist *Value);
    // Recomputes the download percentage; true when it changed.
    bool UpdateBufferedPercent();
    void Raise(const TNotifyEvent &Event);
    void Raise(const TNotifyEvent &Event, TAudioPlayerChange Change);

    std::uint32_t FChannel = 0;
    // FChannel plays a download, whose breaking off is a connection error.
    bool FChannelIsURL = false;
    std::unique_ptr<TAudioPlaylist> FPlaylist;
    // Holds the queued track in hand, so that it plays (and gets its URL) as
    // a track of the player's own.
    std::unique_ptr<TAudioPlaylist> FQueuedPlaylist;
    bool FPlayingQueued = false;
    // While queued tracks play: the list's track the order goes on from (null: its start).
    std::unique_ptr<TCustomPlaylistItem> FOrderItem;
    // The URL track player started last (by ID); reports of others are stale.
    std::atomic<std::uint32_t> FLastCreatedVKAudioTrackPlayerID {0};
    // URL track players whose result has not come yet.
    std::map<std::uint32_t, TVKAudioTrackPlayer *> FPendingTrackPlayers;
    TAudioPlayerState FState = TAudioPlayerState::psStopped;
    std::unique_ptr<TCustomPlaylistItem> FRequestedPlaylistItem;
    std::unique_ptr<TCustomPlaylistItem> FCurrentPlaylistItem;
    std::unique_ptr<TCustomPlaylistItem> FFailedPlaylistItem;
    int FFailuresInARow = 0;
    bool FRequestedByUser = true;
    // The requested track opens paused at this second; -1 when it plays.
    int FCuedPosition = -1;
    float FVolume = 0;
    bool FMuteFlag = false;
    std::unique_ptr<TPlaybackOrder> FPlaybackOrder;
    std::unique_ptr<QTimer> FPlayingTimer;
    int FPlayingPosition = 0;
    // Written by the download thread, read by the interface.
    std::atomic<std::int64_t> FFileSize {0};
    std::atomic<std::int64_t> FBufferedSize {0};
    std::atomic<std::uint8_t> FBufferedPercent {0};
};

// The one player of the program, created right after the threaded-objects
// manager and freed before it.
extern TAudioPlayer *AudioPlayer;

// The audio library's callbacks, passed to it by the track players. They work
// on the global player.
void DownloadProcCallBack(const void *Buffer, std::uint32_t Len, std::uint32_t User);
void SyncEndCallBack(std::uint32_t Handle, std::uint32_t Channel, std::uint32_t Data, std::uint32_t User);
