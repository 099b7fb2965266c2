/*
 * Keeps the saved-tracks SQLite table in memory and on disk, and opens it with recovery from a
 * backup. TSavedTracksDataSet reads every row once through ReadTable, which first runs SQLite's
 * quick check. Each Insert and Delete changes FRows only after the file's transaction has
 * committed, and the hash from ID to position is rebuilt after each change. A background thread
 * copies the file to the backup; every change and the destructor join that thread first, so the
 * copy never runs while the file is written. OpenSavedTracksDB relies on the split Fail makes
 * between ESavedTracksDamaged and a plain Exception to decide whether the file may be moved aside
 * and replaced from the backup.
 */
#include "tracks/lists/TSavedTracksDataSetUnit.h"

#include "app/helpers/FileUtilsUnit.h"
#include "app/helpers/TQelmPathManagerUnit.h"
#include "foundation/BaseTypesUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The files SQLite may keep beside a database while it is changed.
const QString CompanionSuffixes[] = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

QString NewConnectionName()
{
    // Qt keys connections by name, so each table and each check gets a distinct one, e.g.
    // "SavedTracks-1", then "SavedTracks-2". The counter is atomic because the driver-load thread
    // takes names too.
    static std::atomic<int> counter {0};
    return QStringLiteral("SavedTracks-%1").arg(++counter);
}

// Only registers the connection; ReadTable opens it. The read-only option keeps a check from
// creating or changing the file.
QSqlDatabase AddConnection(const QString &Name, const QString &Path, bool ReadOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
    db.setDatabaseName(Path);
    if (ReadOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    return db;
}

// Whether SQLite's answer says the file is no sound table, rather than that
// it could not be read (busy, locked, no access, an I/O error).
bool IsDamage(const QSqlError &Error)
{
    // SQLite extended result codes carry their primary code in the low byte: SQLITE_CORRUPT_VTAB,
    // 267, masks to 11, SQLITE_CORRUPT. Busy, locked, permission and I/O codes fall to the default
    // and count as a failure to read, not as damage.
    switch (Error.nativeErrorCode().toInt() & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_ERROR: // a missing table or column
        return true;
    default:
        return false;
    }
}

[[noreturn]] void Fail(const QString &What, const QSqlError &Error)
{
    // The message joins the step and the driver's text. The exception type alone tells
    // OpenSavedTracksDB whether the backup may take the file's place.
    const QString message = What + QStringLiteral(": ") + Error.text();
    if (IsDamage(Error))
        throw ESavedTracksDamaged(message);
    throw Exception(message);
}

// Checks the file of an open connection and reads every row, newest first.
void ReadTable(QSqlDatabase &Database, std::vector<TSavedTrackRow> &Rows)
{
    if (!Database.open())
        Fail(QStringLiteral("Cannot open the saved tracks"), Database.lastError());
    QSqlQuery check(Database);
    // quick_check answers with one row "ok" for a sound file and otherwise lists problems. The
    // first problem goes into the message, and a check that gives no row at all also counts as
    // damage.
    if (!check.exec(QStringLiteral("PRAGMA quick_check")))
        Fail(QStringLiteral("Cannot check the saved tracks"), check.lastError());
    if (!check.next() || check.value(0).toString() != u"ok")
        throw ESavedTracksDamaged(QStringLiteral("The saved tracks are damaged: ") + check.value(0).toString());

    QSqlQuery query(Database);
    // A single pass from start to end needs no cached result rows.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT AutoIncID, AID, OwnerID, Artist, Title, Duration, LyricsID, AlbumID, "
                                   "FileName FROM SavedTracks ORDER BY AutoIncID DESC")))
        Fail(QStringLiteral("Cannot read the saved tracks"), query.lastError());
    // Rows is emptied only once the select has run, so a file that fails the check or the select
    // leaves the caller's rows untouched.
    Rows.clear();
    while (query.next()) {
        TSavedTrackRow row;
        row.AutoIncID = query.value(0).toLongLong();
        row.Record.AID = query.value(1).toInt();
        row.Record.OwnerID = query.value(2).toInt();
        row.Record.Artist = query.value(3).toString();
        row.Record.Title = query.value(4).toString();
        row.Record.Duration = query.value(5).toInt();
        row.Record.LyricsID = query.value(6).toString();
        row.Record.AlbumID = query.value(7).toString();
        row.Record.FilePath = query.value(8).toString();
        Rows.push_back(std::move(row));
    }
    // next() returns false both at the end and on an error; only lastError tells a read cut short
    // from a complete one.
    if (query.lastError().isValid())
        Fail(QStringLiteral("Cannot read the saved tracks"), query.lastError());
}

// Runs Change in one transaction; on failure rolls back and raises.
template<class TChange> void InTransaction(QSqlDatabase Database, const QString &What, TChange &&Change)
{
    // Database is a handle to the named connection, so a copy taken by value still works on that
    // same connection.
    if (!Database.transaction())
        Fail(What, Database.lastError());
    QSqlQuery query(Database);
    if (!Change(query) || !Database.commit()) {
        // Change returns false when its statement failed, which leaves the error on the query;
        // otherwise the commit failed and the error is the connection's. The error is read before
        // the rollback runs.
        const QSqlError error = query.lastError().isValid() ? query.lastError() : Database.lastError();
        Database.rollback();
        Fail(What, error);
    }
}

// Moves Path and its companions aside under a free name beside it.
bool MoveAside(const QString &Path)
{
    const QFileInfo info(Path);
    // E.g. /data/saved.db becomes /data/saved.damaged.db, or another free name when that one is
    // taken.
    const QString aside = MakeUniqueFilePath(
        info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".damaged.") + info.suffix());
    if (!QFile::rename(Path, aside))
        return false;
    // Companions follow under the same suffix, so a journal or WAL stays paired with its database.
    // A companion that fails to move does not undo the main move.
    for (const QString &suffix : CompanionSuffixes)
        if (QFileInfo::exists(Path + suffix))
            QFile::rename(Path + suffix, aside + suffix);
    return true;
}

// Copies Source over Target through a new file, synced and renamed into
// place, so that Target is whole at every moment, a power loss included.
bool ReplaceWithCopy(const QString &Source, const QString &Target)
{
    QFile source(Source);
    // The target's folder is made first, so a backup path in a folder that does not exist yet
    // still works.
    if (!QDir().mkpath(QFileInfo(Target).absolutePath()) || !source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(Target);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        // Copies in 64 KiB blocks (1 << 16 bytes). An empty block before the end is a read error;
        // cancelWriting makes QSaveFile drop its temporary file instead of renaming it over
        // Target.
        const QByteArray block = source.read(1 << 16);
        if (block.isEmpty() || target.write(block) != block.size()) {
            target.cancelWriting();
            return false;
        }
    }
    // commit flushes and renames the temporary file over Target; until then Target keeps its old
    // contents.
    return target.commit();
}

} // namespace

// The connection is registered before Load and removed by hand on failure, since the destructor
// does not run for an object whose constructor throws.
TSavedTracksDataSet::TSavedTracksDataSet(const QString &APath) : FPath(APath), FConnectionName(NewConnectionName())
{
    // SQLite would make an empty database of a missing file.
    if (!QFileInfo(FPath).isFile())
        throw Exception(QStringLiteral("There is no saved-tracks file ") + FPath);
    AddConnection(FConnectionName, FPath, false);
    try {
        Load();
    } catch (...) {
        QSqlDatabase::removeDatabase(FConnectionName);
        throw;
    }
}

TSavedTracksDataSet::~TSavedTracksDataSet()
{
    // The backup thread must be joined before std::thread is destroyed.
    WaitForBackup();
    // The handle used to close the connection is a temporary, gone before removeDatabase, which Qt
    // expects to run only once no handle to the connection remains.
    QSqlDatabase::database(FConnectionName, false).close();
    QSqlDatabase::removeDatabase(FConnectionName);
}

void TSavedTracksDataSet::Load()
{
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    ReadTable(db, FRows);
    QSqlQuery index(db);
    // The index is created only after the file has passed the check and the read, so a damaged
    // file is never written to.
    if (!index.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS DescAutoIncIndex ON SavedTracks (AutoIncID DESC)")))
        Fail(QStringLiteral("Cannot index the saved tracks"), index.lastError());
    Reindex();
}

void TSavedTracksDataSet::Reindex()
{
    // FIndexByID maps AutoIncID to a position in FRows. Every insert or delete shifts positions,
    // so the map is rebuilt whole after each change.
    FIndexByID.clear();
    FIndexByID.reserve(qsizetype(FRows.size()));
    for (std::size_t i = 0; i < FRows.size(); ++i)
        FIndexByID.insert(FRows[i].AutoIncID, i);
}

const TSavedTrackRow *TSavedTracksDataSet::FindRow(qint64 AutoIncID) const
{
    const auto found = FIndexByID.constFind(AutoIncID);
    // The pointer points into FRows and lasts only until the next Insert or Delete.
    return found == FIndexByID.cend() ? nullptr : &FRows[*found];
}

qint64 TSavedTracksDataSet::Insert(const TSavedTrackRecord &Record)
{
    // Joining first means the backup thread never reads the file while this transaction writes it.
    WaitForBackup();
    TSavedTrackRow row {0, Record};
    InTransaction(
        QSqlDatabase::database(FConnectionName, false), QStringLiteral("Cannot save the track"), [&](QSqlQuery &query) {
            query.prepare(QStringLiteral("INSERT INTO SavedTracks (AID, OwnerID, Artist, Title, Duration, "
                                         "LyricsID, AlbumID, FileName) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
            // A null text would be bound as NULL, which the columns refuse.
            const auto text = [](const QString &Value) { return QVariant(Value.isNull() ? QString(u""_s) : Value); };
            for (const QVariant &value :
                {QVariant(Record.AID), QVariant(Record.OwnerID), text(Record.Artist), text(Record.Title),
                    QVariant(Record.Duration), text(Record.LyricsID), text(Record.AlbumID), text(Record.FilePath)})
                query.addBindValue(value);
            if (!query.exec())
                return false;
            // lastInsertId gives the new row's AutoIncID, read inside the transaction before the
            // commit.
            row.AutoIncID = query.lastInsertId().toLongLong();
            return true;
        });
    // FRows changes only after InTransaction has returned, i.e. after the commit; a failure throws
    // first and leaves FRows as it was.
    FRows.insert(FRows.begin(), std::move(row));
    Reindex();
    return FRows.front().AutoIncID;
}

void TSavedTracksDataSet::Delete(qint64 AutoIncID)
{
    WaitForBackup();
    InTransaction(QSqlDatabase::database(FConnectionName, false), QStringLiteral("Cannot delete the track"),
        [&](QSqlQuery &query) {
            query.prepare(QStringLiteral("DELETE FROM SavedTracks WHERE AutoIncID = ?"));
            query.addBindValue(AutoIncID);
            return query.exec();
        });
    // An ID with no row still runs the DELETE, which then removes nothing, and FRows stays
    // unchanged.
    const auto found = FIndexByID.constFind(AutoIncID);
    if (found != FIndexByID.cend()) {
        FRows.erase(FRows.begin() + qsizetype(*found));
        Reindex();
    }
}

void TSavedTracksDataSet::StartBackup(const QString &BackupPath)
{
    // Assigning to a joinable std::thread would terminate the program, so any earlier copy is
    // joined first. The lambda takes both paths by value and touches no member, and the copy's
    // result is dropped.
    WaitForBackup();
    FBackup = std::thread([Source = FPath, BackupPath] { ReplaceWithCopy(Source, BackupPath); });
}

void TSavedTracksDataSet::WaitForBackup()
{
    if (FBackup.joinable())
        FBackup.join();
}

QString ResolveSavedFileName(const QString &FileName)
{
    // A relative name is appended to the default music folder path as it stands, with no separator
    // added.
    return QDir::isAbsolutePath(FileName) ? FileName : GetDefaultMusicFolderPath() + FileName;
}

bool IsSavedTracksDBReadable(const QString &Path)
{
    if (!QFileInfo(Path).isFile())
        return false;
    const QString name = NewConnectionName();
    bool readable = false;
    {
        QSqlDatabase db = AddConnection(name, Path, true);
        std::vector<TSavedTrackRow> rows;
        try {
            ReadTable(db, rows);
            readable = true;
        } catch (const Exception &) {
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return readable;
}

TSavedTracksDriverLoad::TSavedTracksDriverLoad() :
      FThread([] {
          // A connection of its own loads the driver; Qt keeps it loaded.
          const QString name = NewConnectionName();
          QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
          QSqlDatabase::removeDatabase(name);
      })
{
}

TSavedTracksDriverLoad::~TSavedTracksDriverLoad()
{
    // Joining here means the driver load has finished before the owner goes.
    FThread.join();
}

TSavedTracksOpening OpenSavedTracksDB(const QString &DBPath, const QString &BackupPath)
{
    TSavedTracksOpening opening;
    // The possible outcomes: a file that loads starts the backup copy and returns; damage or a
    // missing file falls through to the restore; any other failure returns with Damaged false and
    // nothing touched.
    if (QFileInfo::exists(DBPath)) {
        try {
            opening.DataSet = std::make_unique<TSavedTracksDataSet>(DBPath);
            opening.DataSet->StartBackup(BackupPath);
            return opening;
        } catch (const ESavedTracksDamaged &error) {
            opening.ErrorMessage = error.Message();
        } catch (const Exception &error) {
            // The file may well be whole: replacing it would lose what was
            // recorded since the backup.
            opening.ErrorMessage = error.Message();
            return opening;
        }
    } else {
        opening.ErrorMessage = QStringLiteral("There is no saved-tracks file ") + DBPath;
    }
    // From here on, any early return leaves Damaged true, no DataSet and the first error message.
    opening.Damaged = true;
    // The damaged file may still hold downloads recorded since the backup:
    // it is kept aside, never overwritten.
    if (!IsSavedTracksDBReadable(BackupPath))
        return opening;
    if (QFileInfo::exists(DBPath) && !MoveAside(DBPath))
        return opening;
    // Companions still under DBPath (those MoveAside skipped, or those of a missing file) are
    // removed, so the copied backup is not read together with a stale journal or WAL.
    for (const QString &suffix : CompanionSuffixes)
        QFile::remove(DBPath + suffix);
    if (!ReplaceWithCopy(BackupPath, DBPath))
        return opening;
    // A backup that read whole may still fail to open here; then Damaged stays true and the
    // message becomes the new failure's. No backup copy is started after a restore.
    try {
        opening.DataSet = std::make_unique<TSavedTracksDataSet>(DBPath);
        opening.Restored = true;
        opening.Damaged = false;
        opening.ErrorMessage.clear();
    } catch (const Exception &error) {
        opening.ErrorMessage = error.Message();
    }
    return opening;
}
