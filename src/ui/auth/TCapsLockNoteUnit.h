#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

// A note under a password field, shown while the field has the keyboard
// and Caps Lock is on. Qt tells nothing of Caps Lock: on X11 the server's
// key state is asked when the field gets the keyboard and when Caps Lock
// itself is pressed; every other key carries the platform's modifier bits.
class TCapsLockNote : public QObject
{
public:
    // The lock bit in the platform's modifier bits (X11 and XKB alike).
    static constexpr quint32 NativeLockMask = 0x2;

    TCapsLockNote(QLineEdit *AEdit, QLabel *ANote);

    // The state the window system holds now; false where it cannot be asked.
    static bool IsCapsLockOnNow();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void KeyEvent(const QKeyEvent &Event);
    void Show(bool On);

    // As a widget: the field is a plain widget while it is being destroyed.
    QWidget *FEdit;
    QPointer<QLabel> FNote;
};
