/*
 * Implements the playlist items and the list that owns them. Each cloning constructor copies only
 * its own class's fields, and only when the source shares that class, so clones never take an
 * owner. Items compare through EqualsTo and play through the global AudioPlayer, but only when
 * their owner is one of the player's lists. A VK track without a URL asks the installed requester,
 * whose answer returns through URLReceived. The list owns its items, sets their owner on Add and
 * Insert, clears it on Take, and brackets edits with Changing and Changed.
 */
#include "playback/TAudioPlaylistUnit.h"

#include "playback/TAudioPlayerUnit.h"
#include "tracks/records/QelmTypesUnit.h"

#include <algorithm>
#include <stdexcept>

namespace {
// Empty until SetURLRequester installs one.
TAudioURLRequester GURLRequester;
}

TCustomPlaylistItem::TCustomPlaylistItem(const TCloneable &Source)
{
    // A source of an unrelated class leaves Title, Artist and Duration at their defaults;
    // subclasses then copy their own fields the same way.
    if (auto *item = dynamic_cast<const TCustomPlaylistItem *>(&Source)) {
        Title = item->Title;
        Artist = item->Artist;
        Duration = item->Duration;
    }
}

bool TCustomPlaylistItem::EqualsTo(const TCustomPlaylistItem *Value) const
{
    return Value && Value->Artist == Artist && Value->Title == Title && Value->Duration == Duration;
}

void TCustomPlaylistItem::Play()
{
    // Play throws when there is no player, or when the owner is a list the player does not play
    // from (an unowned item has a null owner).
    if (!AudioPlayer || !AudioPlayer->IsOwnPlaylist(FOwner))
        throw Exception(QStringLiteral("You can play item only of audioplayer playlist"));
    DoPlay();
}

TCustomVKAudioPlaylistItem::TCustomVKAudioPlaylistItem(const TCloneable &Source) : TCustomPlaylistItem(Source)
{
    if (auto *item = dynamic_cast<const TCustomVKAudioPlaylistItem *>(&Source)) {
        AID = item->AID;
        OwnerID = item->OwnerID;
        LyricsID = item->LyricsID;
        AlbumID = item->AlbumID;
    }
}

bool TCustomVKAudioPlaylistItem::EqualsTo(const TCustomPlaylistItem *Value) const
{
    auto *item = dynamic_cast<const TCustomVKAudioPlaylistItem *>(Value);
    // Any item of another class, or a null Value, compares unequal before the shared fields are
    // checked.
    return item && TCustomPlaylistItem::EqualsTo(Value) && item->AID == AID && item->OwnerID == OwnerID
        && item->AlbumID == AlbumID && item->LyricsID == LyricsID;
}

TVKAudioPlaylistItem::TVKAudioPlaylistItem(const TVKAudioRecord &VKAudioRecord)
{
    CopyVKAudioFields(*this, VKAudioRecord);
}

TVKAudioPlaylistItem::TVKAudioPlaylistItem(const TCloneable &Source) : TCustomVKAudioPlaylistItem(Source)
{
    if (auto *item = dynamic_cast<const TVKAudioPlaylistItem *>(&Source)) {
        URL = item->URL;
        Hashes = item->Hashes;
    }
}

std::unique_ptr<TCloneable> TVKAudioPlaylistItem::Clone() const
{
    return std::make_unique<TVKAudioPlaylistItem>(static_cast<const TCloneable &>(*this));
}

void TVKAudioPlaylistItem::SetURLRequester(TAudioURLRequester Requester)
{
    GURLRequester = std::move(Requester);
}

void TVKAudioPlaylistItem::DoPlay()
{
    // A known URL plays at once; otherwise the requester is asked, and the answer arrives later
    // through URLReceived.
    if (!URL.isEmpty()) {
        AudioPlayer->PlayURL(URL);
        return;
    }
    if (GURLRequester)
        GURLRequester(*this, Owner());
}

void TVKAudioPlaylistItem::URLReceived(
    TAudioPlaylist *Owner, const TVKAudioPlaylistItem &Track, int ResultCode, const QStringList &URLs)
{
    // Only the player's own copy of a playlist lives on; the one the request
    // was made for may be gone since.
    if (!AudioPlayer || !AudioPlayer->IsOwnPlaylist(Owner))
        return;
    // A late answer for a track the user has since left must not stop the one
    // now playing, nor be reported.
    const auto *requested = dynamic_cast<const TVKAudioPlaylistItem *>(AudioPlayer->RequestedPlaylistItem());
    // Matched by OwnerID and AID only, so a copy with other titles still counts as the requested
    // track.
    const bool isRequested = requested && requested->OwnerID == Track.OwnerID && requested->AID == Track.AID;
    // Two URLs, or none, count as a failure just like a nonzero ResultCode.
    if (ResultCode != 0 || URLs.size() != 1) {
        if (isRequested)
            AudioPlayer->RequestedTrackNotAvailable();
        return;
    }
    // Found by the class's EqualsTo, which compares titles, duration and every VK field; when no
    // item matches, the URL is dropped and nothing plays.
    const int index = Owner->FindPlaylistItem(&Track);
    if (index < 0)
        return;
    auto *item = dynamic_cast<TVKAudioPlaylistItem *>(Owner->getItem(index));
    if (!item)
        return;
    // Kept in the player's copy: playing the track again needs no request.
    item->URL = URLs.first();
    if (isRequested)
        item->DoPlay();
}

TLocalVKAudioPlaylistItem::TLocalVKAudioPlaylistItem(const TSavedTrackRecord &SavedTrackRecord)
{
    CopyVKTrackFields(*this, SavedTrackRecord);
    FilePath = SavedTrackRecord.FilePath;
}

TLocalVKAudioPlaylistItem::TLocalVKAudioPlaylistItem(const TCloneable &Source) : TCustomVKAudioPlaylistItem(Source)
{
    if (auto *item = dynamic_cast<const TLocalVKAudioPlaylistItem *>(&Source))
        FilePath = item->FilePath;
}

std::unique_ptr<TCloneable> TLocalVKAudioPlaylistItem::Clone() const
{
    return std::make_unique<TLocalVKAudioPlaylistItem>(static_cast<const TCloneable &>(*this));
}

bool TLocalVKAudioPlaylistItem::EqualsTo(const TCustomPlaylistItem *Value) const
{
    auto *item = dynamic_cast<const TLocalVKAudioPlaylistItem *>(Value);
    return item && TCustomVKAudioPlaylistItem::EqualsTo(Value) && item->FilePath == FilePath;
}

void TLocalVKAudioPlaylistItem::DoPlay()
{
    // Unlike TLocalFilePlaylistItem::DoPlay below, passes no FailureGoesOn, so a saved file that
    // cannot open stops playback.
    AudioPlayer->PlayLocalFile(FilePath);
}

TLocalFilePlaylistItem::TLocalFilePlaylistItem(const QString &AFilePath) : FilePath(AFilePath)
{
}

TLocalFilePlaylistItem::TLocalFilePlaylistItem(const TCloneable &Source) : TCustomPlaylistItem(Source)
{
    if (auto *item = dynamic_cast<const TLocalFilePlaylistItem *>(&Source))
        FilePath = item->FilePath;
}

std::unique_ptr<TCloneable> TLocalFilePlaylistItem::Clone() const
{
    return std::make_unique<TLocalFilePlaylistItem>(static_cast<const TCloneable &>(*this));
}

bool TLocalFilePlaylistItem::EqualsTo(const TCustomPlaylistItem *Value) const
{
    auto *item = dynamic_cast<const TLocalFilePlaylistItem *>(Value);
    return item && TCustomPlaylistItem::EqualsTo(Value) && item->FilePath == FilePath;
}

void TLocalFilePlaylistItem::DoPlay()
{
    // A broken desktop file becomes a connection error, and the list goes on to the next track.
    AudioPlayer->PlayLocalFile(FilePath, true);
}

TAudioPlaylist::~TAudioPlaylist() = default;

TCustomPlaylistItem *TAudioPlaylist::getItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("List index out of bounds");
    return FList[static_cast<std::size_t>(Index)].get();
}

void TAudioPlaylist::Add(std::unique_ptr<TCustomPlaylistItem> PlaylistItem)
{
    // Setting the owner is what lets Play's ownership check pass.
    PlaylistItem->FOwner = this;
    FList.push_back(std::move(PlaylistItem));
}

void TAudioPlaylist::Insert(int Index, std::unique_ptr<TCustomPlaylistItem> PlaylistItem)
{
    PlaylistItem->FOwner = this;
    // Index is clamped: -5 inserts at the front, and 100 in a list of 3 appends.
    FList.insert(FList.begin() + std::clamp(Index, 0, Count()), std::move(PlaylistItem));
}

std::unique_ptr<TCustomPlaylistItem> TAudioPlaylist::Take(int Index)
{
    // Called only for its range check, which throws before anything is moved.
    getItem(Index);
    auto item = std::move(FList[static_cast<std::size_t>(Index)]);
    FList.erase(FList.begin() + Index);
    item->FOwner = nullptr;
    return item;
}

void TAudioPlaylist::Move(int From, int To)
{
    getItem(From);
    getItem(To);
    auto from = FList.begin() + From;
    auto to = FList.begin() + To;
    // With [a,b,c,d], From=1 and To=3 gives [a,c,d,b]; From=3 and To=1 gives [a,d,b,c].
    if (From < To)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
}

void TAudioPlaylist::Clear()
{
    FList.clear();
}

void TAudioPlaylist::Changing()
{
    FIsChanging = true;
    // A second Changing before Changed overwrites the saved tag, so the comparison uses the later
    // one.
    FTagBeforeChanging = Tag;
}

void TAudioPlaylist::Changed()
{
    // A Changed without a preceding Changing raises nothing.
    if (!FIsChanging)
        return;
    FIsChanging = false;
    if (OnChanged)
        OnChanged(this, Tag == FTagBeforeChanging);
}

int TAudioPlaylist::FindPlaylistItem(const TCustomPlaylistItem *AItem) const
{
    for (int i = 0; i < Count(); ++i) {
        // The first match wins, so with duplicates the lowest index is returned; a null AItem
        // never matches and gives -1.
        if (FList[static_cast<std::size_t>(i)]->EqualsTo(AItem))
            return i;
    }
    return -1;
}

TVKAudioPlaylistItem *TVKAudioPlaylist::getItem(int Index) const
{
    // The base getItem checks the range; the cast takes the item to be of the class that this
    // list's Add accepts.
    return static_cast<TVKAudioPlaylistItem *>(TAudioPlaylist::getItem(Index));
}
