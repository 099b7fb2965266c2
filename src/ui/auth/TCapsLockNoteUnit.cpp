/*
 * Keeps a Caps Lock note in step with its field through an event filter on the field. When the
 * field gets the keyboard, the X server is asked for the lock state. When the field loses it, the
 * note is hidden. Key presses and releases read the lock bit they carry, except Caps Lock's own.
 * The filter is a child of the field and goes with it, while the note is only watched through a
 * guarded pointer.
 */
#include "ui/auth/TCapsLockNoteUnit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <xcb/xcb.h>

#include <cstdlib>

TCapsLockNote::TCapsLockNote(QLineEdit *AEdit, QLabel *ANote) : QObject(AEdit), FEdit(AEdit), FNote(ANote)
{
    // Hidden until the field gets the keyboard while Caps Lock is on.
    ANote->hide();
    AEdit->installEventFilter(this);
}

bool TCapsLockNote::IsCapsLockOnNow()
{
    // Offscreen and Wayland have no server to ask: the keys will tell.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    // The pointer query's reply carries the mask of the modifiers held now, the lock among them;
    // xcb allocates it, so it is released with free.
    xcb_query_pointer_reply_t *reply
        = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return false;
    const bool on = reply->mask & XCB_MOD_MASK_LOCK;
    std::free(reply);
    return on;
}

// Shown only while the field itself has the keyboard; a note already destroyed is left alone.
void TCapsLockNote::Show(bool On)
{
    if (FNote)
        FNote->setVisible(On && FEdit && FEdit->hasFocus());
}

void TCapsLockNote::KeyEvent(const QKeyEvent &Event)
{
    // The bits a key brings are those from before it: Caps Lock's own
    // change shows only in the state asked afterwards.
    if (Event.key() == Qt::Key_CapsLock)
        Show(IsCapsLockOnNow());
    else
        Show(Event.nativeModifiers() & NativeLockMask);
}

bool TCapsLockNote::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FEdit)
        switch (Event->type()) {
        case QEvent::FocusIn:
            Show(IsCapsLockOnNow());
            break;
        case QEvent::FocusOut:
            Show(false);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            KeyEvent(*static_cast<QKeyEvent *>(Event));
            break;
        default:
            break;
        }
    // The filter never stops an event: the base returns false, so the field still gets it.
    return QObject::eventFilter(Watched, Event);
}
