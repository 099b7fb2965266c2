/*
 * Fills track lists from the site through the emulation manager's request queue and keeps them in
 * step with My Music events. TVKAudioData sends its requests under one operation ID and resends a
 * failed one up to MaxRepeats times. In RequestResult it either replaces the rows or appends a
 * page; during a refresh it instead gathers pages from offset 0 until as many rows have come as
 * were shown. Subclasses build the request and decide how a result compares with the values last
 * shown: the user's list asks for no pages, while the search list pages by offset.
 * TVKCompositeAudioData starts one search per looked-up row and swaps each row for the first
 * result whose artist and title match.
 */
#include "tracks/lists/TVKAudioDataUnit.h"

#include "tracks/records/QelmTypesUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"
#include "vkweb/TVKEmulationMyMusicManagerUnit.h"
#include "vkweb/TVKEmulationRequestManagerUnit.h"
#include "vkweb/TVKEmulationRequestTaskUnit.h"
#include "vkweb/TVKEmulationRequestUnit.h"

#include <QLocale>

#include <typeinfo>

namespace {

// A failed request is resent while the counter stays at or below this value: that allows five
// resends, and the sixth failure in a row raises OnLoadFailed.
constexpr int MaxRepeats = 5;
// The page a composite row's look-up asks for.
constexpr int CompositeSearchCount = 46;

std::uint32_t NewOperationID()
{
    return static_cast<std::uint32_t>(GetInstance<TVKEmulationOperationIDGenerator>()->GetID());
}

int IntParam(const TVKEmulationRequest &Request, const QString &Name)
{
    return Request.getParam(Name).toInt();
}

QString CompositeQuery(const TCustomAudioTrackViewData &Track)
{
    // E.g. artist "abc" and title "Song" give the query "abc - Song".
    return Track.Artist + QStringLiteral(" - ") + Track.Title;
}

} // namespace

// TCustomVKAudioData

TCustomVKAudioData::TCustomVKAudioData(TVKEmulationManager &AVKEmulationManager) :
      FVKEmulationManager(AVKEmulationManager),
      FTrackAddedHandler(FVKEmulationManager.MyMusicManager().OnTrackAddedEventsList().Add(
          [this](TObject *Sender, const TVKAudioPlaylistItem &AddedTrack, int AID, int OwnerId, const QString &Hashes) {
              TrackAddedToMyMusic(Sender, AddedTrack, AID, OwnerId, Hashes);
          }))
{
}

TCustomVKAudioData::~TCustomVKAudioData()
{
    // The handler captures this, so it is removed from the event list before the object goes.
    FVKEmulationManager.MyMusicManager().OnTrackAddedEventsList().Remove(FTrackAddedHandler);
}

bool TCustomVKAudioData::IsPlayableTrack(const TCustomAudioTrackViewData &Track) const
{
    // This is an exact type match: rows of any type derived from TVKAudioTrackViewData are not
    // playable.
    return typeid(Track) == typeid(TVKAudioTrackViewData);
}

TVKAudioPlaylistItem *TCustomVKAudioData::VKPlaylistItem(int Index) const
{
    // Null when the row's playlist item is not a TVKAudioPlaylistItem.
    return dynamic_cast<TVKAudioPlaylistItem *>(GetPlaylistItemByTrackIndex(Index));
}

void TCustomVKAudioData::AddToMyMusic(int Index)
{
    if (TVKAudioPlaylistItem *item = VKPlaylistItem(Index))
        FVKEmulationManager.MyMusicManager().AddToMyMusic(*item);
}

bool TCustomVKAudioData::IsTrackAddedToMyMusic(int Index) const
{
    const TVKAudioPlaylistItem *item = VKPlaylistItem(Index);
    return item && FVKEmulationManager.MyMusicManager().IsTrackAddedToMyMusic(*item);
}

int TCustomVKAudioData::IndexOfVKTrack(const std::function<bool(const TVKAudioTrackViewData &Track)> &Matches) const
{
    // A linear scan that returns the first match. Rows of any other exact type are skipped, which
    // the static_cast below relies on.
    for (int i = 0; i < Count(); ++i) {
        const TCustomAudioTrackViewData &track = *getTrack(i);
        if (typeid(track) == typeid(TVKAudioTrackViewData)
            && Matches(static_cast<const TVKAudioTrackViewData &>(track)))
            return i;
    }
    return -1;
}

void TCustomVKAudioData::StopAnimation(int &AnimationID) const
{
    // Zero means no animation. The ID is cleared even without a StopAnimation callback, so a
    // second call does nothing.
    if (AnimationID != 0 && Animations.StopAnimation)
        Animations.StopAnimation(AnimationID);
    AnimationID = 0;
}

void TCustomVKAudioData::TrackAddedToMyMusic(
    TObject *Sender, const TVKAudioPlaylistItem &AddedTrack, int AID, int OwnerId, const QString &Hashes)
{
    (void)Sender;
    (void)AID;
    (void)OwnerId;
    (void)Hashes;
    // Only the first row with that owner and AID gets the add animation. It is looked up by the
    // added track's own IDs, not by the AID and OwnerId the event carries.
    const int index = IndexOfVKTrack([&AddedTrack](const TVKAudioTrackViewData &Track) {
        return Track.OwnerID == AddedTrack.OwnerID && Track.AID == AddedTrack.AID;
    });
    // An animation no row shows would only keep the animation timer busy.
    if (index >= 0)
        static_cast<TVKAudioTrackViewData *>(getTrack(index))->AddTrackAnimationID
            = StartAnimation(Animations.StartAddTrackAnimation);
    ItemChanged(index);
}

// TVKAudioData

TVKAudioData::TVKAudioData(TVKEmulationManager &AVKEmulationManager, int Count) :
      TCustomVKAudioData(AVKEmulationManager), FCount(Count), FOperationID(NewOperationID())
{
}

TVKAudioData::~TVKAudioData()
{
    // The queued request's callback captures this, so the request is deleted under FOperationID
    // when the list goes.
    FVKEmulationManager.RequestManager().Delete(FOperationID);
}

void TVKAudioData::NextPage()
{
    DoNextPage();
}

void TVKAudioData::DoNextPage()
{
    // The next page starts after the last row shown: with 50 rows, the offset is 50.
    FOffset.RequestedValue = Count();
    Load();
}

void TVKAudioData::Refresh()
{
    DoRefresh();
}

void TVKAudioData::DoRefresh()
{
    // TRefresh holds how many rows to gather (the count shown now) and the records gathered so
    // far; the reload starts at offset 0.
    FRefresh = TRefresh {Count(), {}};
    FOffset.RequestedValue = 0;
    SendRequest(true);
}

void TVKAudioData::Reset()
{
    ResetValues();
    Load();
}

void TVKAudioData::Retry()
{
    // Resends the same request with a fresh counter and keeps any refresh under way, where Load
    // would drop it.
    SendRequest(true);
}

void TVKAudioData::Load()
{
    // A plain load abandons any refresh, and its gathered pages are discarded.
    FRefresh.reset();
    SendRequest(true);
}

bool TVKAudioData::IsRefreshGoingOn() const
{
    // False until the refresh's first page has come, so that page is handled like any fresh
    // result.
    return FRefresh && !FRefresh->Records.isEmpty();
}

void TVKAudioData::ResetValues()
{
    FOffset = {};
}

int TVKAudioData::FindTrackByURL(const QString &AURL) const
{
    // This keeps rows without a URL from matching an empty one.
    if (AURL.isEmpty())
        return -1;
    return IndexOfVKTrack([&AURL](const TVKAudioTrackViewData &Track) { return Track.URL == AURL; });
}

int TCustomVKAudioData::IndexByAID(int OwnerID, int AID) const
{
    return IndexOfVKTrack(
        [OwnerID, AID](const TVKAudioTrackViewData &Track) { return Track.OwnerID == OwnerID && Track.AID == AID; });
}

void TVKAudioData::SendRequest(bool ResetRepeatCounter)
{
    // Only RequestResult's resend after a failure keeps the counter; every other request starts a
    // new count. All of the list's requests go under the one FOperationID.
    if (ResetRepeatCounter)
        FRepeatCounter = 0;
    FVKEmulationManager.RequestManager().Add(FOperationID,
        std::make_unique<TVKEmulationRequestData>(
            CreateRequest(), nullptr, [this](TObject *Task) { RequestResult(Task); }));
}

void TVKAudioData::UpdateActualValues(const TVKEmulationRequest &Request)
{
    // The value is count + offset − FCount. With pages of FCount rows this is the request's
    // offset, e.g. offset 100, count 50 and FCount 50 give 100. A non-zero value marks a later
    // page.
    FOffset.ActualValue
        = IntParam(Request, QStringLiteral("count")) + IntParam(Request, QStringLiteral("offset")) - FCount;
}

void TVKAudioData::RequestResult(TObject *Task)
{
    const auto &task = SenderAs<const TVKEmulationAudioQueryRequestTask>(Task);
    if (task.GetResult()->ResultCode != 0) {
        if (++FRepeatCounter <= MaxRepeats)
            SendRequest(false);
        else if (OnLoadFailed)
            OnLoadFailed(this);
        return;
    }
    const TVKEmulationRequest &request = task.GetRequest();
    // Judged before UpdateActualValues, so the request is compared with the values the shown rows
    // came from.
    const bool updated = IsCurrentDataUpdated(request);
    UpdateActualValues(request);
    // A later page of full size is appended; the first page, or a page of another size, replaces
    // the rows.
    bool append = FOffset.ActualValue != 0 && IntParam(request, QStringLiteral("count")) == FCount;
    QList<TVKAudioRecord> records = task.GetResult()->AudioRecords;
    if (FRefresh) {
        // Refresh pages accumulate. With 120 rows shown and pages of 50, offsets 0, 50 and 100
        // give 150 records, which is no longer fewer than 120, so the gathering stops and the 150
        // replace the list. Each page starts a fresh repeat count.
        FRefresh->Records += records;
        // An empty page is the end of the results: the site holds fewer now.
        if (FRefresh->Records.size() < FRefresh->Rows && !records.isEmpty()) {
            FOffset.RequestedValue = int(FRefresh->Records.size());
            SendRequest(true);
            return;
        }
        // The gathered records replace the rows as a whole; they are never appended.
        records = std::move(FRefresh->Records);
        FRefresh.reset();
        append = false;
    }
    BeginChange();
    if (!append)
        ClearTracks();
    for (const TVKAudioRecord &record : records)
        AddTrack(std::make_unique<TVKAudioTrackViewData>(record));
    EndChange(updated || append);
}

// TVKUserAudioData

TVKUserAudioData::TVKUserAudioData(TVKEmulationManager &AVKEmulationManager, int Count) :
      TVKAudioData(AVKEmulationManager, Count),
      FTrackDeletedHandler(FVKEmulationManager.MyMusicManager().OnTrackDeletedEventsList().Add(
          [this](TObject *, int ID) { TrackDeletedFromMyMusic(ID); }))
{
}

TVKUserAudioData::~TVKUserAudioData()
{
    // Removed for the same reason as the add handler: the lambda captures this.
    FVKEmulationManager.MyMusicManager().OnTrackDeletedEventsList().Remove(FTrackDeletedHandler);
}

void TVKUserAudioData::LoadOwner(int Value)
{
    // Both the offset and the owner are reset before the new owner is requested.
    ResetValues();
    FOwnerID.RequestedValue = Value;
    Load();
}

void TVKUserAudioData::DeleteFromMyMusic(int OwnerID, int AID)
{
    // Acts only on the first row with that owner and AID, and does nothing when that row's
    // playlist item is not a VK one.
    if (TVKAudioPlaylistItem *item = VKPlaylistItem(IndexByAID(OwnerID, AID)))
        FVKEmulationManager.MyMusicManager().DeleteFromMyMusic(*item);
}

std::unique_ptr<TVKEmulationRequest> TVKUserAudioData::CreateRequest()
{
    // The request carries the owner and the album but no offset or count; this list asks for no
    // pages, and DoNextPage is empty.
    return TVKEmulationRequestFactory::ConstructAudioGetRequest(
        &FVKEmulationManager, FOwnerID.RequestedValue, FAlbumID);
}

bool TVKUserAudioData::IsCurrentDataUpdated(const TVKEmulationRequest &Request) const
{
    (void)Request;
    // Every result counts as updated data for this list.
    return true;
}

void TVKUserAudioData::UpdateActualValues(const TVKEmulationRequest &Request)
{
    // The base is not called, so FOffset.ActualValue stays as ResetValues set it.
    FOwnerID.ActualValue = IntParam(Request, QStringLiteral("owner_id"));
}

void TVKUserAudioData::ResetValues()
{
    TVKAudioData::ResetValues();
    FOwnerID = {};
}

void TVKUserAudioData::DoNextPage()
{
}

void TVKUserAudioData::DoRefresh()
{
    // A refresh here is a plain reload: no pages are gathered.
    Load();
}

void TVKUserAudioData::TrackAddedToMyMusic(
    TObject *Sender, const TVKAudioPlaylistItem &AddedTrack, int AID, int OwnerId, const QString &Hashes)
{
    (void)Sender;
    // The base's add animation does not run for this list. Instead the track is inserted at the
    // top as a copy carrying the AID and owner the event gives.
    auto copy = CloneOf(AddedTrack);
    copy->AID = AID;
    copy->OwnerID = OwnerId;
    // The source's hashes would not remove the copy.
    copy->Hashes = Hashes;
    BeginChange();
    InsertTrack(0, TVKAudioTrackViewData::CreateFromPlaylistItem(*copy));
    EndChange(true);
}

void TVKUserAudioData::TrackDeletedFromMyMusic(int ID)
{
    // The removal names the AID only; the list's rows are the signed-in
    // user's, and other owners' tracks may share the AID.
    const int userID = FVKEmulationManager.UserID();
    const int index = IndexOfVKTrack(
        [userID, ID](const TVKAudioTrackViewData &Track) { return Track.OwnerID == userID && Track.AID == ID; });
    if (index < 0)
        return;
    BeginChange();
    DeleteTrack(index);
    EndChange(true);
}

// TVKSearchAudioData

TVKSearchAudioData::TVKSearchAudioData(TVKEmulationManager &AVKEmulationManager, int Count) :
      TVKAudioData(AVKEmulationManager, Count)
{
}

void TVKSearchAudioData::SetSearchString(const QString &Value)
{
    // Compared with the string last shown, not the one last asked for, so asking again for the
    // shown query is ignored.
    if (Value == FSearchString.ActualValue)
        return;
    FSearchString.RequestedValue = Value;
    // A new query starts at the first page, and Load drops any refresh.
    FOffset.RequestedValue = 0;
    Load();
}

std::unique_ptr<TVKEmulationRequest> TVKSearchAudioData::CreateRequest()
{
    return TVKEmulationRequestFactory::ConstructAudioSearchRequest(
        &FVKEmulationManager, FSearchString.RequestedValue, FOffset.RequestedValue, FCount);
}

bool TVKSearchAudioData::IsCurrentDataUpdated(const TVKEmulationRequest &Request) const
{
    // True when the result answers the query already shown.
    return Request.getParam(QStringLiteral("search_q")) == FSearchString.ActualValue;
}

void TVKSearchAudioData::UpdateActualValues(const TVKEmulationRequest &Request)
{
    TVKAudioData::UpdateActualValues(Request);
    FSearchString.ActualValue = Request.getParam(QStringLiteral("search_q"));
}

void TVKSearchAudioData::ResetValues()
{
    TVKAudioData::ResetValues();
    FSearchString = {};
}

void TVKSearchAudioData::RequestResult(TObject *Task)
{
    // Runs before the base handles the result, and only for a successful one. It is skipped for
    // refresh pages after the first, and runs only while the manager's CountSearchResult() gives
    // false.
    if (SenderAs<const TVKEmulationRequestTask>(Task).GetResult()->ResultCode == 0 && !IsRefreshGoingOn()
        && !FVKEmulationManager.CountSearchResult() && OnSearchResult)
        OnSearchResult(this);
    TVKAudioData::RequestResult(Task);
}

// TVKCompositeAudioData

TVKCompositeAudioData::TVKCompositeAudioData(TVKEmulationManager &AVKEmulationManager) :
      TCustomVKAudioData(AVKEmulationManager)
{
}

TVKCompositeAudioData::~TVKCompositeAudioData()
{
    // The searches' callbacks capture this, so they and the loading animations are cancelled when
    // the list goes.
    CancelSearches();
}

void TVKCompositeAudioData::CancelSearches()
{
    for (int i = 0; i < Count(); ++i)
        if (auto *item = dynamic_cast<TCompositeAudioDataItemViewData *>(getTrack(i))) {
            FVKEmulationManager.RequestManager().Delete(item->RequestOperationID);
            StopAnimation(item->LoadingAnimationID);
        }
}

void TVKCompositeAudioData::SetTracks(const TCompositeTracksLookupData &Tracks)
{
    // Cancelled before ClearTracks, while the rows still hold their operation and animation IDs.
    CancelSearches();
    BeginChange();
    ClearTracks();
    for (const TCompositeTrackLookupData &lookup : Tracks.FTracks) {
        auto item = std::make_unique<TCompositeAudioDataItemViewData>();
        item->Artist = lookup.Artist;
        item->Title = lookup.Title;
        item->AlbumName = lookup.AlbumName;
        AddTrack(std::move(item));
    }
    // Look-ups start for each row still pending.
    StartSearches();
    EndChange(false);
}

void TVKCompositeAudioData::StartSearches()
{
    for (int i = 0; i < Count(); ++i) {
        auto *item = dynamic_cast<TCompositeAudioDataItemViewData *>(getTrack(i));
        if (!item || item->State != TCompositeAudioDataItemState::cdiPending)
            continue;
        // Each row gets an operation ID of its own, which its callback carries, so the result
        // finds its row even when rows share artist and title. The query asks for the first
        // CompositeSearchCount results from offset 0.
        item->State = TCompositeAudioDataItemState::cdiSearching;
        const std::uint32_t operationID = NewOperationID();
        item->RequestOperationID = operationID;
        FVKEmulationManager.RequestManager().Add(operationID,
            std::make_unique<TVKEmulationRequestData>(
                TVKEmulationRequestFactory::ConstructAudioSearchRequest(
                    &FVKEmulationManager, CompositeQuery(*item), 0, CompositeSearchCount),
                nullptr, [this, operationID](TObject *Task) { SearchRequestResult(Task, operationID); }));
        item->LoadingAnimationID = StartAnimation(Animations.StartLoadingAnimation);
    }
}

void TVKCompositeAudioData::SearchRequestResult(TObject *Task, std::uint32_t OperationID)
{
    const auto &task = SenderAs<const TVKEmulationAudioQueryRequestTask>(Task);
    // The result belongs to the row that asked for it: rows with the same
    // artist and title each wait for a look-up of their own.
    int index = -1;
    TCompositeAudioDataItemViewData *item = nullptr;
    for (int i = 0; i < Count() && !item; ++i) {
        auto *row = dynamic_cast<TCompositeAudioDataItemViewData *>(getTrack(i));
        // Only a row still searching under that ID takes the result; if the row was cancelled,
        // replaced or already answered, the result is dropped.
        if (row && row->RequestOperationID == OperationID && row->State == TCompositeAudioDataItemState::cdiSearching) {
            index = i;
            item = row;
        }
    }
    if (!item)
        return;
    StopAnimation(item->LoadingAnimationID);
    if (task.GetResult()->ResultCode != 0) {
        // A failed look-up marks the row as an error and leaves it in place; there is no retry.
        item->State = TCompositeAudioDataItemState::cdiError;
        ItemChanged(index);
        return;
    }
    // Artist and title must both match in full, compared lower-cased in the system locale: a row
    // "abc" / "Song" takes a record "ABC" / "song".
    const QLocale locale = QLocale::system();
    const QString artist = locale.toLower(item->Artist);
    const QString title = locale.toLower(item->Title);
    BeginChange();
    bool found = false;
    for (const TVKAudioRecord &record : task.GetResult()->AudioRecords)
        if (locale.toLower(record.Artist) == artist && locale.toLower(record.Title) == title) {
            // The matched record keeps the row's own spelling of artist and title. Only the first
            // match is used, and item is not touched after ReplaceTrack.
            TVKAudioRecord shown = record;
            shown.Artist = item->Artist;
            shown.Title = item->Title;
            ReplaceTrack(index, std::make_unique<TVKAudioTrackViewData>(shown));
            found = true;
            break;
        }
    if (!found)
        item->State = TCompositeAudioDataItemState::cdiNotFound;
    EndChange(true);
}
