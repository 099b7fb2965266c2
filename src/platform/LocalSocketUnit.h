#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

// Unix domain stream sockets for the user's single running player, over the
// system's calls: Qt's network module would bring a dozen libraries into
// every start for this one socket. Every descriptor is close-on-exec and
// non-blocking; nothing here raises.
namespace LocalSocket {

// Listens at Path, replacing what a killed holder left there; only the
// user may connect. Returns the descriptor, or -1 with Error set.
int Listen(const QString &Path, QString &Error);
// The next waiting connection, or -1 when none waits.
int Accept(int Server);
// Connects to Path; -1 when nobody listens there before Deadline.
int Connect(const QString &Path, const QDeadlineTimer &Deadline);
// Sends all of Data before Deadline.
bool SendAll(int Socket, const QByteArray &Data, const QDeadlineTimer &Deadline);
// Waits for one byte until Deadline.
bool ReadByte(int Socket, char &Byte, const QDeadlineTimer &Deadline);
// Appends what has come in; false once the peer has hung up (or failed).
bool ReadAvailable(int Socket, QByteArray &Into);
void Close(int Socket);

} // namespace LocalSocket
