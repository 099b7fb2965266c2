/*
 * Builds the playlist pop-up as a parentless Qt::Popup frame: a 52-pixel controls strip across the
 * top and, below it, the list surface beside its scroll bar. It is laid out at once, so the list
 * sees its final height. PolishWhenOpened filters out polish requests for the frame and all its
 * children until PopupAt removes that filter. PopupAt then places the frame against the anchor and
 * the screen, joins it to the owner the first time, shows it and focuses the list. Hiding is
 * reported through OnClosePopup, and drops carrying a local file through OnDropFiles.
 */
#include "app/shell/TPlaylistPopupUnit.h"

#include "playback/TLocalFilesUnit.h"
#include "ui/StyleResourceUnit.h"

#include <QDropEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>

#include <utility>

// With no parent the frame is a window of its own; FOwner is kept so PopupAt can reparent it at
// the first opening.
TPlaylistPopup::TPlaylistPopup(QWidget *Owner) : QFrame(nullptr, Qt::Popup), FOwner(Owner)
{
    // Still on its own when the owner goes: it goes too, as a child would.
    connect(Owner, &QObject::destroyed, this, [this] { delete this; });
    setObjectName(QStringLiteral("PlaylistPopup"));
    setProperty(StyleLookupProperty, QStringLiteral("playlistPopupstyle"));
    setAttribute(Qt::WA_StyledBackground);
    resize(PopupWidth, PopupHeight);
    setAcceptDrops(true);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    FControlsPanel = new QWidget(this);
    FControlsPanel->setObjectName(QStringLiteral("PlaylistControlsPanel"));
    FControlsPanel->setFixedHeight(52);
    FControlsPanel->setProperty(StyleLookupProperty, QStringLiteral("playlistcontrolPanelstyle"));
    // Row 0 spans both columns, so the panel also covers the scroll bar's column.
    layout->addWidget(FControlsPanel, 0, 0, 1, 2);
    FListSurface = new QWidget(this);
    FListSurface->setObjectName(QStringLiteral("AudioPlaylistListBoxSurface"));
    FListSurface->setProperty(StyleLookupProperty, QStringLiteral("listsurfacestyle"));
    FListSurface->setFocusPolicy(Qt::StrongFocus);
    FListScrollBar = new QScrollBar(Qt::Vertical, this);
    FListScrollBar->setObjectName(QStringLiteral("AudioPlaylistListBoxScrollBar"));
    layout->addWidget(FListSurface, 1, 0);
    layout->addWidget(FListScrollBar, 1, 1);
    // Row 1 takes all the extra height, so the panel keeps its fixed 52 pixels.
    layout->setRowStretch(1, 1);
    // Laid out now, not at the first show: the list makes its rows for the
    // height its surface has when it is set up.
    layout->setGeometry(rect());
}

void TPlaylistPopup::PolishWhenOpened()
{
    // findChildren searches recursively, so nested controls are held too; the frame itself is
    // added in front.
    QList<QWidget *> controls = findChildren<QWidget *>();
    controls.prepend(this);
    for (QWidget *control : controls) {
        control->installEventFilter(this);
        // Held through QPointer, so a control deleted before the first opening is skipped rather
        // than touched.
        FPolishHeld.append(control);
    }
}

bool TPlaylistPopup::eventFilter(QObject *Watched, QEvent *Event)
{
    // Showing polishes them all.
    if (Event->type() == QEvent::PolishRequest)
        return true;
    return QFrame::eventFilter(Watched, Event);
}

void TPlaylistPopup::PopupAt(QWidget *Anchor, int HorizontalOffset, int VerticalOffset)
{
    // std::exchange empties the list, so only the first opening removes filters; once they are
    // gone, show() lets the held polish go through.
    for (const QPointer<QWidget> &control : std::exchange(FPolishHeld, {}))
        if (control)
            control->removeEventFilter(this);
    QPoint at = Anchor->mapToGlobal(QPoint(HorizontalOffset, Anchor->height() + VerticalOffset));
    if (const QScreen *screen = Anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // Keeps the right edge on screen. With room from 0 to 1919 and a width of 380, x is
        // bounded to 0..1540; qMax keeps the bound at the left edge when the screen is narrower
        // than the pop-up.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - width() + 1)));
        // No room below: above the anchor instead.
        if (at.y() + height() > room.bottom() + 1)
            at.setY(qMax(room.top(), Anchor->mapToGlobal(QPoint(0, 0)).y() - height() - VerticalOffset));
    }
    // Only the first opening reparents; passing windowFlags() keeps the Qt::Popup flag that
    // setParent would otherwise reset.
    if (!parentWidget())
        setParent(FOwner, windowFlags());
    move(at);
    show();
    FListSurface->setFocus();
}

void TPlaylistPopup::hideEvent(QHideEvent *Event)
{
    QFrame::hideEvent(Event);
    // Runs on Esc, on close() and on a click elsewhere alike.
    if (OnClosePopup)
        OnClosePopup();
}

void TPlaylistPopup::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(Event);
}

void TPlaylistPopup::dragEnterEvent(QDragEnterEvent *Event)
{
    // Left unaccepted otherwise, so the drag shows no drop here.
    if (LocalFiles::HasLocalFile(Event->mimeData()->urls()))
        Event->acceptProposedAction();
}

void TPlaylistPopup::dropEvent(QDropEvent *Event)
{
    // Reached only after dragEnterEvent accepted a drag with a local file.
    Event->acceptProposedAction();
    if (OnDropFiles)
        OnDropFiles(Event->mimeData()->urls());
}
