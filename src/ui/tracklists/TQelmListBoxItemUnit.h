#pragma once

#include "ui/lists/TKeyScrolledListBoxUnit.h"

#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <functional>

class QMenu;
class TCustomPlaylistItem;
class TVKAudioPlaylistItem;

enum TTrackState { tsNotFound, tsLoading, tsSaved };
// An AID is unique only within its owner, so the owner comes along.
using TGetTrackStateRequestProc
    = std::function<void(int AID, int OwnerID, TTrackState &TrackState, int &LoadingPercent)>;
using TSaveTrackRequestProc = std::function<void(const TVKAudioPlaylistItem &Item)>;

// What a row's menu offers beyond the list itself, done by the window; a
// command not given is not offered.
struct TTrackRowCommands
{
    std::function<void(const TCustomPlaylistItem &Item)> PlayNext;
    std::function<void(const TCustomPlaylistItem &Item)> AddToQueue;
    std::function<void(const QString &Artist)> OpenArtist;
};

// The artist and title a row shows.
struct TRowTrack
{
    QString Artist;
    QString Title;
};

// What every track list shares: Enter plays the active row, the active row
// shows while the list has the keyboard focus, and the rows painted as
// playing are found again when the player moves on. Every row has a menu
// (right click, the Menu key, Shift+F10) of what its buttons do and what
// the window does with a track; Delete removes the active row where its
// buttons can, Ctrl+C copies its "Artist - Title".
class TQelmListBox : public TKeyScrolledListBox
{
    Q_OBJECT
public:
    TQelmListBox(QObject *Owner, QAbstractScrollArea *AScrollControl, TDynamicListPanelClass APanelClass,
        QScrollBar *AScrollBar, QWidget *AScrollBox);

    // The play button's action of row Index: pause or resume the playing
    // row, else play the row; rows that cannot play are ignored.
    virtual void PlayItem(int Index) = 0;
    virtual bool IsPlayingItem(int Index) const = 0;
    // Repaints the row of the current track and the row that showed the one before.
    void RepaintPlayingItem();

    virtual TRowTrack RowTrack(int Index) const = 0;
    // Row Index as the player takes it, or null for a row that cannot play.
    virtual const TCustomPlaylistItem *RowPlaylistItem(int Index) const = 0;
    // Opens row Index's menu at Position (global).
    void ShowRowMenu(int Index, const QPoint &Position);
    // The open row menu, or null.
    QMenu *RowMenu() const;
    // Puts "Artist - Title" of row Index on the clipboard.
    void CopyItem(int Index) const;
    // What Delete does to row Index: what its delete button does, where it has one.
    virtual void RemoveItem(int) { }

    TTrackRowCommands RowCommands;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // The actions of row Index's buttons besides play, for its menu.
    virtual void AddButtonActions(QMenu &Menu, int Index) = 0;
    // An action of a row menu with the text of Key, doing Action.
    static QAction *AddRowAction(QMenu &Menu, const QString &Key, std::function<void()> Action);
    // New data goes back to the top; the same data changed in place keeps
    // the scroll position.
    virtual void DataChanged(bool IsCurrentDataUpdated);
    // A row came in at Index: a list scrolled below it keeps the same rows in view.
    void ItemInserted(int Index);

    // The list follows Data's changes (and its rows' changes, where it
    // announces them) until unhooked; a list unhooks before it goes.
    template<class TData> void HookData(TData *Data)
    {
        if (!Data)
            return;
        Data->OnChanged = [this](TObject *, bool IsCurrentDataUpdated) { DataChanged(IsCurrentDataUpdated); };
        if constexpr (requires { Data->OnItemChanged; })
            Data->OnItemChanged = [this](TObject *, int Index) { RepaintItemByIndex(Index); };
        if constexpr (requires { Data->OnItemInserted; })
            Data->OnItemInserted = [this](TObject *, int Index) { ItemInserted(Index); };
    }
    template<class TData> static void UnhookData(TData *Data)
    {
        if (!Data)
            return;
        Data->OnChanged = nullptr;
        if constexpr (requires { Data->OnItemChanged; })
            Data->OnItemChanged = nullptr;
        if constexpr (requires { Data->OnItemInserted; })
            Data->OnItemInserted = nullptr;
    }

private:
    // The Menu key and Shift+F10: the active row's menu, placed at the row.
    void ShowActiveRowMenu();
    void CloseRowMenu();

    // A menu acts on rows by index: it closes when the rows move.
    QPointer<QMenu> FRowMenu;
};

// A row of a track list: a background bitmap shared by every row.
class TQelmListBoxItem : public TKeyScrolledListPanel
{
    Q_OBJECT
public:
    explicit TQelmListBoxItem(TDynamicListBox *AListBox);
    ~TQelmListBoxItem() override;

    TQelmListBox *ListBox() const { return static_cast<TQelmListBox *>(TDynamicListPanel::ListBox()); }
    void UpdateBackground() override;
    bool IsMouseIn() const { return Index() == ListBox()->MouseInItemIndex(); }
    // Whether the last paint showed the row as the playing one.
    bool PaintedAsPlaying() const { return FPaintedAsPlaying; }
    // A screen reader's default action plays the row (or pauses it, playing).
    void DoDefaultAction() override;

protected:
    virtual QPixmap BackgroundBitmap() const;
    bool event(QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;

    // The play button and the duration of a row that shows a track of
    // Duration seconds, the playing one when IsPlaying; returns the state
    // the row's accessible name tells.
    QString UpdatePlayControls(
        QPushButton *PlayButton, QLabel *DurationLabel, QLabel *TitleLabel, bool IsPlaying, bool CanPlay, int Duration);
    // The track, then the states that are not empty.
    void SetAccessibleRowName(const QString &TrackText, const QStringList &States);

    // The shared row backgrounds.
    enum TRowBitmap { rbItem, rbActiveItem, rbPlayingItem, rbMiniItem, rbActiveMiniItem, rbPlayingMiniItem };
    static const QPixmap &Bitmap(TRowBitmap Kind);

private:
    bool FPaintedAsPlaying = false;
    QPixmap FBackground;
};

// "Artist - Title", exactly as the site gave them: the labels show plain text.
QString TrackText(const QString &Artist, const QString &Title);
// The text of Key in the active language.
QString LocalizedText(const QString &Key);
// Re-applies a control's style only when its name changes.
void SetStyleLookupIfChanged(QWidget *Control, const QString &Lookup);
