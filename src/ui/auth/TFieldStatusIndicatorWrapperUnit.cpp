/*
 * Renders a field's state as a status panel and a line of words. SetStatus and SetHint store a
 * value and redraw only when it differs, and Show derives everything from the pair. With status
 * fsUnitinialized both the panel and the words are hidden. Otherwise the panel takes the OK or
 * error style, and the words show the hint when there is one.
 */
#include "ui/auth/TFieldStatusIndicatorWrapperUnit.h"

#include "ui/StyleResourceUnit.h"

#include <QLabel>
#include <QWidget>

TFieldStatusIndicatorWrapper::TFieldStatusIndicatorWrapper(QObject *AOwner, QWidget *AControl, QLabel *AWords) :
      QObject(AOwner), FControl(AControl), FWords(AWords)
{
    // Plain text, so a hint is shown just as its characters are.
    FWords->setTextFormat(Qt::PlainText);
    Show();
}

void TFieldStatusIndicatorWrapper::SetStatus(TFieldStatus Value)
{
    if (Value == FStatus)
        return;
    FStatus = Value;
    Show();
}

void TFieldStatusIndicatorWrapper::SetHint(const QString &Value)
{
    if (Value == FHint)
        return;
    FHint = Value;
    Show();
}

QString TFieldStatusIndicatorWrapper::Words() const
{
    // Empty while the words are hidden, as with an OK mark whose hint is empty.
    return FWords->isHidden() ? QString() : FWords->text();
}

void TFieldStatusIndicatorWrapper::Show()
{
    const bool shown = FStatus != fsUnitinialized;
    // Hidden, not removed: the form keeps its place for the mark.
    FControl->setVisible(shown);
    if (shown)
        SetStyleLookup(FControl,
            FStatus == fsOK ? QStringLiteral("FieldStatusOKPanelstyle") : QStringLiteral("FieldStatusErrorPanelstyle"));
    // The window's own tooltip shows the hint: no second one of the system's.
    FControl->setProperty(HintProperty, FHint);
    FControl->setAccessibleName(FHint);
    FWords->setText(shown ? FHint : QString());
    // A shown status with an empty hint keeps the panel but no words.
    FWords->setVisible(shown && !FHint.isEmpty());
    // Only fsError takes the error text style; every other status, fsUnitinialized too, takes the
    // OK one.
    SetStyleLookup(FWords,
        FStatus == fsError ? QStringLiteral("fieldstatuserrortextstyle") : QStringLiteral("fieldstatusoktextstyle"));
}
