/*
 * Exposes the player on the session bus through the two MPRIS interfaces. The root adaptor answers
 * for the program itself, and the player adaptor answers for playback state, metadata and the
 * transport buttons. Qt's D-Bus layer turns each Q_PROPERTY into a bus property, read or written
 * through its getter or setter, and each public slot into a bus method. Both adaptors work on the
 * same TMediaPlayerService.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class TMediaPlayerService;

// org.mpris.MediaPlayer2: the program itself, for the desktop's media applet.
class TMprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit TMprisRootAdaptor(TMediaPlayerService &Service);

    // Both this and CanRaise are constant true, so media applets always offer the Quit and Raise
    // methods below.
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    // Only the Player interface is offered, not MPRIS's TrackList interface.
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    // Local audio files only: the player streams nothing it is handed.
    QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList SupportedMimeTypes() const;

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    // A reference: the service must outlive this adaptor, which neither owns nor frees it.
    TMediaPlayerService &FService;
};

// org.mpris.MediaPlayer2.Player: what plays, and the buttons that drive it.
class TMprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoNext)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    explicit TMprisPlayerAdaptor(TMediaPlayerService &Service);

    QString PlaybackStatus() const;
    // MinimumRate and MaximumRate read this getter too, so clients see a fixed speed of 1.0 and
    // cannot change it.
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const;
    double Volume() const;
    // Runs when a bus client writes Volume; MPRIS states volume as a fraction, with 1.0 as full
    // volume.
    void SetVolume(double Value);
    // The player's repeat replays the track, and its list always wraps
    // around: "Track" with repeat, "Playlist" without; "None" turns repeat off.
    QString LoopStatus() const;
    void SetLoopStatus(const QString &Value);
    bool Shuffle() const;
    void SetShuffle(bool Value);
    // MPRIS counts Position, Seek's Offset, SetPosition's Position and Seeked's argument in
    // microseconds.
    qlonglong Position() const;
    bool CanGoNext() const;
    bool CanPlay() const { return true; }
    bool CanPause() const;
    bool CanSeek() const;
    bool CanControl() const { return true; }

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position);
    void OpenUri(const QString &Uri);

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    TMediaPlayerService &FService;
};
