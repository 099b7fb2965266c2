/*
 * Lists a playlist's tracks, with the player's queue shown above them between two heading rows.
 * RowAt maps each row to a heading, a queue index or a playlist index. Under the player's own
 * playlist it follows the playback order, so shuffled tracks appear in play order, and RowOfTrack
 * maps back the other way. Playing, removing and moving queued tracks go out through the
 * OnMoveQueued and OnRemoveQueued callbacks. Those moves come from Ctrl with the arrow keys, from
 * the panel's mouse drag (BeginQueueDrag, then DragQueuedTo at each move, then EndQueueDrag), and
 * from the row's menu. Each panel's UpdateContent shows either a heading or a track from the row's
 * kind.
 */
#include "ui/tracklists/TPlaylistListBoxUnit.h"

#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "playback/TPlaybackOrderUnit.h"
#include "ui/StyleResourceUnit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Pixel layout of a track row, used by ShowTrack and ShowHeading.
constexpr int RowButtonSize = 20;
constexpr int TitleX = 28;
// Between the title and the duration.
constexpr int TitleGap = 6;
constexpr int DurationRightPadding = 4;

} // namespace

TPlaylistListBox::~TPlaylistListBox()
{
    UnhookData(FData);
}

void TPlaylistListBox::SetData(TAudioPlaylist *AData)
{
    UnhookData(FData);
    FData = AData;
    HookData(FData);
    RefreshData();
}

void TPlaylistListBox::SetQueue(const TAudioPlaylist *AQueue)
{
    // A new queue invalidates any dragged queue index, so an ongoing drag is dropped.
    FQueue = AQueue;
    FDraggedQueued = -1;
    RefreshData();
}

void TPlaylistListBox::OrderChanged()
{
    // A drag under way has lost its track when the queue changed otherwise.
    if (!FQueue || FDraggedQueued >= FQueue->Count())
        FDraggedQueued = -1;
    // Rows moved up under the active one, which may now be past the end or a heading.
    const int active = ActiveItemIndex();
    // For example, if the active row was 7 and only 5 rows remain, the search starts at min(7, 4)
    // = 4 and goes upward to the nearest row that can be active. An active heading is handled the
    // same way, starting from that heading.
    if (active >= ItemsCount() || (active >= 0 && !CanActivate(active)))
        SetActiveItemIndex(ActivatableFrom(std::min(active, ItemsCount() - 1), -1));
    DataChanged(true);
}

int TPlaylistListBox::QueueRows() const
{
    // An empty or missing queue adds no rows, so no headings show either. A queue of 3 adds 5
    // rows: two headings and three tracks.
    return FQueue && FQueue->Count() > 0 ? FQueue->Count() + 2 : 0;
}

int TPlaylistListBox::GetItemsCount() const
{
    return (FData ? FData->Count() : 0) + QueueRows();
}

TPlaylistListBox::TRow TPlaylistListBox::RowAt(int Row) const
{
    // With a queue of 3, row 0 is the queue heading, rows 1 to 3 are queue indices 0 to 2, row 4
    // is the list heading, and row 5 is the first track position.
    const int queueRows = QueueRows();
    if (Row < queueRows) {
        if (Row == 0)
            return {TRowKind::rkQueueHeading, -1};
        if (Row == queueRows - 1)
            return {TRowKind::rkListHeading, -1};
        return {TRowKind::rkQueued, Row - 1};
    }
    return {TRowKind::rkTrack, TrackAt(Row - queueRows)};
}

bool TPlaylistListBox::CanActivate(int Index) const
{
    const TRowKind kind = RowAt(Index).Kind;
    // Only queued and track rows may be active. Keys and clicks pass over the two headings, and
    // negative indices are refused.
    return Index >= 0 && (kind == TRowKind::rkQueued || kind == TRowKind::rkTrack);
}

int TPlaylistListBox::TrackAt(int Position) const
{
    // The playback order is used only while it has one entry per track. For example, with the
    // order [2, 0, 1], position 0 shows track 2. Otherwise positions are playlist indices as they
    // are.
    if (IsPlayersPlaylist()) {
        const std::vector<int> &order = AudioPlayer->PlaybackOrder()->OrderList();
        if (int(order.size()) == FData->Count() && Position >= 0 && Position < FData->Count())
            return order[std::size_t(Position)];
    }
    return Position;
}

int TPlaylistListBox::RowOfTrack(int Index) const
{
    if (!FData || Index < 0 || Index >= FData->Count())
        return -1;
    int position = Index;
    // This is TrackAt backwards: the track's place in the playback order, shifted down past the
    // queue's rows.
    if (IsPlayersPlaylist()) {
        const std::vector<int> &order = AudioPlayer->PlaybackOrder()->OrderList();
        if (int(order.size()) == FData->Count())
            position = int(std::find(order.begin(), order.end(), Index) - order.begin());
    }
    return position + QueueRows();
}

bool TPlaylistListBox::IsPlayersPlaylist() const
{
    return AudioPlayer && FData == AudioPlayer->Playlist();
}

bool TPlaylistListBox::IsPlayingItem(int Index) const
{
    if (!FData || !AudioPlayer || Index < 0 || Index >= GetItemsCount())
        return false;
    const TRow row = RowAt(Index);
    if (row.Kind != TRowKind::rkTrack)
        return false;
    // Under the player's own playlist the track indices are compared. For any other playlist the
    // items themselves are compared, so an equal track playing elsewhere is marked.
    if (IsPlayersPlaylist())
        return row.Index == AudioPlayer->CurrentPlaylistIndex();
    return FData->getItem(row.Index)->EqualsTo(AudioPlayer->CurrentPlaylistItem());
}

void TPlaylistListBox::PlayItem(int Index)
{
    if (!FData || !AudioPlayer || Index < 0 || Index >= GetItemsCount())
        return;
    if (IsPlayingItem(Index)) {
        AudioPlayer->PauseOrResume();
        return;
    }
    const TRow row = RowAt(Index);
    // Playing a queued row never plays it in place. It is moved to the queue's front and Next is
    // called.
    if (row.Kind == TRowKind::rkQueued) {
        // First in the queue, then the player moves on to it.
        if (OnMoveQueued)
            OnMoveQueued(row.Index, 0);
        AudioPlayer->Next();
        return;
    }
    if (row.Kind != TRowKind::rkTrack)
        return;
    // Clicking a track of another playlist makes that playlist the player's. row.Index is already
    // a playlist index, through TrackAt.
    if (!IsPlayersPlaylist())
        AudioPlayer->SetPlaylist(FData);
    AudioPlayer->Play(row.Index);
}

TRowTrack TPlaylistListBox::RowTrack(int Index) const
{
    const TCustomPlaylistItem *item = RowPlaylistItem(Index);
    return item ? TRowTrack {item->Artist, item->Title} : TRowTrack {};
}

const TCustomPlaylistItem *TPlaylistListBox::RowPlaylistItem(int Index) const
{
    if (!FData || Index < 0 || Index >= GetItemsCount())
        return nullptr;
    // Headings have no track; queued rows show the queue's.
    const TRow row = RowAt(Index);
    switch (row.Kind) {
    case TRowKind::rkQueued:
        return FQueue ? FQueue->getItem(row.Index) : nullptr;
    case TRowKind::rkTrack:
        return FData->getItem(row.Index);
    default:
        return nullptr;
    }
}

void TPlaylistListBox::FocusOnPlayingItem()
{
    // The view centres the playing row and clamps it to the scroll range. For example, with H =
    // 300, IH = 30, T = 900 and index 10, centred = 150 − 15 − 300 = −165, which lies inside
    // [−600, 0]. With index 0 the offset is clamped to 0, and with index 29 it is clamped to −600.
    const int index = AudioPlayer ? RowOfTrack(AudioPlayer->CurrentPlaylistIndex()) : -1;
    const double H = SurfaceHeight();
    const double T = double(TotalItemsHeight());
    // Rows that fit the view have nothing to scroll.
    if (index < 0 || !ScrollBar() || T <= H)
        return;
    const double IH = ItemHeight();
    const double centred = H / 2 - IH / 2 - index * IH;
    ScrollBar()->setValue(ValueForOffset(std::clamp(centred, H - T, 0.0)));
}

void TPlaylistListBox::AddButtonActions(QMenu &Menu, int Row)
{
    // Only queued rows get a menu entry, for taking the track out of the queue.
    if (RowAt(Row).Kind == TRowKind::rkQueued)
        AddRowAction(Menu, QStringLiteral("PL_RemoveFromQueueButton_Hint"), [this, Row] { RemoveQueued(Row); });
}

void TPlaylistListBox::RemoveQueued(int Row)
{
    const TRow row = RowAt(Row);
    if (row.Kind == TRowKind::rkQueued && OnRemoveQueued)
        OnRemoveQueued(row.Index);
}

void TPlaylistListBox::MoveQueued(int From, int To)
{
    // From and To are queue indices, while rows sit one below them because of the queue heading. A
    // To outside the queue, as at its ends with Ctrl+Up or Ctrl+Down, leaves everything unchanged.
    if (!FQueue || To < 0 || To >= FQueue->Count() || To == From || !OnMoveQueued)
        return;
    const bool activeMoves = ActiveItemIndex() == From + 1;
    OnMoveQueued(From, To);
    // When the active row was the moved one, it follows the track to its new row and stays in
    // view.
    if (activeMoves) {
        SetActiveItemIndex(To + 1);
        ScrollToItem(To + 1);
    }
}

void TPlaylistListBox::BeginQueueDrag(int Row)
{
    const TRow row = RowAt(Row);
    FDraggedQueued = row.Kind == TRowKind::rkQueued ? row.Index : -1;
}

void TPlaylistListBox::DragQueuedTo(const QPoint &GlobalPosition)
{
    if (FDraggedQueued < 0 || !FQueue || !ScrollBox())
        return;
    // The pointer is converted to a row and then to a queue index. For example, with ItemHeight
    // 30, ContentOffset −15 and y 80, floor(95 / 30) = 3, so row 3 is queue index 2.
    const double y = ScrollBox()->mapFromGlobal(GlobalPosition).y();
    // Above or below the queue's rows the track stays at the queue's ends.
    const int row = int(std::floor((y - ContentOffset()) / ItemHeight()));
    const int to = std::clamp(row - 1, 0, FQueue->Count() - 1);
    if (to == FDraggedQueued)
        return;
    // The dragged index is set to To before the move, so the next pointer move starts from the
    // track's new place.
    const int from = std::exchange(FDraggedQueued, to);
    MoveQueued(from, to);
}

void TPlaylistListBox::EndQueueDrag()
{
    FDraggedQueued = -1;
}

bool TPlaylistListBox::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ScrollBox() && Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        const TRow row = RowAt(ActiveItemIndex());
        // The keypad flag is dropped, so the keypad's arrows and Delete act like the main keys.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (ActiveItemIndex() >= 0 && row.Kind == TRowKind::rkQueued) {
            if (key->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
                RemoveQueued(ActiveItemIndex());
                return true;
            }
            // The keyboard's drag: Ctrl with the arrows moves the track within the queue.
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && modifiers == Qt::ControlModifier) {
                MoveQueued(row.Index, row.Index + (key->key() == Qt::Key_Up ? -1 : 1));
                return true;
            }
        }
    }
    return TQelmListBox::eventFilter(Watched, Event);
}

TPlaylistListBoxItem::TPlaylistListBoxItem(TDynamicListBox *AListBox) :
      TQelmListBoxItem(AListBox), PlayButton(new TDynamicListButton(this)), TitleLabel(new TDynamicListLabel(this)),
      DurationLabel(new TDynamicListLabel(this)), RemoveButton(new TDynamicListButton(this))
{
    // The play and remove buttons never take keyboard focus.
    for (auto *button : {PlayButton, RemoveButton})
        button->setFocusPolicy(Qt::NoFocus);
    SetStyleLookup(PlayButton, QStringLiteral("playtrackButtonstyle"));
    SetStyleLookup(RemoveButton, QStringLiteral("tagcloseButtonstyle"));
    for (auto *label : {TitleLabel, DurationLabel}) {
        QFont font = label->font();
        font.setPixelSize(12);
        label->setFont(font);
    }
    SetStyleLookup(TitleLabel, QStringLiteral("tracktextstyle"));
    SetStyleLookup(DurationLabel, QStringLiteral("durationLabelstyle"));
    connect(PlayButton, &QPushButton::clicked, this, [this] { ListBox()->PlayItem(Index()); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { ListBox()->RemoveQueued(Index()); });
}

QPixmap TPlaylistListBoxItem::BackgroundBitmap() const
{
    // The playing look wins over hover, and headings never take the hover look.
    if (PaintedAsPlaying())
        return Bitmap(rbPlayingMiniItem);
    const auto kind = ListBox()->RowAt(Index()).Kind;
    const bool heading
        = kind == TPlaylistListBox::TRowKind::rkQueueHeading || kind == TPlaylistListBox::TRowKind::rkListHeading;
    return Bitmap(IsMouseIn() && !heading ? rbActiveMiniItem : rbMiniItem);
}

void TPlaylistListBoxItem::UpdateContent()
{
    const TPlaylistListBox::TRow row = ListBox()->RowAt(Index());
    switch (row.Kind) {
    case TPlaylistListBox::TRowKind::rkQueueHeading:
        ShowHeading(QStringLiteral("PL_Queue_Heading"));
        break;
    case TPlaylistListBox::TRowKind::rkListHeading:
        ShowHeading(QStringLiteral("PL_UpNext_Heading"));
        break;
    case TPlaylistListBox::TRowKind::rkQueued:
        // Queued rows read from the queue with the queue index; track rows read from the data with
        // the playlist index from RowAt.
        ShowTrack(*ListBox()->Queue()->getItem(row.Index), true);
        break;
    case TPlaylistListBox::TRowKind::rkTrack:
        ShowTrack(*ListBox()->Data()->getItem(row.Index), false);
        break;
    }
    UpdateBackground();
}

void TPlaylistListBoxItem::ShowHeading(const QString &Key)
{
    // Headings show only the title label, restyled and spanning the row between 4 px margins.
    for (QWidget *control : {static_cast<QWidget *>(PlayButton), static_cast<QWidget *>(RemoveButton),
             static_cast<QWidget *>(DurationLabel)})
        control->hide();
    SetStyleLookupIfChanged(TitleLabel, QStringLiteral("playlistheadingstyle"));
    const QString text = LocalizedText(Key);
    TitleLabel->ShowCropped(text, DurationRightPadding, width() - 2 * DurationRightPadding);
    SetAccessibleRowName(text, {});
}

void TPlaylistListBoxItem::ShowTrack(const TCustomPlaylistItem &Item, bool Queued)
{
    PlayButton->show();
    DurationLabel->show();
    // The remove button shows only for queued rows, since only the queue loses a track this way.
    RemoveButton->setVisible(Queued);
    const QString playState = UpdatePlayControls(
        PlayButton, DurationLabel, TitleLabel, ListBox()->IsPlayingItem(Index()), true, Item.Duration);
    const int h = height();
    PlayButton->setGeometry(4, (h - RowButtonSize) / 2, RowButtonSize, RowButtonSize);
    // For example, a queued row 300 px wide puts the remove button at x 276 and the right limit at
    // 270. A duration 40 px wide then sits at x 230, leaving the title 230 − 6 − 28 = 196 px.
    int right = width() - DurationRightPadding;
    if (Queued) {
        RemoveButton->setGeometry(right - RowButtonSize, (h - RowButtonSize) / 2, RowButtonSize, RowButtonSize);
        RemoveButton->setAccessibleName(LocalizedText(QStringLiteral("PL_RemoveFromQueueButton_Hint")));
        RemoveButton->setToolTip(RemoveButton->accessibleName());
        right = RemoveButton->x() - TitleGap;
    }
    DurationLabel->move(right - DurationLabel->width(), (h - DurationLabel->height()) / 2);
    const QString text = TrackText(Item.Artist, Item.Title);
    TitleLabel->setText(TitleLabel->CropText(text, DurationLabel->x() - TitleGap - TitleX));
    // As wide as the text shown, so the row's clicks are the row's.
    TitleLabel->adjustSize();
    TitleLabel->move(TitleX, (h - TitleLabel->height()) / 2);
    SetAccessibleRowName(text, {playState});
}

void TPlaylistListBoxItem::DoClick()
{
    TQelmListBoxItem::DoClick();
    ListBox()->PlayItem(Index());
}

void TPlaylistListBoxItem::mousePressEvent(QMouseEvent *Event)
{
    TQelmListBoxItem::mousePressEvent(Event);
    FPressedAt.reset();
    // Only a queued row records the press, so only queued tracks can be dragged within the queue.
    if (Event->button() == Qt::LeftButton && ListBox()->RowAt(Index()).Kind == TPlaylistListBox::TRowKind::rkQueued)
        FPressedAt = Event->position().toPoint();
}

void TPlaylistListBoxItem::mouseMoveEvent(QMouseEvent *Event)
{
    if (!FPressedAt || !(Event->buttons() & Qt::LeftButton))
        return;
    // A hand that shakes a little while clicking still clicks.
    if (!FDragging) {
        if ((Event->position().toPoint() - *FPressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        FDragging = true;
        ListBox()->BeginQueueDrag(Index());
    }
    ListBox()->DragQueuedTo(Event->globalPosition().toPoint());
}

void TPlaylistListBoxItem::mouseReleaseEvent(QMouseEvent *Event)
{
    // The press point is cleared on each release, so the next drag needs a new press.
    FPressedAt.reset();
    // A drag is no click.
    if (std::exchange(FDragging, false)) {
        ListBox()->EndQueueDrag();
        Event->accept();
        return;
    }
    TQelmListBoxItem::mouseReleaseEvent(Event);
}
