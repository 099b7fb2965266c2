/*
 * Checks Shell::MoveToTrash against the home trash under the generic data folder. Each move must
 * empty the original path and add exactly one .trashinfo file under info/, with the content under
 * files/ by the matching name. The helpers read that layout directly, as another program would,
 * and the tests compare the info folder before and after each move.
 */
#include "platform/ShellUnit.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString TrashPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

QSet<QString> InfoFiles()
{
    // Hidden is included so names starting with a dot count too; a missing info folder lists
    // nothing and gives an empty set.
    const QStringList names = QDir(TrashPath() + QStringLiteral("/info")).entryList(QDir::Files | QDir::Hidden);
    return {names.begin(), names.end()};
}

bool MakeFile(const QString &Path, const QByteArray &Content)
{
    QFile file(Path);
    // A short write counts as a failure, so no test runs on a half-written file.
    return file.open(QIODevice::WriteOnly) && file.write(Content) == Content.size();
}

} // namespace

// Names up to the file systems' 255 bytes, ASCII and Cyrillic (two bytes a
// letter): the info file, ".trashinfo" longer, would not fit. The file goes in
// under a name cut by whole letters, its suffix kept, the info file naming
// its whole original path; the same name again goes in under another name.
TEST(Trash, AFileNamedNearTheLimitGoesInUnderAShortenedName)
{
    TTempUserFolders folders;
    const QString music = folders.Root() + QStringLiteral("/music");
    ASSERT_TRUE(QDir().mkpath(music));
    // Я is two bytes in UTF-8: 125 of them plus .mp3 make 254 bytes.
    const QString cyrillic = QStringLiteral("Я");
    const struct
    {
        const char *Kind;
        QString Name;
    } cases[] = {
        {"ASCII, 200 bytes", QString(196, u'a') + QStringLiteral(".mp3")},
        {"ASCII, 246 bytes", QString(242, u'b') + QStringLiteral(".mp3")},
        {"ASCII, 255 bytes", QString(251, u'c') + QStringLiteral(".mp3")},
        {"ASCII, 255 bytes, no suffix", QString(255, u'd')},
        {"Cyrillic, 200 bytes", cyrillic.repeated(98) + QStringLiteral(".mp3")},
        {"Cyrillic, 254 bytes", cyrillic.repeated(125) + QStringLiteral(".mp3")},
        {"Cyrillic after one ASCII letter, 255 bytes", u'e' + cyrillic.repeated(125) + QStringLiteral(".mp3")},
        {"Cyrillic, 255 bytes, the suffix too", cyrillic.repeated(120) + QStringLiteral(".") + cyrillic.repeated(7)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        // The guards keep each case between 200 and 255 bytes, where the 10 bytes of .trashinfo
        // push the longer names past 255.
        ASSERT_LE(c.Name.toUtf8().size(), 255);
        ASSERT_GE(c.Name.toUtf8().size(), 200);
        const QString path = music + u'/' + c.Name;
        QSet<QString> trashed;
        // Two rounds put the same name in twice; the second must get a name other than the first,
        // which trashed records.
        for (int copy = 0; copy < 2; ++copy) {
            const QByteArray content = QByteArray("ID3 copy ") + QByteArray::number(copy);
            ASSERT_TRUE(MakeFile(path, content));
            const QSet<QString> before = InfoFiles();
            ASSERT_TRUE(Shell::MoveToTrash(path)) << copy;
            EXPECT_FALSE(QFile::exists(path)) << copy;
            // The difference of the two listings isolates the info file this move added, whatever
            // the trash held before.
            const QSet<QString> added = InfoFiles() - before;
            ASSERT_EQ(added.size(), 1) << copy;
            const QString info = *added.begin();
            EXPECT_LE(QFile::encodeName(info).size(), 255) << copy;
            ASSERT_TRUE(info.endsWith(QStringLiteral(".trashinfo"))) << copy;
            // chopped(10) drops .trashinfo, leaving the name used under files/.
            const QString name = info.chopped(10);
            EXPECT_FALSE(trashed.contains(name)) << copy;
            trashed << name;
            EXPECT_EQ(QString::fromUtf8(QFile::encodeName(name)), name) << "whole letters only";
            const qsizetype dot = c.Name.lastIndexOf(u'.');
            // The suffix is required only when a dot follows the first letter and the suffix is at
            // most 16 bytes; the Cyrillic one, a dot and 14 bytes, is 15.
            if (dot > 0 && c.Name.mid(dot).toUtf8().size() <= 16) {
                EXPECT_TRUE(name.endsWith(c.Name.mid(dot))) << name.toStdString();
            }
            // Only the first 50 letters must survive, leaving room for any cut and any number
            // added.
            EXPECT_TRUE(name.startsWith(c.Name.left(50))) << name.toStdString();
            QFile infoFile(TrashPath() + QStringLiteral("/info/") + info);
            ASSERT_TRUE(infoFile.open(QIODevice::ReadOnly)) << copy;
            const QByteArray text = infoFile.readAll();
            // Path holds the original path percent-encoded with its slashes kept, on the line
            // right after the header.
            EXPECT_TRUE(text.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") + '\n'))
                << text.toStdString();
            EXPECT_TRUE(text.contains("\nDeletionDate=")) << text.toStdString();
            QFile trashedFile(TrashPath() + QStringLiteral("/files/") + name);
            ASSERT_TRUE(trashedFile.open(QIODevice::ReadOnly)) << copy;
            EXPECT_EQ(trashedFile.readAll(), content) << copy;
        }
    }
}

// Where every name the trash would take is taken, the move gives up after a
// bounded number of tries, and the file stays where it was.
TEST(Trash, ATrashWithEveryNameTakenRefusesTheFileInsteadOfTryingForEver)
{
    TTempUserFolders folders;
    const QString music = folders.Root() + QStringLiteral("/music");
    const QString files = TrashPath() + QStringLiteral("/files");
    ASSERT_TRUE(QDir().mkpath(music) && QDir().mkpath(files));
    // With a.mp3, the names a.1.mp3 to a.999.mp3 make 1000 taken names in files/.
    ASSERT_TRUE(MakeFile(files + QStringLiteral("/a.mp3"), "older"));
    for (int number = 1; number < 1000; ++number)
        ASSERT_TRUE(MakeFile(files + QStringLiteral("/a.%1.mp3").arg(number), "older"));
    const QString path = music + QStringLiteral("/a.mp3");
    ASSERT_TRUE(MakeFile(path, "ID3"));
    // The move must fail without moving the file and without leaving an info file for the name it
    // gave up on.
    EXPECT_FALSE(Shell::MoveToTrash(path));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(InfoFiles().isEmpty()) << "no info file is left behind";
}
