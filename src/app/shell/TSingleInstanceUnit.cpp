#include "app/shell/TSingleInstanceUnit.h"

#include "platform/ShellUnit.h"
#include "platform/TFileLockUnit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
// The running player may be starting up or ending (its lock held, its socket
// not yet or no longer served): a later start waits this long for either.
constexpr int HandOverTimeoutMs = 30000;
constexpr int RetryPauseMs = 20;
// Sent once the window has been asked to show.
constexpr char Acknowledgement = 'A';
// A request with files: this line, then one encoded URL a line. A start
// that sends nothing (as older ones do) only asks for the window.
constexpr char OpenRequest[] = "open\n";
// Far beyond the longest list a start is given; more is no start of ours.
constexpr qsizetype MaxRequestSize = 64 * 1024 * 1024;

QByteArray RequestOf(const QList<QUrl> &Files)
{
    if (Files.isEmpty())
        return {};
    QByteArray request(OpenRequest);
    for (const QUrl &file : Files)
        request += file.toEncoded() + '\n';
    return request;
}

QList<QUrl> FilesOf(const QByteArray &Request)
{
    QList<QUrl> files;
    if (!Request.startsWith(OpenRequest))
        return files;
    const QList<QByteArray> lines = Request.mid(qsizetype(sizeof(OpenRequest)) - 1).split('\n');
    for (const QByteArray &line : lines) {
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!line.isEmpty() && url.isValid())
            files.append(url);
    }
    return files;
}
} // namespace

TSingleInstance::TSingleInstance(QString Name) :
      FName(std::move(Name)), FLock(std::make_unique<TFileLock>(FName + QStringLiteral(".lock")))
{
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::UserSocketName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/marvane-player-") + Shell::CurrentUserId();
}

TSingleInstance::TClaim TSingleInstance::Claim(const QList<QUrl> &Files)
{
    const QByteArray request = RequestOf(Files);
    const QDeadlineTimer deadline(HandOverTimeoutMs);
    for (;;) {
        switch (FLock->TryLock()) {
        case TFileLock::laTaken:
            return Listen() ? icClaimed : icFailed;
        case TFileLock::laFailed:
            // Not another player: every later start would meet the same.
            FErrorString = FLock->ErrorString();
            return icFailed;
        case TFileLock::laHeld:
            break;
        }
        if (HandOver(request, deadline) || deadline.hasExpired())
            return icOtherRuns;
        QThread::msleep(RetryPauseMs);
    }
}

bool TSingleInstance::Listen()
{
    // Left by a killed player; only the lock's holder may remove it.
    QLocalServer::removeServer(FName);
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(FName)) {
        // A player nobody can reach would keep every later start waiting.
        FErrorString = FName + QStringLiteral(": ") + FServer->errorString();
        FServer.reset();
        FLock->Unlock();
        return false;
    }
    QObject::connect(FServer.get(), &QLocalServer::newConnection, [this] { ServeRequests(); });
    // A player whose loop has ended serves no request: later starts wait for
    // its lock instead.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, FServer.get(), &QLocalServer::close);
    return true;
}

void TSingleInstance::ServeRequests()
{
    while (QLocalSocket *connection = FServer->nextPendingConnection()) {
        if (OnActivationRequested)
            OnActivationRequested();
        // The request is whole when the start hangs up.
        auto request = std::make_shared<QByteArray>();
        const auto read = [connection, request] {
            *request += connection->readAll();
            if (request->size() > MaxRequestSize)
                connection->abort();
        };
        QObject::connect(connection, &QLocalSocket::readyRead, connection, read);
        QObject::connect(connection, &QLocalSocket::disconnected, connection, [this, connection, request, read] {
            read();
            connection->deleteLater();
            const QList<QUrl> files = request->size() > MaxRequestSize ? QList<QUrl>() : FilesOf(*request);
            if (!files.isEmpty() && OnFilesRequested)
                OnFilesRequested(files);
        });
        connection->write(&Acknowledgement, 1);
    }
}

bool TSingleInstance::HandOver(const QByteArray &Request, const QDeadlineTimer &Deadline) const
{
    QLocalSocket socket;
    socket.connectToServer(FName);
    if (!socket.waitForConnected(int(Deadline.remainingTime())))
        return false;
    // Sent before the answer is read: the player takes it when this start hangs up.
    socket.write(Request);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(Deadline.remainingTime())))
            return false;
    char answer = 0;
    return socket.waitForReadyRead(int(Deadline.remainingTime())) && socket.read(&answer, 1) == 1
        && answer == Acknowledgement;
}
