/*
 * Keeps the web client's My Music changes in step with the site. AddToMyMusic and
 * DeleteFromMyMusic each queue one request on the emulation manager's request queue, under a new
 * operation identifier, and record the track as pending under a key of owner and AID. When the
 * queue hands back the finished task, DoTrackAdded or DoTrackDeleted clears that pending key; a
 * successful add is also recorded, and the matching event list is raised. IsTrackAddedToMyMusic
 * answers from the recorded adds. Reset, which the manager's logout calls, forgets all three
 * lists.
 */
#include "vkweb/TVKEmulationMyMusicManagerUnit.h"

#include "playback/TAudioPlaylistUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"
#include "vkweb/TVKEmulationRequestManagerUnit.h"
#include "vkweb/TVKEmulationRequestTaskUnit.h"
#include "vkweb/TVKEmulationRequestUnit.h"

namespace {

// Each request gets a new identifier. The queue drops whatever is queued or running under an
// identifier when another entry is added under it, so a shared identifier would let a second add
// cancel the first.
std::uint32_t NewOperationID()
{
    return static_cast<std::uint32_t>(GetInstance<TVKEmulationOperationIDGenerator>()->GetID());
}

} // namespace

TVKEmulationMyMusicManager::TVKEmulationMyMusicManager(TVKEmulationManager &AEmulationManager) :
      FEmulationManager(AEmulationManager)
{
}

void TVKEmulationMyMusicManager::AddToMyMusic(const TVKAudioPlaylistItem &Track)
{
    // The key pairs owner and AID, so the same AID under two owners names two different tracks.
    const TTrackKey key(Track.OwnerID, Track.AID);
    // An add that is still pending is not asked again, and neither is one that succeeded since the
    // last Reset.
    if (FAddingToMyMusicAIDsList.contains(key) || FAddedToMyMusicAIDsList.contains(key))
        return;
    // The request gets its own item, made from Track. DoTrackAdded later reads the track from the
    // task's request, not from the caller's object.
    auto clone = std::make_unique<TVKAudioPlaylistItem>(static_cast<const TCloneable &>(Track));
    FEmulationManager.RequestManager().Add(NewOperationID(),
        std::make_unique<TVKEmulationRequestData>(
            TVKEmulationRequestFactory::ConstructMyMusicAddRequest(&FEmulationManager, std::move(clone)), nullptr,
            [this](TObject *Sender) { DoTrackAdded(Sender); }));
    // Marked pending once it is queued. DoTrackAdded removes the key whatever the result, so a
    // failed add can be asked again.
    FAddingToMyMusicAIDsList.append(key);
}

void TVKEmulationMyMusicManager::DeleteFromMyMusic(const TVKAudioPlaylistItem &Track)
{
    const TTrackKey key(Track.OwnerID, Track.AID);
    // Only a delete that is still pending is skipped. Nothing records finished deletes, so the
    // same track may be deleted again later.
    if (FDeletingFromMyMusicAIDsList.contains(key))
        return;
    // The request carries owner, AID and hashes as parameters. DoTrackDeleted reads owner_id and
    // aid back from it to rebuild the key.
    FEmulationManager.RequestManager().Add(NewOperationID(),
        std::make_unique<TVKEmulationRequestData>(TVKEmulationRequestFactory::ConstructMyMusicDeleteRequest(
                                                      &FEmulationManager, Track.OwnerID, Track.AID, Track.Hashes),
            nullptr, [this](TObject *Sender) { DoTrackDeleted(Sender); }));
    FDeletingFromMyMusicAIDsList.append(key);
}

bool TVKEmulationMyMusicManager::IsTrackAddedToMyMusic(const TCustomVKAudioPlaylistItem &Track) const
{
    // A track whose owner is 0 always counts as added. Any other track counts only when an add of
    // it succeeded since the last Reset. A delete does not take the key out of the added list.
    return Track.OwnerID == 0 || FAddedToMyMusicAIDsList.contains(TTrackKey(Track.OwnerID, Track.AID));
}

void TVKEmulationMyMusicManager::Reset()
{
    // After this, every track may be added or deleted again.
    FAddedToMyMusicAIDsList.clear();
    FAddingToMyMusicAIDsList.clear();
    FDeletingFromMyMusicAIDsList.clear();
}

void TVKEmulationMyMusicManager::DoTrackAdded(TObject *Sender)
{
    // The sender is the finished add task. Its request still holds the item that AddToMyMusic
    // queued.
    const auto &task = SenderAs<const TVKEmulationMyMusicAddRequestTask>(Sender);
    const TVKAudioPlaylistItem &track = task.GetRequest().Track();
    const TTrackKey key(track.OwnerID, track.AID);
    // Result code 0 means success. Only then is the key recorded as added and are the listeners
    // told.
    if (task.GetResult()->ResultCode == 0) {
        FAddedToMyMusicAIDsList.append(key);
        const TVKAudioRecord &added = task.GetResult()->AddedAudioRecord;
        // Listeners get the original track together with the AID, owner and hashes the site gave
        // the added record.
        FOnTrackAddedEventsList.InvokeEvents(this, track, added.AID, added.OwnerID, added.Hashes);
    }
    FAddingToMyMusicAIDsList.removeAll(key);
}

void TVKEmulationMyMusicManager::DoTrackDeleted(TObject *Sender)
{
    // Read as a plain request task: owner and AID come from the request's parameters, not from a
    // typed result.
    const auto &task = SenderAs<const TVKEmulationRequestTask>(Sender);
    const TVKEmulationRequest &request = task.GetRequest();
    // Parsed back to an int. The key built below must equal the one DeleteFromMyMusic stored.
    const int aid = request.getParam(QStringLiteral("aid")).toInt();
    if (task.GetResult()->ResultCode == 0)
        FOnTrackDeletedEventsList.InvokeEvents(this, aid);
    // Cleared whatever the result, so a failed delete can be asked again.
    FDeletingFromMyMusicAIDsList.removeAll(TTrackKey(request.getParam(QStringLiteral("owner_id")).toInt(), aid));
}
