/*
 * Owns the four data blocks behind the metadata tabs (artist search, album search, artist and
 * album) and makes their views only when they are needed. EnsurePage builds a page the first time
 * its block changes or an accessor asks for it, and EnsureStrip builds the tag strip with Back and
 * Forward beside it. Every block's change of params reaches DataParamsChanged, which turns the tab
 * control to that block's page, records a history entry unless one is being restored, and
 * refreshes the tags. GoTo replays an entry with FRestoring set and restores its scroll position,
 * which may wait for the page's range to grow. FMode decides which search block gets the search
 * text and the artist tag's close.
 */
#include "metadata/views/TMetaDataViewsManagerUnit.h"

#include "app/application/ApplicationUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "metadata/pages/TAlbumDataUnit.h"
#include "metadata/pages/TArtistDataUnit.h"
#include "metadata/views/TLastFMSearchListBoxUnit.h"
#include "metadata/views/TMetaDataContentCoverUnit.h"
#include "metadata/views/TMetaDataListViewsUnit.h"
#include "metadata/views/TMetaDataNavigateTagsUnit.h"
#include "metadata/views/TMetaDataPageViewsUnit.h"
#include "metadata/views/TMetaDataViewUnit.h"
#include "tracks/lists/TVKAudioDataUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/tracklists/TVKAudioListBoxUnit.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <tuple>

namespace {

// A search page's list surface with its scroll bar beside it.
std::pair<QWidget *, QScrollBar *> NewListPlace(QWidget *Page)
{
    // The surface takes all the width except the scroll bar's, which sits at its right.
    auto *layout = new QHBoxLayout(Page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *surface = new QWidget(Page);
    surface->setObjectName(Page->objectName() + QStringLiteral("ListBoxSurface"));
    // Lets the style paint the surface's background.
    surface->setAttribute(Qt::WA_StyledBackground);
    surface->setProperty(StyleLookupProperty, QStringLiteral("listsurfacestyle"));
    auto *scrollBar = new QScrollBar(Qt::Vertical, Page);
    layout->addWidget(surface, 1);
    layout->addWidget(scrollBar);
    return {surface, scrollBar};
}

} // namespace

TMetaDataViewsManager::TMetaDataViewsManager(QObject *AOwner, const TMetaDataViewsSeam &ASeam,
    TVKEmulationManager &AVKEmulationManager, TLastFMAPIRequestManager &ALastFMRequestManager,
    TGetTrackStateRequestProc AGetTrackStateRequestProc, TSaveTrackRequestProc ASaveTrackRequestProc,
    const TAudioDataAnimations &AAnimations) :
      QObject(AOwner),
      FSeam(ASeam), FArtistSearchData(std::make_unique<TSearchArtistsData>(SearchPageSize, ALastFMRequestManager)),
      FAlbumSearchData(std::make_unique<TSearchAlbumsData>(SearchPageSize, ALastFMRequestManager)),
      FArtistData(std::make_unique<TArtistData>(AVKEmulationManager, ALastFMRequestManager)),
      FAlbumData(std::make_unique<TAlbumData>(AVKEmulationManager, ALastFMRequestManager)),
      FGetTrackStateRequestProc(std::move(AGetTrackStateRequestProc)),
      FSaveTrackRequestProc(std::move(ASaveTrackRequestProc))
{
    // Both track lists share the animations.
    FArtistData->TopTracksData().TracksData().Animations = AAnimations;
    FAlbumData->AlbumTracksData().TracksData().Animations = AAnimations;
    for (TMetaDataBlock *block : std::initializer_list<TMetaDataBlock *> {
             FArtistSearchData.get(), FAlbumSearchData.get(), FArtistData.get(), FAlbumData.get()})
        block->OnDataParamsChanged = [this](TObject *Sender) { DataParamsChanged(Sender); };
    FArtistSearchData->SetState(mdsCleared);
    FAlbumSearchData->SetState(mdsCleared);
    // The strip shows once it has tags.
    FSeam.NavigateTagsRectangle->hide();
}

// Returns null for atNone.
QWidget *TMetaDataViewsManager::PageWidget(TMetaDataTabControlActiveTab Page) const
{
    switch (Page) {
    case atArtistSearch:
        return FSeam.ArtistSearchPage;
    case atAlbumSearch:
        return FSeam.AlbumSearchPage;
    case atArtist:
        return FSeam.ArtistPage;
    case atAlbum:
        return FSeam.AlbumPage;
    case atNone:
        break;
    }
    return nullptr;
}

void TMetaDataViewsManager::EnsurePage(TMetaDataTabControlActiveTab Page)
{
    // A page counts as made once its scroll bar exists, so each page is built only once.
    if (Page == atNone || PageScrollBar(Page))
        return;
    QWidget *place = PageWidget(Page);
    // Widgets made under a widget on screen would stay hidden.
    const bool shown = place->isVisible();
    if (shown)
        place->hide();
    QObject *view = nullptr;
    switch (Page) {
    case atArtistSearch:
        view = NewArtistSearchList();
        break;
    case atAlbumSearch:
        view = NewAlbumSearchList();
        break;
    case atArtist:
        view = NewArtistPage();
        break;
    // Only atAlbum reaches here.
    default:
        view = NewAlbumPage();
        break;
    }
    // The bar is not null now, because the New call has set the view this reads.
    QScrollBar *bar = PageScrollBar(Page);
    // Each change of position is saved into the history entry the page shows.
    connect(bar, &QScrollBar::valueChanged, this, [this, Page] { PageScrolled(Page); });
    // A restored position beyond the range waits until the page grows, then is tried again. A
    // pending 800 on a bar whose maximum is 300 goes to 300 and stays pending until the range
    // reaches 800.
    connect(bar, &QScrollBar::rangeChanged, this, [this, Page] {
        if (Page == FPendingScrollPage)
            ApplyPendingScroll();
    });
    // The views show their blocks as they are now, in the language chosen
    // meanwhile, as the start's last step does for the views made before it.
    SendLocalizationChangedMessage(view);
    SendLocalizationChangedMessage(place);
    if (shown)
        place->show();
    // The new widgets joined the focus chain at its end, so the order is set again.
    ArrangeTabOrder();
}

QObject *TMetaDataViewsManager::NewArtistSearchList()
{
    const auto [surface, scrollBar] = NewListPlace(FSeam.ArtistSearchPage);
    FArtistSearchListBox = new TLastFMArtistSearchListBox(this, scrollBar, surface);
    FArtistSearchListBox->SetData(FArtistSearchData.get());
    // The artist is loaded into the artist block, and that change turns the tabs to the artist
    // page.
    FArtistSearchListBox->OnItemClick
        = [this](int Index) { FArtistData->SetArtist(FArtistSearchData->getItem(Index).Name); };
    // A failed search asked again is sent again.
    FArtistSearchListBox->ContentCover()->OnRetry = [this] { FArtistSearchData->SetQuery(FArtistSearchData->Query()); };
    return FArtistSearchListBox;
}

QObject *TMetaDataViewsManager::NewAlbumSearchList()
{
    const auto [surface, scrollBar] = NewListPlace(FSeam.AlbumSearchPage);
    FAlbumSearchListBox = new TLastFMAlbumSearchListBox(this, scrollBar, surface);
    FAlbumSearchListBox->SetData(FAlbumSearchData.get());
    FAlbumSearchListBox->OnItemClick = [this](int Index) {
        const TAlbumsDataItem &album = FAlbumSearchData->getItem(Index);
        FAlbumData->SetAlbum(album.Artist, album.Title);
    };
    FAlbumSearchListBox->ContentCover()->OnRetry = [this] { FAlbumSearchData->SetQuery(FAlbumSearchData->Query()); };
    return FAlbumSearchListBox;
}

QObject *TMetaDataViewsManager::NewArtistPage()
{
    FArtistDataView = new TArtistDataView(this, FSeam.ArtistPage);
    FArtistDataView->SetData(FArtistData.get());
    // The album's own artist: the strip may still show an earlier artist's albums.
    FArtistDataView->TopAlbumsView()->OnItemClick = [this](int Index) {
        const TAlbumsDataItem &album = FArtistData->TopAlbumsData().getItem(Index);
        FAlbumData->SetAlbum(album.Artist, album.Title);
    };
    // The list box gets the stored request procs and row commands.
    SetUpTracks(*FArtistDataView->TopTracksDataView()->TracksListBox());
    return FArtistDataView;
}

QObject *TMetaDataViewsManager::NewAlbumPage()
{
    FAlbumDataView = new TAlbumDataView(this, FSeam.AlbumPage);
    FAlbumDataView->SetData(FAlbumData.get());
    SetUpTracks(*FAlbumDataView->TracksDataView()->TracksListBox());
    return FAlbumDataView;
}

// Later changes of the row commands reach lists already made through SetTrackRowCommands.
void TMetaDataViewsManager::SetUpTracks(TMetaVKCompositeAudioListBox &Tracks) const
{
    Tracks.SetGetTrackStateRequestProc(FGetTrackStateRequestProc);
    Tracks.SetSaveTrackRequestProc(FSaveTrackRequestProc);
    Tracks.RowCommands = FRowCommands;
}

void TMetaDataViewsManager::EnsureStrip()
{
    // The strip is made once, on the first change of any block or the first accessor call.
    if (FNavigateTagsPanel)
        return;
    FNavigateTagsPanel = new TMetaDataNavigateTagsPanelWrapper(this, FSeam.NavigateTagsRectangle);
    FNavigateTagsPanel->OnTagClick = [this](TNavigateTagType TagType) { TagClick(TagType); };
    FNavigateTagsPanel->OnTagClose = [this](TNavigateTagType TagType) { TagClose(TagType); };
    NewHistoryControls();
    ArrangeTabOrder();
}

void TMetaDataViewsManager::ArrangeTabOrder()
{
    // Each part joins the window's focus chain at its end as it is made; the
    // strip's tags go first, then the pages, then Back and Forward.
    const QWidget *const parts[] = {FSeam.NavigateTagsRectangle, FSeam.ArtistSearchPage, FSeam.AlbumSearchPage,
        FSeam.ArtistPage, FSeam.AlbumPage, FHistoryRow};
    // One list for each part, filled in focus-chain order.
    std::vector<std::vector<QWidget *>> chains(std::size(parts));
    QWidget *window = FSeam.TabControl->window();
    for (QWidget *widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain()) {
        // Only widgets that take Tab and have no focus proxy are ordered.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy())
            continue;
        // A widget goes to the first part that holds it. Null parts, such as the history row
        // before the strip is made, match nothing.
        const auto part = std::find_if(std::begin(parts), std::end(parts),
            [&](const QWidget *Part) { return Part && Part->isAncestorOf(widget); });
        if (part != std::end(parts))
            chains[part - std::begin(parts)].push_back(widget);
    }
    // The lists are chained one after another: a tag t1, page widgets a1 and a2, then Back and
    // Forward give t1, a1, a2, Back, Forward. Widgets outside the parts are not moved.
    QWidget *previous = nullptr;
    for (const std::vector<QWidget *> &chain : chains)
        for (QWidget *widget : chain) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
}

void TMetaDataViewsManager::NewHistoryControls()
{
    // Beside the tag strip, in its place in the window; they stay when the strip hides.
    QWidget *tags = FSeam.NavigateTagsRectangle;
    // Kept so that the row's visibility can follow the strip's own.
    FTagsRectangle = tags;
    FHistoryRow = new QWidget(tags->parentWidget());
    FHistoryRow->setObjectName(QStringLiteral("MetaDataHistoryRow"));
    if (QLayout *layout = tags->parentWidget() ? tags->parentWidget()->layout() : nullptr)
        delete layout->replaceWidget(tags, FHistoryRow);
    auto *row = new QHBoxLayout(FHistoryRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Their chevrons come with the style, by these lookups.
    const auto button = [&](const char *Name, const char *Lookup, bool (TMetaDataViewsManager::*Go)()) {
        auto *control = new QToolButton(FHistoryRow);
        control->setObjectName(QString::fromLatin1(Name));
        control->setProperty(StyleLookupProperty, QString::fromLatin1(Lookup));
        control->setAutoRaise(true);
        control->setFocusPolicy(Qt::StrongFocus);
        // The member pointer picks Back or Forward.
        connect(control, &QToolButton::clicked, this, Application::Guarded([this, Go] { (this->*Go)(); }));
        row->addWidget(control, 0, Qt::AlignVCenter);
        return control;
    };
    FBackButton = button("MetaDataBackButton", "metadatabackButtonstyle", &TMetaDataViewsManager::Back);
    FForwardButton = button("MetaDataForwardButton", "metadataforwardButtonstyle", &TMetaDataViewsManager::Forward);
    // The strip moves into the row after the two buttons and takes the spare width.
    row->addWidget(tags, 1);
    // Wherever the focus is among the pages and the strip.
    QWidget *area = FSeam.TabControl->parentWidget() ? FSeam.TabControl->parentWidget() : FSeam.TabControl;
    const auto shortcut = [&](QKeyCombination Keys, bool (TMetaDataViewsManager::*Go)()) {
        auto *control = new QShortcut(QKeySequence(Keys), area);
        // The keys work while focus is anywhere inside that area.
        control->setContext(Qt::WidgetWithChildrenShortcut);
        connect(control, &QShortcut::activated, this, Application::Guarded([this, Go] { (this->*Go)(); }));
    };
    shortcut(Qt::ALT | Qt::Key_Left, &TMetaDataViewsManager::Back);
    shortcut(Qt::ALT | Qt::Key_Right, &TMetaDataViewsManager::Forward);
    // Every event in the application passes through eventFilter, which handles the mouse's side
    // buttons and the strip's showing and hiding.
    qApp->installEventFilter(this);
    // Sets the texts, the enabled states and the row's visibility from the start.
    UpdateHistoryControls();
}

QToolButton *TMetaDataViewsManager::BackButton()
{
    // Each accessor makes its part first, so the pointer it returns is set.
    EnsureStrip();
    return FBackButton.data();
}

QToolButton *TMetaDataViewsManager::ForwardButton()
{
    EnsureStrip();
    return FForwardButton.data();
}

TMetaDataNavigateTagsPanelWrapper *TMetaDataViewsManager::NavigateTagsPanel()
{
    EnsureStrip();
    return FNavigateTagsPanel;
}

TLastFMArtistSearchListBox *TMetaDataViewsManager::ArtistSearchListBox()
{
    EnsurePage(atArtistSearch);
    return FArtistSearchListBox;
}

TLastFMAlbumSearchListBox *TMetaDataViewsManager::AlbumSearchListBox()
{
    EnsurePage(atAlbumSearch);
    return FAlbumSearchListBox;
}

TArtistDataView *TMetaDataViewsManager::ArtistDataView()
{
    EnsurePage(atArtist);
    return FArtistDataView;
}

TAlbumDataView *TMetaDataViewsManager::AlbumDataView()
{
    EnsurePage(atAlbum);
    return FAlbumDataView;
}

// Buttons not yet made are skipped, and texts are read again for the current language.
void TMetaDataViewsManager::UpdateHistoryControls()
{
    for (const auto &[control, key, enabled] : {std::tuple {FBackButton.data(), "NTH_Back", FHistory.CanGoBack()},
             std::tuple {FForwardButton.data(), "NTH_Forward", FHistory.CanGoForward()}}) {
        if (!control)
            continue;
        const QString text = MetaDataText(key);
        control->setEnabled(enabled);
        control->setProperty(HintProperty, text);
        control->setAccessibleName(text);
    }
    // An empty row would take the height the player bar above needs.
    if (FHistoryRow && FTagsRectangle)
        FHistoryRow->setVisible(FHistory.CanGoBack() || FHistory.CanGoForward() || !FTagsRectangle->isHidden());
}

bool TMetaDataViewsManager::eventFilter(QObject *Watched, QEvent *Event)
{
    // The strip shows and hides inside the row, hidden or not.
    if (FTagsRectangle && Watched == FTagsRectangle
        && (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::HideToParent))
        UpdateHistoryControls();
    if (Event->type() != QEvent::MouseButtonPress || !Watched->isWidgetType())
        return QObject::eventFilter(Watched, Event);
    const Qt::MouseButton button = static_cast<QMouseEvent *>(Event)->button();
    if (button != Qt::BackButton && button != Qt::ForwardButton)
        return QObject::eventFilter(Watched, Event);
    // Compared, never followed: the window may be gone before this object.
    for (QWidget *widget = static_cast<QWidget *>(Watched); widget; widget = widget->parentWidget())
        if (widget == FHistoryRow || widget == FSeam.TabControl) {
            if (button == Qt::BackButton)
                Back();
            else
                Forward();
            return true;
        }
    return QObject::eventFilter(Watched, Event);
}

bool TMetaDataViewsManager::Back()
{
    // Returns false when there is nothing to go back to.
    return GoTo(FHistory.Back());
}

bool TMetaDataViewsManager::Forward()
{
    return GoTo(FHistory.Forward());
}

bool TMetaDataViewsManager::GoTo(const TMetaDataHistoryEntry *Entry)
{
    if (!Entry)
        return false;
    // The entry is copied before the blocks change, so what follows reads fixed values.
    const TMetaDataHistoryEntry entry = *Entry;
    // While this is set, DataParamsChanged records no new entry and PageScrolled saves no
    // position.
    FRestoring = true;
    switch (entry.Page) {
    case atArtistSearch:
        // A search entry sets the mode, so later search text and tag closes go to its block.
        FMode = mmArtistSearch;
        FArtistSearchData->SetQuery(entry.Subject);
        break;
    case atAlbumSearch:
        FMode = mmAlbumSearch;
        FAlbumSearchData->SetQuery(entry.Subject);
        break;
    case atArtist:
        FArtistData->SetArtist(entry.Subject);
        break;
    case atAlbum:
        FAlbumData->SetAlbum(entry.Subject, entry.Title);
        break;
    case atNone:
        break;
    }
    FRestoring = false;
    // Set after the block's change, the position is applied now if the range allows it, or else by
    // rangeChanged as the page fills.
    FPendingScrollPage = entry.Page;
    FPendingScroll = entry.Scroll;
    ApplyPendingScroll();
    UpdateHistoryControls();
    return true;
}

TMetaDataHistoryEntry TMetaDataViewsManager::EntryOf(TMetaDataTabControlActiveTab Page) const
{
    // Album entries keep the artist in Subject and the title in Title.
    TMetaDataHistoryEntry entry;
    entry.Page = Page;
    switch (Page) {
    case atArtistSearch:
        entry.Subject = FArtistSearchData->Query();
        break;
    case atAlbumSearch:
        entry.Subject = FAlbumSearchData->Query();
        break;
    case atArtist:
        entry.Subject = FArtistData->Artist();
        break;
    case atAlbum:
        entry.Subject = FAlbumData->Artist();
        entry.Title = FAlbumData->Title();
        break;
    case atNone:
        return entry;
    }
    // A page not yet made leaves the entry's default position.
    if (const QScrollBar *bar = PageScrollBar(Page))
        entry.Scroll = bar->value();
    return entry;
}

// Returns null while the page's view is not made; EnsurePage uses this as its test.
QScrollBar *TMetaDataViewsManager::PageScrollBar(TMetaDataTabControlActiveTab Page) const
{
    switch (Page) {
    case atArtistSearch:
        return FArtistSearchListBox ? FArtistSearchListBox->ScrollBar() : nullptr;
    case atAlbumSearch:
        return FAlbumSearchListBox ? FAlbumSearchListBox->ScrollBar() : nullptr;
    case atArtist:
        return FArtistDataView ? FArtistDataView->ContentScrollBox()->verticalScrollBar() : nullptr;
    case atAlbum:
        return FAlbumDataView ? FAlbumDataView->ContentScrollBox()->verticalScrollBar() : nullptr;
    case atNone:
        break;
    }
    return nullptr;
}

void TMetaDataViewsManager::PageScrolled(TMetaDataTabControlActiveTab Page)
{
    if (FRestoring)
        return;
    // The user scrolled on: the old position is no longer wanted.
    if (!FApplyingScroll && Page == FPendingScrollPage)
        FPendingScrollPage = atNone;
    // Only while the page still shows the entry's subject: a page cleared
    // for a new subject goes to its top, which is not where the old one was.
    TMetaDataHistoryEntry *current = FHistory.Current();
    if (current && current->Page == Page && current->SameSubject(EntryOf(Page)))
        current->Scroll = PageScrollBar(Page)->value();
}

void TMetaDataViewsManager::ApplyPendingScroll()
{
    // For atNone, or a page not yet made, there is no bar and nothing is applied.
    QScrollBar *bar = PageScrollBar(FPendingScrollPage);
    if (!bar)
        return;
    FApplyingScroll = true;
    // A pending 800 with a maximum of 300 sets 300; the wait ends only when the value reaches 800.
    bar->setValue(std::min(FPendingScroll, bar->maximum()));
    FApplyingScroll = false;
    if (bar->value() == FPendingScroll)
        FPendingScrollPage = atNone;
}

// The views are children of this object, so without these deletes QObject's destructor would
// delete them only after the member blocks they still use are destroyed. Deleting a view that was
// never made does nothing.
TMetaDataViewsManager::~TMetaDataViewsManager()
{
    // The views let go of the blocks, which go with this object's members.
    delete FArtistSearchListBox;
    delete FAlbumSearchListBox;
    delete FArtistDataView;
    delete FAlbumDataView;
}

void TMetaDataViewsManager::SetSearchQuery(const QString &Value)
{
    // An unchanged text sends nothing.
    if (Value == FSearchQuery)
        return;
    FSearchQuery = Value;
    // In track search mode the text is only stored, and a switch to a search tab sends it.
    if (FMode == mmArtistSearch)
        FArtistSearchData->SetQuery(FSearchQuery);
    else if (FMode == mmAlbumSearch)
        FAlbumSearchData->SetQuery(FSearchQuery);
}

void TMetaDataViewsManager::SwitchToArtistSearchTab()
{
    FMode = mmArtistSearch;
    // The stored search text goes to the block of the chosen tab.
    FArtistSearchData->SetQuery(FSearchQuery);
}

void TMetaDataViewsManager::SwitchToAlbumSearchTab()
{
    FMode = mmAlbumSearch;
    FAlbumSearchData->SetQuery(FSearchQuery);
}

void TMetaDataViewsManager::SwitchToTrackSearch()
{
    // The search text no longer reaches either search block.
    FMode = mmInactive;
}

void TMetaDataViewsManager::SetArtist(const QString &Value)
{
    FArtistData->SetArtist(Value);
}

TTrackDataView *TMetaDataViewsManager::CurrentTracksView() const
{
    // Returns null on a search page, or while the page's view is not made.
    if (FActiveTab == atArtist && FArtistDataView)
        return FArtistDataView->TopTracksDataView();
    if (FActiveTab == atAlbum && FAlbumDataView)
        return FAlbumDataView->TracksDataView();
    return nullptr;
}

std::vector<TTrackDataView *> TMetaDataViewsManager::TrackViews() const
{
    // Only views already made are listed.
    std::vector<TTrackDataView *> views;
    if (FArtistDataView)
        views.push_back(FArtistDataView->TopTracksDataView());
    if (FAlbumDataView)
        views.push_back(FAlbumDataView->TracksDataView());
    return views;
}

void TMetaDataViewsManager::SetTrackRowCommands(const TTrackRowCommands &Commands)
{
    // Stored so that pages made later get them through SetUpTracks.
    FRowCommands = Commands;
    for (TTrackDataView *tracks : TrackViews())
        tracks->TracksListBox()->RowCommands = Commands;
}

void TMetaDataViewsManager::RepaintCurrentPageTrackItemByID(int AID)
{
    if (TTrackDataView *tracks = CurrentTracksView())
        tracks->TracksListBox()->RepaintItemByAID(AID);
}

void TMetaDataViewsManager::RepaintCurrentPageTracksActualItems()
{
    if (TTrackDataView *tracks = CurrentTracksView())
        tracks->TracksListBox()->RepaintActualItems();
}

TAudioPlaylist *TMetaDataViewsManager::CurrentPagePlaylist() const
{
    // From the blocks: the views need not be made.
    if (FActiveTab == atArtist)
        return FArtistData->TopTracksData().TracksData().Playlist();
    if (FActiveTab == atAlbum)
        return FAlbumData->AlbumTracksData().TracksData().Playlist();
    return nullptr;
}

void TMetaDataViewsManager::DataParamsChanged(TObject *Sender)
{
    // Maps each block to its page; a sender not among them is ignored.
    const std::pair<TObject *, TMetaDataTabControlActiveTab> pages[] = {{FArtistSearchData.get(), atArtistSearch},
        {FAlbumSearchData.get(), atAlbumSearch}, {FArtistData.get(), atArtist}, {FAlbumData.get(), atAlbum}};
    const auto page
        = std::find_if(std::begin(pages), std::end(pages), [&](const auto &P) { return P.first == Sender; });
    if (page == std::end(pages))
        return;
    // The first change of any block makes the strip and the page. For example, a click in the
    // artist search list sets the artist block, and this call then turns the tabs to the artist
    // page, records it and shows its tag.
    EnsureStrip();
    EnsurePage(page->second);
    // The tab control turns only when the page differs.
    if (page->second != FActiveTab) {
        FActiveTab = page->second;
        FSeam.TabControl->setCurrentWidget(PageWidget(FActiveTab));
        RepaintCurrentPageTracksActualItems();
    }
    if (!FRestoring) {
        // A new visit drops any position still waiting to be restored.
        FPendingScrollPage = atNone;
        FHistory.Visit(EntryOf(FActiveTab));
        UpdateHistoryControls();
    }
    RefreshTags();
}

void TMetaDataViewsManager::RefreshTags()
{
    if (!FNavigateTagsPanel)
        return;
    // The genre tag is never set here and stays empty.
    TMetaDataNavigateTagWrapper &artist = *FNavigateTagsPanel->ArtistTag();
    TMetaDataNavigateTagWrapper &album = *FNavigateTagsPanel->AlbumTag();
    switch (FActiveTab) {
    // Search pages show no artist or album tag.
    case atArtistSearch:
    case atAlbumSearch:
        artist.SetText(QString());
        album.SetText(QString());
        break;
    case atArtist:
        artist.SetText(FArtistData->Artist());
        album.SetText(QString());
        artist.SetHint(QString());
        artist.SetCloseButtonHint(MetaDataText("NTH_BackToSearch"));
        break;
    case atAlbum:
        artist.SetText(FAlbumData->Artist());
        album.SetText(FAlbumData->Title());
        artist.SetHint(MetaDataText("NTH_GoToArtist"));
        artist.SetCloseButtonHint(MetaDataText("NTH_BackToSearch"));
        album.SetHint(QString());
        album.SetCloseButtonHint(MetaDataText("NTH_CloseAlbumGoToArtist"));
        break;
    case atNone:
        return;
    }
    // The widths changed with the texts, so the tags are placed again.
    FNavigateTagsPanel->Arrange();
}

void TMetaDataViewsManager::TagClick(int TagType)
{
    // Only the artist tag acts on a click. It loads the tag's artist, which from an album page
    // turns to the artist page.
    if (TagType == nttArtist)
        FArtistData->SetArtist(FNavigateTagsPanel->ArtistTag()->Text());
}

void TMetaDataViewsManager::TagClose(int TagType)
{
    // Closing the artist tag sends the current search again: the artist search in that mode, and
    // the album search in any other mode.
    if (TagType == nttArtist) {
        // The same query again only brings its page back.
        if (FMode == mmArtistSearch)
            FArtistSearchData->SetQuery(FArtistSearchData->Query());
        else
            FAlbumSearchData->SetQuery(FAlbumSearchData->Query());
    } else if (TagType == nttAlbum)
        FArtistData->SetArtist(FNavigateTagsPanel->ArtistTag()->Text());
}

bool TMetaDataViewsManager::event(QEvent *Event)
{
    // A change of language rereads the tag hints and the Back and Forward texts, and the event
    // still passes on.
    if (Event->type() == WM_LOCALIZATIONCHANGED) {
        RefreshTags();
        UpdateHistoryControls();
    }
    return QObject::event(Event);
}
