/*
 * Adds keyboard, wheel and hover handling to the pooled list. It keeps an active row, moved by
 * keys and clicks, and a hovered row, tracked from the pointer, and each change repaints only the
 * old and the new row. Keys and the wheel arrive through the event filter that the base class
 * installs on the scroll box. Keys without modifiers go through ActivatableFrom, which skips rows
 * CanActivate refuses, and then ScrollToItem brings the active row into view. Panels paint their
 * background from the list's hover, active and default colours, and hover wins over active.
 */
#include "ui/lists/TKeyScrolledListBoxUnit.h"

#include "ui/StyleResourceUnit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TKeyScrolledListBox::TKeyScrolledListBox(QObject *Owner, QAbstractScrollArea *AScrollControl,
    TDynamicListPanelClass APanelClass, QScrollBar *AScrollBar, QWidget *AScrollBox) :
      TDynamicListBox(Owner, std::move(APanelClass), AScrollBar, AScrollBox),
      MouseInItemColor(StyleColor(TStyleColor::Hover)), FScrollControl(AScrollControl)
{
    // The surface has to take focus to receive the key presses the filter handles.
    if (AScrollBox)
        AScrollBox->setFocusPolicy(Qt::StrongFocus);
}

// Both the old and the new row repaint; -1 matches no panel.
void TKeyScrolledListBox::RepaintIndices(int First, int Second)
{
    for (auto *panel : ActualItems())
        if (panel->Index() == First || panel->Index() == Second)
            panel->Repaint();
}

void TKeyScrolledListBox::SetActiveItemIndex(int Value)
{
    // Compared before the bounds, so End in an empty list leaves it at -1.
    if (Value == FActiveItemIndex)
        return;
    // Out-of-range values are clamped to the first or the last row, and the comparison is repeated
    // after the clamp.
    if (Value < 0)
        Value = 0;
    else if (Value > ItemsCount() - 1)
        Value = ItemsCount() - 1;
    if (Value == FActiveItemIndex)
        return;
    const int old = FActiveItemIndex;
    FActiveItemIndex = Value;
    RepaintIndices(Value, old);
}

void TKeyScrolledListBox::SetMouseInItemIndex(int Value)
{
    if (Value == FMouseInItemIndex)
        return;
    const int old = FMouseInItemIndex;
    FMouseInItemIndex = Value;
    RepaintIndices(Value, old);
}

bool TKeyScrolledListBox::ScrollBoxKeyDown(int Key)
{
    // A page is the number of whole rows that fit: H = 100 and IH = 32 give 3.
    const int page = int(std::trunc(SurfaceHeight() / ItemHeight()));
    int active = 0;
    switch (Key) {
    case Qt::Key_Down:
        active = FActiveItemIndex + 1;
        break;
    case Qt::Key_Up:
        active = FActiveItemIndex - 1;
        break;
    case Qt::Key_PageDown:
        active = FActiveItemIndex + page;
        break;
    case Qt::Key_PageUp:
        active = FActiveItemIndex - page;
        break;
    case Qt::Key_End:
        active = ItemsCount() - 1;
        break;
    case Qt::Key_Home:
        active = 0;
        break;
    default:
        return false;
    }
    // Home searches downward from row 0, and End searches upward from the last row.
    const bool forward = Key == Qt::Key_Down || Key == Qt::Key_PageDown || Key == Qt::Key_Home;
    active = ActivatableFrom(active, forward ? 1 : -1);
    SetActiveItemIndex(active);
    ScrollToItem(FActiveItemIndex);
    // The rows may have moved under a pointer that stayed still, so the hovered row is found
    // again.
    UpdateMouseInItem();
    return true;
}

int TKeyScrolledListBox::ActivatableFrom(int Index, int Step) const
{
    const int count = ItemsCount();
    if (count == 0)
        return Index;
    // The search runs in Step's direction to the end and then back the other way. With 5 rows
    // where rows 3 and 4 cannot be active, Down from 2 tries 3 and 4, then 3 and 2, and gives 2.
    Index = std::clamp(Index, 0, count - 1);
    for (const int step : {Step, -Step})
        for (int row = Index; row >= 0 && row < count; row += step)
            if (CanActivate(row))
                return row;
    // When no row can be active, the current active row stays.
    return FActiveItemIndex;
}

void TKeyScrolledListBox::UpdateMouseInItem()
{
    if (!ScrollBox())
        return;
    // The first visible panel under the pointer becomes hovered; when no panel is under it, the
    // hover stays as it was.
    const QPoint pointer = ScrollBox()->mapFromGlobal(QCursor::pos());
    for (auto *panel : ActualItems())
        if (!panel->isHidden() && panel->geometry().contains(pointer)) {
            SetMouseInItemIndex(panel->Index());
            return;
        }
}

bool TKeyScrolledListBox::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ScrollBox()) {
        if (Event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(Event);
            // Keys with modifiers, and keys not handled, go on to the base filter.
            if (key->modifiers() == Qt::NoModifier && ScrollBoxKeyDown(key->key()))
                return true;
        } else if (Event->type() == QEvent::Wheel) {
            // A wheel event is always consumed, even when it amounts to less than a pixel.
            const int step = WheelPixels(*static_cast<QWheelEvent *>(Event));
            if (step != 0) {
                if (FScrollControl)
                    FScrollControl->verticalScrollBar()->setValue(FScrollControl->verticalScrollBar()->value() + step);
                else if (ScrollBar())
                    ScrollBar()->setValue(ScrollBar()->value() + step);
            }
            UpdateMouseInItem();
            Event->accept();
            return true;
        }
    }
    return TDynamicListBox::eventFilter(Watched, Event);
}

int TKeyScrolledListBox::WheelPixels(const QWheelEvent &Event)
{
    // A pixel delta is used as it comes, and any stored fraction is dropped.
    if (const int pixels = Event.pixelDelta().y(); pixels != 0) {
        FWheelRemainder = 0;
        return -pixels;
    }
    // One notch of 120 units scrolls wheelScrollLines rows, against the direction of the wheel.
    // With an angle of 10, 3 lines and IH = 30 the result is −7.5, so −7 pixels scroll and −0.5 is
    // carried into the next event.
    const double exact
        = -Event.angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * ItemHeight() + FWheelRemainder;
    const int whole = int(std::trunc(exact));
    FWheelRemainder = exact - whole;
    return whole;
}

void TKeyScrolledListBox::ScrollToItem(int Index)
{
    const double H = SurfaceHeight();
    if (Index == -1 || TotalItemsHeight() <= H || !ScrollBar())
        return;
    const double offset = std::abs(ContentOffset());
    const int IH = ItemHeight();
    // Rounded to whole pixels, as the rows are placed.
    const double shown = std::round(offset);
    // These are the first and last rows that are fully visible. With H = 100, IH = 32 and an
    // offset of 110, they are rows 4 and 5. Row 3 scrolls up to the top (−96), row 7 scrolls so
    // that its bottom meets the surface's bottom (−156), and rows 4 and 5 cause no scroll.
    const int firstWhole = int(std::ceil(shown / IH));
    const int lastWhole = int(std::trunc((H + shown) / IH)) - 1;
    double wanted;
    if (Index < firstWhole)
        wanted = -double(Index) * IH;
    else if (Index > lastWhole)
        wanted = H - double(Index + 1) * IH;
    else
        return;
    ScrollBar()->setValue(ValueForOffset(wanted));
}

TKeyScrolledListPanel::TKeyScrolledListPanel(TDynamicListBox *AListBox) : TDynamicListPanel(AListBox)
{
}

void TKeyScrolledListPanel::DoClick()
{
    // Focus goes to the surface so that keys work after a click.
    if (ListBox()->ScrollBox())
        ListBox()->ScrollBox()->setFocus(Qt::MouseFocusReason);
    if (ListBox()->CanActivate(Index()))
        ListBox()->SetActiveItemIndex(Index());
}

void TKeyScrolledListPanel::DoMouseEnter()
{
    ListBox()->SetMouseInItemIndex(Index());
}

void TKeyScrolledListPanel::DoMouseLeave()
{
    // -1 clears the hover.
    ListBox()->SetMouseInItemIndex(-1);
}

void TKeyScrolledListPanel::UpdateBackground()
{
    const auto *list = ListBox();
    if (Index() == list->MouseInItemIndex())
        FBackground = list->MouseInItemColor;
    else if (Index() == list->ActiveItemIndex())
        FBackground = list->ActiveItemColor;
    else
        FBackground = list->DefaultItemColor;
    // The background colour only changes here; the fill is done in paintEvent.
    update();
}

void TKeyScrolledListPanel::paintEvent(QPaintEvent *)
{
    // A fully transparent background is not filled, so whatever is behind the row shows through.
    if (FBackground.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), FBackground);
}
