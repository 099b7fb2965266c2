#pragma once

#include <QObject>

class QLineEdit;
class QToolButton;
class QWidget;

// A button at the right end of a masked field that shows its characters
// while it is down; Ctrl+Shift+H in the field, or Space on the button
// reached by Tab, does the same. Hiding the field masks it again.
class TShowPasswordToggle : public QObject
{
public:
    static constexpr int ButtonSize = 22;

    explicit TShowPasswordToggle(QLineEdit *AEdit);

    QToolButton *Button() const { return FButton; }
    // The button's name and description in the active language.
    void LanguageChanged();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void PlaceButton();

    // The field owns this; a widget, as it is no longer an edit while it is destroyed.
    QWidget *FEdit;
    QToolButton *FButton;
};
