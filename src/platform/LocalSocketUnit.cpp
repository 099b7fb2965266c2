/*
 * Wraps Unix domain stream sockets in plain functions on raw descriptors: Listen binds and listens
 * at a path, Accept takes waiting connections, and Connect, SendAll, ReadByte and ReadAvailable
 * move the bytes. AddressOf builds every address and NewSocket makes every socket. Calls that
 * would block go through WaitFor, which polls until the caller's deadline. Failures come back as
 * -1 or false, and only Listen reports errno as text.
 */
#include "platform/LocalSocketUnit.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace LocalSocket {
namespace {

// The name must be non-empty and shorter than sun_path, so the zero fill leaves a terminator after
// it; with Linux's 108-byte sun_path, at most 107 bytes of name fit.
bool AddressOf(const QString &Path, sockaddr_un &Address)
{
    const QByteArray path = QFile::encodeName(Path);
    std::memset(&Address, 0, sizeof(Address));
    Address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof(Address.sun_path))
        return false;
    std::memcpy(Address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// Waits for Events on Socket until Deadline; EINTR waits on.
bool WaitFor(int Socket, short Events, const QDeadlineTimer &Deadline)
{
    for (;;) {
        pollfd entry {Socket, Events, 0};
        // A deadline that never expires gives -1, which poll takes as no limit; an expired one
        // gives 0, so poll checks once and returns at once.
        const int ready = ::poll(&entry, 1, int(Deadline.remainingTime()));
        if (ready > 0)
            return (entry.revents & Events) != 0 || (entry.revents & (POLLHUP | POLLERR)) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

int Listen(const QString &Path, QString &Error)
{
    sockaddr_un address;
    if (!AddressOf(Path, address)) {
        Error = QStringLiteral("The socket's path is too long");
        return -1;
    }
    const int server = NewSocket();
    if (server < 0) {
        Error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    ::unlink(address.sun_path);
    // The mode of the file that bind makes: nobody else may connect, not even
    // for the moment before a chmod.
    ::fchmod(server, S_IRUSR | S_IWUSR);
    // Short-circuit: the first step that fails stops the rest, and errno is still that step's when
    // it is read.
    if (::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(server, SOMAXCONN) != 0) {
        Error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(server);
        return -1;
    }
    return server;
}

int Accept(int Server)
{
    for (;;) {
        // On a non-blocking listener, an empty queue gives -1 with EAGAIN; only interrupted calls
        // are retried.
        const int socket = ::accept4(Server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket >= 0 || errno != EINTR)
            return socket;
    }
}

int Connect(const QString &Path, const QDeadlineTimer &Deadline)
{
    sockaddr_un address;
    if (!AddressOf(Path, address))
        return -1;
    const int socket = NewSocket();
    if (socket < 0)
        return -1;
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
        return socket;
    // A full backlog: the listener takes its connections from its loop.
    int error = 0;
    socklen_t length = sizeof(error);
    // Once the socket turns writable, SO_ERROR tells whether the connection went through or was
    // refused.
    if ((errno == EAGAIN || errno == EINPROGRESS) && WaitFor(socket, POLLOUT, Deadline)
        && ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
        return socket;
    ::close(socket);
    return -1;
}

bool SendAll(int Socket, const QByteArray &Data, const QDeadlineTimer &Deadline)
{
    qsizetype sent = 0;
    // Partial sends move sent forward; an interrupted call retries, and a full buffer waits for
    // room until Deadline. Empty Data sends nothing and succeeds.
    while (sent < Data.size()) {
        // No SIGPIPE: a peer that hung up fails a request, not the program.
        const ssize_t written = ::send(Socket, Data.constData() + sent, std::size_t(Data.size() - sent), MSG_NOSIGNAL);
        if (written >= 0)
            sent += written;
        else if (errno != EINTR && (errno != EAGAIN || !WaitFor(Socket, POLLOUT, Deadline)))
            return false;
    }
    return true;
}

bool ReadByte(int Socket, char &Byte, const QDeadlineTimer &Deadline)
{
    for (;;) {
        const ssize_t read = ::recv(Socket, &Byte, 1, 0);
        if (read == 1)
            return true;
        // A read of 0 means the peer closed its end.
        if (read == 0 || (errno != EAGAIN && errno != EINTR))
            return false;
        if (errno == EAGAIN && !WaitFor(Socket, POLLIN, Deadline))
            return false;
    }
}

bool ReadAvailable(int Socket, QByteArray &Into)
{
    char block[16384];
    for (;;) {
        // Reads until the socket is drained (EAGAIN), which gives true. Bytes appended before a
        // hang-up stay in Into even when false comes back.
        const ssize_t read = ::recv(Socket, block, sizeof(block), 0);
        if (read > 0)
            Into.append(block, read);
        else if (read == 0)
            return false;
        else if (errno == EAGAIN)
            return true;
        else if (errno != EINTR)
            return false;
    }
}

void Close(int Socket)
{
    // Takes -1, so a descriptor from a failed call can be passed without a check.
    if (Socket >= 0)
        ::close(Socket);
}

} // namespace LocalSocket
