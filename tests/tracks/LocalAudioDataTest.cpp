/*
 * Exercises TLocalAudioData, the list behind the Downloads tab, against a real saved-tracks table,
 * a temporary music folder, local HTTP servers and the FStandin web service. The fixture copies an
 * empty database and builds TGlobalObjects and TVKEmulationManager. Restart then rebuilds the data
 * set and TLocalAudioData over the same file, as at the program's next start, hooking callbacks
 * that count changes, no-drive errors and failures. Tests start downloads with DownloadTrack,
 * check the rows through the list, the table's Rows and the files in the music folder, and check
 * deletions through DeleteTrack's result codes. TLocalAudioData refers to the manager and the data
 * set, so TearDown and Restart reset it before either of them.
 */
#include "tracks/lists/TLocalAudioDataUnit.h"

#include "app/globals/TGlobalObjectsUnit.h"
#include "app/helpers/FileUtilsUnit.h"
#include "app/helpers/TQelmPathManagerUnit.h"
#include "foundation/BaseTypesUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "support/TestEnvironment.h"
#include "support/TestHTTPServer.h"
#include "tracks/lists/TSavedTracksDataSetUnit.h"
#include "vkweb/TVKEmulationAuthManagerUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"
#include "vkweb/VKEmulationAudioUnit.h"

#include "vkweb/StandinCatalogue.h"
#include "vkweb/VKWebTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// Builds a playlist item for owner 3001 with a three-second duration; tests tell tracks apart by
// AID, and an empty URL makes the track need a look-up.
TVKAudioPlaylistItem Item(int AID, const QString &Artist, const QString &Title, const QString &URL)
{
    TVKAudioRecord record;
    record.AID = AID;
    record.OwnerID = 3001;
    record.Artist = Artist;
    record.Title = Title;
    record.Duration = 3;
    record.URL = URL;
    return TVKAudioPlaylistItem(record);
}

// The Downloads tab over a fresh table, with the music folder in a temporary
// folder and the web client signed in to the stand-in.
class LocalAudioData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Nothing here works without the FStandin service, so the test stops at once if it is not
        // ready.
        ASSERT_TRUE(FStandin.IsReady());
        SetMusicFolder(FFolders.Root() + QStringLiteral("/music"));
        QDir().mkpath(GetProgramDataFolderPath());
        // Every test starts from the same empty table file, copied into the program data folder
        // made just above.
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARVANE_EMPTY_DB), GetSavedTracksDBPath()));
        // Made owner-readable and owner-writable so the copy can be written whatever permissions
        // the source file had.
        QFile(GetSavedTracksDBPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Globals come before the manager, and Restart then builds FDataSet and FData on top of
        // both.
        FGlobals = std::make_unique<TGlobalObjects>();
        FManager = std::make_unique<TVKEmulationManager>();
        Restart();
    }

    void TearDown() override
    {
        // FData goes first because it refers to FManager and FDataSet; the data set goes last,
        // after the globals.
        FData.reset();
        FManager.reset();
        FGlobals.reset();
        FDataSet.reset();
    }

    // As at the next start of the program.
    void Restart()
    {
        // FData is dropped before the data set it refers to, and both are remade over the same
        // file, so only what the table stores survives.
        FData.reset();
        FDataSet.reset();
        FDataSet = std::make_unique<TSavedTracksDataSet>(GetSavedTracksDBPath());
        FData = std::make_unique<TLocalAudioData>(*FManager, *FDataSet);
        FData->OnChanged = [this](TObject *, bool) { ++FChanges; };
        FData->OnDownloadFailed = [this](TObject *, int AID, int, const TDownloadFailure &Failure) {
            // A failure is recorded as "AID: text", using Detail when it is set and Reason
            // otherwise; for example AID 7 with an empty Detail and Reason R gives "7: R".
            FFailures << QString::number(AID) + QStringLiteral(": ")
                    + (Failure.Detail.isEmpty() ? Failure.Reason : Failure.Detail);
            FFailureReasons << Failure;
        };
        FData->OnDownloadNoLogicalDriveError = [this](TObject *) { ++FNoDriveErrors; };
    }

    void SignIn()
    {
        bool signedIn = false;
        // The handler added to the success list sets the flag that the wait below polls.
        FManager->AuthManager().OnAuthSuccessList().Add([&signedIn](TObject *) { signedIn = true; });
        FManager->AuthManager().Login(QStringLiteral("plain@marvane.test"), QStringLiteral("plain-pass"));
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return signedIn; }));
    }

    static void SetMusicFolder(const QString &Path)
    {
        // Both the flag and the path are set, so CurrentMusicFolderPath, used by MusicFiles,
        // follows Path.
        GetInstance<TQelmSettings>()->SetCustomMusicFolderFlag(true);
        GetInstance<TQelmSettings>()->SetCustomMusicFolderPath(Path);
    }

    // For example, Tone(3) is WebURL followed by /audio/tone-3s.mp3.
    QString Tone(int Seconds) const { return FStandin.WebURL() + QStringLiteral("/audio/tone-%1s.mp3").arg(Seconds); }

    int SavedCount() const
    {
        int saved = 0;
        for (int i = 0; i < FData->Count(); ++i)
            saved += FData->IsSavedTrack(i) ? 1 : 0;
        return saved;
    }

    bool WaitForSaved(int Count) const
    {
        // SavedCount must equal the wanted count and the row count, so a row still loading keeps
        // the wait going.
        return TestEnvironment::WaitFor([&] { return SavedCount() == Count && SavedCount() == FData->Count(); });
    }

    QStringList SavedTitles() const
    {
        QStringList titles;
        for (int i = 0; i < FData->Count(); ++i)
            titles << (FData->IsSavedTrack(i) ? FData->getSavedTrack(i).Title : QStringLiteral("(loading)"));
        return titles;
    }

    static QString TrashPath()
    {
        // The home trash under the generic data location, which follows HOME where a test
        // overrides it.
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    }

    QStringList MusicFiles() const
    {
        // Hidden files are listed too, so any file a download leaves in the folder counts.
        return QDir(GetInstance<TQelmSettings>()->CurrentMusicFolderPath()).entryList(QDir::Files | QDir::Hidden);
    }

    TTempUserFolders FFolders;
    TStandin FStandin;
    std::unique_ptr<TGlobalObjects> FGlobals;
    std::unique_ptr<TVKEmulationManager> FManager;
    std::unique_ptr<TSavedTracksDataSet> FDataSet;
    std::unique_ptr<TLocalAudioData> FData;
    int FChanges = 0;
    int FNoDriveErrors = 0;
    QStringList FFailures;
    QList<TDownloadFailure> FFailureReasons;
};

} // namespace

TEST_F(LocalAudioData, DownloadsAreSavedNewestFirstAndPlayFromTheirFiles)
{
    int percentEvents = 0;
    QList<int> started;
    // Counts progress events and records each AID whose download starts.
    FData->OnItemDownloadPercentChangedEvent = [&](TObject *, int, int) { ++percentEvents; };
    FData->OnDownloadStart = [&](TObject *, int AID, int) { started << AID; };

    FData->DownloadTrack(Item(1, QStringLiteral("Кино"), QStringLiteral("Группа крови"), Tone(7)));
    // The row appears at once, before any byte arrives, as a loading track: the saved-track
    // accessors throw and only getLoadingTrack answers.
    ASSERT_EQ(FData->Count(), 1);
    EXPECT_FALSE(FData->IsSavedTrack(0));
    EXPECT_THROW(FData->getSavedTrack(0), Exception);
    EXPECT_THROW(FData->GetPlaylistIndexByItemIndex(0), Exception);
    // Artist and title are joined by "_-_", with spaces turned into underscores.
    EXPECT_EQ(QFileInfo(FData->getLoadingTrack(0).FileName).fileName(), QStringLiteral("Кино_-_Группа_крови.mp3"));
    ASSERT_TRUE(WaitForSaved(1));
    EXPECT_THROW(FData->getLoadingTrack(0), Exception);
    EXPECT_EQ(started, QList<int> {1});
    EXPECT_GT(percentEvents, 0);

    // The slash of "AC/DC" is dropped from the file name and the query string does not reach it,
    // giving ACDC_-_T.N.T..mp3 below.
    FData->DownloadTrack(
        Item(2, QStringLiteral("AC/DC"), QStringLiteral("T.N.T."), Tone(3) + QStringLiteral("?extra=1")));
    ASSERT_TRUE(WaitForSaved(2));
    // The same track again takes the next free name.
    FData->DownloadTrack(Item(1, QStringLiteral("Кино"), QStringLiteral("Группа крови"), Tone(7)));
    ASSERT_TRUE(WaitForSaved(3));
    // Newest first: index 0 is the repeat, named with " (2)" because the first download already
    // holds the plain name.
    EXPECT_EQ(QFileInfo(FData->getSavedTrack(0).FilePath).fileName(), QStringLiteral("Кино_-_Группа_крови (2).mp3"));
    EXPECT_EQ(QFileInfo(FData->getSavedTrack(1).FilePath).fileName(), QStringLiteral("ACDC_-_T.N.T..mp3"));
    EXPECT_TRUE(FFailures.isEmpty()) << FFailures.join(u'\n').toStdString();

    // After a restart the list is rebuilt from the table alone, in the same newest-first order.
    Restart();
    EXPECT_EQ(SavedTitles(),
        (QStringList {QStringLiteral("Группа крови"), QStringLiteral("T.N.T."), QStringLiteral("Группа крови")}));
    EXPECT_EQ(FData->FindTrackByAID(2, 3001), 1);
    EXPECT_EQ(FData->FindTrackByAID(2, 3002), -1) << "another owner's track of the same number";
    // Every row is saved now, so item index 2 maps to playlist index 2.
    EXPECT_EQ(FData->GetPlaylistIndexByItemIndex(2), 2);
    EXPECT_EQ(FData->Playlist().Count(), 3);

    bool playingFile = false;
    // AudioPlayer is the global player; the first playlist entry is the newest download, which
    // must play from its local file.
    AudioPlayer->OnStartPlayingLocalFile = [&](TObject *) { playingFile = true; };
    AudioPlayer->SetPlaylist(&FData->Playlist());
    AudioPlayer->PlayFirst();
    EXPECT_TRUE(TestEnvironment::WaitFor([&] { return playingFile; }));
    AudioPlayer->Stop();
}

TEST_F(LocalAudioData, TracksWithoutURLAreLookedUpFirstEachUnderItsOwnIdentifier)
{
    SignIn();
    // Reads the signed-in user's music from the service; at least three tracks are needed below.
    QList<TVKAudioRecord> myMusic = ParseAudioList(LoadAudioList(*FManager->CookieManager(), 1001, -2));
    ASSERT_GE(myMusic.size(), 3);
    // Two downloads and a playback look-up within one queue interval: none
    // replaces another.
    for (int i = 0; i < 2; ++i) {
        // Without a URL, each track must be looked up before it can be downloaded.
        myMusic[i].URL.clear();
        FData->DownloadTrack(TVKAudioPlaylistItem(myMusic[i]));
    }
    // A playlist of one, holding the third track with its URL cleared, so playing it also needs a
    // look-up.
    TAudioPlaylist playlist;
    playlist.Tag = 1;
    myMusic[2].URL.clear();
    playlist.Add(std::make_unique<TVKAudioPlaylistItem>(myMusic[2]));
    bool streaming = false;
    AudioPlayer->OnStartPlayingURL = [&](TObject *) { streaming = true; };
    AudioPlayer->SetPlaylist(&playlist);
    AudioPlayer->PlayFirst();

    ASSERT_TRUE(WaitForSaved(2)) << SavedTitles().join(u',').toStdString();
    EXPECT_EQ(FData->FindTrackByAID(myMusic[0].AID, myMusic[0].OwnerID) >= 0, true);
    EXPECT_EQ(FData->FindTrackByAID(myMusic[1].AID, myMusic[1].OwnerID) >= 0, true);
    EXPECT_TRUE(TestEnvironment::WaitFor([&] { return streaming; }));
    // Three look-up calls in the FStandin log, one per track, show that none was dropped.
    EXPECT_EQ(FStandin.LogLines().filter(QStringLiteral("\"act\":\"reload_audio\"")).size(), 3);
    AudioPlayer->Stop();
}

TEST_F(LocalAudioData, FailedAndCancelledDownloadsLeaveNoRowAndNoFile)
{
    // Each case gives its raw server behaviour, whether the test cancels, the start of the
    // reported message, the reason given and the body bytes received at the failure.
    const struct
    {
        const char *Name;
        TRawTestServer::THandler Handler;
        bool Cancel;
        const char *Failure; // the start of the reported message; null when nothing is reported
        const char *Reason; // what the user is told
        std::int64_t Received;
    } cases[] = {
        {"refused",
            [](const TRecordedRequest &, TRawTestServer::TConnection &connection) {
                // Head announces a 9-byte body for the 404, and exactly the 9 bytes of "not found"
                // follow, hence Received 9.
                connection.Send(TRawTestServer::Head(404, "Not Found", 9) + "not found");
            },
            false, "404 Not Found", "EM_DownloadRefused", 9},
        {"connection broken",
            [](const TRecordedRequest &, TRawTestServer::TConnection &connection) {
                // Announces 1000000 bytes but sends only 300000 before the handler returns, so the
                // download breaks off at 300000 received.
                connection.Send(TRawTestServer::Head(200, "OK", 1000000) + std::string(300000, 'x'));
            },
            false, "18 ", "EM_DownloadBrokenOff", 300000},
        {"cancelled",
            [](const TRecordedRequest &, TRawTestServer::TConnection &connection) {
                connection.Send(TRawTestServer::Head(200, "OK", 1000000) + std::string(300000, 'x'));
                // Stall holds the connection open, so the download waits midway until the test
                // cancels it.
                connection.Stall();
            },
            true, nullptr, nullptr, 0},
    };
    for (const auto &c : cases) {
        // A fresh server for each case, and the same AID 7 each time, since every case ends with
        // no row.
        TRawTestServer server(c.Handler);
        FFailures.clear();
        FFailureReasons.clear();
        bool progressed = false;
        FData->OnItemDownloadPercentChangedEvent = [&](TObject *, int, int) { progressed = true; };
        FData->DownloadTrack(
            Item(7, QStringLiteral("A"), QStringLiteral("B"), server.URL() + QStringLiteral("/b.mp3")));
        ASSERT_EQ(FData->Count(), 1) << c.Name;
        if (c.Cancel) {
            // Cancelling only after progress means bytes were already written locally when the
            // cancel comes.
            ASSERT_TRUE(TestEnvironment::WaitFor([&] { return progressed; })) << c.Name;
            // Asked for the trash, a download is still only cancelled.
            EXPECT_EQ(FData->DeleteTrack(FData->ItemSource(0), frMoveToTrash), drDone);
        }
        // Every case, failed or cancelled, ends with the row gone from the list.
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FData->Count() == 0; })) << c.Name;
        // The trash's files folder must not exist: nothing was moved there.
        EXPECT_FALSE(QFileInfo::exists(TrashPath() + QStringLiteral("/files"))) << c.Name;
        EXPECT_TRUE(MusicFiles().isEmpty()) << c.Name << ": " << MusicFiles().join(u',').toStdString();
        if (c.Failure) {
            ASSERT_EQ(FFailures.size(), 1) << c.Name;
            EXPECT_TRUE(FFailures[0].startsWith(QStringLiteral("7: ") + QLatin1String(c.Failure)))
                << FFailures[0].toStdString();
            EXPECT_EQ(FFailureReasons[0].Reason, QLatin1String(c.Reason)) << c.Name;
            // ReceivedBytes counts body bytes only, for example the 9 of "not found".
            EXPECT_EQ(FFailureReasons[0].ReceivedBytes, c.Received) << c.Name;
        } else {
            EXPECT_TRUE(FFailures.isEmpty()) << c.Name;
        }
        // Nothing was written to the table either.
        EXPECT_TRUE(FDataSet->Rows().empty()) << c.Name;
    }
    EXPECT_EQ(FNoDriveErrors, 0);
}

TEST_F(LocalAudioData, AMissingDriveIsReportedAndAnUncreatableFolderIsAFailure)
{
    // A path under a root folder that does not exist counts as a missing drive: one no-drive event
    // and no failure.
    SetMusicFolder(QStringLiteral("/marvane-unplugged-drive/Music"));
    FData->DownloadTrack(Item(1, QStringLiteral("A"), QStringLiteral("B"), Tone(3)));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FData->Count() == 0; }));
    EXPECT_EQ(FNoDriveErrors, 1);
    EXPECT_TRUE(FFailures.isEmpty());

    // The drive is there; the folder cannot be made under a file.
    const QString file = FFolders.Root() + QStringLiteral("/not-a-folder");
    // A plain file whose path is then used as a folder, so the music folder cannot be made under
    // it.
    QFile(file).open(QIODevice::WriteOnly);
    SetMusicFolder(file + QStringLiteral("/Music"));
    FData->DownloadTrack(Item(2, QStringLiteral("A"), QStringLiteral("B"), Tone(3)));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FData->Count() == 0; }));
    // The no-drive count stays at 1: this time the download fails in the ordinary way.
    EXPECT_EQ(FNoDriveErrors, 1);
    EXPECT_EQ(FFailures.size(), 1);
    EXPECT_TRUE(FDataSet->Rows().empty());
}

// However long the music folder the user chose, the file goes into that
// folder and the table records it there.
TEST_F(LocalAudioData, ALongMusicFolderIsTakenAsItIs)
{
    QString folder = FFolders.Root() + QStringLiteral("/music");
    // Appends 68-character segments ("/Музыка-" is 8 characters, plus 60) until the path has at
    // least 600 characters.
    while (folder.size() < 600)
        folder += QStringLiteral("/Музыка-") + QString(60, u'm');
    SetMusicFolder(folder);
    // A 200-character title makes the file name long as well.
    FData->DownloadTrack(Item(1, QStringLiteral("Кино"), QString(200, u'x'), Tone(3)));
    ASSERT_TRUE(WaitForSaved(1));
    const QString path = FData->getSavedTrack(0).FilePath;
    // The file's folder equals the chosen folder exactly, with nothing shortened.
    EXPECT_EQ(QFileInfo(path).path(), folder);
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(FDataSet->Rows().front().Record.FilePath, path);
    EXPECT_TRUE(FFailures.isEmpty()) << FFailures.join(u'\n').toStdString();
}

TEST_F(LocalAudioData, SavedRowsAreFoundByTheirStoredIdentityWhateverFilesVanish)
{
    // Three saved tracks, oldest first; the newest stored by a name relative
    // to the default music folder.
    QDir().mkpath(GetDefaultMusicFolderPath());
    const QString files[] = {FFolders.Root() + QStringLiteral("/music/c.mp3"),
        FFolders.Root() + QStringLiteral("/music/b.mp3"), GetDefaultMusicFolderPath() + QStringLiteral("a.mp3")};
    const QString stored[] = {files[0], files[1], QStringLiteral("a.mp3")};
    QDir().mkpath(FFolders.Root() + QStringLiteral("/music"));
    // Inserted oldest first, with AIDs 1 to 3 and titles c, b and a taken from u'c' - i.
    for (int i = 0; i < 3; ++i) {
        QFile(files[i]).open(QIODevice::WriteOnly);
        const QString title = QString(QChar(u'c' - i));
        FDataSet->Insert({i + 1, 3001, QStringLiteral("X"), title, 3, {}, {}, stored[i]});
    }
    Restart();
    // Newest first, the list reads a, b, c, and a's relative name resolves against the default
    // music folder.
    ASSERT_EQ(SavedTitles(), (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(FData->getSavedTrack(0).FilePath, files[2]);
    // Found by its stored relative name, not by the full path.
    EXPECT_EQ(FData->FindSavedTrackByFileName(QStringLiteral("a.mp3")), 0);

    // b's file goes outside the program; deleting c must delete c, and only c.
    QFile::remove(files[1]);
    FChanges = 0;
    // The source record of c is taken before the delete and reused for the second call.
    const TLocalAudioDataSourceRecord c = FData->ItemSource(2);
    // Deleting c at index 2 while b's file is missing must remove c's file and row only; a's file
    // at files[2] is untouched.
    EXPECT_EQ(FData->DeleteTrack(c, frDeletePermanently), drDone);
    EXPECT_EQ(FChanges, 1);
    EXPECT_FALSE(QFile::exists(files[0]));
    EXPECT_TRUE(QFile::exists(files[2]));
    EXPECT_EQ(SavedTitles(), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    // Asked again, the row is gone and nothing else goes.
    EXPECT_EQ(FData->DeleteTrack(c, frDeletePermanently), drGone);
    EXPECT_EQ(FChanges, 1);
    EXPECT_EQ(SavedTitles(), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    // The playlist follows the list: two entries left.
    EXPECT_EQ(FData->Playlist().Count(), 2);

    // At the next start b is hidden, and kept.
    Restart();
    // b's row stays in the table although its file is gone; only the list hides it.
    EXPECT_EQ(SavedTitles(), QStringList {QStringLiteral("a")});
    EXPECT_EQ(FDataSet->Rows().size(), 2u);
}

TEST_F(LocalAudioData, AFileThatCannotBeDeletedLeavesTheListAndTheTableAgreeing)
{
    // A folder where the file should be: nobody, root included, removes it as a file.
    const QString path = FFolders.Root() + QStringLiteral("/music/stuck.mp3");
    // A folder with content sits at the file's path, so deleting it as a file fails.
    QDir().mkpath(path + QStringLiteral("/inside"));
    FDataSet->Insert({1, 3001, QStringLiteral("X"), QStringLiteral("stuck"), 3, {}, {}, path});
    Restart();
    ASSERT_EQ(FData->Count(), 1);
    FChanges = 0;
    try {
        (void)FData->DeleteTrack(FData->ItemSource(0), frDeletePermanently);
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_FALSE(error.Message().isEmpty());
    }
    EXPECT_EQ(FChanges, 0) << "nothing changed that a view would have to hear of";
    EXPECT_EQ(FData->Count(), 1);
    // The list and the table both still hold the row, and it comes back after a restart.
    EXPECT_EQ(FDataSet->Rows().size(), 1u);
    Restart();
    EXPECT_EQ(FData->Count(), 1);
}

// A deleted track's file goes to the desktop's trash. Where it cannot, the
// file and the row stay and the caller hears of it, and only a delete for
// good (after asking the user) removes them.
TEST_F(LocalAudioData, ADeletedFileGoesToTheTrashOrStaysUntilDeletedForGood)
{
    // The home trash serves the files of the home's file system.
    const TScopedEnvironment home("HOME", FFolders.Root());
    const QString music = FFolders.Root() + QStringLiteral("/music");
    QDir().mkpath(music);
    const struct
    {
        const char *Name;
        QString Blocker; // a file where the trash needs a folder
        QString File;
    } cases[] = {
        {"no trash can be made", TrashPath(), QStringLiteral("a.mp3")},
        {"the move fails", TrashPath() + QStringLiteral("/files"), QStringLiteral("b.mp3")},
    };
    for (const auto &c : cases) {
        // Each case uses its own file name, so the second case's trash entries cannot clash with
        // the first's.
        const QString path = music + u'/' + c.File;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ID3");
        file.close();
        // The table is empty before each insert, since the part before has deleted its row.
        FDataSet->Insert({1, 3001, QStringLiteral("X"), QStringLiteral("T"), 3, {}, {}, path});
        Restart();
        ASSERT_EQ(FData->Count(), 1) << c.Name;

        // Into the trash, with the note the desktop puts it back by.
        FChanges = 0;
        EXPECT_EQ(FData->DeleteTrack(FData->ItemSource(0), frMoveToTrash), drDone) << c.Name;
        EXPECT_EQ(FChanges, 1) << c.Name;
        EXPECT_FALSE(QFile::exists(path)) << c.Name;
        EXPECT_TRUE(QFile::exists(TrashPath() + QStringLiteral("/files/") + c.File)) << c.Name;
        // The .trashinfo note sits under info and is named after the file.
        QFile info(TrashPath() + QStringLiteral("/info/") + c.File + QStringLiteral(".trashinfo"));
        EXPECT_TRUE(info.open(QIODevice::ReadOnly)) << c.Name;
        // Path= holds the original path percent-encoded with '/' left as it is, so for example a
        // space would become %20.
        EXPECT_TRUE(info.readAll().contains("\nPath=" + QUrl::toPercentEncoding(path, "/") + '\n')) << c.Name;
        EXPECT_EQ(FData->Count(), 0) << c.Name;
        EXPECT_TRUE(FDataSet->Rows().empty()) << c.Name;

        // Without a trash the file and its row stay.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        FDataSet->Insert({2, 3001, QStringLiteral("X"), QStringLiteral("T"), 3, {}, {}, path});
        Restart();
        // The trash from the first part is removed and the blocker file is put in place before the
        // delete.
        ASSERT_TRUE(QDir(TrashPath()).removeRecursively());
        QDir().mkpath(QFileInfo(c.Blocker).path());
        QFile blocker(c.Blocker);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FChanges = 0;
        // drNoTrash leaves the file, the row and the list as they were, and no change notice is
        // sent.
        EXPECT_EQ(FData->DeleteTrack(FData->ItemSource(0), frMoveToTrash), drNoTrash) << c.Name;
        EXPECT_EQ(FChanges, 0) << c.Name;
        EXPECT_TRUE(QFile::exists(path)) << c.Name;
        // No relative files folder may appear in the working folder.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("files/") + c.File)) << c.Name << ": not in the working folder";
        EXPECT_EQ(FData->Count(), 1) << c.Name;
        EXPECT_EQ(FDataSet->Rows().size(), 1u) << c.Name;

        // Deleted for good when asked.
        EXPECT_EQ(FData->DeleteTrack(FData->ItemSource(0), frDeletePermanently), drDone) << c.Name;
        EXPECT_EQ(FChanges, 1) << c.Name;
        EXPECT_FALSE(QFile::exists(path)) << c.Name;
        EXPECT_EQ(FData->Count(), 0) << c.Name;
        EXPECT_TRUE(FDataSet->Rows().empty()) << c.Name;
        Restart();
        EXPECT_EQ(FData->Count(), 0) << c.Name;
        // Removing the blocker lets the next case make a trash again.
        QFile::remove(c.Blocker);
    }
}

// A finished download the table cannot record (its journal cannot be made;
// a read-only, full or busy file fails alike) keeps its file, and whoever
// hears of the failure finds the rows whole already.
TEST_F(LocalAudioData, ADownloadTheTableCannotRecordIsSaidOnceTheRowsAreWhole)
{
    // A folder at the journal's path keeps the table from making its journal, so recording the
    // finished download fails.
    ASSERT_TRUE(QDir().mkpath(GetSavedTracksDBPath() + QStringLiteral("-journal")));
    int rowsWhenSaid = -1;
    int foundWhenSaid = 0;
    // Replaces Restart's failure handler and records the list's state at the moment the failure is
    // reported.
    FData->OnDownloadFailed = [&](TObject *, int AID, int OwnerID, const TDownloadFailure &Failure) {
        FFailureReasons << Failure;
        rowsWhenSaid = FData->Count();
        // Reads every row, as a window's repaint does.
        foundWhenSaid = FData->FindTrackByAID(AID, OwnerID);
    };
    FData->DownloadTrack(Item(1, QStringLiteral("A"), QStringLiteral("B"), Tone(3)));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return !FFailureReasons.isEmpty(); }));
    // At that moment the row is already gone from the list and the AID is not found.
    EXPECT_EQ(rowsWhenSaid, 0);
    EXPECT_EQ(foundWhenSaid, -1);
    EXPECT_EQ(FFailureReasons[0].Reason, QStringLiteral("EM_DownloadNotRecorded"));
    EXPECT_FALSE(FFailureReasons[0].Detail.isEmpty()) << "the table's own words";
    // The downloaded file remains in the music folder although no row records it.
    EXPECT_EQ(MusicFiles().size(), 1) << "the file stays";
    EXPECT_TRUE(FDataSet->Rows().empty());
    QDir(GetSavedTracksDBPath() + QStringLiteral("-journal")).removeRecursively();
}

TEST_F(LocalAudioData, ARowGoneFromTheTableIsAnErrorNotACrash)
{
    const QString path = FFolders.Root() + QStringLiteral("/music/kept.mp3");
    QDir().mkpath(QFileInfo(path).path());
    QFile(path).open(QIODevice::WriteOnly);
    FDataSet->Insert({1, 3001, QStringLiteral("X"), QStringLiteral("kept"), 3, {}, {}, path});
    Restart();
    ASSERT_EQ(FData->Count(), 1);
    // The table is shared: another user of it deleted the row.
    FDataSet->Delete(FDataSet->Rows().front().AutoIncID);
    // Each accessor must report the gone row with an exception or -1.
    EXPECT_THROW(FData->getSavedTrack(0), Exception);
    EXPECT_EQ(FData->FindTrackByAID(1, 3001), -1);
    EXPECT_EQ(FData->FindSavedTrackByFileName(path), -1);
    EXPECT_THROW((void)FData->DeleteTrack(FData->ItemSource(0), frMoveToTrash), Exception);
    // The failed delete leaves the file in place.
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(LocalAudioData, ADownloadRefusedAtShutDownIsAnnouncedGoneAgain)
{
    QList<int> shownCounts;
    // Records the row count at each change notice.
    FData->OnChanged = [&](TObject *, bool) { shownCounts << FData->Count(); };
    // Without the globals, the download is refused as it starts.
    FGlobals.reset();
    FData->DownloadTrack(Item(1, QStringLiteral("A"), QStringLiteral("B"), Tone(3)));
    // The row is shown once and then removed again, and no file is written.
    EXPECT_EQ(shownCounts, (QList<int> {1, 0}));
    EXPECT_TRUE(MusicFiles().isEmpty()) << MusicFiles().join(u',').toStdString();
}

TEST_F(LocalAudioData, ATrackWhoseStreamCannotBeHadIsAFailedDownload)
{
    const auto failed = [this](int AID) {
        // Passes only when exactly one failure was recorded, for this AID, with the not-found
        // reason.
        return TestEnvironment::WaitFor([&] { return !FFailures.isEmpty(); })
            && FFailures == QStringList {QString::number(AID) + QStringLiteral(": EM_TrackNotFoundVK")};
    };
    // Signed out, the look-up itself fails.
    FData->DownloadTrack(Item(5, QStringLiteral("A"), QStringLiteral("B"), QString()));
    EXPECT_TRUE(failed(5)) << FFailures.join(u'\n').toStdString();

    SignIn();
    // A track the catalogue serves as blocked; AID 0 would mean none was found.
    const TVKAudioRecord blocked = StandinBlockedTrack(*FManager->CookieManager());
    ASSERT_NE(blocked.AID, 0) << "the catalogue has blocked tracks";
    TVKAudioRecord unknown = blocked;
    // The same record under an AID the catalogue is not expected to have.
    unknown.AID = 999999;
    for (const TVKAudioRecord &record : {blocked, unknown}) {
        FFailures.clear();
        FData->DownloadTrack(TVKAudioPlaylistItem(record));
        EXPECT_TRUE(failed(record.AID)) << FFailures.join(u'\n').toStdString();
    }
    // No row and no file remain from any of the three.
    EXPECT_EQ(FData->Count(), 0);
    EXPECT_TRUE(MusicFiles().isEmpty());
}

TEST_F(LocalAudioData, ADownloadKilledWithTheProgramLeavesNothingAtTheNextStart)
{
    FData->DownloadTrack(Item(1, QStringLiteral("Finished"), QStringLiteral("Before"), Tone(3)));
    // A finished download whose row must survive the restart below.
    ASSERT_TRUE(WaitForSaved(1));
    const QString music = GetInstance<TQelmSettings>()->CurrentMusicFolderPath();
    // A .part file this program did not start, to check that the clean-up keeps it.
    const QString strangersPartialFile = QDir(music).filePath(QStringLiteral("somebody-elses.mp3.part"));
    QFile(strangersPartialFile).open(QIODevice::WriteOnly);
    // This process's list is dropped so that only the child process's download is in progress.
    FData.reset();

    TRawTestServer server([](const TRecordedRequest &, TRawTestServer::TConnection &connection) {
        // Sends 300000 of the 1000000 announced bytes and stalls, so the child is midway when it
        // is killed.
        connection.Send(TRawTestServer::Head(200, "OK", 1000000) + std::string(300000, 'x'));
        connection.Stall();
    });
    TChildProcess child;
    // The child downloads into the music folder and prints "downloading" once it is under way.
    ASSERT_TRUE(child.Start(QStringLiteral(MARVANE_DOWNLOAD_CHILD),
        {server.URL() + QStringLiteral("/midway.mp3"), music}, {.ReadErrors = true}));
    ASSERT_TRUE(child.WaitFor([&] { return child.Output().contains('\n'); }, std::chrono::seconds(30)))
        << child.Errors().toStdString();
    EXPECT_EQ(child.Output().trimmed(), "downloading");
    // SIGKILL gives the child no chance to clean up its partial file.
    child.Signal(SIGKILL);
    ASSERT_TRUE(child.WaitForExit(std::chrono::seconds(10)));
    const QString target = QDir(music).filePath(QStringLiteral("Killed_-_Midway.mp3"));
    ASSERT_TRUE(QFile::exists(target + QStringLiteral(".part"))) << "the killed program left its partial file";

    // The next start removes the partial file the killed download left, without making a finished
    // file or a row.
    Restart();
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QFile::exists(strangersPartialFile)) << "a file the program did not start is kept";
    EXPECT_EQ(SavedTitles(), QStringList {QStringLiteral("Before")});
    EXPECT_EQ(FDataSet->Rows().size(), 1u);
}
