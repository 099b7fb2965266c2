#pragma once

#include "ui/tracklists/TQelmListBoxItemUnit.h"

#include <functional>
#include <optional>

class TAudioPlaylist;
class TCustomPlaylistItem;

// The playlist pop-up: the play queue under its heading, then the player's
// playlist in the order it will play (shuffled when shuffle is on), under a
// heading of its own while the queue holds tracks. Over lists it does not own
// (the player's, the queue), which must outlive it or be taken away first
// (SetData(nullptr), SetQueue(nullptr)). Rows are worked out from their
// place alone, so a long list costs nothing more.
class TPlaylistListBox : public TQelmListBox
{
    Q_OBJECT
public:
    using TQelmListBox::TQelmListBox;
    ~TPlaylistListBox() override;

    enum class TRowKind { rkQueueHeading, rkQueued, rkListHeading, rkTrack };
    struct TRow
    {
        TRowKind Kind;
        // The place in the queue or in the playlist; -1 for a heading.
        int Index;
    };

    TAudioPlaylist *Data() const { return FData; }
    void SetData(TAudioPlaylist *AData);
    const TAudioPlaylist *Queue() const { return FQueue; }
    void SetQueue(const TAudioPlaylist *AQueue);
    // The queue's tracks or the playlist's order changed: the rows follow,
    // keeping where the list is scrolled.
    void OrderChanged();
    int GetItemsCount() const override;
    TRow RowAt(int Row) const;
    // The row of the playlist's track at Index; -1 for none.
    int RowOfTrack(int Index) const;

    void PlayItem(int Index) override;
    bool IsPlayingItem(int Index) const override;
    TRowTrack RowTrack(int Index) const override;
    const TCustomPlaylistItem *RowPlaylistItem(int Index) const override;
    // Centres the current track's row, as far as the rows reach.
    void FocusOnPlayingItem();

    // Takes a queued row's track out of the queue (its button, Delete).
    void RemoveQueued(int Row);
    // A drag of a queued row: the track follows the pointer within the queue.
    void BeginQueueDrag(int Row);
    void DragQueuedTo(const QPoint &GlobalPosition);
    void EndQueueDrag();

    // What only the window may do: the controller's queue changes.
    std::function<void(int Index)> OnRemoveQueued;
    std::function<void(int From, int To)> OnMoveQueued;

    // The headings are no rows to act on.
    bool CanActivate(int Index) const override;

protected:
    // Besides play, a queued row's one button takes it out of the queue.
    void AddButtonActions(QMenu &Menu, int Row) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool IsPlayersPlaylist() const;
    // Rows above the playlist's: the queue with both headings, or none.
    int QueueRows() const;
    // The playlist's index at Position in the order it plays.
    int TrackAt(int Position) const;
    // Moves the queued track at From to To and the active row with it.
    void MoveQueued(int From, int To);

    TAudioPlaylist *FData = nullptr;
    const TAudioPlaylist *FQueue = nullptr;
    // The queue place of the dragged track; -1 when none is dragged.
    int FDraggedQueued = -1;
};

class TPlaylistListBoxItem : public TQelmListBoxItem
{
    Q_OBJECT
public:
    explicit TPlaylistListBoxItem(TDynamicListBox *AListBox);

    TPlaylistListBox *ListBox() const { return static_cast<TPlaylistListBox *>(TDynamicListPanel::ListBox()); }
    void UpdateContent() override;
    void DoClick() override;

    TDynamicListButton *PlayButton;
    TDynamicListLabel *TitleLabel;
    TDynamicListLabel *DurationLabel;
    // On queued rows only.
    TDynamicListButton *RemoveButton;

protected:
    QPixmap BackgroundBitmap() const override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    void ShowHeading(const QString &Key);
    void ShowTrack(const TCustomPlaylistItem &Item, bool Queued);

    // Where a press on a queued row was, until it ends or becomes a drag.
    std::optional<QPoint> FPressedAt;
    bool FDragging = false;
};
