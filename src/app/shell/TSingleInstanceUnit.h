#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QDeadlineTimer;
class QSocketNotifier;
class TFileLock;

// One running player per user. The first start holds the user's lock and
// listens on the user's local socket; a later start asks it to show its
// window, hands over the files it was given and the desktop's activation
// token, and ends before it touches any file of the player's. The system
// drops the lock with its holder, so a killed player never blocks a start.
class TSingleInstance
{
public:
    // Name: the socket's path; the lock file lies beside it.
    explicit TSingleInstance(QString Name = UserSocketName());
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance &) = delete;
    TSingleInstance &operator=(const TSingleInstance &) = delete;

    enum TClaim {
        icClaimed, // this is the running player from now on
        icOtherRuns, // another one runs and has taken the request to show its window, or never answered
        icFailed, // the lock or the socket cannot be made: ErrorString says why
    };
    // Files: what this start was given to play, absolute already.
    // ActivationToken: what the desktop gave this start to bring a window to
    // the front with (Wayland's XDG_ACTIVATION_TOKEN); the running player
    // raises its window with it.
    TClaim Claim(const QList<QUrl> &Files = {}, const QString &ActivationToken = {});
    const QString &ErrorString() const { return FErrorString; }

    // A later start asks for the window; called on the interface thread,
    // first as it connects, with no token, and again with the token it
    // handed over once it has sent it.
    std::function<void(const QString &ActivationToken)> OnActivationRequested;
    // A later start handed over files to play; called on the interface
    // thread once it has sent them all.
    std::function<void(const QList<QUrl> &Files)> OnFilesRequested;

    // In the user's runtime folder, with the user's id in its name.
    static QString UserSocketName();

private:
    struct TConnection;

    bool Listen();
    void StopListening();
    void ServeRequests();
    void ReadRequest(TConnection &Connection);
    bool HandOver(const QByteArray &Request, const QDeadlineTimer &Deadline) const;

    QString FName;
    std::unique_ptr<TFileLock> FLock;
    int FServer = -1;
    std::unique_ptr<QSocketNotifier> FServerNotifier;
    std::vector<std::unique_ptr<TConnection>> FConnections;
    QString FErrorString;
};
