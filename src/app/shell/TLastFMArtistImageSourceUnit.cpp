/*
 * Starts one background artist-picture getter per request and passes its outcome to the caller's
 * callback. The returned ID is what AbortArtistImageGetter names. The result counts as a success
 * only with result code zero and image data; otherwise the callback gets an empty byte array.
 */
#include "app/shell/TLastFMArtistImageSourceUnit.h"

#include "foundation/TThreadedObjectsManagerUnit.h"
#include "lastfm/TLastFMArtistImageUnit.h"

quint32 TLastFMArtistImageSource::StartArtistImageGetter(const QString &Artist, TResultEvent OnResult)
{
    auto *getter = new TLastFMArtistRandomImageGetter(Artist);
    // The ID is read before Start, while the getter is known to exist, so the caller always gets
    // an ID to abort with.
    const quint32 id = getter->ID();
    // Refused at shut-down: the getter is gone and no answer comes.
    getter->Start([OnResult = std::move(OnResult)](TObject *Sender) {
        const auto &finished = SenderAs<const TLastFMArtistRandomImageGetter>(Sender);
        const QByteArray *image = finished.ImageDataStream();
        // The ID is passed back so a caller with several requests in flight can tell which one
        // answered.
        OnResult(finished.ID(), finished.ResultCode() == 0 && image, image ? *image : QByteArray());
    });
    return id;
}

void TLastFMArtistImageSource::AbortArtistImageGetter(quint32 GetterID)
{
    TThreadedObjectsManager::Abort(GetterID);
}
