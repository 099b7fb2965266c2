/*
 * Implements the two MPRIS interfaces the bus asks for: the root one (identity, supported types,
 * raise and quit) and the player one. Property reads come straight from the global AudioPlayer or
 * from the controller, and every request goes through the controller so that it behaves as the
 * window's controls do. Times on the bus are in microseconds while the player counts whole
 * seconds, so values are multiplied or divided by a million at this boundary. Track ids are built
 * from the playing index, which lets SetPosition check that it is aimed at the playing track.
 */
#include "app/desktop/TMprisAdaptorsUnit.h"

#include "app/control/TPlayerControllerUnit.h"
#include "app/desktop/TMediaPlayerServiceUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "playback/TLocalFilesUnit.h"

#include <cmath>

namespace {

constexpr qlonglong MicrosecondsPerSecond = 1000000;

const TCustomPlaylistItem *PlayingItem()
{
    // While the player is stopped, nothing counts as playing, whatever CurrentPlaylistItem holds.
    return AudioPlayer->State() == TAudioPlayerState::psStopped ? nullptr : AudioPlayer->CurrentPlaylistItem();
}

bool IsPlayingOrPaused()
{
    const TAudioPlayerState state = AudioPlayer->State();
    return state == TAudioPlayerState::psPlaying || state == TAudioPlayerState::psPaused;
}

// Unique among the tracks of the playlist being played, as the protocol asks.
QDBusObjectPath TrackId()
{
    if (!PlayingItem())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    const int index = AudioPlayer->CurrentPlaylistIndex();
    // A negative index gets one fixed id, and any other index gets an id ending in that number.
    return QDBusObjectPath(index < 0 ? QStringLiteral("/org/marvane/Player/Track/Single")
                                     : QStringLiteral("/org/marvane/Player/Track/") + QString::number(index));
}

} // namespace

TMprisRootAdaptor::TMprisRootAdaptor(TMediaPlayerService &Service) : QDBusAbstractAdaptor(&Service), FService(Service)
{
}

QString TMprisRootAdaptor::Identity() const
{
    return QStringLiteral("Marvane Player");
}

QString TMprisRootAdaptor::DesktopEntry() const
{
    return QStringLiteral("marvane-player");
}

QStringList TMprisRootAdaptor::SupportedMimeTypes() const
{
    return LocalFiles::AudioMimeTypes();
}

void TMprisRootAdaptor::Raise()
{
    FService.RaiseWindow();
}

void TMprisRootAdaptor::Quit()
{
    FService.CloseWindow();
}

TMprisPlayerAdaptor::TMprisPlayerAdaptor(TMediaPlayerService &Service) :
      QDBusAbstractAdaptor(&Service), FService(Service)
{
}

QString TMprisPlayerAdaptor::PlaybackStatus() const
{
    switch (AudioPlayer->State()) {
    case TAudioPlayerState::psPaused:
        return QStringLiteral("Paused");
    case TAudioPlayerState::psStopped:
        return QStringLiteral("Stopped");
    case TAudioPlayerState::psPlaying:
    case TAudioPlayerState::psConnecting:
        // Connecting reports Playing, so the desktop shows a track that is still opening as
        // playing.
        break;
    }
    return QStringLiteral("Playing");
}

QVariantMap TMprisPlayerAdaptor::Metadata() const
{
    QVariantMap metadata;
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId()));
    const TCustomPlaylistItem *item = PlayingItem();
    if (!item)
        return metadata;
    metadata.insert(QStringLiteral("xesam:title"), item->Title);
    metadata.insert(QStringLiteral("xesam:artist"), QStringList {item->Artist});
    // Example: a 245 s track gives 245000000.
    metadata.insert(QStringLiteral("mpris:length"), qlonglong(item->Duration) * MicrosecondsPerSecond);
    const QUrl art = FService.ArtUrl();
    if (art.isValid())
        metadata.insert(QStringLiteral("mpris:artUrl"), art.toString());
    return metadata;
}

double TMprisPlayerAdaptor::Volume() const
{
    // The level kept while muted, so that a step from it is a step from where the user was.
    return double(FService.Controller().Volume()) / TPlayerController::MaximumVolume;
}

void TMprisPlayerAdaptor::SetVolume(double Value)
{
    // NaN is ignored, and other values are clamped and rounded: 1.5 gives 100, 0.257 gives 26.
    if (std::isnan(Value))
        return;
    // A step, stored as the window's keys and wheel store theirs.
    FService.Controller().SetVolume(qRound(std::clamp(Value, 0.0, 1.0) * TPlayerController::MaximumVolume));
}

QString TMprisPlayerAdaptor::LoopStatus() const
{
    // Repeat on maps to Track and off maps to Playlist, so None is never reported.
    return FService.Controller().Repeat() ? QStringLiteral("Track") : QStringLiteral("Playlist");
}

void TMprisPlayerAdaptor::SetLoopStatus(const QString &Value)
{
    if (Value == QLatin1String("Track"))
        FService.Controller().SetRepeat(true);
    else if (Value == QLatin1String("Playlist") || Value == QLatin1String("None"))
        FService.Controller().SetRepeat(false);
    // Asked for what the player has not, the client learns what it kept.
    if (Value != LoopStatus())
        FService.LoopStatusChanged();
}

bool TMprisPlayerAdaptor::Shuffle() const
{
    return FService.Controller().Shuffle();
}

void TMprisPlayerAdaptor::SetShuffle(bool Value)
{
    FService.Controller().SetShuffle(Value);
}

qlonglong TMprisPlayerAdaptor::Position() const
{
    // In microseconds, and 0 while stopped or connecting.
    return IsPlayingOrPaused() ? qlonglong(AudioPlayer->PlayingPosition()) * MicrosecondsPerSecond : 0;
}

bool TMprisPlayerAdaptor::CanGoNext() const
{
    // Queued tracks play by Next with no list of their own.
    return AudioPlayer->Playlist()->Count() > 0 || FService.Controller().Queue().Count() > 0;
}

bool TMprisPlayerAdaptor::CanPause() const
{
    return PlayingItem() != nullptr;
}

bool TMprisPlayerAdaptor::CanSeek() const
{
    // A duration of 0 means the length is unknown, so seeking is refused.
    return IsPlayingOrPaused() && AudioPlayer->CurrentPlaylistItem()
        && AudioPlayer->CurrentPlaylistItem()->Duration > 0;
}

void TMprisPlayerAdaptor::Next()
{
    FService.Controller().Next();
}

void TMprisPlayerAdaptor::Previous()
{
    FService.Controller().Previous();
}

void TMprisPlayerAdaptor::Pause()
{
    FService.Controller().Pause();
}

void TMprisPlayerAdaptor::PlayPause()
{
    // As the window's button: from a stop it starts the list in view.
    FService.Controller().PlayPause();
}

void TMprisPlayerAdaptor::Stop()
{
    FService.Controller().Stop();
}

void TMprisPlayerAdaptor::Play()
{
    FService.Controller().Play();
}

void TMprisPlayerAdaptor::Seek(qlonglong Offset)
{
    if (!CanSeek())
        return;
    // The offset is cut to whole seconds toward zero, so −1.5 s becomes −1 s. Example: at 100 s of
    // a 120 s track, +30 s gives 130 ≥ 120, so the player moves to the next track. A target below
    // 0 seeks to 0.
    const qlonglong target = qlonglong(AudioPlayer->PlayingPosition()) + Offset / MicrosecondsPerSecond;
    if (target >= AudioPlayer->CurrentPlaylistItem()->Duration) {
        Next();
        return;
    }
    FService.Controller().SeekTo(int(std::max<qlonglong>(target, 0)));
}

void TMprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    // A track id other than the playing track's is ignored, as is a negative position.
    if (!CanSeek() || TrackId != ::TrackId() || Position < 0)
        return;
    const qlonglong seconds = Position / MicrosecondsPerSecond;
    // Unlike Seek, a position past the end is ignored rather than moving on to the next track.
    if (seconds >= AudioPlayer->CurrentPlaylistItem()->Duration)
        return;
    FService.Controller().SeekTo(int(seconds));
}

void TMprisPlayerAdaptor::OpenUri(const QString &Uri)
{
    FService.OpenUri(Uri);
}
