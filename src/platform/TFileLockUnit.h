#pragma once

#include <QString>

// An exclusive lock held on an open file: the system drops it when its holder
// ends, killed or not, so a lock is never left behind. The file stays.
class TFileLock
{
public:
    enum TAttempt { laTaken, laHeld, laFailed };

    explicit TFileLock(QString Path);
    ~TFileLock();
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    // Takes the lock without waiting: laHeld while another holder has it,
    // laFailed when the file cannot be made or locked (ErrorString says why).
    TAttempt TryLock();
    void Unlock();
    bool IsLocked() const { return FHandle >= 0; }
    const QString &ErrorString() const { return FErrorString; }

private:
    TAttempt Fail();

    QString FPath;
    int FHandle = -1;
    QString FErrorString;
};
