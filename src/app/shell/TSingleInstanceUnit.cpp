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
// Then, or alone, the activation token, percent-encoded after this word: no
// URL, so a player that knows no tokens skips the line.
constexpr char TokenLine[] = "token ";
// Far beyond the longest list a start is given; more is no start of ours.
constexpr qsizetype MaxRequestSize = 64 * 1024 * 1024;

QByteArray RequestOf(const QList<QUrl> &Files, const QString &ActivationToken)
{
    QByteArray request;
    if (!Files.isEmpty()) {
        request = OpenRequest;
        for (const QUrl &file : Files)
            request += file.toEncoded() + '\n';
    }
    if (!ActivationToken.isEmpty())
        request += TokenLine + QUrl::toPercentEncoding(ActivationToken) + '\n';
    return request;
}

struct TRequest
{
    QList<QUrl> Files;
    QString ActivationToken;
};

TRequest ParseRequest(const QByteArray &Request)
{
    TRequest parsed;
    const bool open = Request.startsWith(OpenRequest);
    const QList<QByteArray> lines = Request.mid(open ? qsizetype(sizeof(OpenRequest)) - 1 : 0).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(TokenLine)) {
            parsed.ActivationToken = QUrl::fromPercentEncoding(line.mid(qsizetype(sizeof(TokenLine)) - 1));
            continue;
        }
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (open && !line.isEmpty() && url.isValid())
            parsed.Files.append(url);
    }
    return parsed;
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

TSingleInstance::TClaim TSingleInstance::Claim(const QList<QUrl> &Files, const QString &ActivationToken)
{
    const QByteArray request = RequestOf(Files, ActivationToken);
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
            OnActivationRequested(QString());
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
            const TRequest parsed = request->size() > MaxRequestSize ? TRequest() : ParseRequest(*request);
            // The token raises the window where the bare request could not (Wayland).
            if (!parsed.ActivationToken.isEmpty() && OnActivationRequested)
                OnActivationRequested(parsed.ActivationToken);
            if (!parsed.Files.isEmpty() && OnFilesRequested)
                OnFilesRequested(parsed.Files);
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
    // The answer may have come in while the request went out: waiting then
    // would wait for more, until the deadline.
    return (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(Deadline.remainingTime())))
        && socket.read(&answer, 1) == 1 && answer == Acknowledgement;
}
