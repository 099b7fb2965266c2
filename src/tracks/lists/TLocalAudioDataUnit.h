#pragma once

#include "foundation/BaseTypesUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "tracks/records/QelmTypesUnit.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class TSavedTracksDataSet;
struct TFileDownloadResult;
class TVKEmulationManager;

// A download in progress.
struct TLoadingTrackRecord : TVKTrackFields
{
    QString FileName; // the target path
    // The downloader is the threaded-objects manager's, which may free it
    // at any time: it is reached through this ID only.
    std::uint32_t DownloaderID = 0;
    std::uint8_t DownloadProgressPercent = 0;
};

enum TLocalAudioDataSourceType { adsLoading, adsSaved };

// A row as shown. Index names its source: the downloader's ID for a
// download, the table row's "AutoIncID" for a saved track, so that a row
// removed elsewhere never shifts what another row points at.
struct TLocalAudioDataSourceRecord
{
    TLocalAudioDataSourceType SourceType = adsSaved;
    qint64 Index = 0;

    bool operator==(const TLocalAudioDataSourceRecord &Other) const = default;
};

// How a saved track's file goes. There is no default: a file is deleted for
// good only when the caller says so, after asking the user.
enum TFileRemoval : int { frMoveToTrash, frDeletePermanently };
// drNoTrash: the file could not be moved to the trash; nothing was removed.
// drGone: no row has that identity any more; nothing was removed.
enum TDeleteResult { drDone, drNoTrash, drGone };

using TLocalTrackEvent = std::function<void(TObject *Sender, int AID, int OwnerID)>;
// Why a download was not kept: Reason is a localization key whose "%s"
// stands for ReceivedBytes as a size; Detail holds the server's, the
// transport's or the table's own words, when there are any.
struct TDownloadFailure
{
    QString Reason;
    std::int64_t ReceivedBytes = 0;
    QString Detail;
};
using TLocalTrackFailedEvent
    = std::function<void(TObject *Sender, int AID, int OwnerID, const TDownloadFailure &Failure)>;

// The Downloads tab: the downloads in progress on top (newest first), then
// the saved tracks whose files exist, newest first. Downloads go into the
// current music folder and, once whole, into the table. Everything runs on
// the interface thread.
//
// The partial files of running downloads are listed in a file of their own,
// so that the next start removes those a killed program left, and only those.
class TLocalAudioData : public TObject
{
public:
    TLocalAudioData(TVKEmulationManager &AVKEmulationManager, TSavedTracksDataSet &ASavedTracks);
    // Aborts the downloads still running: nothing could record them.
    ~TLocalAudioData() override;
    TLocalAudioData(const TLocalAudioData &) = delete;
    TLocalAudioData &operator=(const TLocalAudioData &) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsSavedTrack(int Index) const;
    // Raise an error when asked of the other kind of row, or of a row whose
    // table row or download is gone.
    TSavedTrackRecord getSavedTrack(int Index) const;
    const TLoadingTrackRecord &getLoadingTrack(int Index) const;
    int GetPlaylistIndexByItemIndex(int Index) const;
    // What the row at Index shows: it names the same download or saved
    // track whatever rows come and go above it.
    TLocalAudioDataSourceRecord ItemSource(int Index) const { return FItems.at(std::size_t(Index)); }
    // The row that shows Source now; -1 once it is gone.
    int RowOfSource(const TLocalAudioDataSourceRecord &Source) const;
    TCustomPlaylistItem *getPlaylistItem(int PlaylistIndex) const { return FPlaylist.getItem(PlaylistIndex); }
    TAudioPlaylist &Playlist() { return FPlaylist; }

    // Looks the URL up first when the item has none; a look-up that fails or
    // finds no stream (a blocked track) raises OnDownloadFailed with
    // "EM_TrackNotFoundVK".
    void DownloadTrack(const TVKAudioPlaylistItem &Track);
    // Cancels the download Source names (whatever Removal says), or removes
    // that saved track's file as Removal says and then its row; a Source no
    // row shows any more gives drGone. A file that cannot go to the trash
    // gives drNoTrash and the rows stay. Raises the file system's message
    // when the file cannot be deleted for good (the row stays), and the
    // table's when the row cannot; either way the rows are as they were and
    // OnChanged is not raised.
    [[nodiscard]] TDeleteResult DeleteTrack(const TLocalAudioDataSourceRecord &Source, TFileRemoval Removal);
    // Downloads under way, with those whose address is still being looked up.
    int DownloadsInProgress() const { return static_cast<int>(FLoadingTracks.size() + FURLOperationIDs.size()); }
    // Cancels every download under way: a look-up gives no download, and each
    // running one goes with its row and its partial file as it ends.
    void CancelDownloads();
    // The first row, downloading or saved, of that track; -1 if none.
    int FindTrackByAID(int AID, int OwnerID) const;
    // The first saved row whose stored "FileName" is exactly FileName; -1 if none.
    int FindSavedTrackByFileName(const QString &FileName) const;

    TAudioDataChangedEvent OnChanged;
    TDataItemChangedEvent OnItemChanged;
    // A row came in at that index (a download starts on top); OnChanged
    // follows as for the same data changed in place.
    TDataItemChangedEvent OnItemInserted;
    TLocalTrackEvent OnItemDownloadPercentChangedEvent;
    TLocalTrackEvent OnDownloadStart;
    // The music folder's drive (Shell::PathDrive) is not there.
    TNotifyEvent OnDownloadNoLogicalDriveError;
    // Any other failure but a cancel: nothing was kept. Raised once the rows
    // are up to date again.
    TLocalTrackFailedEvent OnDownloadFailed;

private:
    void DoDownloadTrack(const TVKAudioPlaylistItem &Track);
    void HTTPDownloaderStartEvent(TObject *Sender);
    void HTTPDownloaderDownloadProgressEvent(TObject *Sender, std::uint8_t ProgressPercent);
    void HTTPDownloaderResultEvent(TObject *Sender);
    // Records a finished download in the table and gives its row's
    // identity; none, with the table's message in Error, when it cannot.
    std::optional<qint64> SaveDownload(const TLoadingTrackRecord &Download, QString &Error);
    // Raises OnDownloadNoLogicalDriveError when Path's drive is not there.
    bool ReportMissingDrive(const QString &Path);
    static bool HasDrive(const QString &Path);
    static TDownloadFailure FailureOf(const TFileDownloadResult &Result);
    std::vector<TLoadingTrackRecord>::iterator FindDownload(std::uint32_t DownloaderID);
    void RebuildPlaylist();
    void WriteDownloadsInProgress() const;
    static void RemoveLeftPartialFiles();

    TVKEmulationManager &FVKEmulationManager;
    TSavedTracksDataSet &FSavedTracks;
    std::vector<TLoadingTrackRecord> FLoadingTracks;
    std::vector<TLocalAudioDataSourceRecord> FItems;
    TAudioPlaylist FPlaylist;
    // URL look-ups still queued, each under an identifier of its own.
    std::set<std::uint32_t> FURLOperationIDs;
    // Lets a downloader's late callback find this object gone.
    std::shared_ptr<TLocalAudioData *> FSelf;
};
