#pragma once

#include "playback/TAudioPlayerUnit.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QUrl>

#include <functional>

class TMprisPlayerAdaptor;
class TPlayerController;

// The player as a media player of the session bus (MPRIS), so that the
// desktop's media applet, media keys and headset buttons drive it. It asks
// the same controller as the window's buttons (so Play from a stop starts the
// list in view, and the volume is stored as the window's steps are), and
// tells the bus what changed as the player reports it; nothing is polled.
// Without a bus, or with its name taken, it stays silent.
class TMediaPlayerService : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    static const QString ServiceName;
    static const QString ObjectPath;

    // ArtUrl gives the playing artist's picture as a file, or nothing;
    // OnClose closes the window as the user would.
    TMediaPlayerService(const QDBusConnection &Bus, TPlayerController &Controller, std::function<QUrl()> ArtUrl,
        std::function<void()> OnRaise, std::function<void()> OnClose);
    ~TMediaPlayerService() override;

    bool IsRegistered() const { return FRegistered; }
    TPlayerController &Controller() const { return FController; }
    QUrl ArtUrl() const { return FArtUrl(); }
    void RaiseWindow() const;
    // After the caller has its answer: closing may ask the user first.
    void CloseWindow();
    void LoopStatusChanged();
    // The picture that ArtUrl gives has changed.
    void ArtChanged();

    // Plays a file: URI through OnOpenFiles; other schemes, or no
    // OnOpenFiles, are refused to the caller on the bus.
    void OpenUri(const QString &Uri);
    std::function<void(const QList<QUrl> &Files)> OnOpenFiles;

private:
    void PlayerChanged(TAudioPlayerChange Change);
    void Announce(const QStringList &Properties);

    QDBusConnection FBus;
    TPlayerController &FController;
    std::function<QUrl()> FArtUrl;
    std::function<void()> FOnRaise;
    std::function<void()> FOnClose;
    TMprisPlayerAdaptor *FPlayerAdaptor;
    TAudioPlayerChangeEventList::TToken FPlayerToken = 0;
    bool FRegistered = false;
};
