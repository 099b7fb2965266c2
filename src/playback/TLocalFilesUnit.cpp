/*
 * Turns URLs handed over by the desktop into a playlist of the local audio files among them.
 * Collect passes each URL to a TCollector. It counts non-local URLs and non-audio files as
 * skipped, walks folders recursively with each folder's finds sorted, and stops adding paths once
 * MaxFiles are held. Finish then builds the playlist with a random tag and one item per path,
 * titled by ItemOf from the file name. Files are judged to be audio by extension only, through
 * IsAudioFile and AudioMimeTypes.
 */
#include "playback/TLocalFilesUnit.h"

#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>

#include <algorithm>

namespace LocalFiles {

namespace {

std::unique_ptr<TLocalFilePlaylistItem> ItemOf(const QString &FilePath)
{
    auto item = std::make_unique<TLocalFilePlaylistItem>(FilePath);
    // completeBaseName keeps everything before the last dot, so "a.b - c.mp3" yields "a.b - c".
    const QString name = QFileInfo(FilePath).completeBaseName();
    // Our own downloads are named "Artist_-_Title".
    for (const QString &separator : {QStringLiteral(" - "), QStringLiteral("_-_")}) {
        const qsizetype at = name.indexOf(separator);
        // A separator at position 0 would leave no artist, so it is not a split. For example,
        // "Band - Song" gives at 4, Artist "Band" and Title "Song"; " - " is tried before "_-_".
        if (at > 0) {
            item->Artist = name.left(at).trimmed();
            item->Title = name.mid(at + separator.size()).trimmed();
            return item;
        }
    }
    // Shown everywhere as "Artist - Title": the folder stands in for the artist.
    item->Artist = QFileInfo(FilePath).dir().dirName();
    // For example, "Music/Song.flac" with no separator gives Artist "Music" and Title "Song".
    item->Title = name;
    return item;
}

class TCollector
{
public:
    void AddUrl(const QUrl &Url)
    {
        if (!Url.isLocalFile()) {
            ++FSkipped;
            return;
        }
        const QFileInfo info(Url.toLocalFile());
        if (info.isDir())
            AddFolder(info.absoluteFilePath());
        else
            AddFile(info);
    }

    TCollected Finish()
    {
        TCollected result;
        result.Playlist = std::make_unique<TAudioPlaylist>();
        // The player copies a list only when its tag is new.
        do
            result.Playlist->Tag = QRandomGenerator::global()->bounded(2147483647u);
        while (AudioPlayer && result.Playlist->Tag == AudioPlayer->Playlist()->Tag);
        result.Skipped = FSkipped;
        result.Cut = FCut;
        // Items follow FFiles order: URLs as given, each folder's files sorted among themselves.
        for (const QString &path : FFiles)
            result.Playlist->Add(ItemOf(path));
        return result;
    }

private:
    void AddFolder(const QString &Folder)
    {
        // Sorted as a whole, so that sub-folders come in their place by path.
        QStringList found;
        // Unreadable files are never listed, so they are neither added nor counted as skipped.
        QDirIterator walk(Folder, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            if (IsAudioFile(path))
                found.append(path);
            else
                ++FSkipped;
        }
        // QString ordering compares code units, so "B.mp3" sorts before "a.mp3".
        std::sort(found.begin(), found.end());
        for (const QString &path : found)
            Append(path);
    }

    void AddFile(const QFileInfo &Info)
    {
        // A missing path or anything that is not a regular file counts as skipped.
        if (Info.isFile() && IsAudioFile(Info.filePath()))
            Append(Info.absoluteFilePath());
        else
            ++FSkipped;
    }

    void Append(const QString &FilePath)
    {
        // Paths past the limit are dropped without counting as skipped; Cut alone records them.
        if (FFiles.size() >= MaxFiles) {
            FCut = true;
            return;
        }
        FFiles.append(FilePath);
    }

    QStringList FFiles;
    int FSkipped = 0;
    bool FCut = false;
};

} // namespace

const QStringList &AudioMimeTypes()
{
    static const QStringList types {QStringLiteral("audio/mpeg"), QStringLiteral("audio/ogg"),
        QStringLiteral("audio/x-vorbis+ogg"), QStringLiteral("audio/x-opus+ogg"), QStringLiteral("audio/flac"),
        QStringLiteral("audio/x-flac"), QStringLiteral("audio/mp4"), QStringLiteral("audio/x-m4a"),
        QStringLiteral("audio/aac"), QStringLiteral("audio/wav"), QStringLiteral("audio/x-wav")};
    return types;
}

bool IsAudioFile(const QString &FilePath)
{
    // By name: reading every file of a large folder would stall the window.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(FilePath, QMimeDatabase::MatchExtension);
    // inherits also accepts types derived from a listed one, not only exact matches.
    return std::any_of(
        AudioMimeTypes().begin(), AudioMimeTypes().end(), [&type](const QString &Name) { return type.inherits(Name); });
}

bool HasLocalFile(const QList<QUrl> &Urls)
{
    return std::any_of(Urls.begin(), Urls.end(), [](const QUrl &Url) { return Url.isLocalFile(); });
}

TCollected Collect(const QList<QUrl> &Urls)
{
    TCollector collector;
    for (const QUrl &url : Urls)
        collector.AddUrl(url);
    return collector.Finish();
}

QUrl ArgumentToUrl(const QString &Argument, const QString &WorkingFolder)
{
    // A file name may hold a colon: only "scheme://" makes a URL.
    if (Argument.contains(QStringLiteral("://")))
        return QUrl(Argument);
    // A relative argument resolves against WorkingFolder; an absolute one comes back unchanged.
    return QUrl::fromLocalFile(QDir(WorkingFolder).absoluteFilePath(Argument));
}

} // namespace LocalFiles
