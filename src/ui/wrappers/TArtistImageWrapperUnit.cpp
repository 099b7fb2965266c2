/*
 * Shows an artist's picture in a styled label. SetArtist drops any getter still running and starts
 * a new one, and only the answer whose ID matches the latest getter is used. A decodable picture
 * is scaled to the label's device pixels and cross-faded in, with the shadow run backward when it
 * replaces the default. A failed or undecodable answer fades back to the style's default bitmap
 * and runs the shadow forward, once per change. Picture and PictureChanged hand listeners the
 * unscaled image.
 */
#include "ui/wrappers/TArtistImageWrapperUnit.h"

#include "ui/StyleResourceUnit.h"
#include "ui/StyledControlsUnit.h"

#include <QLabel>
#include <QPointer>

TArtistImageWrapper::TArtistImageWrapper(QObject *AOwner, QWidget *AControl, IArtistImageSource &ASource) :
      QObject(AOwner), FSource(ASource)
{
    EnsureStyleApplied(AControl);
    const QString lookup = GetStyleLookup(AControl);
    FArtistImageContainer = FindStylePart<QLabel>(
        AControl, QStringLiteral("artistimagecontainer"), QStringLiteral(" not found inside of ") + lookup);
    FArtistImageAnimation = FindStylePart<TBitmapAnimation>(FArtistImageContainer,
        QStringLiteral("artistimageanimation"), QStringLiteral(" not found inside of artistimagecontainer"));
    FShadowSubImage
        = FindStylePart<QWidget>(AControl, QStringLiteral("shadowsubimage"), QStringLiteral(" not found in ") + lookup);
    FShadowOpacityAnimation
        = FindStylePart<QAbstractAnimation>(FShadowSubImage, QStringLiteral("shadowopacityanimation"),
            QStringLiteral(" not found inside of ") + GetStyleLookup(FShadowSubImage));
    FDefaultArtistBitmap = StyleBitmap(QStringLiteral("defaultartistimagebitmap"));
    FArtistImageContainer->setPixmap(FDefaultArtistBitmap);
}

void TArtistImageWrapper::SetArtist(const QString &Value)
{
    // A repeated artist keeps the current picture and getter; an empty artist still starts a
    // getter.
    if (Value == FArtist)
        return;
    FArtist = Value;
    // The picture of an artist no longer playing is not waited for.
    if (FHasGetter)
        FSource.AbortArtistImageGetter(FLastImageGetterID);
    QPointer<TArtistImageWrapper> self(this);
    FLastImageGetterID
        = FSource.StartArtistImageGetter(Value, [self](quint32 GetterID, bool Succeeded, const QByteArray &Image) {
              // The wrapper may be gone by the time a slow answer comes.
              if (self)
                  self->ImageGetterResult(GetterID, Succeeded, Image);
          });
    FHasGetter = true;
}

void TArtistImageWrapper::FadeTo(const QPixmap &Bitmap)
{
    FArtistImageAnimation->stop();
    // The fade starts from whatever the label holds now, so a change during a running fade starts
    // from that pixmap.
    FArtistImageAnimation->StartBitmap = FArtistImageContainer->pixmap();
    FArtistImageAnimation->StopBitmap = Bitmap;
    FArtistImageAnimation->start();
}

void TArtistImageWrapper::RunShadow(bool Forward)
{
    // Stopping first lets the new direction take effect at once on a running animation.
    FShadowOpacityAnimation->stop();
    FShadowOpacityAnimation->setDirection(Forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    FShadowOpacityAnimation->start();
}

void TArtistImageWrapper::ImageGetterResult(quint32 GetterID, bool Succeeded, const QByteArray &Image)
{
    // Drops answers from superseded getters: SetArtist("A") takes ID 5, SetArtist("B") takes 6,
    // and a late answer for 5 is ignored.
    if (!FHasGetter || GetterID != FLastImageGetterID)
        return;
    QImage picture;
    if (Succeeded)
        picture = QImage::fromData(Image);
    // Bytes that are no picture count as no picture.
    if (picture.isNull()) {
        // Only the first failure after a real picture animates and signals; further failures while
        // the default shows do nothing.
        if (!FIsDefaultBitmapSet) {
            FadeTo(FDefaultArtistBitmap);
            RunShadow(true);
            FIsDefaultBitmapSet = true;
            FPicture = QImage();
            Q_EMIT PictureChanged();
        }
        return;
    }
    // At a device pixel ratio of 2, a 100x100 label gets a 200x200 bitmap, which then draws at
    // 100x100 logical size.
    const qreal scale = FArtistImageContainer->devicePixelRatioF();
    const QSize size(qRound(FArtistImageContainer->width() * scale), qRound(FArtistImageContainer->height() * scale));
    QPixmap bitmap = QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    bitmap.setDevicePixelRatio(scale);
    FadeTo(bitmap);
    // The shadow runs backward only when leaving the default; one picture replacing another leaves
    // it as it is.
    if (FIsDefaultBitmapSet)
        RunShadow(false);
    FIsDefaultBitmapSet = false;
    FPicture = picture;
    Q_EMIT PictureChanged();
}
