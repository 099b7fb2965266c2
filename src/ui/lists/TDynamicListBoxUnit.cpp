/*
 * Shows a list of any length with a pool of panels that is just large enough to cover the scroll
 * box plus one row, and points each panel at a row through SetIndex. The scroll bar's value maps
 * linearly to a content offset between H − T and 0. ScrollBarChange turns that offset into the
 * first row's index and a shift within a row, then rotates panels or re-targets all of them. An
 * event filter on the scroll box handles resizes, which grow or shrink the pool, and a first show,
 * which builds a pool that was deferred. SetItemHeight must come before the pool is built, and
 * SetData or RefreshData after every change in the row count.
 */
#include "ui/lists/TDynamicListBoxUnit.h"

#include "app/helpers/TextUtilsUnit.h"
#include "ui/AccessibleControlsUnit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

// The panel is parented to the scroll box at once and stays hidden until SetIndex shows it.
TDynamicListPanel::TDynamicListPanel(TDynamicListBox *AListBox) : QWidget(AListBox->ScrollBox()), FListBox(AListBox)
{
    setAttribute(Qt::WA_StyledBackground);
    hide();
    // A screen reader sees a list item with a default action, not a plain panel.
    AccessibleControls::Renew(this);
}

void TDynamicListPanel::SetIndex(int Value)
{
    FIndex = Value;
    const int count = FListBox->ItemsCount();
    // With 3 rows, index 3 hides the panel. Index -1 is never past the end: it leaves the panel
    // shown without calling UpdateContent.
    if (Value > count - 1) {
        hide();
        return;
    }
    if (isHidden())
        show();
    if (Value >= 0)
        UpdateContent();
}

void TDynamicListPanel::mousePressEvent(QMouseEvent *Event)
{
    // A fresh press starts a new click, so a stale double-click flag cannot swallow it.
    FInDoubleClick = false;
    Event->accept();
}

void TDynamicListPanel::mouseReleaseEvent(QMouseEvent *Event)
{
    const bool second = std::exchange(FInDoubleClick, false);
    // A click counts only for the left button, released inside the panel, and not as the release
    // of a double click's second press.
    if (Event->button() == Qt::LeftButton && !second && rect().contains(Event->position().toPoint()))
        DoClick();
}

void TDynamicListPanel::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    // A row that toggles on a click would be undone by the double click's second half.
    FInDoubleClick = true;
    DoDblClick();
}

void TDynamicListPanel::enterEvent(QEnterEvent *)
{
    DoMouseEnter();
}

void TDynamicListPanel::leaveEvent(QEvent *)
{
    DoMouseLeave();
}

TDynamicListLabel::TDynamicListLabel(TDynamicListPanel *AParentPanel) : QLabel(AParentPanel), FParentPanel(AParentPanel)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Clicks and double clicks on the text act on the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString TDynamicListLabel::CropText(const QString &Text, bool &IsTextCropped, int MaxWidth) const
{
    return CropTextByWidth(*this, Text, MaxWidth, IsTextCropped);
}

QString TDynamicListLabel::CropText(const QString &Text, int MaxWidth) const
{
    bool cropped = false;
    return CropText(Text, cropped, MaxWidth);
}

void TDynamicListLabel::ShowCropped(const QString &Text, int Left, int Room)
{
    setText(CropText(Text, Room));
    // The line height is rounded up to whole pixels, so the label is never shorter than one line
    // of its font.
    const int lineHeight = int(std::ceil(QFontMetricsF(font()).height()));
    // A negative Room gives a zero-width label rather than invalid geometry.
    setGeometry(Left, (FParentPanel->height() - lineHeight) / 2, std::max(0, Room), lineHeight);
}

TDynamicListButton::TDynamicListButton(TDynamicListPanel *AParentPanel) :
      QPushButton(AParentPanel), FParentPanel(AParentPanel)
{
}

void TDynamicListButton::enterEvent(QEnterEvent *Event)
{
    // The button keeps its own hover handling; the row's hover is raised on top of it.
    QPushButton::enterEvent(Event);
    FParentPanel->DoMouseEnter();
}

TDynamicListBox::TDynamicListBox(
    QObject *Owner, TDynamicListPanelClass APanelClass, QScrollBar *AScrollBar, QWidget *AScrollBox) :
      QObject(Owner),
      FPanelClass(std::move(APanelClass))
{
    AccessibleControls::Install();
    SetScrollBox(AScrollBox);
    SetScrollBar(AScrollBar);
}

TDynamicListBox::~TDynamicListBox()
{
    // A surface that went first took the panels with it (ForgetPool).
    for (auto *panel : FActualItems)
        delete panel;
}

void TDynamicListBox::SetScrollBox(QWidget *Value)
{
    // Setting the same surface again does nothing, which keeps the filter from being installed
    // twice.
    if (FScrollBox == Value)
        return;
    if (FScrollBox) {
        // The old surface's filter and connections are removed, so its events no longer drive this
        // list.
        FScrollBox->removeEventFilter(this);
        disconnect(FScrollBox, nullptr, this, nullptr);
    }
    FScrollBox = Value;
    if (!FScrollBox) {
        // Without a surface there is nothing to lay the rows on.
        for (auto *panel : FActualItems)
            delete panel;
        ForgetPool();
        return;
    }
    FScrollBox->installEventFilter(this);
    // When the surface is destroyed its child panels go with it, so the pool is only forgotten and
    // not deleted.
    connect(FScrollBox, &QObject::destroyed, this, [this] { ForgetPool(); });
    // Panels that already exist move to the new surface, and are laid out there again if the pool
    // is built.
    for (auto *panel : FActualItems)
        panel->setParent(FScrollBox);
    if (FInitialized)
        ScrollBoxResize();
}

void TDynamicListBox::ForgetPool()
{
    // The pointers are dropped without deleting, and clearing FInitialized lets Initialize build a
    // new pool.
    FActualItems.clear();
    FInitialized = false;
}

void TDynamicListBox::SetItemHeight(int Value)
{
    if (Value <= 0)
        throw Exception(QStringLiteral("Item height must be positive"));
    // Panel positions and the pool size depend on the height, so it is fixed once the pool exists.
    if (FInitialized)
        throw Exception(QStringLiteral("Item height is set before the list box is initialized"));
    FItemHeight = Value;
}

void TDynamicListBox::SetScrollBar(QScrollBar *Value)
{
    if (FScrollBar)
        disconnect(FScrollBar, nullptr, this, nullptr);
    FScrollBar = Value;
    if (FScrollBar)
        connect(FScrollBar, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });
}

bool TDynamicListBox::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FScrollBox && Event->type() == QEvent::Resize)
        ScrollBoxResize();
    else if (Watched == FScrollBox && Event->type() == QEvent::Show && FInitializeWhenShown && !FInitialized) {
        // Laid out by now: the pool fits the surface as it is seen. With no
        // rows yet (a list still on its way) the first frame needs no panels:
        // they are built when the rows come, or when the owner has a moment.
        FInitializeWhenShown = false;
        FPoolPending = true;
        if (ItemsCount() > 0)
            BuildPendingPool();
    }
    return QObject::eventFilter(Watched, Event);
}

double TDynamicListBox::SurfaceHeight() const
{
    return FScrollBox ? FScrollBox->height() : 0;
}

int TDynamicListBox::GetVisiblePanelsCount() const
{
    const double rows = SurfaceHeight() / FItemHeight;
    // This is ceil(H / IH) + 1: H = 100 and IH = 32 give 3 + 1 + 1 = 5 panels, and H = 96 gives 4.
    // The extra panel covers rows cut at both the top and the bottom when the list stops mid-row.
    return int(std::trunc(rows)) + (rows - std::trunc(rows) > 0 ? 1 : 0) + 1;
}

TDynamicListPanel *TDynamicListBox::NewPanel()
{
    // The factory makes the panel, which is then reparented to the surface; FScrollBox must not be
    // null here.
    auto *panel = FPanelClass(this);
    panel->setParent(FScrollBox);
    panel->resize(FScrollBox->width(), FItemHeight);
    return panel;
}

void TDynamicListBox::Initialize()
{
    if (FInitialized)
        throw Exception(QStringLiteral("List box is initialized already"));
    if (!FScrollBox)
        throw Exception(QStringLiteral("List box has no scroll box"));
    // The height is recorded so that ScrollBoxResize can tell growth from shrinkage.
    FLastScrollBoxHeight = SurfaceHeight();
    const int count = GetVisiblePanelsCount();
    for (int i = 0; i < count; ++i) {
        auto *panel = NewPanel();
        // Panels are stacked from the top and stay hidden until RefreshData gives them rows.
        panel->move(0, i * FItemHeight);
        panel->hide();
        FActualItems.push_back(panel);
    }
    FInitialized = true;
}

void TDynamicListBox::InitializeWhenShown()
{
    if (FInitialized)
        throw Exception(QStringLiteral("List box is initialized already"));
    if (!FScrollBox)
        throw Exception(QStringLiteral("List box has no scroll box"));
    // A visible surface gets its pool and rows at once; otherwise the Show event in eventFilter
    // builds them.
    if (FScrollBox->isVisible()) {
        Initialize();
        RefreshData();
    } else {
        FInitializeWhenShown = true;
    }
}

void TDynamicListBox::SetData(int AItemsCount)
{
    FItemsCount = AItemsCount;
    RefreshData();
}

// The scroll bar's range is 0 .. Max − ViewportSize, with Max the content
// height and ViewportSize the surface height.
void TDynamicListBox::ConfigureScrollBar()
{
    if (!FScrollBar)
        return;
    // Example: H = 100 and ten rows of 32 give T = 320, a range of 0 .. 220, a page of 100 and a
    // step of 32.
    const double H = SurfaceHeight();
    const qint64 T = TotalItemsHeight();
    // Signals are blocked so that a change of range, which can clamp the value, does not run
    // ScrollBarChange in the middle of a layout.
    const QSignalBlocker blocker(FScrollBar);
    if (T > H) {
        FScrollBar->setEnabled(true);
        const int viewport = int(std::lround(H));
        FScrollBar->setRange(0, int(T - viewport));
        FScrollBar->setPageStep(viewport);
        FScrollBar->setSingleStep(FItemHeight);
    } else {
        FScrollBar->setEnabled(false);
        FScrollBar->setRange(0, 0);
    }
}

void TDynamicListBox::PlaceFromTop()
{
    for (size_t i = 0; i < FActualItems.size(); ++i) {
        FActualItems[i]->move(0, int(i) * FItemHeight);
        FActualItems[i]->SetIndex(int(i));
    }
}

void TDynamicListBox::BuildPendingPool()
{
    // The pool is built only once, only when a show left it pending, and only with a surface.
    if (!FPoolPending || FInitialized || !FScrollBox)
        return;
    FPoolPending = false;
    Initialize();
    RefreshData();
}

void TDynamicListBox::RefreshData()
{
    if (!FInitialized) {
        // Before the pool exists, a row count above zero is the cue to build a pool left pending
        // by an early show.
        if (ItemsCount() > 0)
            BuildPendingPool();
        return;
    }
    // Every panel is pointed at rows 0, 1, …; panels past the last row hide.
    for (size_t i = 0; i < FActualItems.size(); ++i)
        FActualItems[i]->SetIndex(int(i));
    // Whether the list was scrolled is read before ConfigureScrollBar, which may clamp the value.
    const bool scrolled = FScrollBar && FScrollBar->value() != 0;
    ConfigureScrollBar();
    // A list that now fits, or one that was scrolled, goes back to the top. The value is set with
    // signals blocked, and ScrollBarChange is then called once directly so that
    // AfterScrollBarChange still fires.
    if (TotalItemsHeight() <= SurfaceHeight() || scrolled) {
        if (FScrollBar) {
            const QSignalBlocker blocker(FScrollBar);
            FScrollBar->setValue(0);
        }
        ScrollBarChange();
    }
    // Positions are reset to the stack from the top that matches value 0.
    for (size_t i = 0; i < FActualItems.size(); ++i)
        FActualItems[i]->move(0, int(i) * FItemHeight);
}

double TDynamicListBox::ContentOffset() const
{
    const double H = SurfaceHeight();
    const qint64 T = TotalItemsHeight();
    // Without a bar, or when everything fits, the content's top sits at the surface's top.
    if (!FScrollBar || T <= H || FScrollBar->maximum() <= 0)
        return 0;
    // With H = 100, T = 320, maximum 220 and value 110, the offset is −220 × 110 / 220 = −110.
    return (H - T) * FScrollBar->value() / FScrollBar->maximum();
}

int TDynamicListBox::ValueForOffset(double Offset) const
{
    const double H = SurfaceHeight();
    const qint64 T = TotalItemsHeight();
    if (!FScrollBar || T <= H)
        return 0;
    // This is the inverse of ContentOffset: an offset of −110 gives −110 × 220 / −220 = 110.
    return int(std::lround(Offset * FScrollBar->maximum() / (H - T)));
}

void TDynamicListBox::ScrollBarChange()
{
    if (FInitialized && TotalItemsHeight() > SurfaceHeight() && !FActualItems.empty()) {
        const double O = ContentOffset();
        const int IH = FItemHeight;
        // Here a is the first row reaching the surface's top and S the shift within a row. For O =
        // −110 and IH = 32, a = 3 and S = −110 + 96 = −14, so the panels sit at −14, 18, 50, ….
        const int a = int(std::trunc(std::abs(O) / IH));
        const double S = O - std::trunc(O / IH) * IH;
        auto *head = FActualItems.front();
        if (a != head->Index()) {
            const int n = std::abs(a - head->Index());
            // A jump of more than one row re-targets every panel. A step of one row moves a single
            // panel from one end to the other, which relies on the pool holding consecutive rows
            // in screen order.
            if (n > 1) {
                for (size_t i = 0; i < FActualItems.size(); ++i)
                    FActualItems[i]->SetIndex(a + int(i));
            } else if (a > head->Index()) {
                // The head goes below the tail: one panel repaints.
                auto *tail = FActualItems.back();
                FActualItems.erase(FActualItems.begin());
                head->move(0, tail->y() + IH);
                head->SetIndex(tail->Index() + 1);
                FActualItems.push_back(head);
            } else {
                auto *tail = FActualItems.back();
                FActualItems.pop_back();
                tail->move(0, head->y() - IH);
                tail->SetIndex(head->Index() - 1);
                FActualItems.insert(FActualItems.begin(), tail);
            }
        }
        // Positions are always re-applied, because S changes even when the rows stay the same.
        for (size_t i = 0; i < FActualItems.size(); ++i)
            FActualItems[i]->move(0, int(std::lround(S)) + int(i) * IH);
    }
    // The callback runs on every call, including when the list fits and nothing moved.
    if (AfterScrollBarChange)
        AfterScrollBarChange(this);
}

void TDynamicListBox::ScrollBoxResize()
{
    if (!FInitialized || FActualItems.empty())
        return;
    const size_t count = size_t(GetVisiblePanelsCount());
    // Extra panels are deleted from the bottom. New ones are added below the tail with the next
    // row index, and any past the end hide.
    while (FActualItems.size() > count) {
        delete FActualItems.back();
        FActualItems.pop_back();
    }
    while (FActualItems.size() < count) {
        auto *tail = FActualItems.back();
        auto *panel = NewPanel();
        panel->move(0, tail->y() + tail->height());
        FActualItems.push_back(panel);
        panel->SetIndex(tail->Index() + 1);
    }
    const double H = SurfaceHeight();
    const qint64 T = TotalItemsHeight();
    if (T > H) {
        auto *head = FActualItems.front();
        // The offset is read back from the head panel: head row 3 at y = −14 gives −14 − 96 =
        // −110. Setting the matching value after the range change keeps that offset.
        const double offset = head->y() - double(head->Index()) * FItemHeight;
        ConfigureScrollBar();
        // Keeps the same rows in view.
        if (FScrollBar)
            FScrollBar->setValue(ValueForOffset(offset));
        if (H > FLastScrollBoxHeight) {
            TDynamicListPanel *last = nullptr;
            for (auto *panel : FActualItems)
                if (!panel->isHidden() && (!last || panel->Index() > last->Index()))
                    last = panel;
            // The last row is on screen with a gap below it: slide the rows down.
            if (last && last->Index() == ItemsCount() - 1 && last->y() + last->height() <= H)
                ScrollBarChange();
        }
    } else {
        ConfigureScrollBar();
        // Everything fits now: show it from the top, or rows above the
        // surface would stay out of reach with the scroll bar off.
        PlaceFromTop();
    }
    FLastScrollBoxHeight = H;
    for (auto *panel : FActualItems) {
        // Panel widths follow the surface, and every panel repaints for the new size.
        panel->resize(FScrollBox->width(), FItemHeight);
        panel->Repaint();
    }
}

void TDynamicListBox::RepaintActualItems()
{
    for (auto *panel : FActualItems)
        panel->Repaint();
}

void TDynamicListBox::RepaintItemByIndex(int Index)
{
    // -1 stands for no row. Only the panel that currently shows Index repaints, and a row outside
    // the pool is skipped.
    if (Index == -1)
        return;
    for (auto *panel : FActualItems)
        if (panel->Index() == Index) {
            panel->Repaint();
            return;
        }
}
