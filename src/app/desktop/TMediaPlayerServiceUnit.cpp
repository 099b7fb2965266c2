/*
 * Publishes the player on the session bus under a fixed MPRIS name and object path, with two
 * adaptors that answer the bus's calls and property reads. The constructor registers the object
 * first and then the name, and takes the object back off if the name cannot be had. Only after
 * both succeed does it listen to the player and the controller. Changes are pushed as
 * PropertiesChanged signals, which Announce builds from the adaptor's current values. The
 * destructor gives up the name under a short timeout and then unregisters the object.
 */
#include "app/desktop/TMediaPlayerServiceUnit.h"

#include "app/application/ApplicationUnit.h"
#include "app/control/TPlayerControllerUnit.h"
#include "app/desktop/TMprisAdaptorsUnit.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {
// Milliseconds allowed for giving up the bus name at the end.
constexpr int ReleaseTimeoutMs = 1000;
}

const QString TMediaPlayerService::ServiceName = QStringLiteral("org.mpris.MediaPlayer2.marvane");
const QString TMediaPlayerService::ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

TMediaPlayerService::TMediaPlayerService(const QDBusConnection &Bus, TPlayerController &Controller,
    std::function<QUrl()> ArtUrl, std::function<void()> OnRaise, std::function<void()> OnClose) :
      FBus(Bus),
      FController(Controller), FArtUrl(std::move(ArtUrl)), FOnRaise(std::move(OnRaise)), FOnClose(std::move(OnClose))
{
    // Children of this object: the bus finds them through it.
    new TMprisRootAdaptor(*this);
    FPlayerAdaptor = new TMprisPlayerAdaptor(*this);
    // ExportAdaptors publishes the two adaptors made just above. On any failure FRegistered stays
    // false and nothing is listened to.
    if (!FBus.isConnected() || !FBus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        return;
    if (!FBus.registerService(ServiceName)) {
        FBus.unregisterObject(ObjectPath);
        return;
    }
    FRegistered = true;
    FPlayerToken = AudioPlayer->OnChange.Add([this](TObject *, TAudioPlayerChange Change) { PlayerChanged(Change); });
    connect(&FController, &TPlayerController::RepeatChanged, this, [this] { LoopStatusChanged(); });
    connect(&FController, &TPlayerController::ShuffleChanged, this, [this] { Announce({QStringLiteral("Shuffle")}); });
    // A queued track makes Next possible even with an empty list, so the two navigation properties
    // are sent again.
    connect(&FController, &TPlayerController::QueueChanged, this, [this] {
        Announce({QStringLiteral("CanGoNext"), QStringLiteral("CanGoPrevious")});
    });
}

TMediaPlayerService::~TMediaPlayerService()
{
    if (!FRegistered)
        return;
    AudioPlayer->OnChange.Remove(FPlayerToken);
    // At the program's end a bus that no longer answers would hold it for
    // the bus library's default of 25 s; the name goes with the connection anyway.
    QDBusConnectionInterface *bus = FBus.interface();
    const int timeout = bus->timeout();
    // The old timeout is put back afterwards, so later calls on the bus keep their usual wait.
    bus->setTimeout(ReleaseTimeoutMs);
    FBus.unregisterService(ServiceName);
    bus->setTimeout(timeout);
    FBus.unregisterObject(ObjectPath);
}

void TMediaPlayerService::RaiseWindow() const
{
    if (FOnRaise)
        FOnRaise();
}

void TMediaPlayerService::OpenUri(const QString &Uri)
{
    const QUrl url(Uri);
    // Only a local file is handed on, as a list holding that one URL.
    if (url.isLocalFile() && OnOpenFiles) {
        OnOpenFiles({url});
        return;
    }
    // A call that did not come from the bus gets no error reply.
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Only file: URIs can be opened: ") + Uri);
}

void TMediaPlayerService::CloseWindow()
{
    if (FOnClose)
        QMetaObject::invokeMethod(this, Application::Guarded([this] { FOnClose(); }), Qt::QueuedConnection);
}

void TMediaPlayerService::LoopStatusChanged()
{
    Announce({QStringLiteral("LoopStatus")});
}

void TMediaPlayerService::ArtChanged()
{
    // The picture signal is connected whenever the bus is up, even when the name was not won, so
    // this check keeps the service quiet then.
    if (FRegistered)
        Announce({QStringLiteral("Metadata")});
}

void TMediaPlayerService::PlayerChanged(TAudioPlayerChange Change)
{
    switch (Change) {
    case TAudioPlayerChange::pcTrack:
    case TAudioPlayerChange::pcState:
        Announce({QStringLiteral("PlaybackStatus"), QStringLiteral("Metadata"), QStringLiteral("CanGoNext"),
            QStringLiteral("CanGoPrevious"), QStringLiteral("CanPause"), QStringLiteral("CanSeek")});
        break;
    case TAudioPlayerChange::pcVolume:
        Announce({QStringLiteral("Volume")});
        break;
    case TAudioPlayerChange::pcSeek:
        // A seek is not announced as a property change: Seeked carries the new position in
        // microseconds.
        Q_EMIT FPlayerAdaptor->Seeked(FPlayerAdaptor->Position());
        break;
    }
}

void TMediaPlayerService::Announce(const QStringList &Properties)
{
    QVariantMap changed;
    for (const QString &name : Properties)
        changed.insert(name, FPlayerAdaptor->property(name.toLatin1().constData()));
    QDBusMessage signal = QDBusMessage::createSignal(
        ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values, and an empty list of invalidated names.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    FBus.send(signal);
}
