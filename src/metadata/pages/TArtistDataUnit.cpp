/*
 * Loads an artist page from one Last.fm artist information request. SetArtist sends that request
 * through FRequests, with the biography in BioLanguage, and marks the page and its similar artists
 * as loading. It also passes the artist to the top albums and top tracks blocks every time, and
 * those blocks decide for themselves whether to ask again. ArtistInfoReceived fills the picture,
 * biography and similar artists and marks the page loaded, or ends the page and its similar
 * artists in a failed state.
 */
#include "metadata/pages/TArtistDataUnit.h"

#include "localization/TQelmLocalizationUnit.h"

namespace {

// The biography's language: the active localization's, English without one.
QString BioLanguage()
{
    return LocalizationManager ? LocalizationManager->GetActiveLocalizationISOCode() : QStringLiteral("en");
}

} // namespace

TArtistData::TArtistData(TVKEmulationManager &AVKEmulationManager, TLastFMAPIRequestManager &ALastFMRequestManager) :
      FTopAlbumsData(TopAlbumsCount, ALastFMRequestManager), FTopTracksData(AVKEmulationManager, ALastFMRequestManager),
      FSimilarArtistsData(ALastFMRequestManager), FRequests(ALastFMRequestManager)
{
}

void TArtistData::SetArtist(const QString &Value)
{
    if (Value != FArtist || IsFailed()) {
        FArtist = Value;
        // Cleared comes before loading, so listeners see the old artist's page end, and while the
        // page loads its PreviousState is mdsCleared.
        SetState(mdsCleared);
        SetState(mdsLoading);
        // The similar artists come from this same answer, and every path through
        // ArtistInfoReceived takes them out of loading.
        FSimilarArtistsData.SetState(mdsLoading);
        FRequests.Send<TLastFMArtistGetInfoRequestInvoker>(
            TLastFMAPIRequestFactory::ConstructArtistGetInfoRequest(LastFMAPIKey, FArtist, false, BioLanguage()),
            [this](const TLastFMArtistGetInfoRequestInvoker &Invoker) { ArtistInfoReceived(Invoker); });
    }
    // Each section asks on its own: the same artist again asks again only a
    // section that failed.
    FTopAlbumsData.SetArtist(Value);
    FTopTracksData.SetArtist(Value);
    DoDataParamsChanged();
}

void TArtistData::ArtistInfoReceived(const TLastFMArtistGetInfoRequestInvoker &Invoker)
{
    const TLastFMAnswer answer = LastFMAnswerOf(Invoker);
    if (answer != TLastFMAnswer::laLoaded) {
        FImageData.Clear();
        // A failed exchange maps to mdsRequestFailed, and any other failure to mdsServiceError.
        FSimilarArtistsData.SetState(answer == TLastFMAnswer::laRequestFailed ? mdsRequestFailed : mdsServiceError);
        // Here laNotFound becomes mdsNotFound.
        SetState(FailedAnswerState(answer, mdsNotFound));
        return;
    }
    // The result is read only after a laLoaded answer.
    const TLastFMArtistGetInfoResponseParserResult &info = *Invoker.GetAPIResult();
    FImageData.SetLastFMImagesData(info.Images);
    FSimilarArtistsData.SetData(info.SimilarArtists);
    FBio = info.Bio;
    FBioLinkText = info.BioLinkText;
    FBioLinkURL = info.BioLinkURL;
    SetState(mdsLoaded);
}
