#pragma once

#include <QFrame>

#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>

class QScrollBar;

// The pop-up with the player's playlist: a control panel above the list.
// It opens at an anchor and closes on a click elsewhere or on Esc. Files
// dropped on it go to the window, to be queued. It joins its owner's
// window when first opened, and goes with the owner: until then the
// window's first show need not polish it.
class TPlaylistPopup : public QFrame
{
    Q_OBJECT
public:
    static constexpr int PopupWidth = 380;
    static constexpr int PopupHeight = 320;

    explicit TPlaylistPopup(QWidget *Owner);

    QWidget *ControlsPanel() const { return FControlsPanel; }
    QWidget *ListSurface() const { return FListSurface; }
    QScrollBar *ListScrollBar() const { return FListScrollBar; }

    // Qt polishes a control soon after it is made, which for the pop-up's
    // two dozen comes ahead of the window's first frame. The pop-up and what
    // it holds by now are polished when it first opens instead.
    void PolishWhenOpened();
    // Opens below Anchor, moved by the offsets and kept on Anchor's screen.
    void PopupAt(QWidget *Anchor, int HorizontalOffset, int VerticalOffset);
    std::function<void()> OnClosePopup;
    std::function<void(const QList<QUrl> &Urls)> OnDropFiles;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    QWidget *const FOwner;
    QWidget *FControlsPanel;
    QWidget *FListSurface;
    QScrollBar *FListScrollBar;
    // The controls whose polish waits for the first opening.
    QList<QPointer<QWidget>> FPolishHeld;
};
