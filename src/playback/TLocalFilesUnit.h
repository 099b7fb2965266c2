#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class TAudioPlaylist;

// Files handed over by the desktop (a drop, "Open with", the media
// controls) turned into a playlist of the audio files among them.
namespace LocalFiles {

// More would only stall the window while the folders are walked.
constexpr int MaxFiles = 10000;

// The types the audio library decodes here.
const QStringList &AudioMimeTypes();
bool IsAudioFile(const QString &FilePath);
// Whether a drag brings anything of the local disk.
bool HasLocalFile(const QList<QUrl> &Urls);

struct TCollected
{
    // Never null; its tag differs from that of the list the player holds.
    std::unique_ptr<TAudioPlaylist> Playlist;
    // Files, or URLs of other schemes, that are no audio to play.
    int Skipped = 0;
    // More audio files than MaxFiles were found; the rest was left out.
    bool Cut = false;
};

// Files as given and folders walked to every audio file below them, sorted
// by path; each item is titled from its file name ("Artist - Title", else
// the folder's name and the file's).
TCollected Collect(const QList<QUrl> &Urls);

// A program argument as a URL: a path made absolute against WorkingFolder,
// a URL ("file:///...") as it is.
QUrl ArgumentToUrl(const QString &Argument, const QString &WorkingFolder);

} // namespace LocalFiles
