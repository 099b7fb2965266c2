/*
 * Connects the player to the desktop over the session bus through two parts: an MPRIS service for
 * the media controls, and a notifier that shows each new track while the window is not active.
 * Both use the artist picture the window shows; PictureChanged writes it to a PNG in a temporary
 * folder so the desktop can load it by file URL. Player changes arrive through the player's
 * OnChange list, and picture changes through the wrapper's PictureChanged signal. A notice shown
 * before its picture was ready is updated once a picture for the same track exists.
 */
#include "app/desktop/TDesktopIntegrationUnit.h"

#include "app/desktop/TMediaPlayerServiceUnit.h"
#include "app/desktop/TTrackNotifierUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "ui/wrappers/TArtistImageWrapperUnit.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWidget>

namespace {

// Large enough for any applet or notice; the file stays small.
constexpr int PictureSize = 512;

} // namespace

TDesktopIntegration::TDesktopIntegration(const QDBusConnection &Bus, QWidget &Window, TPlayerController &Controller,
    TArtistImageWrapper &ArtistImage, std::function<void()> OnRaise) :
      FWindow(Window),
      FArtistImage(ArtistImage)
{
    // Without a connected bus nothing is made, and FPlayerToken stays 0, which the destructor
    // checks.
    if (!Bus.isConnected())
        return;
    FMediaPlayer = std::make_unique<TMediaPlayerService>(
        Bus, Controller, [this] { return PlayingPicture(); }, std::move(OnRaise), [this] { FWindow.close(); });
    FNotifier = std::make_unique<TTrackNotifier>(Bus);
    FPlayerToken = AudioPlayer->OnChange.Add([this](TObject *, TAudioPlayerChange Change) { PlayerChanged(Change); });
    // The service is the context object, so this connection is dropped along with the service.
    QObject::connect(
        &FArtistImage, &TArtistImageWrapper::PictureChanged, FMediaPlayer.get(), [this] { PictureChanged(); });
}

TDesktopIntegration::~TDesktopIntegration()
{
    if (FPlayerToken != 0)
        AudioPlayer->OnChange.Remove(FPlayerToken);
}

bool TDesktopIntegration::IsMediaPlayerRegistered() const
{
    return FMediaPlayer && FMediaPlayer->IsRegistered();
}

void TDesktopIntegration::SetFilePlayer(std::function<void(const QList<QUrl> &Files)> PlayFiles)
{
    if (FMediaPlayer)
        FMediaPlayer->OnOpenFiles = std::move(PlayFiles);
}

QUrl TDesktopIntegration::PlayingPicture() const
{
    const TCustomPlaylistItem *item = AudioPlayer->CurrentPlaylistItem();
    // The file is given only while it belongs to the playing track's artist, so a picture left
    // over from the last artist gives an empty URL.
    if (!item || FPictureFile.isEmpty() || item->Artist != FPictureArtist)
        return {};
    return QUrl::fromLocalFile(FPictureFile);
}

void TDesktopIntegration::PictureChanged()
{
    // The last file is deleted before a new one is written, so at most one picture stays in the
    // folder.
    if (!FPictureFile.isEmpty())
        QFile::remove(FPictureFile);
    FPictureFile.clear();
    const QImage &picture = FArtistImage.Picture();
    if (!picture.isNull()) {
        if (!FPictureFolder) {
            const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
            // The folder is made when first needed, under the runtime folder if there is one and
            // the temporary folder otherwise. QTemporaryDir removes it with this object.
            FPictureFolder = std::make_unique<QTemporaryDir>(
                (runtime.isEmpty() ? QDir::tempPath() : runtime) + QStringLiteral("/marvane-player-pictures-XXXXXX"));
        }
        // A new name each time: the desktop keeps pictures by their address.
        const QString file = FPictureFolder->filePath(QStringLiteral("artist-%1.png").arg(++FPictureSerial));
        // Example: a 1024×768 picture becomes 512×384. Smaller pictures are saved as they are.
        const QImage scaled = picture.width() > PictureSize || picture.height() > PictureSize
            ? picture.scaled(PictureSize, PictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : picture;
        if (FPictureFolder->isValid() && scaled.save(file, "PNG")) {
            FPictureFile = file;
            FPictureArtist = FArtistImage.Artist();
        }
    }
    FMediaPlayer->ArtChanged();
    const QUrl playing = PlayingPicture();
    // Only a notice that went out without a picture is updated, and only while its track is still
    // the current one.
    if (FNoticeAwaitsPicture && playing.isValid() && FNotifiedItem->EqualsTo(AudioPlayer->CurrentPlaylistItem())) {
        FNoticeAwaitsPicture = false;
        FNotifier->Update(playing);
    }
}

void TDesktopIntegration::PlayerChanged(TAudioPlayerChange Change)
{
    if (Change == TAudioPlayerChange::pcState && AudioPlayer->State() == TAudioPlayerState::psStopped) {
        FNotifiedItem.reset();
        FNoticeAwaitsPicture = false;
    }
    const TCustomPlaylistItem *item = AudioPlayer->CurrentPlaylistItem();
    // A track connects, then starts: one notice.
    if (Change != TAudioPlayerChange::pcTrack || !item || (FNotifiedItem && FNotifiedItem->EqualsTo(item)))
        return;
    // The track is recorded even when no notice goes out, so a second pcTrack for the same track
    // gives no late notice.
    FNotifiedItem = CloneOf(*item);
    FNoticeAwaitsPicture = false;
    if (FWindow.isActiveWindow() || !GetInstance<TQelmSettings>()->TrackNotificationsFlag())
        return;
    const QUrl picture = PlayingPicture();
    // With no picture yet, the notice is marked to be updated when PictureChanged brings one.
    FNoticeAwaitsPicture = !picture.isValid();
    FNotifier->Show(item->Title, item->Artist, picture);
}
