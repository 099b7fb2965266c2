#include "platform/ShellUnit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest name of a folder entry on the file systems in use.
constexpr int MaxNameBytes = 255;
const QByteArray InfoSuffix = QByteArrayLiteral(".trashinfo");
// Names tried in the trash before the move counts as failed.
constexpr int TrashNameAttempts = 100;
// A suffix longer than this is no file type: it goes with the name.
constexpr int MaxSuffixBytes = 16;

// A trash folder of the user's own: made when missing; an existing one must be
// a real folder that only the user may enter.
QString OwnTrashFolder(const QString &Path)
{
    const QByteArray name = QFile::encodeName(Path);
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat folder;
    if (lstat(name.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != getuid()
        || (folder.st_mode & 077) != 0)
        return {};
    return Path;
}

bool OnOneDevice(const QString &First, const QString &Second)
{
    struct stat first;
    struct stat second;
    return stat(QFile::encodeName(First).constData(), &first) == 0
        && stat(QFile::encodeName(Second).constData(), &second) == 0 && first.st_dev == second.st_dev;
}

// The trash of the desktop's rules for a file: the home trash for the home's
// file system; on another, the one at its top, in the shared ".Trash" the
// administrator made (sticky, no link) or else in ".Trash-UID". Empty when
// there is none: a file is never moved across file systems.
QString TrashFolder(const QString &Source)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!QDir().mkpath(data))
        return {};
    if (OnOneDevice(Source, data)) {
        const QString home = data + QStringLiteral("/Trash");
        return QDir().mkpath(home) ? home : QString();
    }
    const QString top = QStorageInfo(Source).rootPath();
    if (top.isEmpty())
        return {};
    const QString shared = top + QStringLiteral("/.Trash");
    struct stat folder;
    if (lstat(QFile::encodeName(shared).constData(), &folder) == 0 && S_ISDIR(folder.st_mode)
        && (folder.st_mode & S_ISVTX) != 0)
        if (const QString own = OwnTrashFolder(shared + u'/' + Shell::CurrentUserId()); !own.isEmpty())
            return own;
    return OwnTrashFolder(top + QStringLiteral("/.Trash-") + Shell::CurrentUserId());
}

// At most Bytes of Text in UTF-8, cut by whole characters.
QString CutToBytes(const QString &Text, qsizetype Bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < Text.size()) {
        const qsizetype length = Text.at(end).isHighSurrogate() && end + 1 < Text.size() ? 2 : 1;
        const qsizetype size = Text.mid(end, length).toUtf8().size();
        if (used + size > Bytes)
            break;
        used += size;
        end += length;
    }
    return Text.left(end);
}

// The file's name in the trash: its own name while the info file's name
// (one longer by ".trashinfo") fits, else cut; from the second attempt on a
// number before the suffix tells it from the names already there.
QString TrashName(const QString &Name, int Attempt)
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    const bool hasSuffix = dot > 0 && Name.mid(dot).toUtf8().size() <= MaxSuffixBytes;
    const QString suffix = hasSuffix ? Name.mid(dot) : QString();
    const QString tail = (Attempt == 0 ? QString() : QStringLiteral(".%1").arg(Attempt)) + suffix;
    const qsizetype room = MaxNameBytes - InfoSuffix.size() - tail.toUtf8().size();
    return CutToBytes(hasSuffix ? Name.left(dot) : Name, room) + tail;
}

} // namespace

namespace Shell {

bool IsUserAnAdmin()
{
    return geteuid() == 0;
}

QString CurrentUserId()
{
    return QString::number(getuid());
}

void ShowItemInFileBrowser(const QString &Path)
{
    const QUrl file = QUrl::fromLocalFile(Path);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList {file.toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(Path).absolutePath()));
}

bool MoveToTrash(const QString &Path)
{
    const QFileInfo file(Path);
    const QString source = file.absoluteFilePath();
    const QString trash = TrashFolder(source);
    if (trash.isEmpty() || !QDir().mkpath(trash + QStringLiteral("/files"))
        || !QDir().mkpath(trash + QStringLiteral("/info")))
        return false;
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(source, "/") + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
    for (int attempt = 0; attempt < TrashNameAttempts; ++attempt) {
        const QString name = TrashName(file.fileName(), attempt);
        const QByteArray infoPath = QFile::encodeName(trash + QStringLiteral("/info/") + name) + InfoSuffix;
        // The info file claims the name: made only where none was.
        const int handle = open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = write(handle, info.constData(), size_t(info.size())) == info.size();
        const bool closed = close(handle) == 0;
        const QByteArray target = QFile::encodeName(trash + QStringLiteral("/files/") + name);
        struct stat existing;
        const bool taken = lstat(target.constData(), &existing) == 0;
        if (written && closed && !taken && rename(QFile::encodeName(source).constData(), target.constData()) == 0)
            return true;
        unlink(infoPath.constData());
        if (!taken)
            return false;
    }
    return false;
}

QString PathDrive(const QString &Path)
{
    if (!Path.startsWith(u'/'))
        return {};
    const QStringList parts = Path.split(u'/', Qt::SkipEmptyParts);
    // Removable media appear this many folders down from these roots.
    const struct
    {
        QStringList Root;
        int Depth;
    } mountRoots[] = {
        {{QStringLiteral("media")}, 3},
        {{QStringLiteral("run"), QStringLiteral("media")}, 4},
        {{QStringLiteral("mnt")}, 2},
    };
    int depth = 1;
    for (const auto &root : mountRoots)
        if (parts.size() >= root.Depth && parts.mid(0, root.Root.size()) == root.Root)
            depth = root.Depth;
    return parts.isEmpty() ? QStringLiteral("/") : u'/' + parts.mid(0, depth).join(u'/');
}

bool DriveExists(const QString &Drive)
{
    return !Drive.isEmpty() && QFileInfo(Drive).isDir();
}

} // namespace Shell
