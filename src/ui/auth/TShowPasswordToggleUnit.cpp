/*
 * Adds a checkable button inside a line edit's right end that switches the echo mode between
 * Password and Normal. The toggle and the button are children of the field and die with it. An
 * event filter on the field re-places the button on resize and show, and unchecks it on hide. A
 * style change also re-places it, and a field shortcut toggles it.
 */
#include "ui/auth/TShowPasswordToggleUnit.h"

#include "localization/TQelmLocalizationUnit.h"
#include "ui/StyleResourceUnit.h"

#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

namespace {

constexpr int ButtonRightMargin = 4;

} // namespace

TShowPasswordToggle::TShowPasswordToggle(QLineEdit *AEdit) :
      QObject(AEdit), FEdit(AEdit), FButton(new QToolButton(AEdit))
{
    // Named after its field, so "PasswordEdit" gives "PasswordEditShowButton".
    FButton->setObjectName(AEdit->objectName() + QStringLiteral("ShowButton"));
    FButton->setProperty(StyleLookupProperty, QStringLiteral("showpasswordButtonstyle"));
    FButton->setCheckable(true);
    // Reached by Tab only, so a click leaves the keyboard in the field.
    FButton->setFocusPolicy(Qt::TabFocus);
    // Otherwise the field's text cursor would show over the button.
    FButton->setCursor(Qt::ArrowCursor);
    FButton->setFixedSize(ButtonSize, ButtonSize);
    // Right after its field, not at the end of the window's order.
    QWidget::setTabOrder(AEdit, FButton);
    connect(FButton, &QToolButton::toggled, this, [this](bool Shown) {
        // The cast fails while the field is being destroyed, and then the echo mode is left alone.
        if (auto *edit = qobject_cast<QLineEdit *>(FEdit))
            edit->setEchoMode(Shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    auto *key = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), AEdit);
    // Fires while the field or its own button has the keyboard.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, FButton, &QToolButton::toggle);
    AEdit->installEventFilter(this);
    OnStyleApplied(AEdit, this, [this] { PlaceButton(); });
    PlaceButton();
    LanguageChanged();
}

void TShowPasswordToggle::LanguageChanged()
{
    FButton->setAccessibleName(LocalizationManager->getValue(QStringLiteral("AP_ShowPasswordButton_Caption")));
    FButton->setAccessibleDescription(LocalizationManager->getValue(QStringLiteral("AP_ShowPasswordButton_Hint")));
}

void TShowPasswordToggle::PlaceButton()
{
    // For a field of 200 by 30 and a button of 22: x = 200 - 22 - 4 = 174, y = (30 - 22) / 2 = 4.
    FButton->move(FEdit->width() - FButton->width() - ButtonRightMargin, (FEdit->height() - FButton->height()) / 2);
    // Over the style's parts, which are laid over the whole field.
    FButton->raise();
    if (auto *edit = qobject_cast<QLineEdit *>(FEdit)) {
        QMargins margins = edit->textMargins();
        // Typed text stops short of the button by its width; the other margins are kept.
        margins.setRight(FButton->width());
        edit->setTextMargins(margins);
    }
}

bool TShowPasswordToggle::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != FEdit)
        return QObject::eventFilter(Watched, Event);
    if (Event->type() == QEvent::Resize || Event->type() == QEvent::Show)
        PlaceButton();
    // A form put away hides the characters again for whoever comes next.
    else if (Event->type() == QEvent::Hide)
        FButton->setChecked(false);
    return QObject::eventFilter(Watched, Event);
}
