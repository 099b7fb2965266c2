/*
 * Shows the site's audio lists as rows over a TCustomVKAudioData, which the list hooks on SetData
 * and unhooks when the data is replaced or the list is destroyed. Row indices map through the data
 * to playlist positions: playing hands the data's playlist to the player, while saving and adding
 * to My Music go through the request procedures and the data. TVKAudioListBox pages in more tracks
 * when scrolled to the bottom, or when the rows do not fill the surface, asking once per row
 * count. Each row lays out its right side from the right edge (download, duration, My Music
 * button) and crops the title to the space left; the composite row also shows searches that are
 * pending, running or failed.
 */
#include "ui/tracklists/TVKAudioListBoxUnit.h"

#include "playback/TAudioPlayerUnit.h"
#include "tracks/lists/TVKAudioDataUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/animations/TLoadingAnimationUnit.h"
#include "ui/animations/TVirtualAddTrackAnimationUnit.h"
#include "ui/tracklists/TLoadingIndicatorUnit.h"

#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int RowButtonSize = 20;
constexpr int TitleX = 32;
// Between the title and whatever is right of it.
constexpr int TitleGap = 6;
constexpr int DownloadWidth = 24;
constexpr int DownloadRightMargin = 5;
constexpr int IndicatorRightMargin = 3;
// Keeps the duration 4 pixels clear of the download button: 24 + 5 + 4 = 33 pixels from the right
// edge.
constexpr int DurationRightMargin = DownloadWidth + DownloadRightMargin + 4;
constexpr int AnimationViewWidth = 60;

TVirtualShapeAnimation *RunningAnimation(std::type_index ClassType, int ID)
{
    TVirtualShapeAnimation *animation = nullptr;
    // An ID of 0 is taken as none without asking the table; otherwise the table is asked for a
    // running animation of that class.
    if (ID == 0 || !GetInstance<TVirtualShapeAnimationTable>()->TryGetAnimation(ClassType, ID, animation))
        return nullptr;
    return animation;
}

// The surface of a list inside a page, filling its parent.
QWidget *NewPageSurface(QWidget *Parent)
{
    auto *surface = new QWidget(Parent);
    QLayout *layout = Parent->layout();
    // An existing layout of the parent is reused; otherwise a margin-free vertical layout is made
    // so that the surface fills the parent.
    if (!layout) {
        layout = new QVBoxLayout(Parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(surface);
    return surface;
}

} // namespace

// TCustomVKAudioListBox

TCustomVKAudioListBox::~TCustomVKAudioListBox()
{
    // The data's callbacks capture this list, so they are cleared before it goes.
    UnhookData(FData);
}

void TCustomVKAudioListBox::SetData(TCustomVKAudioData *AData)
{
    // The old data is unhooked first, so its changes no longer reach this list.
    UnhookData(FData);
    FData = AData;
    HookData(FData);
    // Rebuilds the rows for the new data, or for none when AData is null.
    RefreshData();
}

int TCustomVKAudioListBox::GetItemsCount() const
{
    return FData ? FData->Count() : 0;
}

TVKAudioTrackViewData *TCustomVKAudioListBox::VKTrack(int Index) const
{
    if (Index < 0 || Index >= GetItemsCount())
        return nullptr;
    // Only rows of exactly this class are the site's tracks.
    TCustomAudioTrackViewData *track = FData->getTrack(Index);
    // An exact typeid match, so a class derived from the site's track type also gives null.
    return typeid(*track) == typeid(TVKAudioTrackViewData) ? static_cast<TVKAudioTrackViewData *>(track) : nullptr;
}

void TCustomVKAudioListBox::RepaintItemByAID(int AID)
{
    // Every row in view with that AID repaints, however many there are.
    for (auto *panel : ActualItems())
        if (const auto *track = VKTrack(panel->Index()); track && track->AID == AID)
            panel->Repaint();
}

bool TCustomVKAudioListBox::IsPlayingItem(int Index) const
{
    if (!FData || !AudioPlayer || Index < 0 || Index >= GetItemsCount())
        return false;
    // A track with no playlist item never counts as playing.
    const TCustomPlaylistItem *item = FData->GetPlaylistItemByTrackIndex(Index);
    return item && item->EqualsTo(AudioPlayer->CurrentPlaylistItem());
}

void TCustomVKAudioListBox::PlayItem(int Index)
{
    if (!FData || !AudioPlayer)
        return;
    // The playing row toggles pause, so clicking it never restarts the track.
    if (IsPlayingItem(Index)) {
        AudioPlayer->PauseOrResume();
        return;
    }
    const int position = FData->TrackIndexToPlaylistIndex(Index);
    // A track with no playlist place cannot play and is ignored.
    if (position < 0)
        return;
    // The playlist is set before Play, so position refers to this list's playlist.
    AudioPlayer->SetPlaylist(FData->Playlist());
    AudioPlayer->Play(position);
}

TRowTrack TCustomVKAudioListBox::RowTrack(int Index) const
{
    // Out of range gives an empty artist and title, which ShowRowMenu treats as a heading.
    if (Index < 0 || Index >= GetItemsCount())
        return {};
    const TCustomAudioTrackViewData *track = FData->getTrack(Index);
    return {track->Artist, track->Title};
}

const TCustomPlaylistItem *TCustomVKAudioListBox::RowPlaylistItem(int Index) const
{
    return FData && Index >= 0 && Index < GetItemsCount() ? FData->GetPlaylistItemByTrackIndex(Index) : nullptr;
}

void TCustomVKAudioListBox::SaveItem(int Index)
{
    // Without data, or without a playlist place, nothing is saved; otherwise the request gets the
    // playlist item at that place.
    const int position = FData ? FData->TrackIndexToPlaylistIndex(Index) : -1;
    if (!FSaveTrackRequestProc || position < 0)
        return;
    FSaveTrackRequestProc(*FData->Playlist()->getItem(position));
}

void TCustomVKAudioListBox::AddItemToMyMusic(int Index)
{
    if (FData)
        FData->AddToMyMusic(Index);
}

void TCustomVKAudioListBox::AddButtonActions(QMenu &Menu, int Index)
{
    const TVKAudioTrackViewData *track = VKTrack(Index);
    if (!track)
        return;
    // With no state procedure every track counts as not found.
    TTrackState state = tsNotFound;
    int percent = 0;
    if (FGetTrackStateRequestProc)
        FGetTrackStateRequestProc(track->AID, track->OwnerID, state, percent);
    // As the row's button: only a track neither saved nor on its way.
    if (FSaveTrackRequestProc && state == tsNotFound && FData->TrackIndexToPlaylistIndex(Index) >= 0)
        AddRowAction(Menu, QStringLiteral("ALCI_DownloadButton_Hint"), [this, Index] { SaveItem(Index); });
    // A virtual step, so that the user's own list can offer delete instead of add.
    AddMyMusicAction(Menu, Index);
}

void TCustomVKAudioListBox::AddMyMusicAction(QMenu &Menu, int Index)
{
    // A track already added gets no entry.
    if (!FData->IsTrackAddedToMyMusic(Index))
        AddRowAction(Menu, QStringLiteral("ALCI_AddToMyMusicButton_Hint"), [this, Index] { AddItemToMyMusic(Index); });
}

// TVKAudioListBox

TVKAudioListBox::TVKAudioListBox(QObject *Owner, QAbstractScrollArea *AScrollControl,
    TDynamicListPanelClass APanelClass, QScrollBar *AScrollBar, QWidget *AScrollBox) :
      TCustomVKAudioListBox(Owner, AScrollControl, std::move(APanelClass), AScrollBar, AScrollBox)
{
    // Every scroll bar change checks whether the bottom has been reached.
    AfterScrollBarChange = [this](TObject *) { CheckNextPage(); };
}

TVKAudioData *TVKAudioListBox::Data() const
{
    return static_cast<TVKAudioData *>(TCustomVKAudioListBox::Data());
}

void TVKAudioListBox::SetData(TVKAudioData *AData)
{
    // Reset to -1 so that the new data may ask for a page even at the same row count as before.
    FUnfilledAskedCount = -1;
    TCustomVKAudioListBox::SetData(AData);
    CheckUnfilledList();
}

void TVKAudioListBox::CheckNextPage()
{
    // Rows that fit have no end to scroll to (CheckUnfilledList).
    if (!Data() || !ScrollBar() || TotalItemsHeight() <= SurfaceHeight() || ScrollBar()->maximum() <= 0)
        return;
    // Only the exact bottom asks for the next page.
    if (ScrollBar()->value() == ScrollBar()->maximum())
        Data()->NextPage();
}

void TVKAudioListBox::CheckUnfilledList()
{
    // Asks again only when the count has changed since the last ask: 10 fitting rows ask once, and
    // only after a page brings 15 rows that still fit does it ask again; an empty list never asks.
    if (!Data() || ItemsCount() == 0 || TotalItemsHeight() > SurfaceHeight() || ItemsCount() == FUnfilledAskedCount)
        return;
    FUnfilledAskedCount = ItemsCount();
    Data()->NextPage();
}

void TVKAudioListBox::DataChanged(bool IsCurrentDataUpdated)
{
    // New data resets the count, so its first fitting page may ask.
    if (!IsCurrentDataUpdated)
        FUnfilledAskedCount = -1;
    TCustomVKAudioListBox::DataChanged(IsCurrentDataUpdated);
    // After the base has handled the change, the new row count may still leave the surface
    // unfilled.
    CheckUnfilledList();
}

bool TVKAudioListBox::eventFilter(QObject *Watched, QEvent *Event)
{
    // The base filter runs first; a resize only adds the check and does not change whether the
    // event counts as handled.
    const bool handled = TCustomVKAudioListBox::eventFilter(Watched, Event);
    // A taller surface may now show every row with room to spare.
    if (Watched == ScrollBox() && Event->type() == QEvent::Resize)
        CheckUnfilledList();
    return handled;
}

// The typed lists

TVKUserAudioData *TVKUserAudioListBox::Data() const
{
    return static_cast<TVKUserAudioData *>(TVKAudioListBox::Data());
}

void TVKUserAudioListBox::SetData(TVKUserAudioData *AData)
{
    TVKAudioListBox::SetData(AData);
}

void TVKUserAudioListBox::AddMyMusicAction(QMenu &Menu, int Index)
{
    // Without OnDeleteFromMyMusic the user's list offers no My Music entry at all, not even add.
    if (OnDeleteFromMyMusic)
        AddRowAction(Menu, QStringLiteral("ALCI_DeleteFromMyMusicButton_Hint"), [this, Index] {
            RemoveItem(Index);
        })->setShortcut(QKeySequence::Delete);
}

void TVKUserAudioListBox::RemoveItem(int Index)
{
    // Only rows of the site's own track type reach OnDeleteFromMyMusic; Delete on any other row
    // does nothing.
    if (OnDeleteFromMyMusic && VKTrack(Index))
        OnDeleteFromMyMusic(Index);
}

TVKSearchAudioData *TVKSearchAudioListBox::Data() const
{
    return static_cast<TVKSearchAudioData *>(TVKAudioListBox::Data());
}

void TVKSearchAudioListBox::SetData(TVKSearchAudioData *AData)
{
    TVKAudioListBox::SetData(AData);
}

TVKCompositeAudioData *TVKCompositeAudioListBox::Data() const
{
    return static_cast<TVKCompositeAudioData *>(TCustomVKAudioListBox::Data());
}

void TVKCompositeAudioListBox::SetData(TVKCompositeAudioData *AData)
{
    TCustomVKAudioListBox::SetData(AData);
}

TMetaVKCompositeAudioListBox::TMetaVKCompositeAudioListBox(
    QObject *AOwner, QAbstractScrollArea *AScrollControl, QWidget *AControlsParent) :
      TVKCompositeAudioListBox(AOwner, AScrollControl, PanelClassOf<TVKCompositeAudioListBoxItem>(), nullptr,
          NewPageSurface(AControlsParent))
{
    // The list gets a scroll bar that stays hidden.
    auto *scrollBar = new QScrollBar(Qt::Vertical, ScrollBox());
    scrollBar->hide();
    SetScrollBar(scrollBar);
    // 32-pixel rows, which centre the 20-pixel play button placed at 6 (6 + 20 + 6 = 32).
    SetItemHeight(32);
    InitializeWhenShown();
}

// TVKAudioListBoxItem

TVKAudioListBoxItem::TVKAudioListBoxItem(TDynamicListBox *AListBox) :
      TQelmListBoxItem(AListBox), PlayButton(new TDynamicListButton(this)),
      DownloadButton(new TDynamicListButton(this)), MyMusicButton(new TDynamicListButton(this)),
      MyMusicAnimationView(new TVirtualShapeAnimationView(this)), TitleLabel(new TDynamicListLabel(this)),
      DurationLabel(new TDynamicListLabel(this)), LoadingIndicator(new TLoadingIndicator(this))
{
    // The buttons take no focus, so the keyboard stays on the list's surface.
    for (auto *button : {PlayButton, DownloadButton, MyMusicButton})
        button->setFocusPolicy(Qt::NoFocus);
    PlayButton->setGeometry(6, 6, RowButtonSize, RowButtonSize);
    SetStyleLookup(PlayButton, QStringLiteral("playtrackButtonstyle"));
    SetStyleLookup(DownloadButton, QStringLiteral("downloadButtonstyle"));
    SetStyleLookup(MyMusicButton, QStringLiteral("addtrackButtonstyle"));
    MyMusicButton->hide();
    MyMusicAnimationView->hide();
    LoadingIndicator->hide();
    for (auto *label : {TitleLabel, DurationLabel}) {
        QFont font = label->font();
        // Both labels get a 14-pixel font.
        font.setPixelSize(14);
        label->setFont(font);
    }
    SetStyleLookup(TitleLabel, QStringLiteral("tracktextstyle"));
    SetStyleLookup(DurationLabel, QStringLiteral("durationLabelstyle"));
    // Index() is read when the button is clicked, not when it is connected, so the click acts on
    // the row the panel shows at that moment.
    connect(PlayButton, &QPushButton::clicked, this, [this] { ListBox()->PlayItem(Index()); });
    connect(DownloadButton, &QPushButton::clicked, this, [this] { ListBox()->SaveItem(Index()); });
    connect(MyMusicButton, &QPushButton::clicked, this, [this] { MyMusicButtonClick(); });
}

void TVKAudioListBoxItem::LayoutRightSide()
{
    const int w = width();
    const int h = height();
    // Laid out from the right edge: a width of 400 puts the download button at x 371, and the
    // duration ends at 367 (400 - 33).
    DownloadButton->setGeometry(w - DownloadRightMargin - DownloadWidth, (h - 24) / 2, DownloadWidth, 24);
    LoadingIndicator->move(w - IndicatorRightMargin - LoadingIndicator->width(), (h - LoadingIndicator->height()) / 2);
    DurationLabel->move(w - DurationRightMargin - DurationLabel->width(), (h - DurationLabel->height()) / 2);
    // The My Music button sits just left of the duration, its animation
    // reaching 20 pixels further right.
    const int buttonX = DurationLabel->x() - 4 - RowButtonSize;
    MyMusicButton->setGeometry(buttonX, (h - RowButtonSize) / 2, RowButtonSize, RowButtonSize);
    MyMusicAnimationView->setGeometry(
        buttonX + RowButtonSize + 20 - AnimationViewWidth, (h - RowButtonSize) / 2, AnimationViewWidth, RowButtonSize);
}

void TVKAudioListBoxItem::SetTitle(const QString &Text, int Limit)
{
    // The title starts at x 32 and may run to 6 pixels before Limit: a Limit of 306 leaves 268
    // pixels.
    TitleLabel->ShowCropped(Text, TitleX, Limit - TitleGap - TitleX);
}

void TVKAudioListBoxItem::UpdateContent()
{
    // A row whose track is not of the site's type is left as it is.
    if (const auto *track = ListBox()->VKTrack(Index()))
        PaintTrack(*track);
}

void TVKAudioListBoxItem::PaintTrack(const TVKAudioTrackViewData &Track)
{
    PlayButton->show();
    // Playable means the track has a playlist place; otherwise the play button is disabled.
    const QString playState = UpdatePlayControls(PlayButton, DurationLabel, TitleLabel,
        ListBox()->IsPlayingItem(Index()), ListBox()->Data()->TrackIndexToPlaylistIndex(Index()) >= 0, Track.Duration);
    // Comes after UpdatePlayControls, which resized the duration label to its new text.
    LayoutRightSide();
    UpdateMyMusicButton(Track);
    const QString downloadState = UpdateDownload(Track);
    // The title stops at whatever lies leftmost: the duration, the My Music button under the
    // pointer, or its animation.
    int limit = DurationLabel->x();
    if (!MyMusicButton->isHidden())
        limit = MyMusicButton->x();
    if (!MyMusicAnimationView->isHidden())
        limit = std::min(limit, MyMusicAnimationView->x());
    const QString text = TrackText(Track.Artist, Track.Title);
    SetTitle(text, limit);
    UpdateBackground();
    // The play state, then the download state, each left out when empty.
    SetAccessibleRowName(text, {playState, downloadState});
}

void TVKAudioListBoxItem::UpdateMyMusicButton(const TVKAudioTrackViewData &Track)
{
    const TCustomVKAudioData *audioData = ListBox()->Data();
    QString style;
    QString hint;
    // In the user's own list the button deletes; elsewhere it adds, or shows the track as already
    // added.
    if (dynamic_cast<const TVKUserAudioData *>(audioData)) {
        style = QStringLiteral("deltrackButtonstyle");
        hint = QStringLiteral("ALCI_DeleteFromMyMusicButton_Hint");
    } else if (audioData->IsTrackAddedToMyMusic(Index())) {
        style = QStringLiteral("addedtrackButtonstyle");
        hint = QStringLiteral("ALCI_AddedToMyMusicButton_Hint");
    } else {
        style = QStringLiteral("addtrackButtonstyle");
        hint = QStringLiteral("ALCI_AddToMyMusicButton_Hint");
    }
    SetStyleLookupIfChanged(MyMusicButton, style);
    MyMusicButton->setAccessibleName(LocalizedText(hint));
    // The button shows only while the pointer is over the row.
    MyMusicButton->setVisible(IsMouseIn());
    auto *animation = static_cast<TVirtualAddTrackAnimation *>(
        RunningAnimation(typeid(TVirtualAddTrackAnimation), Track.AddTrackAnimationID));
    // Without a running animation only the view is hidden; the button keeps the visibility set
    // above.
    if (!animation) {
        MyMusicAnimationView->hide();
        return;
    }
    animation->AttachView(MyMusicAnimationView);
    MyMusicAnimationView->show();
    animation->SetIsMouseIn(IsMouseIn());
    // While the animation is not stopped the button is hidden and the animation takes its place.
    if (animation->State() != asStopped)
        MyMusicButton->hide();
}

QString TVKAudioListBoxItem::UpdateDownload(const TCustomVKAudioTrackViewData &Track)
{
    DownloadButton->setAccessibleName(LocalizedText(QStringLiteral("ALCI_DownloadButton_Hint")));
    const auto &stateOf = ListBox()->GetTrackStateRequestProc();
    TTrackState state = tsNotFound;
    int percent = 0;
    if (stateOf)
        stateOf(Track.AID, Track.OwnerID, state, percent);
    // Saved or loading: the indicator replaces the button, shows the percent, and its state goes
    // into the row's name.
    if (state != tsNotFound) {
        DownloadButton->hide();
        LoadingIndicator->SetValue(percent);
        LoadingIndicator->show();
        return LocalizedText(state == tsSaved ? QStringLiteral("ALCI_DownloadedState_Text")
                                              : QStringLiteral("ALCI_DownloadingState_Text"));
    }
    LoadingIndicator->hide();
    DownloadButton->show();
    // Without a state procedure the button shows but is disabled.
    DownloadButton->setEnabled(bool(stateOf));
    return QString();
}

void TVKAudioListBoxItem::DoClick()
{
    TQelmListBoxItem::DoClick();
    // After the base click has made the row active, it plays the row, or pauses it when it is
    // already playing.
    ListBox()->PlayItem(Index());
}

void TVKAudioListBoxItem::MyMusicButtonClick()
{
    const QString style = GetStyleLookup(MyMusicButton);
    // The action follows the style UpdateMyMusicButton last set; the added style does nothing on
    // click.
    if (style == u"addtrackButtonstyle") {
        ListBox()->AddItemToMyMusic(Index());
    } else if (style == u"deltrackButtonstyle") {
        // Only the user's own list shows this style; the window asks first.
        if (auto *list = qobject_cast<TVKUserAudioListBox *>(ListBox()))
            list->RemoveItem(Index());
    }
}

// TCompositeItemsBGData

TCompositeItemsBGData::TCompositeItemsBGData() :
      FlatItemBackgroundBitmap(StyleBitmap(QStringLiteral("flatitembackgroundbitmap"))),
      FlatActiveItemBackgroundBitmap(StyleBitmap(QStringLiteral("activeflatitembackgroundbitmap"))),
      FlatPlayingItemBackgroundBitmap(StyleBitmap(QStringLiteral("playingflatitembackgroundbitmap")))
{
}

// TVKCompositeAudioListBoxItem

TVKCompositeAudioListBoxItem::TVKCompositeAudioListBoxItem(TDynamicListBox *AListBox) :
      TVKAudioListBoxItem(AListBox), UnavailableTrackIndicator(new QLabel(this)),
      LoadingAnimationView(new TVirtualShapeAnimationView(this))
{
    GetInstance<TCompositeItemsBGData>();
    SetStyleLookup(UnavailableTrackIndicator, QStringLiteral("notfoundtrackPanelstyle"));
    UnavailableTrackIndicator->setGeometry(8, 8, 16, 16);
    UnavailableTrackIndicator->setFocusPolicy(Qt::NoFocus);
    UnavailableTrackIndicator->hide();
    LoadingAnimationView->setGeometry(7, 7, 18, 18);
    LoadingAnimationView->hide();
}

QPixmap TVKCompositeAudioListBoxItem::BackgroundBitmap() const
{
    const auto *bitmaps = GetInstance<TCompositeItemsBGData>();
    if (PaintedAsPlaying())
        return bitmaps->FlatPlayingItemBackgroundBitmap;
    // Flat bitmaps stand in for the shared row bitmaps, with the same playing-before-hover order.
    return IsMouseIn() ? bitmaps->FlatActiveItemBackgroundBitmap : bitmaps->FlatItemBackgroundBitmap;
}

void TVKCompositeAudioListBoxItem::UpdateContent()
{
    // Both are hidden first, since a reused panel may have shown them for another row.
    UnavailableTrackIndicator->hide();
    LoadingAnimationView->hide();
    // A found track is drawn as in the plain list.
    if (ListBox()->VKTrack(Index())) {
        TVKAudioListBoxItem::UpdateContent();
        return;
    }
    const auto *item = dynamic_cast<const TCompositeAudioDataItemViewData *>(ListBox()->Data()->getTrack(Index()));
    // Neither a site track nor a composite item: the row keeps its other contents as they were.
    if (!item)
        return;
    // Not playing and not playable: this sets the plain duration and styles; its result is empty
    // and is not used.
    UpdatePlayControls(PlayButton, DurationLabel, TitleLabel, false, false, item->Duration);
    // The hidden play button leaves its place to the unavailable indicator or the search
    // animation.
    PlayButton->hide();
    QString state;
    const bool searching = item->State == TCompositeAudioDataItemState::cdiSearching;
    if (searching) {
        state = LocalizedText(QStringLiteral("ALCI_SearchingState_Text"));
        if (auto *animation = RunningAnimation(typeid(TVirtualLoadingAnimation), item->LoadingAnimationID)) {
            animation->AttachView(LoadingAnimationView);
            LoadingAnimationView->show();
        }
    } else if (item->State != TCompositeAudioDataItemState::cdiPending) {
        state = LocalizedText(item->State == TCompositeAudioDataItemState::cdiError
                ? QStringLiteral("EM_TrackSearchError")
                : QStringLiteral("EM_TrackNotFoundVK"));
        UnavailableTrackIndicator->setProperty(HintProperty, state);
        UnavailableTrackIndicator->setAccessibleName(state);
        UnavailableTrackIndicator->show();
    }
    // A track the site may still have reads as usual; one it lacks is dimmed.
    const QString textStyle = searching || item->State == TCompositeAudioDataItemState::cdiPending
        ? QStringLiteral("tracktextstyle")
        : QStringLiteral("unavailabletracktextstyle");
    SetStyleLookupIfChanged(DurationLabel, textStyle);
    SetStyleLookupIfChanged(TitleLabel, textStyle);
    // Styled and sized before LayoutRightSide, which right-aligns the label by its width.
    DurationLabel->adjustSize();
    LayoutRightSide();
    MyMusicButton->hide();
    MyMusicAnimationView->hide();
    LoadingIndicator->hide();
    DownloadButton->show();
    // The download button shows but is disabled.
    DownloadButton->setEnabled(false);
    const QString text = TrackText(item->Artist, item->Title);
    // The title runs up to the duration, since the My Music button and its animation are hidden.
    SetTitle(text, DurationLabel->x());
    UpdateBackground();
    SetAccessibleRowName(text, {state});
}
