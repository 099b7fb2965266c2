#include "app/application/ApplicationUnit.h"

#include "foundation/BaseTypesUnit.h"

#include <QMessageBox>

#include <utility>

namespace Application {
namespace {
TExceptionHandler GHandler;
}

void HandleException(const std::exception &E)
{
    const auto *known = dynamic_cast<const Exception *>(&E);
    const QString message = known ? known->Message() : QString::fromUtf8(E.what());
    if (GHandler)
        GHandler(message);
    else {
        // Titled by the program's name: the application has no display name (Qt
        // would add it to every window title), and this box may come before any window.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Marvane Player"), message);
        // The message may carry a server's words: never rich text with its links.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

TExceptionHandler SetExceptionHandler(TExceptionHandler Handler)
{
    return std::exchange(GHandler, std::move(Handler));
}

} // namespace Application

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *Receiver, QEvent *Event)
{
    // Qt has no handler of its own above this point: what escapes here would
    // end the process.
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception &e) {
        Application::HandleException(e);
        return true; // handled: shown to the user
    }
}
