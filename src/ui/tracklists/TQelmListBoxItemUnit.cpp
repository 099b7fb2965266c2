/*
 * Gives every track list its shared keyboard, menu and repaint behaviour, and every row its shared
 * background and play controls. The list filters its surface's events: Enter plays the active row,
 * the Menu key and Shift+F10 open its menu, Delete and Copy go to RemoveItem and CopyItem, and
 * focus changes repaint the active row. A row menu is built from the subclass's RowPlaylistItem,
 * RowTrack and AddButtonActions, and DataChanged and ItemInserted close it, since its actions hold
 * row indices. The six row bitmaps are loaded by the first row constructed and freed with the
 * last, so Bitmap may only be called while a row lives. UpdatePlayControls reads the player's
 * state to style a row's button and duration and to name the row's state.
 */
#include "ui/tracklists/TQelmListBoxItemUnit.h"

#include "app/application/ApplicationUnit.h"
#include "app/helpers/TextUtilsUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "ui/StyleResourceUnit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <qdrawutil.h>

#include <array>
#include <memory>

namespace {

// The part of a row bitmap at either side that is drawn as it is.
constexpr int BackgroundEdge = 4;

// The row bitmaps, copied from the style while any row lives.
// (Pixmaps only once the application is there, never as statics.)
struct TRowBitmaps
{
    // Counts the rows that exist now; the bitmaps are held exactly while this is above zero.
    int LiveRows = 0;
    // Held by pointer so that no QPixmap is built during static initialisation; indexed by
    // TRowBitmap.
    std::unique_ptr<std::array<QPixmap, 6>> Bitmaps;
};
TRowBitmaps RowBitmaps;
// In the order of TQelmListBoxItem::TRowBitmap.
constexpr const char *RowBitmapNames[]
    = {"itembackgroundbitmap", "activeitembackgroundbitmap", "playingitembackgroundbitmap", "miniItembackgroundbitmap",
        "activeminiItembackgroundbitmap", "playingminiItembackgroundbitmap"};

// A row of the current track whose play button pauses it.
bool IsRunning(bool IsPlaying)
{
    // With no player everything counts as stopped, so no row offers pause.
    const TAudioPlayerState state = AudioPlayer ? AudioPlayer->State() : TAudioPlayerState::psStopped;
    // Connecting counts as running, so the button already offers pause while the track is being
    // opened.
    return IsPlaying && (state == TAudioPlayerState::psPlaying || state == TAudioPlayerState::psConnecting);
}

} // namespace

QString TrackText(const QString &Artist, const QString &Title)
{
    // Nothing is trimmed or escaped: an empty artist with title "X" gives " - X".
    return Artist + QStringLiteral(" - ") + Title;
}

QString LocalizedText(const QString &Key)
{
    // Without a localization manager every key reads as an empty string, so menu entries and
    // accessible names come out blank.
    return LocalizationManager ? LocalizationManager->getValue(Key) : QString();
}

void SetStyleLookupIfChanged(QWidget *Control, const QString &Lookup)
{
    // UpdatePlayControls calls this on every row update, so the comparison keeps an unchanged row
    // from being restyled each time.
    if (GetStyleLookup(Control) != Lookup)
        SetStyleLookup(Control, Lookup);
}

// TQelmListBox

TQelmListBox::TQelmListBox(QObject *Owner, QAbstractScrollArea *AScrollControl, TDynamicListPanelClass APanelClass,
    QScrollBar *AScrollBar, QWidget *AScrollBox) :
      TKeyScrolledListBox(Owner, AScrollControl, std::move(APanelClass), AScrollBar, AScrollBox)
{
}

QAction *TQelmListBox::AddRowAction(QMenu &Menu, const QString &Key, std::function<void()> Action)
{
    QAction *action = Menu.addAction(LocalizedText(Key));
    // The menu is the connection's context, so the connection ends when the menu is deleted;
    // Guarded wraps the action before it is connected.
    connect(action, &QAction::triggered, &Menu, Application::Guarded(std::move(Action)));
    return action;
}

void TQelmListBox::ShowRowMenu(int Index, const QPoint &Position)
{
    // Without a scroll box there is no parent for the menu, so nothing opens.
    if (Index < 0 || Index >= ItemsCount() || !ScrollBox())
        return;
    // Headings have no menu.
    if (const TRowTrack track = RowTrack(Index); track.Artist.isEmpty() && track.Title.isEmpty())
        return;
    // Only one row menu exists at a time: an open one is closed before the new one is made.
    CloseRowMenu();
    auto *menu = new QMenu(ScrollBox());
    menu->setObjectName(QStringLiteral("TrackRowMenu"));
    // Gone once it closes, whichever way; an action it runs finishes first.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // A QPointer, so it reads null once the deferred delete has run.
    FRowMenu = menu;
    // A null item means the row cannot play: then there is no play, play next or queue entry, only
    // the button actions, the artist and copy.
    const TCustomPlaylistItem *playable = RowPlaylistItem(Index);
    if (playable)
        AddRowAction(*menu,
            IsRunning(IsPlayingItem(Index)) ? QStringLiteral("ALCI_PauseButton_Hint")
                                            : QStringLiteral("ALCI_PlayButton_Hint"),
            [this, Index] { PlayItem(Index); });
    // The subclass's button actions come between play and the separator.
    AddButtonActions(*menu, Index);
    menu->addSeparator();
    if (playable) {
        // The track itself: the window may take it after the rows have moved.
        const std::shared_ptr<const TCustomPlaylistItem> item = CloneOf(*playable);
        // A command left empty in RowCommands adds no entry.
        const auto addFor = [&](const char *Key, const std::function<void(const TCustomPlaylistItem &)> &Command) {
            if (Command)
                AddRowAction(*menu, QLatin1String(Key), [Command, item] { Command(*item); });
        };
        addFor("ALCI_PlayNextMenuItem_Caption", RowCommands.PlayNext);
        addFor("ALCI_AddToQueueMenuItem_Caption", RowCommands.AddToQueue);
    }
    // Read again because the copy taken for the heading check ended with that if statement.
    const TRowTrack track = RowTrack(Index);
    // An empty artist gives no open-artist entry; the artist string is copied into the lambda.
    if (RowCommands.OpenArtist && !track.Artist.isEmpty())
        AddRowAction(*menu, QStringLiteral("ALCI_OpenArtistMenuItem_Caption"),
            [open = RowCommands.OpenArtist, artist = track.Artist] { open(artist); });
    AddRowAction(*menu, QStringLiteral("ALCI_CopyMenuItem_Caption"), [this, Index] {
        CopyItem(Index);
    })->setShortcut(QKeySequence::Copy);
    // popup returns at once; the actions run later through the connections made above.
    menu->popup(Position);
}

QMenu *TQelmListBox::RowMenu() const
{
    return FRowMenu;
}

void TQelmListBox::ShowActiveRowMenu()
{
    const int index = ActiveItemIndex();
    // Nothing opens when no row is active.
    if (index < 0 || index >= ItemsCount())
        return;
    // Scrolled first so that the row's panel is among ActualItems and placed.
    ScrollToItem(index);
    // The surface's top-left is used when no visible panel shows the row.
    QPoint position = ScrollBox()->mapToGlobal(QPoint(0, 0));
    for (const auto *panel : ActualItems())
        if (panel->Index() == index && panel->isVisible())
            position = panel->mapToGlobal(QPoint(0, panel->height()));
    ShowRowMenu(index, position);
}

void TQelmListBox::CopyItem(int Index) const
{
    // An out-of-range index, such as -1 with no active row, copies nothing.
    if (Index < 0 || Index >= ItemsCount())
        return;
    const TRowTrack track = RowTrack(Index);
    QGuiApplication::clipboard()->setText(TrackText(track.Artist, track.Title));
}

void TQelmListBox::RepaintPlayingItem()
{
    // The row that last painted as playing and the row that plays now both repaint, so the old
    // highlight clears; panels outside the item range are skipped.
    for (auto *panel : ActualItems())
        if (panel->Index() >= 0 && panel->Index() < ItemsCount()
            && (static_cast<TQelmListBoxItem *>(panel)->PaintedAsPlaying() || IsPlayingItem(panel->Index())))
            panel->Repaint();
}

bool TQelmListBox::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only the scroll surface's events are examined; unhandled ones, and all others, go on to the
    // base filter.
    if (Watched == ScrollBox()) {
        switch (Event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(Event);
            // The keypad flag is dropped so that the keypad's Enter counts as plain Enter.
            const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
                if (ActiveItemIndex() >= 0)
                    PlayItem(ActiveItemIndex());
                // Enter is consumed even when no row is active.
                return true;
            }
            if ((key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
                || (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
                ShowActiveRowMenu();
                return true;
            }
            if (key->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
                // RemoveItem does nothing in this class; only subclasses that override it remove
                // anything.
                if (ActiveItemIndex() >= 0)
                    RemoveItem(ActiveItemIndex());
                return true;
            }
            if (key->matches(QKeySequence::Copy)) {
                CopyItem(ActiveItemIndex());
                return true;
            }
            break;
        }
        case QEvent::ContextMenu:
            // Where the platform turns the Menu key into a menu request itself.
            if (static_cast<QContextMenuEvent *>(Event)->reason() == QContextMenuEvent::Keyboard) {
                // Keyboard menu requests open the active row's menu, as the Menu key does above.
                ShowActiveRowMenu();
                return true;
            }
            break;
        case QEvent::FocusIn:
            // Reached by the keyboard, the list shows where Enter would play:
            // the first row in view unless a row is active already.
            if (ActiveItemIndex() < 0 && static_cast<QFocusEvent *>(Event)->reason() != Qt::MouseFocusReason
                && !ActualItems().empty() && ActualItems().front()->Index() < ItemsCount()) {
                // A mouse focus is left alone, since the click itself picks the row; the new
                // active row is searched for from the first panel in view.
                SetActiveItemIndex(ActivatableFrom(ActualItems().front()->Index(), 1));
                // Here the repaint below is skipped.
                break;
            }
            // Otherwise focus-in repaints the active row like focus-out does, because paintEvent
            // draws its frame only while the surface has focus.
            [[fallthrough]];
        case QEvent::FocusOut:
            // The active row shows only while the list has the focus.
            RepaintItemByIndex(ActiveItemIndex());
            break;
        default:
            break;
        }
    }
    return TKeyScrolledListBox::eventFilter(Watched, Event);
}

void TQelmListBox::CloseRowMenu()
{
    if (FRowMenu)
        FRowMenu->close();
}

void TQelmListBox::DataChanged(bool IsCurrentDataUpdated)
{
    // Any change closes the row menu, whose actions hold row indices.
    CloseRowMenu();
    // New data, or a list short enough to need no scrolling, is simply refreshed; only a longer
    // list changed in place keeps its scroll value.
    if (!IsCurrentDataUpdated || TotalItemsHeight() <= SurfaceHeight()) {
        RefreshData();
        return;
    }
    // Read before ConfigureScrollBar, which may clamp it: a value of 900 under a new maximum of
    // 600 becomes 600, and ScrollBarChange then moves the rows.
    const int value = ScrollBar() ? ScrollBar()->value() : 0;
    ConfigureScrollBar();
    // A shorter list may have pulled the scroll position back.
    if (ScrollBar() && ScrollBar()->value() != value)
        ScrollBarChange();
    // The same rows stay in view, so their panels are only repainted.
    RepaintActualItems();
}

void TQelmListBox::ItemInserted(int Index)
{
    CloseRowMenu();
    // Nothing shifts at the top or when the row comes in after the first row in view: with
    // ItemHeight 32 and value 100 the first row in view is 3, so only inserts at 3 or below
    // adjust.
    if (!ScrollBar() || ScrollBar()->value() == 0 || Index > ScrollBar()->value() / ItemHeight())
        return;
    const int value = ScrollBar()->value();
    ConfigureScrollBar();
    // One row height further on, the rows in view are the same ones as before the insert above
    // them.
    ScrollBar()->setValue(value + ItemHeight());
}

// TQelmListBoxItem

TQelmListBoxItem::TQelmListBoxItem(TDynamicListBox *AListBox) : TKeyScrolledListPanel(AListBox)
{
    // The first row constructed loads all six bitmaps from the style, in RowBitmapNames' order.
    if (RowBitmaps.LiveRows == 0) {
        auto bitmaps = std::make_unique<std::array<QPixmap, 6>>();
        for (size_t i = 0; i < bitmaps->size(); ++i)
            (*bitmaps)[i] = StyleBitmap(QString::fromLatin1(RowBitmapNames[i]));
        RowBitmaps.Bitmaps = std::move(bitmaps);
    }
    ++RowBitmaps.LiveRows;
}

TQelmListBoxItem::~TQelmListBoxItem()
{
    // The last row to go frees them; a later row loads them again from the style then in use.
    if (--RowBitmaps.LiveRows == 0)
        RowBitmaps.Bitmaps.reset();
}

const QPixmap &TQelmListBoxItem::Bitmap(TRowBitmap Kind)
{
    // No check here: valid only while at least one row exists.
    return (*RowBitmaps.Bitmaps)[Kind];
}

QPixmap TQelmListBoxItem::BackgroundBitmap() const
{
    // The playing look takes precedence over the hover look.
    if (FPaintedAsPlaying)
        return Bitmap(rbPlayingItem);
    return Bitmap(IsMouseIn() ? rbActiveItem : rbItem);
}

void TQelmListBoxItem::DoDefaultAction()
{
    // The row becomes the active one, as a click makes it, and plays.
    TKeyScrolledListPanel::DoClick();
    ListBox()->PlayItem(Index());
}

void TQelmListBoxItem::contextMenuEvent(QContextMenuEvent *Event)
{
    // The row becomes the active one, as a click makes it, without playing.
    TKeyScrolledListPanel::DoClick();
    ListBox()->ShowRowMenu(Index(), Event->globalPos());
    Event->accept();
}

void TQelmListBoxItem::UpdateBackground()
{
    // The bitmap is chosen here and kept for paintEvent, so a change of hover or playing shows
    // only after the next UpdateBackground.
    FBackground = BackgroundBitmap();
    update();
}

bool TQelmListBoxItem::event(QEvent *Event)
{
    // The event is consumed either way; a hidden row is not repainted.
    if (Event->type() == WM_LOCALIZATIONCHANGED) {
        // The texts of the row and its accessible names follow the language.
        if (!isHidden())
            Repaint();
        return true;
    }
    return TKeyScrolledListPanel::event(Event);
}

void TQelmListBoxItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The edges keep their width (the playing row's stripe); the middle stretches.
    qDrawBorderPixmap(&painter, rect(), QMargins(BackgroundEdge, 0, BackgroundEdge, 0), FBackground);
    const QWidget *surface = ListBox()->ScrollBox();
    // The accent frame marks the active row only while the surface has focus, drawn one pixel
    // inside the right and bottom edges.
    if (Index() == ListBox()->ActiveItemIndex() && surface && surface->hasFocus()) {
        painter.setPen(StyleColor(TStyleColor::Accent));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

QString TQelmListBoxItem::UpdatePlayControls(
    QPushButton *PlayButton, QLabel *DurationLabel, QLabel *TitleLabel, bool IsPlaying, bool CanPlay, int Duration)
{
    // Recorded so that RepaintPlayingItem still finds this row after the player moves on.
    FPaintedAsPlaying = IsPlaying;
    const TAudioPlayerState state = AudioPlayer ? AudioPlayer->State() : TAudioPlayerState::psStopped;
    const bool running = IsRunning(IsPlaying);
    SetStyleLookupIfChanged(
        PlayButton, running ? QStringLiteral("pausetrackButtonstyle") : QStringLiteral("playtrackButtonstyle"));
    PlayButton->setEnabled(CanPlay);
    PlayButton->setAccessibleName(
        LocalizedText(running ? QStringLiteral("ALCI_PauseButton_Hint") : QStringLiteral("ALCI_PlayButton_Hint")));
    QString rowState;
    // Three cases: the current row while connecting shows the connecting text, which is also its
    // state; while playing or paused it shows the remaining time; any other row shows its full
    // duration with no state.
    if (IsPlaying && state == TAudioPlayerState::psConnecting) {
        DurationLabel->setText(LocalizedText(QStringLiteral("ALCI_ConnectingState_Text")));
        rowState = DurationLabel->text();
    } else if (IsPlaying) {
        // The remaining time counts from the player's position.
        DurationLabel->setText(SecondsToRemainingTimeString(Duration, AudioPlayer->PlayingPosition()));
        rowState = LocalizedText(state == TAudioPlayerState::psPaused ? QStringLiteral("ALCI_PausedState_Text")
                                                                      : QStringLiteral("ALCI_PlayingState_Text"));
    } else {
        DurationLabel->setText(SecondsToTimeString(Duration));
    }
    // Only actual playback accents the labels; a paused or connecting current row keeps the plain
    // styles.
    const bool accent = IsPlaying && state == TAudioPlayerState::psPlaying;
    SetStyleLookupIfChanged(
        DurationLabel, accent ? QStringLiteral("playingtracktextstyle") : QStringLiteral("durationLabelstyle"));
    SetStyleLookupIfChanged(
        TitleLabel, accent ? QStringLiteral("playingtracktextstyle") : QStringLiteral("tracktextstyle"));
    // Sized to the new text so that callers can right-align the label by its width.
    DurationLabel->adjustSize();
    return rowState;
}

void TQelmListBoxItem::SetAccessibleRowName(const QString &TrackText, const QStringList &States)
{
    QStringList parts {TrackText};
    // Empty states are left out, so ("A - B", {"", "Saved"}) gives "A - B, Saved" with no stray
    // separator.
    for (const QString &state : States)
        if (!state.isEmpty())
            parts << state;
    setAccessibleName(parts.join(QStringLiteral(", ")));
}
