/*
 * Builds and runs the application's main window. It owns the web, API and Last.fm clients, the
 * saved-tracks database, the track lists and their views, and it wires player, download and
 * sign-in events to the controls. FormCreate sets things up in a fixed order: database, clients,
 * controls, settings, player events, window state and the restored session. Sign-in waits until
 * after the first frame and the network library load. Playback is shown through FPlayerBars, the
 * main bar and the pop-up's bar. FHandlePlayingTrackBarChange and FSyncingVolume keep the form's
 * own slider moves from coming back as seeks or volume changes. Closing asks about running
 * downloads, stores state, detaches the player and quits. The destructor deletes views before data
 * and data before clients.
 */
#include "app/shell/TMainFormUnit.h"

#include "app/control/TPlayerControllerUnit.h"
#include "app/helpers/TQelmPathManagerUnit.h"
#include "app/helpers/TVersionInfoUnit.h"
#include "app/helpers/TextUtilsUnit.h"
#include "app/shell/DownloadFailureTextUnit.h"
#include "app/shell/TDropHighlightUnit.h"
#include "app/shell/TLastFMArtistImageSourceUnit.h"
#include "app/shell/TListAnimationsUnit.h"
#include "app/shell/TMainFormTooltipUnit.h"
#include "app/shell/TPlaylistPopupUnit.h"
#include "app/shell/TWindowNoteUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "lastfm/TLastFMAPIRequestManagerUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "metadata/pages/TAlbumDataUnit.h"
#include "metadata/pages/TArtistDataUnit.h"
#include "metadata/views/TLastFMSearchListBoxUnit.h"
#include "metadata/views/TMetaDataViewsManagerUnit.h"
#include "platform/ShellUnit.h"
#include "platform/TNetworkLibraryLoadUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "playback/TLocalFilesUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "tracks/lists/TLocalAudioDataUnit.h"
#include "tracks/lists/TSavedTracksDataSetUnit.h"
#include "tracks/lists/TVKAudioDataUnit.h"
#include "ui/AccessibleControlsUnit.h"
#include "ui/FirstFrameUnit.h"
#include "ui/StyledControlsUnit.h"
#include "ui/animations/TLoadingAnimationUnit.h"
#include "ui/auth/TAuthOverlayUnit.h"
#include "ui/tracklists/TLocalAudioListBoxUnit.h"
#include "ui/tracklists/TPlaylistListBoxUnit.h"
#include "ui/tracklists/TVKAudioListBoxUnit.h"
#include "ui/wrappers/TArtistImageWrapperUnit.h"
#include "ui/wrappers/TLoadingProgressBarWrapperUnit.h"
#include "ui/wrappers/TPlayerBarUnit.h"
#include "ui/wrappers/TPlayerControlsPanelWrapperUnit.h"
#include "ui/wrappers/TPlaylistControlsPanelWrapperUnit.h"
#include "ui/wrappers/TSearchEditWrapperUnit.h"
#include "ui/wrappers/TTitleLabelWrapperUnit.h"
#include "ui/wrappers/TTooltipUnit.h"
#include "vkapi/TVKAPIManagerUnit.h"
#include "vkapi/TVKAPIRequestManagerUnit.h"
#include "vkweb/TVKEmulationAuthManagerUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"
#include "vkweb/TVKEmulationMyMusicManagerUnit.h"
#include "vkweb/TVKEmulationRequestManagerUnit.h"

#include "ui_TMainForm.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Looks the key up in the active language. Every caption, note and question in this file goes
// through it, so a language change followed by LanguageChangedMessage refreshes them all.
QString Text(const QString &Key)
{
    return LocalizationManager->getValue(Key);
}

// The pop-up opens this far from the playlist button's bottom left corner.
constexpr int PlaylistPopupHorizontalOffset = -144;
constexpr int PlaylistPopupVerticalOffset = -5;
// Size of the shape placed under each main tab button. PlaceTabPointers centres it horizontally on
// the button and puts it flush with the button's bottom edge.
constexpr int TabPointerWidth = 16;
// The busy indicator at the right end of the search box.
constexpr int SearchIndicatorWidth = 24;
constexpr int SearchIndicatorHeight = 16;
constexpr int TabPointerHeight = 3;

// A control's least width in a language whose captions run long: a longer
// caption still shows whole, and any other language keeps the width it found.
struct TLeastWidth
{
    // Compared with the localization manager's active LCID; the values appear here only as table
    // keys.
    quint32 LanguageID;
    int Width;
};
using TLeastWidths = std::vector<TLeastWidth>;
// Languages not listed leave the search-mode strip's minimum width unchanged.
const TLeastWidths SearchModesWidths = {{1049, 160}, {1033, 140}};

// Applies every entry that matches the active language in turn, so with duplicate entries for one
// language the last one wins.
void ApplyLeastWidth(QWidget *Control, const TLeastWidths &Widths)
{
    for (const TLeastWidth &width : Widths)
        if (width.LanguageID == LocalizationManager->GetActiveLCID())
            Control->setMinimumWidth(width.Width);
}

// The shape under a tab's button: only the chosen tab's shows.
QWidget *NewTabPointer(QWidget *TabStrip, const char *Name)
{
    auto *shape = new QWidget(TabStrip);
    shape->setObjectName(QString::fromLatin1(Name));
    shape->setProperty(StyleLookupProperty, QStringLiteral("tabpointerstyle"));
    // A plain QWidget paints its style sheet background only with this attribute. Being
    // transparent for mouse events, the shape lets clicks on it land on the tab button beneath.
    shape->setAttribute(Qt::WA_StyledBackground);
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    shape->resize(TabPointerWidth, TabPointerHeight);
    return shape;
}

} // namespace

// One row of FTabs. It holds the button, page, list and pointer that MainTabControlTabButtonClick
// switches together, plus the caption key and the least widths that LanguageChangedMessage
// applies. The row's index in FTabs is what SaveWindowState stores and RestoreWindowState reads
// back.
struct TMainForm::TMainTab
{
    QAbstractButton *Button;
    QWidget *Page;
    // Repainted whenever its tab is chosen.
    TDynamicListBox *List;
    const char *PointerName;
    // What the main bar's Play starts when nothing plays.
    std::function<const TAudioPlaylist *()> Playlist;
    // Localization key, read as Latin-1 when captions are set.
    const char *CaptionKey;
    TLeastWidths Widths;
    // Made from PointerName when the tabs are made.
    QWidget *Pointer = nullptr;
};

// Only the layout and the sizes are set up here. Everything that needs the clients, the database
// or the player is done in FormCreate.
TMainForm::TMainForm() : FUi(std::make_unique<Ui::TMainFormLayout>())
{
    setObjectName(QStringLiteral("MainForm"));
    auto *surface = new QWidget(this);
    FUi->setupUi(surface);
    setCentralWidget(surface);
    // As an example, a default of 1000 by 800 gives a minimum of 800 by 600.
    resize(DefaultClientWidth, DefaultClientHeight);
    // Smaller than the layout was made for, rows and buttons would overlap.
    setMinimumSize(DefaultClientWidth * 4 / 5, DefaultClientHeight * 3 / 4);
    // Without this, dragEnterEvent and dropEvent are never called for this window.
    setAcceptDrops(true);
}

TMainForm::~TMainForm()
{
    // The account views are bound to the clients.
    delete FAuthOverlay;
    // The lists show the data below, and the data uses the clients.
    delete FVKUserAudioListBox;
    delete FVKSearchAudioListBox;
    delete FLocalAudioListBox;
    delete FAudioPlaylistListBox;
    delete FMetaDataViews;
    // The handlers added in InitializeClients are removed before the data sets and the manager go,
    // so the manager holds no handler bound to this form while the members those handlers call are
    // torn down.
    if (FVKEmulationManager) {
        FVKEmulationManager->AuthManager().OnAuthSuccessList().Remove(FAuthSuccessHandler);
        FVKEmulationManager->MyMusicManager().OnTrackAddedEventsList().Remove(FTrackAddedHandler);
    }
    // Data before clients: each of these data sets was made with a reference to the emulation
    // manager and reads from it.
    FUserAudioData.reset();
    FSearchAudioData.reset();
    FLocalAudioData.reset();
    // First of the clients: the web client stores its cookies as it goes.
    FVKEmulationManager.reset();
    // These are reset after the web client. The metadata views that were given the Last.fm manager
    // were deleted above.
    FLastFMRequestManager.reset();
    FVKAPIManager.reset();
}

void TMainForm::FormCreate()
{
    // Order matters here. The clients need FSavedAudioDB. InitializeVisualControls makes
    // FPlayerController, which ApplySettingValues, SetPlayerEvents and the session restore all
    // use. RestoreWindowState needs FTabs from InitializeMainTabs.
    UpdateCaption();
    InitializeDB();
    InitializeClients();
    InitializeVisualControls();
    // From here on, value changes of the seek bars are passed to the player as seeks, except
    // inside scopes that turn this off.
    FHandlePlayingTrackBarChange = true;
    ApplySettingValues();
    SetPlayerEvents();
    // Picks track search, so the search area has a defined mode and page before the window shows.
    SearchTabControlTabButtonClick(FUi->SearchTrackButton);
    UpdateTrackButtons();
    RestoreWindowState();
    // The last session waits for its list: the downloads are here, My Music comes after sign-in.
    FPlayerController->RestoreSession();
    // Wraps whatever OnChanged the list view installed, so the list still updates first and the
    // controller then learns that My Music has arrived. This happens on every change, not only the
    // first.
    FUserAudioData->OnChanged = [this, shown = FUserAudioData->OnChanged](TObject *Sender, bool Updated) {
        if (shown)
            shown(Sender, Updated);
        FPlayerController->SessionListLoaded(TSessionList::slMyMusic);
    };
    // The downloads list is local and already open, so it is reported as loaded at once.
    FPlayerController->SessionListLoaded(TSessionList::slDownloads);
    // Signs in with the stored cookies; the overlay asks for what is missing.
    // Once the window is on screen and the network library, loaded while the
    // first frame paints, is up.
    FSignInStart = std::make_unique<TAfterFirstFrame>(
        *this, [this] { WhenNetworkLibraryLoaded(*this, [this] { FAuthOverlay->Authorize(); }); });
    // Last step: the window fills its texts in the active language.
    QEvent message(WM_LOCALIZATIONCHANGED);
    // sendEvent delivers synchronously to event(). That calls LanguageChangedMessage because
    // FPlayerControls exists by now.
    QCoreApplication::sendEvent(this, &message);
    // Set by InitializeDB when the database was restored. The note comes last, so it shows over
    // the window once everything is in place.
    if (FSavedTracksRestored)
        FNote->ShowNote(Text(QStringLiteral("MF_SavedTracksRestored_Note")));
}

void TMainForm::InitializeDB()
{
    // Given both the database path and the backup path. The result carries either the data set or,
    // failing that, whether the file was damaged, plus an error message.
    TSavedTracksOpening opening = OpenSavedTracksDB(GetSavedTracksDBPath(), GetSavedTracksBackupDBPath());
    // Either exception leaves FormCreate at once, so nothing after InitializeDB is set up without
    // the database.
    if (!opening.DataSet && opening.Damaged)
        throw Exception(LocalizationManager->getValue(QStringLiteral("EM_CorruptedSavedTracksDB")));
    // Locked, busy or unreadable: the file is not said to be damaged.
    if (!opening.DataSet)
        throw Exception(LocalizationManager->getValue(QStringLiteral("EM_SavedTracksDBNotOpened"))
                            .replace(QStringLiteral("%s"), opening.ErrorMessage));
    FSavedAudioDB = std::move(opening.DataSet);
    // Kept so that FormCreate can tell the user once the window's texts are in place.
    FSavedTracksRestored = opening.Restored;
}

void TMainForm::InitializeClients()
{
    // Every client's requests start and stop the search box's busy indicator; all three managers
    // share these two handlers.
    const auto requestStart = [this](TObject *) { RequestStartEvent(); };
    const auto requestEnd = [this](TObject *) { RequestEndEvent(); };

    FVKAPIManager = std::make_unique<TVKAPIManager>(QStringLiteral("5.37"));
    FVKAPIManager->OnUserNameGet = [this](TObject *) { UserNameGetEvent(); };
    FVKAPIManager->OnUserNameFailed = [this](TObject *) { UserNameFailedEvent(); };
    // Single-shot: UserNameFailedEvent starts it again with a longer pause for each retry.
    FUserNameRetryTimer = new QTimer(this);
    FUserNameRetryTimer->setSingleShot(true);
    // The retry asks for the name of the user signed in when it fires, not when the failure
    // happened.
    connect(FUserNameRetryTimer, &QTimer::timeout, this,
        Application::Guarded([this] { FVKAPIManager->RequestUserName(FVKEmulationManager->UserID()); }));
    FVKAPIManager->RequestManager().SetOnRequestStart(requestStart);
    FVKAPIManager->RequestManager().SetOnRequestEnd(requestEnd);

    FLastFMRequestManager = std::make_unique<TLastFMAPIRequestManager>(300);
    FLastFMRequestManager->SetOnRequestStart(requestStart);
    FLastFMRequestManager->SetOnRequestEnd(requestEnd);

    // Loads the stored cookies.
    FVKEmulationManager = std::make_unique<TVKEmulationManager>();
    // A logout from the web client clears the lists and shows the sign-in overlay through
    // LogoutEvent.
    FVKEmulationManager->OnLogout = [this](TObject *) { LogoutEvent(); };
    FVKEmulationManager->RequestManager().SetOnRequestStart(requestStart);
    FVKEmulationManager->RequestManager().SetOnRequestEnd(requestEnd);
    TVKEmulationAuthManager &auth = FVKEmulationManager->AuthManager();
    // The returned handle is kept so the destructor can remove exactly this handler.
    FAuthSuccessHandler = auth.OnAuthSuccessList().Add([this](TObject *) { AuthSuccessEvent(); });
    // The %s in the note is replaced by the manager's message.
    FVKEmulationManager->OnLogoutNotStored = [this](TObject *, const QString &Message) {
        FNote->ShowNote(Text(QStringLiteral("MF_LogoutNotStored_Note")).replace(QStringLiteral("%s"), Message));
    };
    // This handle is also kept for removal in the destructor. Only the added track is used; the
    // other arguments are ignored.
    FTrackAddedHandler = FVKEmulationManager->MyMusicManager().OnTrackAddedEventsList().Add(
        [this](TObject *, const TVKAudioPlaylistItem &AddedTrack, int, int, const QString &) {
            TrackAddedToMyMusicEvent(AddedTrack);
        });

    // Holds saved and downloading tracks. It reads and writes FSavedAudioDB and downloads through
    // the web client, so both must exist before it and be destroyed after it.
    FLocalAudioData = std::make_unique<TLocalAudioData>(*FVKEmulationManager, *FSavedAudioDB);
    FLocalAudioData->OnDownloadStart = [this](TObject *, int AID, int OwnerID) { DownloadStartEvent(AID, OwnerID); };
    FLocalAudioData->OnItemDownloadPercentChangedEvent
        = [this](TObject *, int AID, int) { ItemDownloadPercentChangedEvent(AID); };
    FLocalAudioData->OnDownloadNoLogicalDriveError = [this](TObject *) { DownloadNoLogicalDriveErrorEvent(); };
    FLocalAudioData->OnDownloadFailed = [this](TObject *, int AID, int OwnerID, const TDownloadFailure &Failure) {
        DownloadFailedEvent(AID, OwnerID, Failure);
    };

    // One animations object is shared, through Seam(), by both track lists here and later by the
    // metadata views.
    FListAnimations = std::make_unique<TListAnimations>();
    FUserAudioData = std::make_unique<TVKUserAudioData>(*FVKEmulationManager, 50);
    FUserAudioData->Animations = FListAnimations->Seam();
    FSearchAudioData = std::make_unique<TVKSearchAudioData>(*FVKEmulationManager, 50);
    FSearchAudioData->Animations = FListAnimations->Seam();
    // A search result switches the window to the Search tab.
    FSearchAudioData->OnSearchResult = [this](TObject *) { SearchResultEvent(); };
}

void TMainForm::InitializeVisualControls()
{
    Ui::TMainFormLayout &ui = *FUi;
    // A style applied again builds the title parts anew: they are found again then.
    OnStyleApplied(ui.WindowBorder, this, [this] { FindTitleParts(); });
    if (!EnsureStyleApplied(ui.WindowBorder))
        FindTitleParts();

    // The playing track's artist is a link to the artist's page.
    FTitleLabel = std::make_unique<TTitleLabelWrapper>(this, true, ui.TitleLabelControl);
    FTitleLabel->OnArtistTextClick = [this](QObject *) { TitleArtistTextClickEvent(); };
    // Lets the title be dragged out as the playing file's path. PlayingFile returns empty when no
    // file is behind the playing track.
    FTitleLabel->SetDraggedFile([this] { return PlayingFile(); });

    FPlayerControls = std::make_unique<TPlayerControlsPanelWrapper>(this, ui.PlayerControlsPanel);
    const auto bind = [this](QAbstractButton *Button, auto Handler) {
        connect(Button, &QAbstractButton::clicked, this, Application::Guarded(Handler));
    };
    // The main bar's button is passed as the sender, so PlayPauseButtonClickEvent can tell it from
    // the pop-up's button.
    bind(FPlayerControls->PlayPauseButton(), [this] { PlayPauseButtonClickEvent(FPlayerControls->PlayPauseButton()); });
    bind(FPlayerControls->NextButton(), [this] { NextTrackButtonClickEvent(); });
    bind(FPlayerControls->PrevButton(), [this] { PrevTrackButtonClickEvent(); });
    bind(FPlayerControls->RepeatButton(), [this] { RepeatButtonClickEvent(); });
    bind(FPlayerControls->ShuffleButton(), [this] { ShuffleButtonClickEvent(); });
    bind(FPlayerControls->PlaylistButton(), [this] { PlaylistButtonClickEvent(); });
    FPlayerControls->OnVolumeTrackBarChange = [this](QObject *) { VolumeTrackBarChangeEvent(); };
    FPlayerControls->OnMuteButtonStateChange = [this](QObject *) { MuteButtonStateChangeEvent(); };
    // The release pairs with the vmDrag moves that VolumeTrackBarChangeEvent sends while the knob
    // is held.
    connect(FPlayerControls->VolumeTrackBar(), &QSlider::sliderReleased, this,
        Application::Guarded([this] { VolumeTrackBarReleased(); }));
    // The range matches the controller's scale, so slider positions are passed on as volumes
    // unchanged.
    FPlayerControls->VolumeTrackBar()->setRange(0, TPlayerController::MaximumVolume);
    FPlayerController = std::make_unique<TPlayerController>();
    // The controller asks the form which playlist is visible at the moment it needs one, for
    // example for Play when nothing plays.
    FPlayerController->VisiblePlaylist = [this] { return VisiblePlaylist(); };
    // Maps a restored session's list to its playlist: My Music for slMyMusic, the downloads for
    // any other value.
    FPlayerController->SessionPlaylist = [this](TSessionList List) -> const TAudioPlaylist * {
        return List == TSessionList::slMyMusic ? FUserAudioData->Playlist() : &FLocalAudioData->Playlist();
    };
    // Both signals repaint the same slider and mute button. ShowVolume ignores them while the form
    // itself is handing a change to the controller.
    connect(FPlayerController.get(), &TPlayerController::VolumeChanged, this, [this] { ShowVolume(); });
    connect(FPlayerController.get(), &TPlayerController::MutedChanged, this, [this] { ShowVolume(); });
    // The buttons mirror the controller's repeat and shuffle state, whichever way that state
    // changed.
    connect(FPlayerController.get(), &TPlayerController::RepeatChanged, FPlayerControls->RepeatButton(),
        &QAbstractButton::setChecked);
    connect(FPlayerController.get(), &TPlayerController::ShuffleChanged, FPlayerControls->ShuffleButton(),
        &QAbstractButton::setChecked);

    FLoadingProgressBarWrapper = std::make_unique<TLoadingProgressBarWrapper>(this, ui.LoadingProgressBarControl);
    // Every value change, the user's or the form's own, reaches PlaybackTrackBarChangeEvent.
    // FHandlePlayingTrackBarChange decides which of them become seeks.
    connect(FLoadingProgressBarWrapper->TrackBar(), &QSlider::valueChanged, this,
        Application::Guarded([this] { PlaybackTrackBarChangeEvent(FLoadingProgressBarWrapper->TrackBar()); }));

    FArtistImageSource = std::make_unique<TLastFMArtistImageSource>();
    // The image panel asks FArtistImageSource for pictures, so the source is made first.
    FArtistImage = std::make_unique<TArtistImageWrapper>(this, ui.ArtistImagePanel, *FArtistImageSource);

    // Sized here and handed to TSearchEditWrapper together with the edit it belongs to.
    auto *indicator = new THorizontalLoadingAnimation(ui.SearchEditControl);
    indicator->setObjectName(QStringLiteral("SearchEditAniIndicator"));
    indicator->resize(SearchIndicatorWidth, SearchIndicatorHeight);
    FSearchEdit = std::make_unique<TSearchEditWrapper>(this, indicator, ui.SearchEditControl);
    connect(ui.SearchEditControl, &QLineEdit::textChanged, this,
        Application::Guarded([this] { SearchEditControlChange(); }));
    // Lets the search edit reach the list that shows results for the current search mode.
    // VisibleSearchResults may return nullptr.
    FSearchEdit->VisibleResults = [this] { return VisibleSearchResults(); };

    FPlaylistPopup = new TPlaylistPopup(this);
    FPlaylistPopup->OnClosePopup = [this] { PlaylistPopupClosePopup(); };
    // A drop on the pop-up always asks to queue. PlayFiles still plays the files at once when the
    // player is stopped.
    FPlaylistPopup->OnDropFiles = [this](const QList<QUrl> &Urls) { PlayFiles(Urls, true); };
    FPlaylistControls
        = std::make_unique<TPlaylistControlsPanelWrapper>(this, FPlaylistPopup->ControlsPanel(), FPlaylistPopup);
    FPlaylistControls->setPlayPauseButtonClickEvent([this](QObject *Sender) { PlayPauseButtonClickEvent(Sender); });
    FPlaylistControls->setPrevButtonClickEvent([this](QObject *) { PrevTrackButtonClickEvent(); });
    FPlaylistControls->setNextButtonClickEvent([this](QObject *) { NextTrackButtonClickEvent(); });
    FPlaylistControls->setPlaybackTrackBarChangeEvent([this](QObject *Sender) { PlaybackTrackBarChangeEvent(Sender); });
    // Two bars, the main one and the pop-up's. Every SetBoth… method and every player event loops
    // over this list, so both always show the same state.
    FPlayerBars.push_back(std::make_unique<TMainPlayerBar>(TMainPlayerBar::TParts {
        *FPlayerControls, *FLoadingProgressBarWrapper, *FTitleLabel, *ui.DurationLabel, *FArtistImage}));
    FPlayerBars.push_back(std::make_unique<TPopupPlayerBar>(*FPlaylistControls));

    // FSettingsButton and FLogoutButton were found by FindTitleParts above. After a later restyle,
    // FindTitleParts hands the new buttons over through SetHeaderButtons.
    FTooltip = new TMainFormTooltip(this,
        {ui.SaveButton, ui.AddToMyMusicButton, FPlayerControls->PlaylistButton(), FPlayerControls->RepeatButton(),
            FPlayerControls->ShuffleButton(), FSettingsButton, FLogoutButton,
            [] { return AudioPlayer->CurrentPlaylistItem() != nullptr; }});
    // The tooltip asks the form before each show; TooltipBeforeShow fills in the text and the
    // offset.
    FTooltip->Tooltip().BeforeShow = [this](TObject *) { TooltipBeforeShow(); };

    for (QAbstractButton *button :
        {static_cast<QAbstractButton *>(ui.SearchTrackButton), static_cast<QAbstractButton *>(ui.SearchArtistButton),
            static_cast<QAbstractButton *>(ui.SearchAlbumButton)})
        bind(button, [this, button] { SearchTabControlTabButtonClick(button); });
    AccessibleControls::MarkExclusiveGroup(
        ui.SearchTabButtonsRectangle, {ui.SearchTrackButton, ui.SearchArtistButton, ui.SearchAlbumButton});
    bind(ui.SaveButton, [this] { SaveButtonClick(); });
    bind(ui.AddToMyMusicButton, [this] { AddToMyMusicButtonClick(); });

    // The note is made before the overlay, so InitializeAuthManagerView can raise it above the
    // overlay.
    FNote = new TWindowNote(centralWidget());
    FDropHighlight = new TDropHighlight(centralWidget());
    // The order matters: FTabs holds the list box pointers, and the search tab's playlist callback
    // uses FMetaDataViews. The list boxes and meta views must therefore exist before
    // InitializeMainTabs.
    InitializeAuthManagerView();
    InitializeListBoxes();
    InitializeMetaViews();
    InitializeMainTabs();
    InitializeKeyboard();
    // Called last, after the pop-up's list box has been set up in InitializeListBoxes.
    FPlaylistPopup->PolishWhenOpened();
}

void TMainForm::InitializeAuthManagerView()
{
    // Over the whole client area but the header strip; the notes stay in front.
    FAuthOverlay = new TAuthOverlay(centralWidget(), FUi->WindowBorder, FNote, *FVKEmulationManager, *FVKAPIManager);
    // A child created later is stacked above earlier siblings, so without this the overlay would
    // cover the notes.
    FNote->raise();
}

// Runs again on every restyle, and each call connects and names the buttons it has just found.
void TMainForm::FindTitleParts()
{
    QWidget *border = FUi->WindowBorder;
    FSettingsButton = FindStylePart<QAbstractButton>(
        border, QStringLiteral("settings"), QStringLiteral(" not found inside of style"));
    FLogoutButton = FindStylePart<QAbstractButton>(
        border, QStringLiteral("logouttitlebutton"), QStringLiteral(" not found inside of style"));
    FWindowTitleCaptionText = FindStylePart<QLabel>(
        border, QStringLiteral("title"), QStringLiteral(" not found inside of windowborderstyle"));
    connect(
        FSettingsButton, &QAbstractButton::clicked, this, Application::Guarded([this] { SettingsButtonClickEvent(); }));
    connect(FLogoutButton, &QAbstractButton::clicked, this, Application::Guarded([this] { LogoutButtonClickEvent(); }));
    FSettingsButton->setAccessibleName(Text(QStringLiteral("MF_SettingsButton_Caption")));
    FLogoutButton->setAccessibleName(Text(QStringLiteral("MF_LogoutButton_Caption")));
    // Follows the sign-in state, so buttons rebuilt after sign-in also show.
    FLogoutButton->setVisible(FIsSignedIn);
    FWindowTitleCaptionText->setText(ProgramCaption());
    // On the first call, from InitializeVisualControls, FTooltip does not exist yet; the tooltip
    // gets these buttons in its constructor instead.
    if (FTooltip)
        FTooltip->SetHeaderButtons(FSettingsButton, FLogoutButton);
}

void TMainForm::InitializeListBoxes()
{
    Ui::TMainFormLayout &ui = *FUi;
    // Both track lists and the metadata views share these callbacks, so every row reports saved
    // and downloading tracks the same way.
    const auto trackState = std::bind_front(&TMainForm::GetTrackStateRequest, this);
    const auto saveTrack = std::bind_front(&TMainForm::SaveTrackRequest, this);

    FVKUserAudioListBox = new TVKUserAudioListBox(this, nullptr, PanelClassOf<TVKAudioListBoxItem>(),
        ui.VKUserAudioListBoxScrollBar, ui.VKUserAudioListBoxSurface);
    FVKSearchAudioListBox = new TVKSearchAudioListBox(this, nullptr, PanelClassOf<TVKAudioListBoxItem>(),
        ui.VKSearchAudioListBoxScrollBar, ui.VKSearchAudioListBoxSurface);
    for (TCustomVKAudioListBox *list :
        std::initializer_list<TCustomVKAudioListBox *> {FVKUserAudioListBox, FVKSearchAudioListBox}) {
        list->SetItemHeight(32);
        // Pools are built when each list is first seen: only one tab shows at start.
        list->InitializeWhenShown();
        list->SetGetTrackStateRequestProc(trackState);
        list->SetSaveTrackRequestProc(saveTrack);
    }
    // The lists show the data sets but do not own them; the destructor deletes the lists before
    // resetting the data.
    FVKUserAudioListBox->SetData(FUserAudioData.get());
    FVKUserAudioListBox->OnDeleteFromMyMusic = [this](int Index) { DeleteFromMyMusic(Index); };
    FVKSearchAudioListBox->SetData(FSearchAudioData.get());

    FLocalAudioListBox = new TLocalAudioListBox(this, nullptr, PanelClassOf<TLocalAudioListBoxItem>(),
        ui.LocalAudioListBoxScrollBar, ui.LocalAudioListBoxSurface);
    FLocalAudioListBox->SetItemHeight(32);
    FLocalAudioListBox->InitializeWhenShown();
    FLocalAudioListBox->SetData(FLocalAudioData.get());
    FLocalAudioListBox->OnDeleteTrack = [this](int Index) { DeleteLocalTrack(Index); };

    FAudioPlaylistListBox = new TPlaylistListBox(this, nullptr, PanelClassOf<TPlaylistListBoxItem>(),
        FPlaylistPopup->ListScrollBar(), FPlaylistPopup->ListSurface());
    FAudioPlaylistListBox->SetItemHeight(24);
    FAudioPlaylistListBox->InitializeWhenShown();
    // The pop-up lists the player's own playlist together with the controller's queue.
    FAudioPlaylistListBox->SetData(AudioPlayer->Playlist());
    FAudioPlaylistListBox->SetQueue(&FPlayerController->Queue());
    // Indices come from the pop-up's rows and are passed to the controller unchanged.
    FAudioPlaylistListBox->OnRemoveQueued = [this](int Index) { FPlayerController->RemoveFromQueue(Index); };
    FAudioPlaylistListBox->OnMoveQueued = [this](int From, int To) { FPlayerController->MoveInQueue(From, To); };
    // The pop-up shows what will play, in the order it will.
    connect(FPlayerController.get(), &TPlayerController::QueueChanged, this,
        [this] { FAudioPlaylistListBox->OrderChanged(); });
    connect(FPlayerController.get(), &TPlayerController::ShuffleChanged, this,
        [this] { FAudioPlaylistListBox->OrderChanged(); });
    // Each list gets its own copy of the row commands, and each command calls back into this form.
    for (TQelmListBox *list : std::initializer_list<TQelmListBox *> {
             FVKUserAudioListBox, FVKSearchAudioListBox, FLocalAudioListBox, FAudioPlaylistListBox})
        list->RowCommands = RowCommands();
}

void TMainForm::InitializeMetaViews()
{
    Ui::TMainFormLayout &ui = *FUi;
    // Gets the same track-state and save callbacks as the main lists, so track rows on artist and
    // album pages show saved and downloading states too.
    FMetaDataViews = new TMetaDataViewsManager(this,
        {ui.MetaDataNavigateTagsRectangle, ui.MetaDataTabControl, ui.ArtistSearchTabItem, ui.AlbumSearchTabItem,
            ui.ArtistPageTabItem, ui.AlbumPageTabItem},
        *FVKEmulationManager, *FLastFMRequestManager, std::bind_front(&TMainForm::GetTrackStateRequest, this),
        std::bind_front(&TMainForm::SaveTrackRequest, this), FListAnimations->Seam());
    FMetaDataViews->SetTrackRowCommands(RowCommands());
}

void TMainForm::InitializeMainTabs()
{
    Ui::TMainFormLayout &ui = *FUi;
    // Table order is the stored tab index, so reordering the entries changes which tab a stored
    // MainTab value restores.
    FTabs = {
        {ui.UserTabButton, ui.UserAudioTabItem, FVKUserAudioListBox, "UserTabPointer",
            [this] { return FUserAudioData->Playlist(); }, "MTCB_MyMusicTabButton_Caption", {{1049, 117}, {1033, 90}}},
        {ui.SearchTabButton, ui.SearchAudioTabItem, FVKSearchAudioListBox, "SearchTabPointer",
            [this]() -> const TAudioPlaylist * {
                // An artist or album page plays the tracks it shows.
                if (FUi->SearchTabControl->currentWidget() == FUi->MetaSearchTabItem
                    && FMetaDataViews->CurrentPagePlaylist())
                    return FMetaDataViews->CurrentPagePlaylist();
                // Otherwise, and also on an artist or album page without a playlist, the track
                // search results play.
                return FSearchAudioData->Playlist();
            },
            "MTCB_SearchTabButton_Caption", {{1049, 82}, {1033, 82}}},
        {ui.LocalTabButton, ui.LocalAudioTabItem, FLocalAudioListBox, "LocalTabPointer",
            [this] { return &FLocalAudioData->Playlist(); }, "MTCB_LocalTabButton_Caption", {{1049, 91}, {1033, 110}}},
    };
    QList<QAbstractButton *> buttons;
    for (TMainTab &tab : FTabs) {
        // The pointers are children of the tab strip. PlaceTabPointers positions them later, once
        // the button sizes are known.
        tab.Pointer = NewTabPointer(ui.TabStrip, tab.PointerName);
        connect(tab.Button, &QAbstractButton::clicked, this,
            Application::Guarded([this, button = tab.Button] { MainTabControlTabButtonClick(button); }));
        buttons.append(tab.Button);
    }
    AccessibleControls::MarkPageTabs(ui.TabStrip, buttons);
}

void TMainForm::InitializeKeyboard()
{
    // Shortcuts belong to the window, so they fire wherever the focus is inside it. The handlers
    // check the focused widget themselves where a control has its own use for the key.
    const auto shortcut = [this](QKeySequence Keys, auto Handler) {
        auto *action = new QShortcut(Keys, this);
        connect(action, &QShortcut::activated, this, Application::Guarded(Handler));
    };
    shortcut(Qt::Key_Space, [this] {
        // A focused button keeps its own Space.
        if (auto *button = qobject_cast<QAbstractButton *>(focusWidget()))
            button->click();
        else
            PlayPauseButtonClickEvent(FPlayerControls->PlayPauseButton());
    });
    shortcut(QKeySequence::Find, [this] { FocusSearch(); });
    // Moves SeekStep seconds back or forward, unless a slider has focus (see SeekBy).
    shortcut(Qt::Key_Left, [this] { SeekBy(-SeekStep); });
    shortcut(Qt::Key_Right, [this] { SeekBy(SeekStep); });
    shortcut(Qt::CTRL | Qt::Key_Left, [this] { PrevTrackButtonClickEvent(); });
    shortcut(Qt::CTRL | Qt::Key_Right, [this] { NextTrackButtonClickEvent(); });
    shortcut(Qt::CTRL | Qt::Key_Up, [this] { MoveVolumeBy(VolumeStep); });
    shortcut(Qt::CTRL | Qt::Key_Down, [this] { MoveVolumeBy(-VolumeStep); });
}

void TMainForm::ApplySettingValues()
{
    // Volume is the only setting applied at start.
    FPlayerController->RestoreVolume();
}

void TMainForm::SetPlayerEvents()
{
    // AudioPlayer is a global. ReleasePlayer clears every handler set here, so any handler added
    // here must also be cleared there.
    AudioPlayer->OnStartPlayingURL = [this](TObject *) { PlayerStartPlayingURLEvent(); };
    AudioPlayer->OnStartPlayingLocalFile = [this](TObject *) { PlayerStartPlayingLocalFileEvent(); };
    AudioPlayer->OnStop = [this](TObject *) { PlayerStopEvent(); };
    // Pause and resume share one handler, which reads the player's state to decide what to show.
    AudioPlayer->OnPause = [this](TObject *) { PlayerPauseResumeEvent(); };
    AudioPlayer->OnResume = [this](TObject *) { PlayerPauseResumeEvent(); };
    AudioPlayer->OnConnectionStart = [this](TObject *) { PlayerConnectionStartEvent(); };
    AudioPlayer->OnConnectionError = [this](TObject *) { PlayerConnectionErrorEvent(); };
    AudioPlayer->OnPlayingPositionChange = [this](TObject *) { PlayerPlayingPositionChangeEvent(); };
    AudioPlayer->OnDownloadProgress
        = [this](TObject *, std::uint8_t ProgressPercent) { PlayerDownloadProgressEvent(ProgressPercent); };
    AudioPlayer->OnTrackNotAvailable = [this](TObject *) { PlayerTrackNotAvailableEvent(); };
}

void TMainForm::RestoreWindowState()
{
    // Example of the clamp below: with three tabs, a stored 5 opens the last tab and a stored -1
    // opens the first.
    auto *settings = GetInstance<TQelmSettings>();
    const QByteArray geometry = settings->WindowGeometry();
    // An empty stored geometry leaves the size set in the constructor.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    // The table's last tab caps an index beyond it.
    MainTabControlTabButtonClick(FTabs[qBound(0, settings->MainTab(), int(FTabs.size()) - 1)].Button);
}

void TMainForm::SaveWindowState()
{
    auto *settings = GetInstance<TQelmSettings>();
    settings->SetWindowGeometry(saveGeometry());
    // Nothing is stored when no tab page is current. The pointer difference gives the tab's index
    // in FTabs.
    if (const TMainTab *tab = VisibleTab())
        settings->SetMainTab(int(tab - FTabs.data()));
}

// ---- Tabs and search

void TMainForm::MainTabControlTabButtonClick(QObject *Sender)
{
    // Every tab is visited, so exactly one button ends up checked and one pointer shown. A Sender
    // that is no tab's button unchecks them all and leaves the page unchanged.
    for (const TMainTab &tab : FTabs) {
        const bool chosen = tab.Button == Sender;
        tab.Button->setChecked(chosen);
        tab.Pointer->setVisible(chosen);
        if (chosen) {
            FUi->MainTabControl->setCurrentWidget(tab.Page);
            tab.List->RepaintActualItems();
        }
    }
}

const TMainForm::TMainTab *TMainForm::VisibleTab() const
{
    for (const TMainTab &tab : FTabs)
        if (FUi->MainTabControl->currentWidget() == tab.Page)
            return &tab;
    return nullptr;
}

const TAudioPlaylist *TMainForm::VisiblePlaylist() const
{
    const TMainTab *tab = VisibleTab();
    // nullptr when no tab page is current. The search tab's callback may pick an artist or album
    // page's playlist.
    return tab ? tab->Playlist() : nullptr;
}

void TMainForm::SearchTabControlTabButtonClick(QObject *Sender)
{
    Ui::TMainFormLayout &ui = *FUi;
    // Only the button that sent the click stays checked, so the three modes behave as one
    // exclusive group.
    for (QAbstractButton *button :
        {static_cast<QAbstractButton *>(ui.SearchTrackButton), static_cast<QAbstractButton *>(ui.SearchArtistButton),
            static_cast<QAbstractButton *>(ui.SearchAlbumButton)})
        button->setChecked(button == Sender);
    // Track search returns early: the meta page is hidden and the views are told to switch.
    if (Sender == ui.SearchTrackButton) {
        ui.SearchTabControl->setCurrentWidget(ui.TrackSearchTabItem);
        FMetaDataViews->SwitchToTrackSearch();
        return;
    }
    ui.SearchTabControl->setCurrentWidget(ui.MetaSearchTabItem);
    // Any Sender other than the track or artist button opens album search.
    if (Sender == ui.SearchArtistButton)
        FMetaDataViews->SwitchToArtistSearchTab();
    else
        FMetaDataViews->SwitchToAlbumSearchTab();
}

TKeyScrolledListBox *TMainForm::VisibleSearchResults() const
{
    if (FUi->SearchTabControl->currentWidget() == FUi->TrackSearchTabItem)
        return FVKSearchAudioListBox;
    // Any other active meta tab, such as an artist or album page, gives nullptr.
    switch (FMetaDataViews->ActiveTab()) {
    case atArtistSearch:
        return FMetaDataViews->ArtistSearchListBox();
    case atAlbumSearch:
        return FMetaDataViews->AlbumSearchListBox();
    default:
        return nullptr;
    }
}

void TMainForm::SearchEditControlChange()
{
    // Both searches get every change of the text. The search mode only decides which results show.
    FSearchAudioData->SetSearchString(FUi->SearchEditControl->text());
    FMetaDataViews->SetSearchQuery(FUi->SearchEditControl->text());
}

void TMainForm::TitleArtistTextClickEvent()
{
    OpenArtistPage(FTitleLabel->Artist());
}

void TMainForm::OpenArtistPage(const QString &Artist)
{
    // SearchResultEvent only switches to the Search tab; after that, the artist search mode is
    // chosen and given the artist.
    SearchResultEvent();
    SearchTabControlTabButtonClick(FUi->SearchArtistButton);
    FMetaDataViews->SetArtist(Artist);
}

TTrackRowCommands TMainForm::RowCommands()
{
    TTrackRowCommands commands;
    // Built anew for each caller. Every command calls into the controller or into this form.
    commands.PlayNext = [this](const TCustomPlaylistItem &Item) { FPlayerController->PlayNext(Item); };
    commands.AddToQueue = [this](const TCustomPlaylistItem &Item) { FPlayerController->AddToQueue(Item); };
    commands.OpenArtist = [this](const QString &Artist) { OpenArtistPage(Artist); };
    return commands;
}

QString TMainForm::PlayingFile() const
{
    // Empty while stopped even if the player still holds an item, so a stopped track is not
    // dragged out.
    const TCustomPlaylistItem *item = AudioPlayer ? AudioPlayer->CurrentPlaylistItem() : nullptr;
    if (!item || AudioPlayer->State() == TAudioPlayerState::psStopped)
        return {};
    // Played files and saved tracks carry their own paths.
    if (const auto *file = dynamic_cast<const TLocalFilePlaylistItem *>(item))
        return file->FilePath;
    if (const auto *saved = dynamic_cast<const TLocalVKAudioPlaylistItem *>(item))
        return saved->FilePath;
    // A track streamed from a list that is saved as well.
    if (const auto *track = dynamic_cast<const TCustomVKAudioPlaylistItem *>(item)) {
        // FindTrackByAID takes the AID first. A row that is still downloading has no file, so it
        // gives an empty path.
        const int index = FLocalAudioData->FindTrackByAID(track->AID, track->OwnerID);
        if (index >= 0 && FLocalAudioData->IsSavedTrack(index))
            return FLocalAudioData->getSavedTrack(index).FilePath;
    }
    return {};
}

void TMainForm::SearchResultEvent()
{
    MainTabControlTabButtonClick(FUi->SearchTabButton);
}

void TMainForm::PlaceTabPointers()
{
    for (const TMainTab &tab : FTabs) {
        const QWidget *button = tab.Button;
        // Centres the pointer on the button's bottom edge. For example, a button at x 10 and 80
        // wide, with a 16-wide pointer, puts the pointer at x 42.
        tab.Pointer->move(button->x() + button->width() / 2 - tab.Pointer->width() / 2,
            button->y() + button->height() - tab.Pointer->height());
        // Raised so that the button does not paint over it.
        tab.Pointer->raise();
    }
}

// ---- Player bar

void TMainForm::PlayPauseButtonClickEvent(QObject *Sender)
{
    // Only the main bar starts the visible tab's list.
    if (Sender == FPlayerControls->PlayPauseButton())
        FPlayerController->PlayPause();
    else
        FPlayerController->PauseOrResume();
}

void TMainForm::NextTrackButtonClickEvent()
{
    FPlayerController->Next();
}

void TMainForm::PrevTrackButtonClickEvent()
{
    FPlayerController->Previous();
}

void TMainForm::RepeatButtonClickEvent()
{
    // Reads the checked state that the click has just toggled.
    FPlayerController->SetRepeat(FPlayerControls->RepeatButton()->isChecked());
}

void TMainForm::ShuffleButtonClickEvent()
{
    FPlayerController->SetShuffle(FPlayerControls->ShuffleButton()->isChecked());
}

void TMainForm::PlaylistButtonClickEvent()
{
    // A second click on the button closes the pop-up. Closing reports back through OnClosePopup,
    // which unchecks the button.
    if (FPlaylistPopup->isVisible()) {
        FPlaylistPopup->close();
        return;
    }
    {
        // Opening the pop-up may set its seek bar; changes made while it opens are not seeks.
        const QScopedValueRollback ownMoves(FHandlePlayingTrackBarChange, false);
        FPlaylistPopup->PopupAt(
            FPlayerControls->PlaylistButton(), PlaylistPopupHorizontalOffset, PlaylistPopupVerticalOffset);
    }
    FPlayerControls->PlaylistButton()->setChecked(true);
    FAudioPlaylistListBox->FocusOnPlayingItem();
    FAudioPlaylistListBox->RepaintActualItems();
}

void TMainForm::PlaylistPopupClosePopup()
{
    FPlayerControls->PlaylistButton()->setChecked(false);
}

void TMainForm::VolumeTrackBarChangeEvent()
{
    // The guard breaks a loop: the controller's VolumeChanged leads to ShowVolume, which sets this
    // slider, and that would call this handler again.
    if (FSyncingVolume)
        return;
    const QScopedValueRollback handingOver(FSyncingVolume, true);
    const TStyledTrackBar *slider = FPlayerControls->VolumeTrackBar();
    // While dragged the slider reports its knob; its value follows on release.
    FPlayerController->SetVolume(
        slider->sliderPosition(), slider->isSliderDown() ? TVolumeMove::vmDrag : TVolumeMove::vmStep);
}

void TMainForm::VolumeTrackBarReleased()
{
    FPlayerController->EndVolumeDrag();
}

void TMainForm::MuteButtonStateChangeEvent()
{
    if (FSyncingVolume)
        return;
    const QScopedValueRollback handingOver(FSyncingVolume, true);
    // Any state other than mbMuted unmutes.
    FPlayerController->SetMuted(FPlayerControls->MuteButtonState() == mbMuted);
}

void TMainForm::ShowVolume()
{
    if (FSyncingVolume)
        return;
    const QScopedValueRollback following(FSyncingVolume, true);
    // The order is: unmute the button, set the slider, then mute again. While the button is muted
    // the slider is left alone, so it keeps the level that unmuting returns to.
    const bool muted = FPlayerController->Muted();
    if (!muted)
        FPlayerControls->SetMuteButtonState(mbNotMuted);
    // Muted, the bar keeps the level it comes back to; a knob in the user's hand stays there.
    TStyledTrackBar *slider = FPlayerControls->VolumeTrackBar();
    if (FPlayerControls->MuteButtonState() == mbNotMuted && !slider->isSliderDown())
        slider->setValue(FPlayerController->Volume());
    if (muted)
        FPlayerControls->SetMuteButtonState(mbMuted);
}

void TMainForm::PlaybackTrackBarChangeEvent(QObject *Sender)
{
    // Both bars' seek sliders lead here. A sender that is not a styled track bar is ignored.
    auto *slider = qobject_cast<TStyledTrackBar *>(Sender);
    if (!slider)
        return;
    // The overlay image of the bar that moved is realigned. The pop-up's bar is looked up on each
    // call and skipped when it is absent.
    if (slider == FLoadingProgressBarWrapper->TrackBar())
        FLoadingProgressBarWrapper->AdjustOverlayImage();
    else if (FPlaylistControls->LoadingProgressBar())
        FPlaylistControls->LoadingProgressBar()->AdjustOverlayImage();
    // Off while the form moves the bars itself, for example in FollowPosition, so no seek goes
    // back to the player.
    if (FHandlePlayingTrackBarChange)
        FPlayerController->SeekTo(slider->value());
}

void TMainForm::SaveButtonClick()
{
    // Only for a VK track that is not in the downloads list; IsSaved also counts rows that are
    // still downloading.
    if (const TVKAudioPlaylistItem *item = CurrentVKItem(); item && !IsSaved(*item))
        FLocalAudioData->DownloadTrack(*item);
}

void TMainForm::AddToMyMusicButtonClick()
{
    // Only when none of IsInMyMusic's three checks finds the track.
    if (const TVKAudioPlaylistItem *item = CurrentVKItem(); item && !IsInMyMusic(*item))
        FVKEmulationManager->MyMusicManager().AddToMyMusic(*item);
}

void TMainForm::SettingsButtonClickEvent()
{
    // Made on first use through the factory; without a factory the button does nothing.
    if (!SettingsForm && MakeSettingsForm)
        SettingsForm = MakeSettingsForm();
    if (SettingsForm) {
        SettingsForm->show();
        SettingsForm->raise();
        SettingsForm->activateWindow();
    }
}

void TMainForm::LogoutButtonClickEvent()
{
    // Both clients sign out. The window is updated by the web client's OnLogout handler,
    // LogoutEvent.
    FVKEmulationManager->Logout();
    FVKAPIManager->Logout();
}

void TMainForm::TooltipBeforeShow()
{
    TTooltip &tooltip = FTooltip->Tooltip();
    // KeyFor always overwrites this value, and the offset is applied even when no text is found.
    int offset = TMainFormTooltip::DefaultVerticalOffset;
    const QString key = FTooltip->KeyFor(tooltip.PointedControl(), offset);
    FTooltip->TooltipControl().VerticalOffset = offset;
    // With an empty key, the tooltip's text is left as it was.
    if (!key.isEmpty())
        tooltip.Text = Text(key);
}

// ---- The player's events

void TMainForm::ShowStartedTrack(bool IsLocal)
{
    const TCustomPlaylistItem *item = AudioPlayer->CurrentPlaylistItem();
    // A track taken up from the last session waits paused.
    SetBothPlayPauseStates(AudioPlayer->State() != TAudioPlayerState::psPaused);
    {
        // Resetting the seek bars to 0 here must not seek the new track back to its start.
        const QScopedValueRollback ownMoves(FHandlePlayingTrackBarChange, false);
        SetBothTrackBars(true, 0);
        // A local file is available whole, so its buffer shows full at 100. A stream starts at 0,
        // and PlayerDownloadProgressEvent fills it.
        SetBothProgress(true, IsLocal ? 100 : 0);
        SetBothPositionTexts(SecondsToTimeString(0));
        // Without an item, both bars keep their previous title, picture and duration.
        if (item)
            for (const auto &bar : FPlayerBars) {
                bar->SetTitle(item->Artist, item->Title);
                bar->SetPicture(item->Artist);
                bar->SetDuration(item->Duration);
            }
    }
    UpdateTrackButtons();
    UpdateCaption();
}

void TMainForm::PlayerConnectionStartEvent()
{
    // Reached for streams, so the buffer starts empty.
    ShowStartedTrack(false);
    // The next track after an end leaves a user who scrolled away where they are.
    if (AudioPlayer->RequestedByUser()) {
        if (const TVKAudioPlaylistItem *item = CurrentVKItem()) {
            // Note the argument order: IndexByAID takes OwnerID first, while FindTrackByAID takes
            // AID first.
            FVKUserAudioListBox->ScrollToItem(FUserAudioData->IndexByAID(item->OwnerID, item->AID));
            FVKSearchAudioListBox->ScrollToItem(FSearchAudioData->IndexByAID(item->OwnerID, item->AID));
        }
        // The player's playlist index is turned into the pop-up's row with RowOfTrack before
        // scrolling.
        FAudioPlaylistListBox->ScrollToItem(FAudioPlaylistListBox->RowOfTrack(AudioPlayer->CurrentPlaylistIndex()));
    }
    RepaintPlayingItems();
}

void TMainForm::PlayerStartPlayingURLEvent()
{
    // Only repaints: the bars were already set up when the connection started.
    RepaintPlayingItems();
}

void TMainForm::PlayerStartPlayingLocalFileEvent()
{
    ShowStartedTrack(true);
    // A file plays whole at once: nothing is buffering.
    StopBufferAnimations();
    if (AudioPlayer->RequestedByUser()) {
        // Only tracks of a VK type are looked up in the downloads list; other local files are not
        // scrolled to.
        if (const auto *local = dynamic_cast<const TCustomVKAudioPlaylistItem *>(AudioPlayer->CurrentPlaylistItem()))
            FLocalAudioListBox->ScrollToItem(FLocalAudioData->FindTrackByAID(local->AID, local->OwnerID));
        FAudioPlaylistListBox->ScrollToItem(FAudioPlaylistListBox->RowOfTrack(AudioPlayer->CurrentPlaylistIndex()));
    }
    RepaintPlayingItems();
}

void TMainForm::PlayerStopEvent()
{
    SetBothPlayPauseStates(false);
    {
        const QScopedValueRollback ownMoves(FHandlePlayingTrackBarChange, false);
        SetBothTrackBars(false, 0);
    }
    // Outside the scope because buffer bars do not seek.
    SetBothProgress(false, 0);
    StopBufferAnimations();
    for (const auto &bar : FPlayerBars)
        bar->ClearTitle();
    SetBothPositionTexts(QString());
    UpdateTrackButtons();
    UpdateCaption();
    // Every list repaints all visible rows, not just the playing one, so no row still shows as
    // playing.
    FVKUserAudioListBox->RepaintActualItems();
    FVKSearchAudioListBox->RepaintActualItems();
    FLocalAudioListBox->RepaintActualItems();
    FAudioPlaylistListBox->RepaintActualItems();
    FMetaDataViews->RepaintCurrentPageTracksActualItems();
}

void TMainForm::PlayerConnectionErrorEvent()
{
    // Shown as a stop first; the note then names the failed track if the player kept it.
    PlayerStopEvent();
    QString note = Text(QStringLiteral("MF_PlaybackFailed_Note"));
    // Without a failed item, the %s stays in the note's text.
    if (const TCustomPlaylistItem *item = AudioPlayer->FailedPlaylistItem())
        note.replace(QStringLiteral("%s"), item->Artist + QStringLiteral(" - ") + item->Title);
    // Once the failures in a row reach the player's limit, the note adds that playback has
    // stopped.
    if (AudioPlayer->FailuresInARow() >= TAudioPlayer::MaxFailuresInARow)
        note += u' ' + Text(QStringLiteral("MF_PlaybackStopped_Note"));
    FNote->ShowNote(note);
}

void TMainForm::PlayerPlayingPositionChangeEvent()
{
    const int position = AudioPlayer->PlayingPosition();
    SetBothPositionTexts(SecondsToTimeString(position));
    {
        // FollowPosition moves the seek bars, and with seeks off this does not loop back into the
        // player.
        const QScopedValueRollback ownMoves(FHandlePlayingTrackBarChange, false);
        for (const auto &bar : FPlayerBars)
            bar->FollowPosition(position);
    }
    RepaintPlayingItems();
}

void TMainForm::PlayerPauseResumeEvent()
{
    SetBothPlayPauseStates(AudioPlayer->State() != TAudioPlayerState::psPaused);
    RepaintPlayingItems();
}

void TMainForm::PlayerDownloadProgressEvent(std::uint8_t ProgressPercent)
{
    // Read before the update. A bar still at 0 means buffering has just begun, so the animation
    // starts once and not on every report.
    const int remembered = FUi->LoadingProgressBarControl->value();
    SetBothProgress(true, ProgressPercent);
    // Whatever was remembered, a whole buffer has nothing left to show.
    if (ProgressPercent >= 100)
        StopBufferAnimations();
    else if (remembered == 0)
        for (const auto &bar : FPlayerBars)
            bar->SetBufferAnimation(true);
}

void TMainForm::PlayerTrackNotAvailableEvent()
{
    FNote->ShowNote(Text(QStringLiteral("EM_TrackNotFoundVK")));
}

void TMainForm::SetBothPlayPauseStates(bool Playing)
{
    // pbPause shows while playing and pbPlay otherwise, on both bars alike.
    for (const auto &bar : FPlayerBars)
        bar->SetPlayPauseState(Playing ? pbPause : pbPlay);
}

void TMainForm::SetBothPositionTexts(const QString &Text)
{
    for (const auto &bar : FPlayerBars)
        bar->SetPositionText(Text);
}

void TMainForm::SetBothTrackBars(bool Visible, int Value)
{
    for (const auto &bar : FPlayerBars)
        bar->SetSeekBar(Visible, Value);
}

void TMainForm::SetBothProgress(bool Enabled, int Value)
{
    for (const auto &bar : FPlayerBars)
        bar->SetBuffer(Enabled, Value);
}

void TMainForm::StopBufferAnimations()
{
    for (const auto &bar : FPlayerBars)
        bar->SetBufferAnimation(false);
}

void TMainForm::RepaintPlayingItems()
{
    // Each list repaints the playing row and the one that played before.
    for (TQelmListBox *list : std::initializer_list<TQelmListBox *> {
             FVKUserAudioListBox, FVKSearchAudioListBox, FLocalAudioListBox, FAudioPlaylistListBox})
        list->RepaintPlayingItem();
    FMetaDataViews->RepaintCurrentPageTracksActualItems();
}

void TMainForm::RepaintItemsByAID(int AID)
{
    // Repaints by AID only, so a track with the same AID from another owner repaints too.
    FVKUserAudioListBox->RepaintItemByAID(AID);
    FVKSearchAudioListBox->RepaintItemByAID(AID);
    FLocalAudioListBox->RepaintItemByAID(AID);
    FMetaDataViews->RepaintCurrentPageTrackItemByID(AID);
}

void TMainForm::UpdateTrackButtons()
{
    // A stopped player counts as having no track, so both buttons are disabled.
    const TVKAudioPlaylistItem *item = AudioPlayer->State() == TAudioPlayerState::psStopped ? nullptr : CurrentVKItem();
    const bool canSave = item && !IsSaved(*item);
    const bool canAdd = item && !IsInMyMusic(*item);
    // KeyFor in the tooltip reads these style names back, so they must stay in step with it.
    SetStyleLookup(
        FUi->SaveButton, canSave ? QStringLiteral("saveButtonstyle") : QStringLiteral("savedisabledButtonstyle"));
    SetStyleLookup(FUi->AddToMyMusicButton,
        canAdd ? QStringLiteral("addtrackblueButtonstyle") : QStringLiteral("addtrackbluedisButtonstyle"));
    // Disabled, not only grey: a screen reader says they are unavailable.
    FUi->SaveButton->setEnabled(canSave);
    FUi->AddToMyMusicButton->setEnabled(canAdd);
    // With no track the name offers adding; with a track already in My Music it says the track was
    // added.
    FUi->AddToMyMusicButton->setAccessibleName(
        Text(canAdd || !item ? QStringLiteral("AddToMyMusicButton_AddTrack_Hint")
                             : QStringLiteral("AddToMyMusicButton_AddedTrack_Hint")));
}

const TVKAudioPlaylistItem *TMainForm::CurrentVKItem() const
{
    // nullptr for local files and for any item that is not a VK track.
    return dynamic_cast<const TVKAudioPlaylistItem *>(AudioPlayer->CurrentPlaylistItem());
}

// True when the user owns the track, when My Music lists it by owner and AID, or when the client
// has recorded it as added.
bool TMainForm::IsInMyMusic(const TVKAudioPlaylistItem &Item) const
{
    // An added track's copy in My Music has an AID of its own: the client
    // remembers the source.
    return Item.OwnerID == FVKEmulationManager->UserID() || FUserAudioData->IndexByAID(Item.OwnerID, Item.AID) >= 0
        || FVKEmulationManager->MyMusicManager().IsTrackAddedToMyMusic(Item);
}

bool TMainForm::IsSaved(const TVKAudioPlaylistItem &Item) const
{
    // Found in any state, whether saved or still downloading.
    return FLocalAudioData->FindTrackByAID(Item.AID, Item.OwnerID) >= 0;
}

// ---- Sign-in and the account

void TMainForm::AuthSuccessEvent()
{
    FIsSignedIn = true;
    // Signed in means a way out at once; the name in the caption comes when it can.
    ShowLogoutButton();
    // A retry pending from an earlier sign-in is dropped, and the retry count starts over.
    FUserNameRetryTimer->stop();
    FUserNameRetries = 0;
    FVKAPIManager->RequestUserName(FVKEmulationManager->UserID());
    // One request: a second would wait out the queue's pause between starts.
    FUserAudioData->LoadOwner(FVKEmulationManager->UserID());
    // Its rows are made while the list is on its way: right after the first
    // frame they held up the check's load of the network library.
    FVKUserAudioListBox->BuildPendingPool();
    // Search results are reset for the new account.
    FSearchAudioData->Reset();
}

void TMainForm::UserNameGetEvent()
{
    UpdateCaption();
}

void TMainForm::UserNameFailedEvent()
{
    // The pause doubles on each retry: with a first pause P, retries wait P, 2P, 4P and so on, up
    // to UserNameRetries of them. A failure after sign-out is not retried.
    if (FIsSignedIn && FUserNameRetries < UserNameRetries)
        FUserNameRetryTimer->start(FirstUserNamePauseMs << FUserNameRetries++);
}

void TMainForm::LogoutEvent()
{
    FIsSignedIn = false;
    FUserNameRetryTimer->stop();
    HideLogoutButton();
    UpdateCaption();
    // Both lists are emptied, so no tracks of the old account remain on screen.
    FSearchAudioData->Clear();
    FUserAudioData->Clear();
    FAuthOverlay->LoggedOut();
}

void TMainForm::ShowLogoutButton()
{
    // The header strip's layout puts it right after the caption.
    FLogoutButton->show();
}

void TMainForm::HideLogoutButton()
{
    FLogoutButton->hide();
}

QString TMainForm::ProgramCaption() const
{
    QString caption = Text(QStringLiteral("ProgramTitle")) + u' ' + GetProgramVersionString();
    // The account part, " | " followed by the logged-as text and the name, is added only while
    // signed in and once the API has returned a non-empty name.
    if (FIsSignedIn && FVKAPIManager && !FVKAPIManager->UserName().isEmpty())
        caption += QStringLiteral(" | ") + Text(QStringLiteral("LoggedAs_String")) + u' ' + FVKAPIManager->UserName();
    return caption;
}

void TMainForm::UpdateCaption()
{
    const QString caption = ProgramCaption();
    // The strip keeps the program and the account: the track has its own line below it.
    if (FWindowTitleCaptionText)
        FWindowTitleCaptionText->setText(caption);
    // The taskbar and the window switchers name what plays.
    const TCustomPlaylistItem *item = AudioPlayer && AudioPlayer->State() != TAudioPlayerState::psStopped
        ? AudioPlayer->CurrentPlaylistItem()
        : nullptr;
    // While a track plays or is paused the window title is "Artist - Title"; when stopped it is
    // the same caption as the strip.
    setWindowTitle(item ? item->Artist + QStringLiteral(" - ") + item->Title : caption);
}

void TMainForm::TrackAddedToMyMusicEvent(const TVKAudioPlaylistItem &AddedTrack)
{
    // Only the playing track's buttons depend on this event; rows are not repainted here.
    if (AudioPlayer->CurrentPlaylistItem() && AudioPlayer->CurrentPlaylistItem()->EqualsTo(&AddedTrack))
        UpdateTrackButtons();
}

void TMainForm::RequestStartEvent()
{
    FSearchEdit->TaskStarted();
}

void TMainForm::RequestEndEvent()
{
    FSearchEdit->TaskFinished();
}

// ---- Saved tracks

void TMainForm::GetTrackStateRequest(int AID, int OwnerID, TTrackState &TrackState, int &LoadingPercent) const
{
    // One lookup gives three states: no row, saved at 100 percent, or downloading with its current
    // percent.
    const int row = FLocalAudioData->FindTrackByAID(AID, OwnerID);
    if (row < 0) {
        TrackState = tsNotFound;
        LoadingPercent = 0;
    } else if (FLocalAudioData->IsSavedTrack(row)) {
        TrackState = tsSaved;
        LoadingPercent = 100;
    } else {
        TrackState = tsLoading;
        LoadingPercent = FLocalAudioData->getLoadingTrack(row).DownloadProgressPercent;
    }
}

void TMainForm::SaveTrackRequest(const TVKAudioPlaylistItem &Item)
{
    // Ignored for a track that is already saved or downloading.
    if (!IsSaved(Item))
        FLocalAudioData->DownloadTrack(Item);
}

void TMainForm::DownloadStartEvent(int AID, int OwnerID)
{
    // The buttons change only when the started download is the playing track; every row of the
    // track is repainted either way.
    if (const TVKAudioPlaylistItem *item = CurrentVKItem(); item && item->AID == AID && item->OwnerID == OwnerID)
        UpdateTrackButtons();
    RepaintItemsByAID(AID);
}

void TMainForm::ItemDownloadPercentChangedEvent(int AID)
{
    RepaintItemsByAID(AID);
}

void TMainForm::DownloadFailedEvent(int AID, int OwnerID, const TDownloadFailure &Failure)
{
    // Nothing was kept: the buttons and every row of the track say so again.
    UpdateTrackButtons();
    RepaintItemsByAID(AID);
    // The title is the playing track's if that is the one that failed. Otherwise it comes from the
    // first list that holds the track; if none does, %s is replaced by an empty string.
    QString title;
    if (const TVKAudioPlaylistItem *item = CurrentVKItem(); item && item->AID == AID && item->OwnerID == OwnerID)
        title = item->Artist + QStringLiteral(" - ") + item->Title;
    const std::initializer_list<const TCustomVKAudioData *> lists
        = {FUserAudioData.get(), FSearchAudioData.get(), &FMetaDataViews->ArtistData().TopTracksData().TracksData(),
            &FMetaDataViews->AlbumData().AlbumTracksData().TracksData()};
    // The lists are searched in order, and once a title is found later matches do not replace it.
    for (const TCustomVKAudioData *list : lists)
        if (const int row = list->IndexByAID(OwnerID, AID); title.isEmpty() && row >= 0)
            title = list->getTrack(row)->Artist + QStringLiteral(" - ") + list->getTrack(row)->Title;
    FNote->ShowNote(Text(QStringLiteral("MF_DownloadFailed_Note")).replace(QStringLiteral("%s"), title) + u' '
        + DownloadFailureText(Failure));
}

void TMainForm::DownloadNoLogicalDriveErrorEvent()
{
    // Raised inside the web queue's result step: a modal box there would hold
    // every request up while it is open.
    const QString drive = Shell::PathDrive(GetInstance<TQelmSettings>()->CurrentMusicFolderPath());
    // %s becomes the drive of the current music folder.
    FNote->ShowNote(Text(QStringLiteral("EM_NoLogicalDrive")).replace(QStringLiteral("%s"), drive));
}

void TMainForm::DeleteLocalTrack(int Index)
{
    try {
        // The question is about this track, whatever rows come and go while it is open.
        const TLocalAudioDataSourceRecord source = FLocalAudioData->ItemSource(Index);
        // Trash is tried first, and the user is asked about deleting for good only when there is
        // no trash. Any other outcome ends here.
        if (FLocalAudioData->DeleteTrack(source, frMoveToTrash) == drNoTrash) {
            // The question names the track found at Index.
            const TSavedTrackRecord track = FLocalAudioData->getSavedTrack(Index);
            if (Confirm(Text(QStringLiteral("MF_DeletePermanently_Confirm"))
                            .replace(QStringLiteral("%s"), track.Artist + QStringLiteral(" - ") + track.Title)))
                // For good there is no trash to miss: it deletes, raises or finds the row gone.
                static_cast<void>(FLocalAudioData->DeleteTrack(source, frDeletePermanently));
        }
    } catch (const std::exception &e) {
        // Any std::exception from either delete is shown as a note containing its message.
        FNote->ShowNote(
            Text(QStringLiteral("MF_DeleteFailed_Note")).replace(QStringLiteral("%s"), QString::fromUtf8(e.what())));
    }
    // The playing track may be one to download again.
    UpdateTrackButtons();
}

void TMainForm::DeleteFromMyMusic(int Index)
{
    // Rows that are not of the track view type are ignored.
    const auto *track = dynamic_cast<const TCustomVKAudioTrackViewData *>(FUserAudioData->getTrack(Index));
    if (!track)
        return;
    // The question is about this track, whatever rows come and go while it is open.
    const int ownerID = track->OwnerID;
    const int aid = track->AID;
    if (Confirm(Text(QStringLiteral("MF_DeleteFromMyMusic_Confirm"))
                    .replace(QStringLiteral("%s"), track->Artist + QStringLiteral(" - ") + track->Title)))
        FUserAudioData->DeleteFromMyMusic(ownerID, aid);
}

bool TMainForm::Confirm(const QString &Question, const QString &YesKey, const QString &NoKey)
{
    // When set, ConfirmProc replaces the dialog and receives only the question.
    if (ConfirmProc)
        return ConfirmProc(Question);
    QMessageBox box(QMessageBox::Question, ProgramCaption(), Question, QMessageBox::NoButton, this);
    // The question quotes the site's titles: never rich text with its links.
    box.setTextFormat(Qt::PlainText);
    // YesKey and NoKey are localization keys, looked up here, not texts.
    QPushButton *yes = box.addButton(Text(YesKey), QMessageBox::DestructiveRole);
    // Enter and Esc leave things as they are.
    QPushButton *no = box.addButton(Text(NoKey), QMessageBox::RejectRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // Closing the box in any way other than the yes button counts as no.
    return box.clickedButton() == yes;
}

// ---- Keyboard

void TMainForm::SeekBy(int Seconds)
{
    // A focused slider keeps its own arrows.
    if (auto *slider = qobject_cast<QAbstractSlider *>(focusWidget())) {
        // The slider moves by its own single step; the seconds only give the direction.
        slider->triggerAction(
            Seconds < 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        return;
    }
    FPlayerController->SeekBy(Seconds);
}

void TMainForm::MoveVolumeBy(int Step)
{
    FPlayerController->StepVolume(Step);
}

void TMainForm::FocusSearch()
{
    // Switches to the Search tab first, so the edit is shown and can take the focus.
    MainTabControlTabButtonClick(FUi->SearchTabButton);
    FUi->SearchEditControl->setFocus(Qt::ShortcutFocusReason);
    // Selected, so that typing replaces the last query.
    FUi->SearchEditControl->selectAll();
}

// ---- Language, layout and closing

void TMainForm::LanguageChangedMessage()
{
    Ui::TMainFormLayout &ui = *FUi;
    UpdateCaption();
    for (const TMainTab &tab : FTabs)
        tab.Button->setText(Text(QString::fromLatin1(tab.CaptionKey)));
    // Visible captions; the next table sets only accessible names.
    const std::pair<QAbstractButton *, const char *> captions[]
        = {{ui.SaveButton, "SaveTrackButton_Caption"}, {ui.SearchTrackButton, "SMTB_SearchTrackButton_Caption"},
            {ui.SearchArtistButton, "SMTB_SearchArtistButton_Caption"},
            {ui.SearchAlbumButton, "SMTB_SearchAlbumButton_Caption"}};
    for (const auto &[button, key] : captions)
        button->setText(Text(QString::fromLatin1(key)));
    const std::pair<QWidget *, const char *> names[] = {{FPlayerControls->PrevButton(), "PC_PrevButton_Caption"},
        {FPlayerControls->NextButton(), "PC_NextButton_Caption"},
        {FPlayerControls->RepeatButton(), "PC_RepeatButton_Caption"},
        {FPlayerControls->ShuffleButton(), "PC_ShuffleButton_Caption"},
        {FPlayerControls->PlaylistButton(), "PC_CurrentPlaylistButton_Caption"},
        {FPlayerControls->MuteButton(), "PC_MuteButton_Caption"},
        {FPlayerControls->VolumeTrackBar(), "PC_VolumeTrackBar_Caption"},
        {FLoadingProgressBarWrapper->TrackBar(), "PC_PlaybackTrackBar_Caption"},
        {FPlaylistControls->PrevButton(), "PC_PrevButton_Caption"},
        {FPlaylistControls->NextButton(), "PC_NextButton_Caption"},
        {FPlaylistControls->LoadingProgressBar()->TrackBar(), "PC_PlaybackTrackBar_Caption"},
        {FSettingsButton, "MF_SettingsButton_Caption"}, {FLogoutButton, "MF_LogoutButton_Caption"},
        {ui.SearchEditControl, "SearchEdit_Placeholder"}};
    // Null entries are skipped, for example header buttons that FindTitleParts has not found.
    for (const auto &[control, key] : names)
        if (control)
            control->setAccessibleName(Text(QString::fromLatin1(key)));
    // The current state is set again, so each bar refreshes whatever it shows for that state.
    SetBothPlayPauseStates(FPlayerControls->PlayPauseButtonState() == pbPause);
    UpdateTrackButtons();
    FAuthOverlay->LanguageChanged();
    for (const TMainTab &tab : FTabs)
        ApplyLeastWidth(tab.Button, tab.Widths);
    ApplyLeastWidth(ui.SearchTabButtonsRectangle, SearchModesWidths);
    // Captions and least widths may have changed the button widths, so the pointers are placed
    // again.
    PlaceTabPointers();
}

bool TMainForm::event(QEvent *Event)
{
    // Before FPlayerControls exists, the message is passed on unhandled.
    if (Event->type() == WM_LOCALIZATIONCHANGED && FPlayerControls)
        LanguageChangedMessage();
    return THandleCreateExceptionForm::event(Event);
}

void TMainForm::resizeEvent(QResizeEvent *Event)
{
    THandleCreateExceptionForm::resizeEvent(Event);
    // The buttons move with the layout, so their pointers follow.
    PlaceTabPointers();
}

void TMainForm::StartNetworkLibraryLoad()
{
    // Made once only: started from showEvent or from WhenNetworkLibraryLoaded, whichever runs
    // first.
    if (!FNetworkLibraryLoad)
        FNetworkLibraryLoad = std::make_unique<TNetworkLibraryLoad>();
}

void TMainForm::WhenNetworkLibraryLoaded(const QObject &Context, std::function<void()> Work)
{
    StartNetworkLibraryLoad();
    // Starts the load if needed, then hands Work over to run once the load is done.
    FNetworkLibraryLoad->WhenLoaded(Context, std::move(Work));
}

void TMainForm::showEvent(QShowEvent *Event)
{
    THandleCreateExceptionForm::showEvent(Event);
    // While the first frame paints. Not sooner: the show sets up Qt's
    // animation timer for this thread, which waits for the dynamic loader as
    // a new thread does.
    StartNetworkLibraryLoad();
    // The buttons have their sizes only once laid out.
    PlaceTabPointers();
    // The keyboard starts in the list on show, where Enter and the arrows work.
    if (!focusWidget())
        if (auto *list
            = FUi->MainTabControl->currentWidget()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            list->setFocus(Qt::OtherFocusReason);
}

void TMainForm::ReleasePlayer()
{
    if (!AudioPlayer)
        return;
    // The pop-up list stops reading the player's playlist before the handlers are cleared.
    FAudioPlaylistListBox->SetData(nullptr);
    // Clears every handler that SetPlayerEvents installed, so the global player no longer calls
    // into this window.
    AudioPlayer->OnStartPlayingURL = nullptr;
    AudioPlayer->OnStartPlayingLocalFile = nullptr;
    AudioPlayer->OnStop = nullptr;
    AudioPlayer->OnPause = nullptr;
    AudioPlayer->OnResume = nullptr;
    AudioPlayer->OnConnectionStart = nullptr;
    AudioPlayer->OnConnectionError = nullptr;
    AudioPlayer->OnPlayingPositionChange = nullptr;
    AudioPlayer->OnDownloadProgress = nullptr;
    AudioPlayer->OnTrackNotAvailable = nullptr;
}

void TMainForm::CloseWithoutAsking()
{
    // Skips the downloads question in closeEvent; close() still runs the rest of closeEvent.
    FCloseWithoutAsking = true;
    close();
}

bool TMainForm::LetDownloadsGo()
{
    const int running = FLocalAudioData ? FLocalAudioData->DownloadsInProgress() : 0;
    // With nothing running, or when told not to ask, closing goes ahead without cancelling
    // anything.
    if (running == 0 || FCloseWithoutAsking)
        return true;
    // The custom button keys mean that yes cancels the downloads and no keeps the window open.
    if (!Confirm(Text(QStringLiteral("MF_CloseWithDownloads_Confirm"))
                     .replace(QStringLiteral("%s"), QString::number(running)),
            QStringLiteral("MF_CancelDownloadsButton_Caption"), QStringLiteral("MF_KeepOpenButton_Caption")))
        return false;
    // Downloads are cancelled only after the user has agreed.
    FLocalAudioData->CancelDownloads();
    return true;
}

void TMainForm::closeEvent(QCloseEvent *Event)
{
    if (!LetDownloadsGo()) {
        Event->ignore();
        return;
    }
    // The base may leave the event ignored; in that case nothing is stored or released.
    QMainWindow::closeEvent(Event);
    if (!Event->isAccepted())
        return;
    // Stored before ReleasePlayer and quit, while the tabs and the controller still exist.
    SaveWindowState();
    if (FPlayerController) {
        FPlayerController->StorePendingVolume();
        FPlayerController->StoreSession();
    }
    FPlaylistPopup->close();
    ReleasePlayer();
    // Qt would go on while the settings window is open.
    QCoreApplication::quit();
}

void TMainForm::PlayFiles(const QList<QUrl> &Urls, bool ToQueue)
{
    const LocalFiles::TCollected found = LocalFiles::Collect(Urls);
    // Files are queued only when queueing was asked for, there is something to queue and the
    // player is not stopped. Otherwise they play from the first.
    const bool queued
        = ToQueue && found.Playlist->Count() > 0 && AudioPlayer && AudioPlayer->State() != TAudioPlayerState::psStopped;
    if (queued)
        FPlayerController->AddToQueue(*found.Playlist);
    else if (found.Playlist->Count() > 0 && AudioPlayer)
        FPlayerController->PlayList(*found.Playlist, 0);
    // Said after the start, so that it stays over a failed first file's note.
    QStringList notes;
    // An empty result gives only this note, and nothing is started or queued.
    if (found.Playlist->Count() == 0)
        notes.append(Text(QStringLiteral("MF_NoAudioFiles_Note")));
    if (queued)
        notes.append(Text(QStringLiteral("MF_FilesQueued_Note"))
                         .replace(QStringLiteral("%d"), QString::number(found.Playlist->Count())));
    // The note gives the limit, LocalFiles::MaxFiles, not the number of files found.
    if (found.Cut)
        notes.append(Text(QStringLiteral("MF_FilesCut_Note"))
                         .replace(QStringLiteral("%d"), QString::number(LocalFiles::MaxFiles)));
    if (found.Skipped > 0)
        notes.append(
            Text(QStringLiteral("MF_FilesSkipped_Note")).replace(QStringLiteral("%d"), QString::number(found.Skipped)));
    // All notes are joined with spaces into one, for example the queued count together with the
    // skipped count.
    if (!notes.isEmpty())
        FNote->ShowNote(notes.join(u' '));
}

void TMainForm::dragEnterEvent(QDragEnterEvent *Event)
{
    // A drag with no local file is not accepted, so no drop follows and no highlight shows.
    if (LocalFiles::HasLocalFile(Event->mimeData()->urls())) {
        Event->acceptProposedAction();
        FDropHighlight->ShowOver();
    }
}

void TMainForm::dragLeaveEvent(QDragLeaveEvent *Event)
{
    FDropHighlight->hide();
    QMainWindow::dragLeaveEvent(Event);
}

void TMainForm::dropEvent(QDropEvent *Event)
{
    FDropHighlight->hide();
    // Accepted before PlayFiles runs, so the drag source sees the drop taken even if nothing
    // plays.
    Event->acceptProposedAction();
    // Shift held: into the queue, as a drop on the pop-up.
    PlayFiles(Event->mimeData()->urls(), Event->modifiers().testFlag(Qt::ShiftModifier));
}
