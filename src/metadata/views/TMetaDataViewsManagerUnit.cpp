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
    auto *layout = new QHBoxLayout(Page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *surface = new QWidget(Page);
    surface->setObjectName(Page->objectName() + QStringLiteral("ListBoxSurface"));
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
      FNavigateTagsPanel(new TMetaDataNavigateTagsPanelWrapper(this, ASeam.NavigateTagsRectangle))
{
    const auto [artistSurface, artistScrollBar] = NewListPlace(ASeam.ArtistSearchPage);
    FArtistSearchListBox = new TLastFMArtistSearchListBox(this, artistScrollBar, artistSurface);
    FArtistSearchListBox->SetData(FArtistSearchData.get());
    FArtistSearchListBox->OnItemClick
        = [this](int Index) { FArtistData->SetArtist(FArtistSearchData->getItem(Index).Name); };
    const auto [albumSurface, albumScrollBar] = NewListPlace(ASeam.AlbumSearchPage);
    FAlbumSearchListBox = new TLastFMAlbumSearchListBox(this, albumScrollBar, albumSurface);
    FAlbumSearchListBox->SetData(FAlbumSearchData.get());
    FAlbumSearchListBox->OnItemClick = [this](int Index) {
        const TAlbumsDataItem &album = FAlbumSearchData->getItem(Index);
        FAlbumData->SetAlbum(album.Artist, album.Title);
    };
    // A failed search asked again is sent again.
    FArtistSearchListBox->ContentCover()->OnRetry = [this] { FArtistSearchData->SetQuery(FArtistSearchData->Query()); };
    FAlbumSearchListBox->ContentCover()->OnRetry = [this] { FAlbumSearchData->SetQuery(FAlbumSearchData->Query()); };

    FArtistDataView = new TArtistDataView(this, ASeam.ArtistPage);
    FArtistDataView->SetData(FArtistData.get());
    // The album's own artist: the strip may still show an earlier artist's albums.
    FArtistDataView->TopAlbumsView()->OnItemClick = [this](int Index) {
        const TAlbumsDataItem &album = FArtistData->TopAlbumsData().getItem(Index);
        FAlbumData->SetAlbum(album.Artist, album.Title);
    };
    FAlbumDataView = new TAlbumDataView(this, ASeam.AlbumPage);
    FAlbumDataView->SetData(FAlbumData.get());
    FArtistData->TopTracksData().TracksData().Animations = AAnimations;
    FAlbumData->AlbumTracksData().TracksData().Animations = AAnimations;
    for (TTrackDataView *tracks : {FArtistDataView->TopTracksDataView(), FAlbumDataView->TracksDataView()}) {
        tracks->TracksListBox()->SetGetTrackStateRequestProc(AGetTrackStateRequestProc);
        tracks->TracksListBox()->SetSaveTrackRequestProc(ASaveTrackRequestProc);
    }

    for (TMetaDataBlock *block : std::initializer_list<TMetaDataBlock *> {
             FArtistSearchData.get(), FAlbumSearchData.get(), FArtistData.get(), FAlbumData.get()})
        block->OnDataParamsChanged = [this](TObject *Sender) { DataParamsChanged(Sender); };
    FArtistSearchData->SetState(mdsCleared);
    FAlbumSearchData->SetState(mdsCleared);

    FNavigateTagsPanel->OnTagClick = [this](TNavigateTagType TagType) { TagClick(TagType); };
    FNavigateTagsPanel->OnTagClose = [this](TNavigateTagType TagType) { TagClose(TagType); };

    for (TMetaDataTabControlActiveTab page : {atArtistSearch, atAlbumSearch, atArtist, atAlbum}) {
        QScrollBar *bar = PageScrollBar(page);
        connect(bar, &QScrollBar::valueChanged, this, [this, page] { PageScrolled(page); });
        connect(bar, &QScrollBar::rangeChanged, this, [this, page] {
            if (page == FPendingScrollPage)
                ApplyPendingScroll();
        });
    }
    NewHistoryControls();
}

void TMetaDataViewsManager::NewHistoryControls()
{
    // Beside the tag strip, in its place in the window; they stay when the strip hides.
    QWidget *tags = FSeam.NavigateTagsRectangle;
    FHistoryRow = new QWidget(tags->parentWidget());
    FHistoryRow->setObjectName(QStringLiteral("MetaDataHistoryRow"));
    if (QLayout *layout = tags->parentWidget() ? tags->parentWidget()->layout() : nullptr)
        delete layout->replaceWidget(tags, FHistoryRow);
    auto *row = new QHBoxLayout(FHistoryRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Their chevrons come with the style, by these names.
    const auto button = [&](const char *Name, bool (TMetaDataViewsManager::*Go)()) {
        auto *control = new QToolButton(FHistoryRow);
        control->setObjectName(QString::fromLatin1(Name));
        control->setAutoRaise(true);
        control->setFocusPolicy(Qt::StrongFocus);
        connect(control, &QToolButton::clicked, this, Application::Guarded([this, Go] { (this->*Go)(); }));
        row->addWidget(control, 0, Qt::AlignVCenter);
        return control;
    };
    FBackButton = button("MetaDataBackButton", &TMetaDataViewsManager::Back);
    FForwardButton = button("MetaDataForwardButton", &TMetaDataViewsManager::Forward);
    row->addWidget(tags, 1);
    // Wherever the focus is among the pages and the strip.
    QWidget *area = FSeam.TabControl->parentWidget() ? FSeam.TabControl->parentWidget() : FSeam.TabControl;
    const auto shortcut = [&](QKeyCombination Keys, bool (TMetaDataViewsManager::*Go)()) {
        auto *control = new QShortcut(QKeySequence(Keys), area);
        control->setContext(Qt::WidgetWithChildrenShortcut);
        connect(control, &QShortcut::activated, this, Application::Guarded([this, Go] { (this->*Go)(); }));
    };
    shortcut(Qt::ALT | Qt::Key_Left, &TMetaDataViewsManager::Back);
    shortcut(Qt::ALT | Qt::Key_Right, &TMetaDataViewsManager::Forward);
    qApp->installEventFilter(this);
    UpdateHistoryControls();
}

QToolButton *TMetaDataViewsManager::BackButton() const
{
    return FBackButton.data();
}

QToolButton *TMetaDataViewsManager::ForwardButton() const
{
    return FForwardButton.data();
}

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
    if (FHistoryRow)
        FHistoryRow->setVisible(
            FHistory.CanGoBack() || FHistory.CanGoForward() || !FSeam.NavigateTagsRectangle->isHidden());
}

bool TMetaDataViewsManager::eventFilter(QObject *Watched, QEvent *Event)
{
    // The strip shows and hides inside the row, hidden or not.
    if (Watched == FSeam.NavigateTagsRectangle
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
    const TMetaDataHistoryEntry entry = *Entry;
    FRestoring = true;
    switch (entry.Page) {
    case atArtistSearch:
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
    FPendingScrollPage = entry.Page;
    FPendingScroll = entry.Scroll;
    ApplyPendingScroll();
    UpdateHistoryControls();
    return true;
}

TMetaDataHistoryEntry TMetaDataViewsManager::EntryOf(TMetaDataTabControlActiveTab Page) const
{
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
    entry.Scroll = PageScrollBar(Page)->value();
    return entry;
}

QScrollBar *TMetaDataViewsManager::PageScrollBar(TMetaDataTabControlActiveTab Page) const
{
    switch (Page) {
    case atArtistSearch:
        return FArtistSearchListBox->ScrollBar();
    case atAlbumSearch:
        return FAlbumSearchListBox->ScrollBar();
    case atArtist:
        return FArtistDataView->ContentScrollBox()->verticalScrollBar();
    default:
        return FAlbumDataView->ContentScrollBox()->verticalScrollBar();
    }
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
    if (FPendingScrollPage == atNone)
        return;
    QScrollBar *bar = PageScrollBar(FPendingScrollPage);
    FApplyingScroll = true;
    bar->setValue(std::min(FPendingScroll, bar->maximum()));
    FApplyingScroll = false;
    if (bar->value() == FPendingScroll)
        FPendingScrollPage = atNone;
}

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
    if (Value == FSearchQuery)
        return;
    FSearchQuery = Value;
    if (FMode == mmArtistSearch)
        FArtistSearchData->SetQuery(FSearchQuery);
    else if (FMode == mmAlbumSearch)
        FAlbumSearchData->SetQuery(FSearchQuery);
}

void TMetaDataViewsManager::SwitchToArtistSearchTab()
{
    FMode = mmArtistSearch;
    FArtistSearchData->SetQuery(FSearchQuery);
}

void TMetaDataViewsManager::SwitchToAlbumSearchTab()
{
    FMode = mmAlbumSearch;
    FAlbumSearchData->SetQuery(FSearchQuery);
}

void TMetaDataViewsManager::SwitchToTrackSearch()
{
    FMode = mmInactive;
}

void TMetaDataViewsManager::SetArtist(const QString &Value)
{
    FArtistData->SetArtist(Value);
}

TTrackDataView *TMetaDataViewsManager::CurrentTracksView() const
{
    if (FActiveTab == atArtist)
        return FArtistDataView->TopTracksDataView();
    if (FActiveTab == atAlbum)
        return FAlbumDataView->TracksDataView();
    return nullptr;
}

void TMetaDataViewsManager::SetTrackRowCommands(const TTrackRowCommands &Commands)
{
    for (TTrackDataView *tracks : {FArtistDataView->TopTracksDataView(), FAlbumDataView->TracksDataView()})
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
    TTrackDataView *tracks = CurrentTracksView();
    return tracks && tracks->TracksData() ? tracks->TracksData()->TracksData().Playlist() : nullptr;
}

void TMetaDataViewsManager::DataParamsChanged(TObject *Sender)
{
    const std::pair<TObject *, TMetaDataTabControlActiveTab> pages[] = {{FArtistSearchData.get(), atArtistSearch},
        {FAlbumSearchData.get(), atAlbumSearch}, {FArtistData.get(), atArtist}, {FAlbumData.get(), atAlbum}};
    const auto page
        = std::find_if(std::begin(pages), std::end(pages), [&](const auto &P) { return P.first == Sender; });
    if (page == std::end(pages))
        return;
    if (page->second != FActiveTab) {
        FActiveTab = page->second;
        QWidget *const widgets[]
            = {FSeam.ArtistSearchPage, nullptr, FSeam.AlbumSearchPage, FSeam.ArtistPage, FSeam.AlbumPage};
        FSeam.TabControl->setCurrentWidget(widgets[FActiveTab]);
        RepaintCurrentPageTracksActualItems();
    }
    if (!FRestoring) {
        FPendingScrollPage = atNone;
        FHistory.Visit(EntryOf(FActiveTab));
        UpdateHistoryControls();
    }
    RefreshTags();
}

void TMetaDataViewsManager::RefreshTags()
{
    TMetaDataNavigateTagWrapper &artist = *FNavigateTagsPanel->ArtistTag();
    TMetaDataNavigateTagWrapper &album = *FNavigateTagsPanel->AlbumTag();
    switch (FActiveTab) {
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
    FNavigateTagsPanel->Arrange();
}

void TMetaDataViewsManager::TagClick(int TagType)
{
    if (TagType == nttArtist)
        FArtistData->SetArtist(FNavigateTagsPanel->ArtistTag()->Text());
}

void TMetaDataViewsManager::TagClose(int TagType)
{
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
    if (Event->type() == WM_LOCALIZATIONCHANGED) {
        RefreshTags();
        UpdateHistoryControls();
    }
    return QObject::event(Event);
}
