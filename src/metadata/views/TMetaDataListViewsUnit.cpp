/*
 * Binds metadata blocks to page widgets. TSectionRetry adds a Retry button to an expander's title
 * row, and ShowSectionState turns a block state into that expander's mode, hint and button.
 * Picture strips create one cover view per item as items arrive and move focus between pictures by
 * key. Related albums report on a veil instead. The track view keeps the list's surface over the
 * visible slice of a tall placeholder.
 */
#include "metadata/views/TMetaDataListViewsUnit.h"

#include "app/application/ApplicationUnit.h"
#include "metadata/pages/TAlbumsDataUnit.h"
#include "metadata/pages/TArtistsDataUnit.h"
#include "metadata/pages/TTracksDataUnit.h"
#include "metadata/views/TCoverImageDataViewUnit.h"
#include "metadata/views/TMetaDataContentCoverUnit.h"
#include "tracks/lists/TVKAudioDataUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/StyledControlsUnit.h"
#include "ui/animations/TVirtualShapeAnimationUnit.h"
#include "ui/tracklists/TVKAudioListBoxUnit.h"
#include "ui/wrappers/TMetaDataBlockExpanderWrapperUnit.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int StripSpacing = 5;
// A strip picture's place in its strip.
constexpr char ItemIndexProperty[] = "stripItemIndex";
} // namespace

// TSectionRetry

TSectionRetry::TSectionRetry(QObject *AOwner, TExpander *AExpander) : QObject(AOwner), FExpander(AExpander)
{
    // The button is looked for again after each style application of the expander, so a new title
    // row gets one; the direct call covers a style already applied.
    OnStyleApplied(AExpander, this, [this] { StyleApplied(); });
    StyleApplied();
}

void TSectionRetry::StyleApplied()
{
    auto *title = FExpander->findChild<QWidget *>(QStringLiteral("titlerect"));
    auto *row = title ? qobject_cast<QBoxLayout *>(title->layout()) : nullptr;
    // Nothing is done without a box layout in the title, or when the button already sits in this
    // very title; a different title gets a fresh button.
    if (!row || (FButton && FButton->parent() == title))
        return;
    FButton = new QPushButton(title);
    FButton->setObjectName(QStringLiteral("SectionRetryButton"));
    FButton->setFocusPolicy(Qt::StrongFocus);
    connect(FButton, &QAbstractButton::clicked, this, Application::Guarded([this] {
        if (OnRetry)
            OnRetry();
    }));
    row->addWidget(FButton);
    // The new button takes the shown state remembered from before it existed.
    SetShown(FShown);
}

void TSectionRetry::SetShown(bool Value)
{
    // Stored first so that a button made later by StyleApplied can match it.
    FShown = Value;
    if (!FButton)
        return;
    if (Value)
        FButton->setText(MetaDataText("MDV_Retry_Caption"));
    FButton->setVisible(Value);
}

void ShowSectionState(TMetaDataBlockExpanderWrapper &Expander, TSectionRetry &Retry, std::uint8_t State, bool HasItems,
    const char *EmptyKey)
{
    // Retry shows only for the two failures; every other state hides it, including the states that
    // return below.
    Retry.SetShown(State == mdsRequestFailed || State == mdsServiceError);
    const char *error = nullptr;
    // Any other state leaves the expander's mode as it was. Example: mdsLoaded with no items and
    // EmptyKey EM_NoTracksFound gives that text as the hint and error mode, with Retry hidden.
    if (State == mdsLoaded)
        error = HasItems ? nullptr : EmptyKey;
    else if (State == mdsRequestFailed)
        error = "EM_RequestFailed";
    else if (State == mdsServiceError)
        error = "EM_UnknownError";
    else
        return;
    if (error)
        Expander.SetErrorIndicatorHint(MetaDataText(error));
    Expander.SetMode(error ? mdemError : mdemNormal);
}

// TImageMetaDataBlockListView

TImageMetaDataBlockListView::TImageMetaDataBlockListView(QObject *AOwner, QWidget *ASurface, TExpander *AExpander) :
      TMetaDataView(AOwner), FSurface(ASurface)
{
    // Without an expander both stay null, and UpdateView skips the section state.
    if (AExpander) {
        FExpander = new TMetaDataBlockExpanderWrapper(this, AExpander);
        FRetry = new TSectionRetry(this, AExpander);
    }
}

TImageMetaDataBlockList *TImageMetaDataBlockListView::ListData() const
{
    return static_cast<TImageMetaDataBlockList *>(Data());
}

void TImageMetaDataBlockListView::AddItem()
{
    const int index = static_cast<int>(FItems.size());
    // Pictures are squares as tall as the strip, spaced 5 apart: with a height of 100, the picture
    // at index 2 starts at x 210.
    const int side = FSurface->height();
    auto *panel = new QWidget(FSurface);
    panel->setGeometry(index * (side + StripSpacing), 0, side, side);
    panel->setCursor(Qt::PointingHandCursor);
    // Tab reaches a picture: Enter opens it, the arrows move along the strip.
    panel->setFocusPolicy(Qt::TabFocus);
    // The stored index is how eventFilter recognises a picture and knows its place.
    panel->setProperty(ItemIndexProperty, index);
    panel->installEventFilter(this);
    auto *view = new TCoverImageDataView(this, panel);
    view->OnClick = [this, index](TCoverImageDataView *) {
        if (OnItemClick)
            OnItemClick(index);
    };
    // Binds to the list item at the same index, so AddItem is only called while the list has more
    // items than views.
    view->SetData(&ListData()->getItem(index).ImageData);
    FItems.push_back(view);
}

void TImageMetaDataBlockListView::UpdateView()
{
    const TImageMetaDataBlockList &list = *ListData();
    // Views are only added, and only on mdsItemsChanged; nothing here removes them.
    if (list.State() == mdsItemsChanged)
        while (static_cast<int>(FItems.size()) < list.Count())
            AddItem();
    // Items from the active count on have their pictures hidden; a negative active count counts as
    // 0.
    for (int i = std::max(list.ActiveItemsCount(), 0); i < list.Count(); ++i)
        list.getItem(i).ImageData.Hide();
    // As wide as the pictures shown: a strip wider than its place scrolls sideways.
    const int shown = std::clamp(list.ActiveItemsCount(), 0, static_cast<int>(FItems.size()));
    // Example: 3 shown pictures of height 100 need 3*105-5 = 310 pixels; with none, the result -5
    // is clamped to 0.
    FSurface->setMinimumWidth(std::max(0, shown * (FSurface->height() + StripSpacing) - StripSpacing));
    if (list.State() == mdsLoaded)
        for (int i = 0; i < std::min(list.ActiveItemsCount(), static_cast<int>(FItems.size())); ++i) {
            QWidget *picture = FItems[static_cast<std::size_t>(i)]->Control();
            const QString hint = ItemHint(i);
            picture->setProperty(HintProperty, hint);
            picture->setAccessibleName(hint);
        }
    if (FExpander)
        ShowSectionState(*FExpander, *FRetry, list.State(), list.ActiveItemsCount() > 0, EmptyKey());
}

bool TImageMetaDataBlockListView::eventFilter(QObject *Watched, QEvent *Event)
{
    const QVariant index = Watched->property(ItemIndexProperty);
    if (!index.isValid() || !Watched->isWidgetType())
        return TMetaDataView::eventFilter(Watched, Event);
    auto *picture = static_cast<QWidget *>(Watched);
    if (Event->type() == QEvent::FocusIn) {
        // The strip scrolls sideways to the picture the keyboard reached.
        for (QWidget *parent = picture->parentWidget(); parent; parent = parent->parentWidget())
            if (auto *strip = qobject_cast<QScrollArea *>(parent)) {
                strip->ensureWidgetVisible(picture, 0, 0);
                break;
            }
    } else if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        const int at = index.toInt();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (OnItemClick)
                OnItemClick(at);
            return true;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const int next = at + (key == Qt::Key_Left ? -1 : 1);
            const int shown = std::min(ListData()->ActiveItemsCount(), static_cast<int>(FItems.size()));
            // At either end the arrow is still consumed, so focus stays on the first or last shown
            // picture.
            if (next >= 0 && next < shown)
                FItems[static_cast<std::size_t>(next)]->Control()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return TMetaDataView::eventFilter(Watched, Event);
}

void TImageMetaDataBlockListView::LoadingStarted()
{
    if (FExpander)
        FExpander->StartLoadingAnimation();
}

void TImageMetaDataBlockListView::LoadingFinished()
{
    if (FExpander)
        FExpander->StopLoadingAnimation();
}

QString TArtistsDataView::ItemHint(int Index) const
{
    return static_cast<const TCustomArtistsData *>(ListData())->getItem(Index).Name;
}

QString TAlbumsDataView::ItemHint(int Index) const
{
    const TAlbumsDataItem &album = static_cast<const TCustomAlbumsData *>(ListData())->getItem(Index);
    // An album's hint reads as artist, a spaced dash, then title.
    return album.Artist + QStringLiteral(" - ") + album.Title;
}

// TRelatedAlbumsDataView

TRelatedAlbumsDataView::TRelatedAlbumsDataView(QObject *AOwner, QWidget *ASurface) :
      TAlbumsDataView(AOwner, ASurface, nullptr), FContentCover(new TMetaDataContentCover(this, ASurface))
{
}

void TRelatedAlbumsDataView::UpdateView()
{
    // The base update runs first, but with no expander it sets no section state; the veil alone
    // reports the outcome here.
    TAlbumsDataView::UpdateView();
    const char *error = nullptr;
    switch (ListData()->State()) {
    // These states hide the veil even when there are no items; only mdsEmptyResult shows the
    // no-albums text.
    case mdsCleared:
    case mdsLoaded:
    case mdsItemsChanged:
        FContentCover->SetState(ccsHidden);
        return;
    case mdsRequestFailed:
        error = "EM_RequestFailed";
        break;
    case mdsEmptyResult:
        error = "EM_NoRelatedAlbumsFound";
        break;
    case mdsServiceError:
        error = "EM_UnknownError";
        break;
    case mdsLoading:
        // Asked again: the old reason stays until the answer, without Retry.
        FContentCover->SetRetryable(false);
        return;
    default:
        return;
    }
    // Retry is offered only when the block reports IsFailed; if the veil already shows an error,
    // SetState does nothing and these two setters alone refresh the strip.
    FContentCover->SetRetryable(ListData()->IsFailed());
    FContentCover->SetErrorText(MetaDataText(error));
    FContentCover->SetState(ccsError);
}

// TTrackDataView

TTrackDataView::TTrackDataView(QObject *AOwner, QAbstractScrollArea *APage, TExpander *AExpander) :
      TMetaDataView(AOwner), FPage(APage), FExpander(new TMetaDataBlockExpanderWrapper(this, AExpander)),
      FRetry(new TSectionRetry(this, AExpander)), FPlace(new QWidget(AExpander->Content())),
      FTracksListBox(new TMetaVKCompositeAudioListBox(this, APage, FPlace))
{
    // The place goes into the expander content's layout, which is created with zero margins when
    // the content has none.
    if (!AExpander->Content()->layout()) {
        auto *layout = new QVBoxLayout(AExpander->Content());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    AExpander->Content()->layout()->addWidget(FPlace);
    // The surface is placed by hand over the visible part of the place.
    FPlace->layout()->removeWidget(FTracksListBox->ScrollBox());
    FPlace->setFixedHeight(0);
    FPlace->installEventFilter(this);
    FPage->viewport()->installEventFilter(this);
    connect(FPage->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FollowPage(); });
}

TCustomTracksData *TTrackDataView::TracksData() const
{
    return static_cast<TCustomTracksData *>(Data());
}

void TTrackDataView::SetData(TMetaDataBlock *AData)
{
    TMetaDataView::SetData(AData);
    FTracksListBox->SetData(AData ? &TracksData()->TracksData() : nullptr);
}

void TTrackDataView::UpdateView()
{
    const std::uint8_t state = TracksData()->State();
    const bool hasItems = FTracksListBox->ItemsCount() > 0;
    ShowSectionState(*FExpander, *FRetry, state, hasItems, "EM_NoTracksFound");
    // The place takes the full height of all rows only for a loaded, non-empty answer; other
    // states leave its height unchanged.
    if (state == mdsLoaded && hasItems) {
        FPlace->setFixedHeight(int(FTracksListBox->TotalItemsHeight()));
        FollowPage();
    }
}

void TTrackDataView::LoadingStarted()
{
    FExpander->StartLoadingAnimation();
}

void TTrackDataView::LoadingFinished()
{
    FExpander->StopLoadingAnimation();
    // New tracks show, also where the user closed the section on the subject before.
    if (TracksData()->State() == mdsLoaded && FTracksListBox->ItemsCount() > 0)
        FExpander->Expand();
}

bool TTrackDataView::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type type = Event->type();
    // A resize, move or show of the place or of the page viewport can each change which slice is
    // visible; the event is not consumed.
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show)
        FollowPage();
    return TMetaDataView::eventFilter(Watched, Event);
}

void TTrackDataView::FollowPage()
{
    if (!FPage)
        return;
    QWidget *surface = FTracksListBox->ScrollBox();
    const int total = FPlace->height();
    const int top = FPlace->mapTo(FPage->viewport(), QPoint(0, 0)).y();
    const int height = std::min(total, std::max(FPage->viewport()->height(), FTracksListBox->ItemHeight()));
    // Example: total 2000, viewport 500, row 40 and place top -300 give height 500 and y =
    // clamp(300,0,1500) = 300; a place top of 200 gives y 0, and one of -1800 gives y 1500.
    const int y = std::clamp(-top, 0, std::max(0, total - height));
    surface->setGeometry(0, y, FPlace->width(), height);
    // The list's own scroll bar takes the same offset as the surface, so the rows it draws match
    // the slice they cover.
    if (QScrollBar *bar = FTracksListBox->ScrollBar())
        bar->setValue(y);
}
