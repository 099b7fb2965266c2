/*
 * Tests the saved-tracks store: each test copies an empty template database into a fresh temporary
 * folder, fills it through TSavedTracksDataSet, then opens it with OpenSavedTracksDB, which yields
 * a TSavedTracksOpening holding either a data set or null, along with Restored, Damaged and
 * ErrorMessage. Most tests damage or block the live file or its backup and then check what the
 * opening reports and which files it keeps, moves aside or leaves alone. RecordThreeAndBackUp is
 * the common start: three rows, then a clean open whose background backup must be awaited before
 * any byte comparison.
 */
#include "tracks/lists/TSavedTracksDataSetUnit.h"

#include "foundation/BaseTypesUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An unreadable or absent file reads as "<missing>", so tests can compare contents of files that
// may not exist and can spot the missing case by that value.
QByteArray ReadFile(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString &Path, const QByteArray &Data)
{
    QFile file(Path);
    // ASSERT_TRUE in a void helper ends only this helper, not the calling test, though the failure
    // is still recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Data);
}

// All fields but AID and Title are fixed, and the path is built from the title, so Track(1,
// "Кино") has the path "/music/Кино.mp3"; the artist holds Cyrillic text and '&', which the
// round-trip test checks come back unchanged.
TSavedTrackRecord Track(int AID, const QString &Title)
{
    return {AID, -77, QStringLiteral("Кино & Co"), Title, 215, QStringLiteral("lyr"), QStringLiteral("alb"),
        QStringLiteral("/music/") + Title + QStringLiteral(".mp3")};
}

// Titles come in the order Rows() gives them, which the tests expect to be newest first.
QStringList Titles(const TSavedTracksDataSet &DataSet)
{
    QStringList titles;
    for (const TSavedTrackRow &row : DataSet.Rows())
        titles << row.Record.Title;
    return titles;
}

// The database and its backup in a fresh folder, made from the template the
// install step ships.
class SavedTracksDB : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Backup subfolder must exist first, since Backup() names a file inside it.
        ASSERT_TRUE(QDir().mkpath(FDir.filePath(QStringLiteral("Backup"))));
        // QFile::copy carries over the template's permissions, so owner read and write are set
        // afterwards for the data set to be able to write.
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARVANE_EMPTY_DB), DB()));
        QFile(DB()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QString DB() const { return FDir.filePath(QStringLiteral("SavedTracks.db")); }
    QString Backup() const { return FDir.filePath(QStringLiteral("Backup/SavedTracks.db")); }
    QStringList Files() const { return QDir(FDir.path()).entryList(QDir::Files); }

    // Three tracks recorded in the database, then a clean open that backs them up.
    void RecordThreeAndBackUp()
    {
        {
            // The inner scope destroys the data set, closing its connection, before the opening
            // below reads the same file.
            TSavedTracksDataSet dataSet(DB());
            for (int i = 1; i <= 3; ++i)
                dataSet.Insert(Track(i, QStringLiteral("Песня %1").arg(i)));
        }
        const TSavedTracksOpening opening = OpenSavedTracksDB(DB(), Backup());
        ASSERT_NE(opening.DataSet, nullptr);
        ASSERT_FALSE(opening.Restored);
        // The backup is written in the background, so the byte comparison is only meaningful after
        // waiting for it.
        opening.DataSet->WaitForBackup();
        ASSERT_EQ(ReadFile(Backup()), ReadFile(DB()));
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(SavedTracksDB, RowsComeBackNewestFirstWithEveryColumn)
{
    {
        TSavedTracksDataSet dataSet(DB());
        EXPECT_TRUE(dataSet.Rows().empty());
        const qint64 first = dataSet.Insert(Track(1, QStringLiteral("Группа крови")));
        const qint64 second = dataSet.Insert(Track(2, QStringLiteral("Кукушка")));
        EXPECT_GT(second, first);
        // Insert returns the row's AutoIncID, which FindRow looks up.
        EXPECT_EQ(dataSet.FindRow(first)->Record.AID, 1);
    }
    TSavedTracksDataSet reopened(DB());
    ASSERT_EQ(Titles(reopened), (QStringList {QStringLiteral("Кукушка"), QStringLiteral("Группа крови")}));
    // back() is the oldest row, the first one inserted, and it must have survived the reopen with
    // every column intact.
    const TSavedTrackRecord &record = reopened.Rows().back().Record;
    const TSavedTrackRecord expected = Track(1, QStringLiteral("Группа крови"));
    EXPECT_EQ(record.AID, expected.AID);
    EXPECT_EQ(record.OwnerID, expected.OwnerID);
    EXPECT_EQ(record.Artist, expected.Artist);
    EXPECT_EQ(record.Duration, expected.Duration);
    EXPECT_EQ(record.LyricsID, expected.LyricsID);
    EXPECT_EQ(record.AlbumID, expected.AlbumID);
    EXPECT_EQ(record.FilePath, expected.FilePath);

    // A deleted row's number is never given again: the newest stays first.
    reopened.Delete(reopened.Rows().front().AutoIncID);
    reopened.Insert(Track(3, QStringLiteral("Звезда")));
    EXPECT_EQ(Titles(reopened), (QStringList {QStringLiteral("Звезда"), QStringLiteral("Группа крови")}));
}

// The start loads the driver on a thread of its own while it builds the
// window; a table opened meanwhile, even before the load has got far, reads
// as it would without it, and so does one opened after the load has gone.
TEST_F(SavedTracksDB, ATableOpenedWhileItsDriverLoadsReadsAsAlways)
{
    {
        // The load object lives only for this scope, so the recording and first open run while it
        // exists, and the open below runs after it is gone.
        const TSavedTracksDriverLoad load;
        RecordThreeAndBackUp();
    }
    const TSavedTracksOpening opening = OpenSavedTracksDB(DB(), Backup());
    ASSERT_NE(opening.DataSet, nullptr);
    EXPECT_EQ(Titles(*opening.DataSet),
        (QStringList {QStringLiteral("Песня 3"), QStringLiteral("Песня 2"), QStringLiteral("Песня 1")}));
}

// The backup is written while the program goes on; a change made at once
// waits for it, so the backup is the table as it was opened, never a mix.
TEST_F(SavedTracksDB, AChangeRightAfterTheOpenWaitsForTheBackup)
{
    RecordThreeAndBackUp();
    const QByteArray opened = ReadFile(DB());
    {
        // The insert and delete run immediately after the open, while the backup may still be in
        // progress; the scope end destroys the data set.
        const TSavedTracksOpening opening = OpenSavedTracksDB(DB(), Backup());
        ASSERT_NE(opening.DataSet, nullptr);
        opening.DataSet->Insert(Track(4, QStringLiteral("Кино")));
        // back() is "Песня 1", the oldest row, so the expected titles afterwards are the new row
        // followed by the other two.
        opening.DataSet->Delete(opening.DataSet->Rows().back().AutoIncID);
    }
    // The backup must equal the bytes read before this open, that is, the three-row table with
    // neither change.
    EXPECT_EQ(ReadFile(Backup()), opened);
    TSavedTracksDataSet reopened(DB());
    EXPECT_EQ(
        Titles(reopened), (QStringList {QStringLiteral("Кино"), QStringLiteral("Песня 3"), QStringLiteral("Песня 2")}));
}

TEST_F(SavedTracksDB, ADamagedTableIsRestoredFromTheBackupAndKeptAside)
{
    // Each case damages the live database in its own way; the same backup is used for all of them.
    const struct
    {
        const char *Name;
        std::function<void(const QString &Path)> Damage;
    } cases[] = {
        {"truncated", [](const QString &Path) { QFile(Path).resize(QFileInfo(Path).size() / 2); }},
        {"random bytes",
            [](const QString &Path) {
                // Random bytes keep the original size, so only the content is wrong, not the
                // length.
                QByteArray bytes(int(QFileInfo(Path).size()), '\0');
                for (char &byte : bytes)
                    byte = char(QRandomGenerator::global()->bounded(256));
                WriteFile(Path, bytes);
            }},
        {"empty", [](const QString &Path) { WriteFile(Path, {}); }},
        {"missing", [](const QString &Path) { QFile::remove(Path); }},
    };
    RecordThreeAndBackUp();
    const QByteArray backup = ReadFile(Backup());
    for (const auto &c : cases) {
        // QFile::copy does not overwrite, so on the first pass the recorded database is still in
        // place and is used as it is; every later pass starts after the removal at the end of the
        // loop, so the copy succeeds.
        ASSERT_TRUE(QFile::copy(Backup(), DB()) || QFile::exists(DB())) << c.Name;
        c.Damage(DB());
        const QByteArray damaged = ReadFile(DB());
        const QStringList before = Files();

        const TSavedTracksOpening opening = OpenSavedTracksDB(DB(), Backup());
        const auto &dataSet = opening.DataSet;
        ASSERT_NE(dataSet, nullptr) << c.Name;
        EXPECT_TRUE(opening.Restored) << c.Name << ": the window can tell the user";
        EXPECT_EQ(Titles(*dataSet),
            (QStringList {QStringLiteral("Песня 3"), QStringLiteral("Песня 2"), QStringLiteral("Песня 1")}))
            << c.Name;
        // After a restore the backup stays the pre-damage copy, not a copy of the restored table.
        EXPECT_EQ(ReadFile(Backup()), backup) << c.Name << ": the backup is not renewed after a restore";
        // A missing file leaves nothing to keep aside, so only the other cases look for a
        // ".damaged" file.
        if (damaged != "<missing>") {
            // Every set-aside file is removed afterwards, so the next case finds only its own.
            const QStringList aside = QStringList(Files()).filter(QStringLiteral(".damaged"));
            ASSERT_FALSE(aside.isEmpty()) << c.Name;
            EXPECT_EQ(ReadFile(FDir.filePath(aside.last())), damaged) << c.Name << ": the damaged file is kept";
            for (const QString &file : aside)
                QFile::remove(FDir.filePath(file));
        }
        QFile::remove(DB());
    }
}

// A table that cannot be read says nothing about its state: it is reported
// as it is and left where it is, and the backup is not put in its place.
TEST_F(SavedTracksDB, ATableThatCannotBeReadIsAnErrorAndNothingMoves)
{
    RecordThreeAndBackUp();
    const QByteArray backup = ReadFile(Backup());
    const struct
    {
        const char *Name;
        std::function<std::function<void()>(const QString &Path)> Block; // gives the undoing
    } cases[] = {
        {"locked by another connection",
            [](const QString &Path) -> std::function<void()> {
                // The shared pointer lets the returned undoing keep the connection alive after
                // this lambda returns.
                auto db = std::make_shared<QSqlDatabase>(
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker")));
                db->setDatabaseName(Path);
                db->setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
                EXPECT_TRUE(db->open());
                // The exclusive transaction with an uncommitted delete holds the lock, so the
                // opening cannot read the file; rolling back later leaves the three rows
                // untouched.
                EXPECT_TRUE(QSqlQuery(*db).exec(QStringLiteral("BEGIN EXCLUSIVE")));
                EXPECT_TRUE(QSqlQuery(*db).exec(QStringLiteral("DELETE FROM SavedTracks WHERE AID = 1")));
                return [db] {
                    QSqlQuery(*db).exec(QStringLiteral("ROLLBACK"));
                    db->close();
                    *db = QSqlDatabase();
                    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
                };
            }},
        {"a folder in its place",
            [](const QString &Path) -> std::function<void()> {
                // The real file is renamed aside and a folder takes its name; the undoing puts the
                // file back.
                const QString moved = Path + QStringLiteral(".moved");
                EXPECT_TRUE(QFile::rename(Path, moved));
                EXPECT_TRUE(QDir().mkpath(Path));
                return [Path, moved] {
                    QDir(Path).removeRecursively();
                    QFile::rename(moved, Path);
                };
            }},
    };
    for (const auto &c : cases) {
        const QByteArray db = ReadFile(DB());
        const std::function<void()> unblock = c.Block(DB());
        // The file list is taken after blocking, so it already includes the ".moved" file.
        const QStringList files = Files();
        {
            const TSavedTracksOpening opening = OpenSavedTracksDB(DB(), Backup());
            EXPECT_EQ(opening.DataSet, nullptr) << c.Name;
            EXPECT_FALSE(opening.Restored) << c.Name;
            EXPECT_FALSE(opening.Damaged) << c.Name;
            EXPECT_FALSE(opening.ErrorMessage.isEmpty()) << c.Name;
        }
        EXPECT_EQ(Files(), files) << c.Name << ": nothing moved aside";
        EXPECT_EQ(ReadFile(Backup()), backup) << c.Name;
        unblock();
        // After unblocking, the file must match its bytes from before the block, proving the
        // failed open wrote nothing.
        EXPECT_EQ(ReadFile(DB()), db) << c.Name;
        const TSavedTracksOpening opening = OpenSavedTracksDB(DB(), Backup());
        ASSERT_NE(opening.DataSet, nullptr) << c.Name;
        EXPECT_FALSE(opening.Restored) << c.Name;
        EXPECT_EQ(opening.DataSet->Rows().size(), 3u) << c.Name;
    }
}

TEST_F(SavedTracksDB, BothCopiesDamagedGiveNothingAndTouchNeither)
{
    RecordThreeAndBackUp();
    // Both copies are made unusable: the backup is plain text and the live file is cut to 100
    // bytes.
    WriteFile(Backup(), "no database at all");
    QFile(DB()).resize(100);
    const QByteArray db = ReadFile(DB());
    const QStringList files = Files();

    const TSavedTracksOpening opening = OpenSavedTracksDB(DB(), Backup());
    EXPECT_EQ(opening.DataSet, nullptr);
    EXPECT_TRUE(opening.Damaged);
    EXPECT_FALSE(opening.ErrorMessage.isEmpty());
    EXPECT_EQ(ReadFile(DB()), db);
    EXPECT_EQ(ReadFile(Backup()), "no database at all");
    EXPECT_EQ(Files(), files);

    QFile::remove(DB());
    QFile::remove(Backup());
    // With neither file present the opening gives no data set and does not create an empty table.
    EXPECT_EQ(OpenSavedTracksDB(DB(), Backup()).DataSet, nullptr) << "neither file exists";
    EXPECT_FALSE(QFile::exists(DB())) << "no empty table is made in its place";
}

TEST_F(SavedTracksDB, AFileWithoutTheTableOrOneOfItsColumnsDoesNotLoad)
{
    // One schema lacks the SavedTracks table altogether; the other has the table with only two of
    // its columns.
    for (const char *schema : {"CREATE TABLE Other (x INTEGER)",
             "CREATE TABLE SavedTracks (AutoIncID INTEGER PRIMARY KEY AUTOINCREMENT, AID INTEGER)"}) {
        const QString path = FDir.filePath(QStringLiteral("other.db"));
        QFile::remove(path);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery(db).exec(QString::fromLatin1(schema));
            db.close();
        }
        // The connection is removed only after its handle has gone out of scope, which avoids Qt's
        // warning about a connection still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("schema"));
        EXPECT_FALSE(IsSavedTracksDBReadable(path)) << schema;
        // Opening the data set directly on such a file throws Exception rather than yielding an
        // empty set.
        EXPECT_THROW(TSavedTracksDataSet {path}, Exception) << schema;
    }
}
