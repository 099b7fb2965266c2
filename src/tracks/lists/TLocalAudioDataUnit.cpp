/*
 * Keeps the local track list: saved tracks whose files exist, downloads in progress added at the
 * top, and a playlist of the saved ones for the player. Each FItems row names its source, a saved
 * row by its FSavedTracks key or a download by its downloader ID, and the getters resolve rows
 * through FSavedTracks or FLoadingTracks. A download may first look up its URL through the request
 * manager, then runs a THTTPFileDownloader. The downloader's start, progress and result come back
 * through the shared FSelf pointer, which the destructor clears; the result turns the row into a
 * saved one or removes it. Every change to the downloads rewrites the list of partial files, which
 * the next construction cleans up.
 */
#include "tracks/lists/TLocalAudioDataUnit.h"

#include "app/helpers/FileUtilsUnit.h"
#include "app/helpers/TQelmPathManagerUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "foundation/TThreadedObjectsManagerUnit.h"
#include "platform/ShellUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "requests/THTTPFileDownloaderUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "tracks/lists/TSavedTracksDataSetUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"
#include "vkweb/TVKEmulationRequestManagerUnit.h"
#include "vkweb/TVKEmulationRequestTaskUnit.h"
#include "vkweb/TVKEmulationRequestUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

// A random tag for the playlist, drawn once when the list is built.
std::uint32_t NewPlaylistTag()
{
    return QRandomGenerator::global()->bounded(2147483647u);
}

} // namespace

TLocalAudioData::TLocalAudioData(TVKEmulationManager &AVKEmulationManager, TSavedTracksDataSet &ASavedTracks) :
      FVKEmulationManager(AVKEmulationManager), FSavedTracks(ASavedTracks),
      FSelf(std::make_shared<TLocalAudioData *>(this))
{
    // Leftovers of an earlier run are removed before anything is listed.
    RemoveLeftPartialFiles();
    // Saved rows whose files are gone stay in FSavedTracks but get no row here; the rest keep
    // FSavedTracks' order.
    for (const TSavedTrackRow &row : FSavedTracks.Rows())
        if (QFileInfo::exists(ResolveSavedFileName(row.Record.FilePath)))
            FItems.push_back({adsSaved, row.AutoIncID});
    FPlaylist.Tag = NewPlaylistTag();
    RebuildPlaylist();
}

// FSelf is cleared first, so every downloader callback still on its way finds no list; then the
// pending URL look-ups are deleted by ID and the running downloads are aborted.
TLocalAudioData::~TLocalAudioData()
{
    *FSelf = nullptr;
    for (const std::uint32_t operationID : FURLOperationIDs)
        FVKEmulationManager.RequestManager().Delete(operationID);
    // At shut-down the manager may have freed them already.
    for (const TLoadingTrackRecord &download : FLoadingTracks)
        TThreadedObjectsManager::Abort(download.DownloaderID);
}

bool TLocalAudioData::IsSavedTrack(int Index) const
{
    // at throws std::out_of_range for an index outside the rows.
    return FItems.at(std::size_t(Index)).SourceType == adsSaved;
}

TSavedTrackRecord TLocalAudioData::getSavedTrack(int Index) const
{
    const TLocalAudioDataSourceRecord &item = FItems.at(std::size_t(Index));
    if (item.SourceType != adsSaved)
        throw Exception(QStringLiteral("Trying to get saved track data out of loading track"));
    const TSavedTrackRow *row = FSavedTracks.FindRow(item.Index);
    if (!row)
        throw Exception(QStringLiteral("Saved track not found"));
    TSavedTrackRecord record = row->Record;
    // The copy carries the resolved path, while the stored record keeps its own form;
    // FindSavedTrackByFileName compares against that stored form.
    record.FilePath = ResolveSavedFileName(record.FilePath);
    return record;
}

const TLoadingTrackRecord &TLocalAudioData::getLoadingTrack(int Index) const
{
    const TLocalAudioDataSourceRecord &item = FItems.at(std::size_t(Index));
    if (item.SourceType != adsLoading)
        throw Exception(QStringLiteral("Trying to get loading track data out of saved track"));
    // The const_cast only reaches the non-const FindDownload. The returned reference points into
    // FLoadingTracks and is valid only until that vector changes.
    const auto download = const_cast<TLocalAudioData *>(this)->FindDownload(std::uint32_t(item.Index));
    if (download == FLoadingTracks.end())
        throw Exception(QStringLiteral("Download not found"));
    return *download;
}

// Example: for rows loading, saved, loading, saved, index 3 has one saved row above it, so its
// playlist index is 1, matching RebuildPlaylist's order.
int TLocalAudioData::GetPlaylistIndexByItemIndex(int Index) const
{
    if (FItems.at(std::size_t(Index)).SourceType != adsSaved)
        throw Exception(QStringLiteral("Trying to get playlist item index of loading track"));
    // The saved rows above it: the playlist holds them in row order.
    return static_cast<int>(std::count_if(
        FItems.begin(), FItems.begin() + Index, [](const auto &item) { return item.SourceType == adsSaved; }));
}

void TLocalAudioData::DownloadTrack(const TVKAudioPlaylistItem &Track)
{
    // With a URL already known, the download starts at once.
    if (!Track.URL.isEmpty()) {
        DoDownloadTrack(Track);
        return;
    }
    // Each look-up has an identifier of its own: one for playback, or another
    // download's, must not replace it.
    const auto operationID = static_cast<std::uint32_t>(GetInstance<TVKEmulationOperationIDGenerator>()->GetID());
    // Kept so that the destructor and CancelDownloads can delete the look-up while it is pending;
    // the callback erases it.
    FURLOperationIDs.insert(operationID);
    auto request = TVKEmulationRequestFactory::ConstructAudioURLGetRequest(
        &FVKEmulationManager, std::make_unique<TVKAudioPlaylistItem>(static_cast<const TCloneable &>(Track)));
    FVKEmulationManager.RequestManager().Add(operationID,
        std::make_unique<TVKEmulationRequestData>(std::move(request), nullptr, [this, operationID](TObject *Sender) {
            FURLOperationIDs.erase(operationID);
            const auto &task = SenderAs<TVKEmulationAudioURLGetterRequestTask>(Sender);
            // A copy, so the URL can be filled in before the download starts.
            TVKAudioPlaylistItem track(static_cast<const TCloneable &>(task.GetRequest().Track()));
            // Anything but result code 0 with exactly one URL counts as not found, and no row is
            // added for it.
            if (task.GetResult()->ResultCode != 0 || task.GetResult()->AudioURLs.size() != 1) {
                if (OnDownloadFailed)
                    OnDownloadFailed(this, track.AID, track.OwnerID, {QStringLiteral("EM_TrackNotFoundVK"), 0, {}});
                return;
            }
            track.URL = task.GetResult()->AudioURLs.front();
            DoDownloadTrack(track);
        }));
}

void TLocalAudioData::DoDownloadTrack(const TVKAudioPlaylistItem &Track)
{
    QString folder = GetInstance<TQelmSettings>()->CurrentMusicFolderPath();
    // The folder must end in a slash, because the file name is appended to it directly.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // The downloader would make the missing folders, even the drive's own
    // where the user may (root may anywhere): an unplugged drive is reported.
    if (ReportMissingDrive(folder))
        return;
    // The downloader reserves the name (it may take the next free one).
    auto *downloader = new THTTPFileDownloader(
        Track.URL, MakeUniqueFilePath(folder + DownloadFileName(Track.Artist, Track.Title, Track.URL)));
    // Progress starts at 0 and the row goes to the top, row 0. The partial file is listed before
    // Start, so an interrupted run still leaves it to be cleaned up.
    FLoadingTracks.push_back({VKTrackFieldsOf(Track), downloader->FilePath(), downloader->ID(), 0});
    FItems.insert(FItems.begin(), {adsLoading, downloader->ID()});
    WriteDownloadsInProgress();
    if (OnItemInserted)
        OnItemInserted(this, 0);
    if (OnChanged)
        OnChanged(this, true);

    // The callbacks hold only a weak pointer: once the list is gone, or the destructor has cleared
    // FSelf, they do nothing.
    const std::weak_ptr<TLocalAudioData *> self = FSelf;
    downloader->SetOnDownloadProgress([self](TObject *Sender, std::uint8_t Percent) {
        if (const auto owner = self.lock(); owner && *owner)
            (*owner)->HTTPDownloaderDownloadProgressEvent(Sender, Percent);
    });
    downloader->SetStartCallback([self](TObject *Sender) {
        if (const auto owner = self.lock(); owner && *owner)
            (*owner)->HTTPDownloaderStartEvent(Sender);
    });
    // The ID is read now, because after a refused Start the downloader no longer exists.
    const std::uint32_t id = downloader->ID();
    const bool started = downloader->Start([self](TObject *Sender) {
        if (const auto owner = self.lock(); owner && *owner)
            (*owner)->HTTPDownloaderResultEvent(Sender);
    });
    if (!started) {
        // Refused at shut-down: the downloader is gone already, and the row
        // announced above goes again.
        if (const auto download = FindDownload(id); download != FLoadingTracks.end())
            FLoadingTracks.erase(download);
        if (const int row = RowOfSource({adsLoading, id}); row >= 0)
            FItems.erase(FItems.begin() + row);
        // The partial-file list is rewritten without the refused download.
        WriteDownloadsInProgress();
        if (OnChanged)
            OnChanged(this, false);
    }
}

std::vector<TLoadingTrackRecord>::iterator TLocalAudioData::FindDownload(std::uint32_t DownloaderID)
{
    // Linear search; returns end() when the downloader is no longer listed.
    return std::find_if(FLoadingTracks.begin(), FLoadingTracks.end(),
        [DownloaderID](const auto &download) { return download.DownloaderID == DownloaderID; });
}

int TLocalAudioData::RowOfSource(const TLocalAudioDataSourceRecord &Source) const
{
    // Matches on both source type and index, so a saved key and a downloader ID with the same
    // number never match each other.
    const auto found = std::find(FItems.begin(), FItems.end(), Source);
    return found == FItems.end() ? -1 : static_cast<int>(found - FItems.begin());
}

void TLocalAudioData::HTTPDownloaderStartEvent(TObject *Sender)
{
    const auto download = FindDownload(SenderAs<THTTPFileDownloader>(Sender).ID());
    // Events of a download that is no longer listed are dropped.
    if (download != FLoadingTracks.end() && OnDownloadStart)
        OnDownloadStart(this, download->AID, download->OwnerID);
}

void TLocalAudioData::HTTPDownloaderDownloadProgressEvent(TObject *Sender, std::uint8_t ProgressPercent)
{
    const std::uint32_t id = SenderAs<THTTPFileDownloader>(Sender).ID();
    const auto download = FindDownload(id);
    if (download == FLoadingTracks.end())
        return;
    // Stored before the notices, so handlers read the new percent through getLoadingTrack.
    download->DownloadProgressPercent = ProgressPercent;
    if (OnItemChanged)
        OnItemChanged(this, RowOfSource({adsLoading, id}));
    if (OnItemDownloadPercentChangedEvent)
        OnItemDownloadPercentChangedEvent(this, download->AID, download->OwnerID);
}

void TLocalAudioData::HTTPDownloaderResultEvent(TObject *Sender)
{
    const auto &downloader = SenderAs<THTTPFileDownloader>(Sender);
    const auto download = FindDownload(downloader.ID());
    const int row = RowOfSource({adsLoading, downloader.ID()});
    // A result for a download that is no longer listed is ignored.
    if (download == FLoadingTracks.end() || row < 0)
        return;
    TLoadingTrackRecord finished = *download;
    // The downloader may have moved to another free name at the end.
    finished.FileName = downloader.FilePath();
    // The record is copied out before erase, which invalidates download.
    FLoadingTracks.erase(download);

    const TFileDownloadResult &result = downloader.Result();
    std::optional<TDownloadFailure> failure;
    bool noDrive = false;
    std::optional<qint64> savedRow;
    // Example: fdOK with a successful insert turns the row into a saved one at the same place;
    // fdOK with a failed insert removes the row and reports EM_DownloadNotRecorded with the bytes
    // received.
    if (result.ResultCode == fdOK) {
        QString error;
        savedRow = SaveDownload(finished, error);
        // The file stays where it is: the user still has the track.
        if (!savedRow)
            failure = TDownloadFailure {QStringLiteral("EM_DownloadNotRecorded"), result.ReceivedBytes, error};
    } else if (result.ResultCode == fdFileNotCreated) {
        // A file not created on a missing drive is reported as a missing drive, not as a failed
        // download.
        noDrive = !HasDrive(finished.FileName);
        if (!noDrive)
            failure = TDownloadFailure {QStringLiteral("EM_DownloadNotWritten"), 0, {}};
    } else if (result.ResultCode != fdAborted) {
        failure = FailureOf(result);
    }
    // A saved download keeps its row number, so one OnItemChanged is enough; a removed row shifts
    // the rows below it and needs OnChanged.
    const bool saved = savedRow.has_value();
    if (saved)
        FItems[std::size_t(row)] = {adsSaved, *savedRow};
    else
        FItems.erase(FItems.begin() + row);
    WriteDownloadsInProgress();
    RebuildPlaylist();
    // Whoever hears of it below reads rows that are whole again.
    if (AudioPlayer)
        AudioPlayer->UpdatePlaylist(&FPlaylist);
    if (!saved && OnChanged)
        OnChanged(this, true);
    else if (saved && OnItemChanged)
        OnItemChanged(this, row);
    if (noDrive && OnDownloadNoLogicalDriveError)
        OnDownloadNoLogicalDriveError(this);
    if (failure && OnDownloadFailed)
        OnDownloadFailed(this, finished.AID, finished.OwnerID, *failure);
}

bool TLocalAudioData::HasDrive(const QString &Path)
{
    // Checks the drive of the absolute path, so a relative path is first resolved against the
    // current folder.
    return Shell::DriveExists(Shell::PathDrive(QFileInfo(Path).absoluteFilePath()));
}

bool TLocalAudioData::ReportMissingDrive(const QString &Path)
{
    if (HasDrive(Path))
        return false;
    if (OnDownloadNoLogicalDriveError)
        OnDownloadNoLogicalDriveError(this);
    return true;
}

TDownloadFailure TLocalAudioData::FailureOf(const TFileDownloadResult &Result)
{
    QString reason = QStringLiteral("EM_DownloadFailed");
    // An HTTP error takes precedence over any transfer failure; when neither is known, the reason
    // stays EM_DownloadFailed.
    if (Result.ResultCode == fdHTTPError)
        reason = QStringLiteral("EM_DownloadRefused");
    else if (Result.TransferFailure == tfNoConnection)
        reason = QStringLiteral("EM_DownloadNoConnection");
    else if (Result.TransferFailure == tfBrokenOff)
        reason = QStringLiteral("EM_DownloadBrokenOff");
    else if (Result.TransferFailure == tfStalled)
        reason = QStringLiteral("EM_DownloadStalled");
    else if (Result.TransferFailure == tfNotWritten)
        reason = QStringLiteral("EM_DownloadNotWritten");
    return {reason, Result.ReceivedBytes, Result.ErrorMessage};
}

std::optional<qint64> TLocalAudioData::SaveDownload(const TLoadingTrackRecord &Download, QString &Error)
{
    try {
        // Returns the new saved row's key; an Exception from Insert becomes an empty result, with
        // its message in Error.
        return FSavedTracks.Insert({VKTrackFieldsOf(Download), Download.FileName});
    } catch (const Exception &error) {
        Error = error.Message();
        return std::nullopt;
    }
}

TDeleteResult TLocalAudioData::DeleteTrack(const TLocalAudioDataSourceRecord &Source, TFileRemoval Removal)
{
    const int row = RowOfSource(Source);
    // Returns drGone when the row has already been removed, for example by a finished download.
    if (row < 0)
        return drGone;
    if (Source.SourceType == adsLoading) {
        // The result step removes the row; the downloader removes its file.
        TThreadedObjectsManager::Abort(getLoadingTrack(row).DownloaderID);
        return drDone;
    }
    // The file first: one that cannot be removed keeps its row, and nothing
    // has changed that the views would have to hear of. A file already gone
    // is what was asked for.
    QFile file(getSavedTrack(row).FilePath);
    if (file.exists()) {
        if (Removal == frMoveToTrash) {
            // A failed move to the trash returns drNoTrash, while a failed removal throws with the
            // file's error text.
            if (!Shell::MoveToTrash(file.fileName()))
                return drNoTrash;
        } else if (!file.remove()) {
            throw Exception(file.errorString());
        }
    }
    // Only once the file is handled do the database row, the list row and the playlist go, in this
    // order; the player gets the new playlist before the views hear of it.
    FSavedTracks.Delete(Source.Index);
    FItems.erase(FItems.begin() + row);
    RebuildPlaylist();
    if (AudioPlayer)
        AudioPlayer->UpdatePlaylist(&FPlaylist);
    if (OnChanged)
        OnChanged(this, true);
    return drDone;
}

void TLocalAudioData::CancelDownloads()
{
    // The set is swapped for an empty one before the walk, so nothing that erases from it during
    // Delete can disturb the loop.
    for (const std::uint32_t operationID : std::exchange(FURLOperationIDs, {}))
        FVKEmulationManager.RequestManager().Delete(operationID);
    std::vector<std::uint32_t> downloaders;
    for (const TLoadingTrackRecord &download : FLoadingTracks)
        downloaders.push_back(download.DownloaderID);
    // The result steps remove the rows: not while they are walked here.
    for (const std::uint32_t id : downloaders)
        TThreadedObjectsManager::Abort(id);
}

int TLocalAudioData::FindTrackByAID(int AID, int OwnerID) const
{
    // Linear scan from the top, returning the first row, loading or saved, that matches both AID
    // and OwnerID; saved rows missing from FSavedTracks are skipped.
    for (int i = 0; i < Count(); ++i) {
        const TLocalAudioDataSourceRecord &item = FItems[std::size_t(i)];
        if (item.SourceType == adsLoading) {
            const TLoadingTrackRecord &download = getLoadingTrack(i);
            if (download.AID == AID && download.OwnerID == OwnerID)
                return i;
        } else if (const TSavedTrackRow *row = FSavedTracks.FindRow(item.Index);
                   row && row->Record.AID == AID && row->Record.OwnerID == OwnerID) {
            return i;
        }
    }
    return -1;
}

int TLocalAudioData::FindSavedTrackByFileName(const QString &FileName) const
{
    // Compares the path as stored in FSavedTracks, before ResolveSavedFileName.
    for (int i = 0; i < Count(); ++i) {
        const TLocalAudioDataSourceRecord &item = FItems[std::size_t(i)];
        if (item.SourceType != adsSaved)
            continue;
        if (const TSavedTrackRow *row = FSavedTracks.FindRow(item.Index); row && row->Record.FilePath == FileName)
            return i;
    }
    return -1;
}

void TLocalAudioData::RebuildPlaylist()
{
    FPlaylist.Changing();
    FPlaylist.Clear();
    // Saved rows only, in row order; a saved row missing from FSavedTracks makes getSavedTrack
    // throw here.
    for (int i = 0; i < Count(); ++i)
        if (IsSavedTrack(i))
            FPlaylist.Add(std::make_unique<TLocalVKAudioPlaylistItem>(getSavedTrack(i)));
    FPlaylist.Changed();
}

void TLocalAudioData::WriteDownloadsInProgress() const
{
    // One partial-file path per line, in UTF-8; with no downloads the file is written empty.
    QStringList partialFiles;
    for (const TLoadingTrackRecord &download : FLoadingTracks)
        partialFiles << PartialFilePath(download.FileName);
    QDir().mkpath(GetProgramDataFolderPath());
    // QSaveFile writes to a temporary file and replaces the list only on commit, so a failed write
    // leaves the previous list; if opening fails, the write is skipped without notice.
    QSaveFile file(GetDownloadsInProgressPath());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(partialFiles.join(u'\n').toUtf8());
        file.commit();
    }
}

void TLocalAudioData::RemoveLeftPartialFiles()
{
    QFile list(GetDownloadsInProgressPath());
    // Without a list file there is nothing to clean.
    if (!list.open(QIODevice::ReadOnly))
        return;
    // Only partial files this program listed: never another file of the folder.
    for (const QString &path : QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts))
        if (path.endsWith(PartialFilePath(QString())) && QFileInfo(path).isFile())
            QFile::remove(path);
    // The list is deleted once its entries are handled; the next download writes a new one.
    list.close();
    list.remove();
}
