/*
 * Holds an exclusive flock on a file that TryLock opens or creates; FHandle at -1 means unlocked.
 * Unlock and the destructor close the descriptor, which drops the lock.
 */
#include "platform/TFileLockUnit.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TFileLock::TFileLock(QString Path) : FPath(std::move(Path))
{
}

TFileLock::~TFileLock()
{
    Unlock();
}

TFileLock::TAttempt TFileLock::TryLock()
{
    // A second TryLock on the same object succeeds without locking again.
    if (IsLocked())
        return laTaken;
    const int handle = open(QFile::encodeName(FPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0)
        return Fail();
    if (flock(handle, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        // Fail reads errno before close can change it.
        const TAttempt attempt = held ? laHeld : Fail();
        close(handle);
        return attempt;
    }
    FHandle = handle;
    return laTaken;
}

TFileLock::TAttempt TFileLock::Fail()
{
    FErrorString = FPath + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
    return laFailed;
}

void TFileLock::Unlock()
{
    if (!IsLocked())
        return;
    // Closing the file drops the lock.
    close(FHandle);
    FHandle = -1;
}
