#include "app/shell/TSingleInstanceUnit.h"

#include "platform/LocalSocketUnit.h"
#include "platform/ShellUnit.h"
#include "platform/TFileLockUnit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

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

// A later start's connection, read until it hangs up.
struct TSingleInstance::TConnection
{
    int Socket = -1;
    QByteArray Request;
    std::unique_ptr<QSocketNotifier> Notifier;

    ~TConnection() { LocalSocket::Close(Socket); }
};

TSingleInstance::TSingleInstance(QString Name) :
      FName(std::move(Name)), FLock(std::make_unique<TFileLock>(FName + QStringLiteral(".lock")))
{
}

TSingleInstance::~TSingleInstance()
{
    FConnections.clear();
    StopListening();
}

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
    // Left by a killed player; only the lock's holder may replace it.
    FServer = LocalSocket::Listen(FName, FErrorString);
    if (FServer < 0) {
        // A player nobody can reach would keep every later start waiting.
        FErrorString = FName + QStringLiteral(": ") + FErrorString;
        FLock->Unlock();
        return false;
    }
    FServerNotifier = std::make_unique<QSocketNotifier>(FServer, QSocketNotifier::Read);
    QObject::connect(FServerNotifier.get(), &QSocketNotifier::activated, [this] { ServeRequests(); });
    // A player whose loop has ended serves no request: later starts wait for
    // its lock instead.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, FServerNotifier.get(),
        [this] { StopListening(); });
    return true;
}

void TSingleInstance::StopListening()
{
    if (FServer < 0)
        return;
    FServerNotifier.reset();
    LocalSocket::Close(FServer);
    FServer = -1;
    QFile::remove(FName);
}

void TSingleInstance::ServeRequests()
{
    int socket;
    while (FServer >= 0 && (socket = LocalSocket::Accept(FServer)) >= 0) {
        auto connection = std::make_unique<TConnection>();
        connection->Socket = socket;
        // A fresh connection always takes the one byte.
        LocalSocket::SendAll(socket, QByteArray(1, Acknowledgement), QDeadlineTimer(0));
        connection->Notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        QObject::connect(connection->Notifier.get(), &QSocketNotifier::activated,
            [this, raw = connection.get()] { ReadRequest(*raw); });
        FConnections.push_back(std::move(connection));
        if (OnActivationRequested)
            OnActivationRequested(QString());
    }
}

void TSingleInstance::ReadRequest(TConnection &Connection)
{
    // The request is whole when the start hangs up.
    if (LocalSocket::ReadAvailable(Connection.Socket, Connection.Request)
        && Connection.Request.size() <= MaxRequestSize)
        return;
    const TRequest parsed = Connection.Request.size() > MaxRequestSize ? TRequest() : ParseRequest(Connection.Request);
    // The notifier that called here goes once it has returned.
    Connection.Notifier->setEnabled(false);
    Connection.Notifier.release()->deleteLater();
    const auto found = std::find_if(FConnections.begin(), FConnections.end(),
        [&Connection](const std::unique_ptr<TConnection> &Item) { return Item.get() == &Connection; });
    FConnections.erase(found);
    // The token raises the window where the bare request could not (Wayland).
    if (!parsed.ActivationToken.isEmpty() && OnActivationRequested)
        OnActivationRequested(parsed.ActivationToken);
    if (!parsed.Files.isEmpty() && OnFilesRequested)
        OnFilesRequested(parsed.Files);
}

bool TSingleInstance::HandOver(const QByteArray &Request, const QDeadlineTimer &Deadline) const
{
    const int socket = LocalSocket::Connect(FName, Deadline);
    if (socket < 0)
        return false;
    // Sent before the answer is read: the player takes it when this start hangs up.
    char answer = 0;
    const bool answered = LocalSocket::SendAll(socket, Request, Deadline)
        && LocalSocket::ReadByte(socket, answer, Deadline) && answer == Acknowledgement;
    LocalSocket::Close(socket);
    return answered;
}
