#pragma once

#include "app/shell/THandleCreateExceptionFormUnit.h"
#include "ui/tracklists/TQelmListBoxItemUnit.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;
class QTimer;
class QWidget;
class IPlayerBar;
class TAfterFirstFrame;
class TArtistImageWrapper;
class TAudioPlaylist;
class TAuthOverlay;
class TCustomPlaylistItem;
class TDropHighlight;
class TDynamicListBox;
struct TDownloadFailure;
class TKeyScrolledListBox;
class TLastFMAPIRequestManager;
class TLastFMArtistImageSource;
class TListAnimations;
class TMainFormTooltip;
class TLoadingProgressBarWrapper;
class TMetaDataViewsManager;
class TNetworkLibraryLoad;
class TLocalAudioData;
class TLocalAudioListBox;
class TPlayerController;
class TPlayerControlsPanelWrapper;
class TPlaylistControlsPanelWrapper;
class TPlaylistListBox;
class TPlaylistPopup;
class TSavedTracksDataSet;
class TSearchEditWrapper;
class TTitleLabelWrapper;
class TVKAPIManager;
class TVKAudioPlaylistItem;
class TVKEmulationManager;
class TVKSearchAudioData;
class TVKSearchAudioListBox;
class TVKUserAudioData;
class TVKUserAudioListBox;
class TWindowNote;
namespace Ui {
class TMainFormLayout;
}

// The main window: tabs, lists, the player bar and the sign-in panels.
// Closing it ends the program, whatever other windows are open. It owns the
// network clients, which go before the rest of the window.
class TMainForm : public THandleCreateExceptionForm
{
    Q_OBJECT
public:
    // The client area the window opens with; it may grow beyond it.
    static constexpr int DefaultClientWidth = 636;
    static constexpr int DefaultClientHeight = 568;
    // Left and Right seek by this many seconds.
    static constexpr int SeekStep = 5;
    // Ctrl+Up and Ctrl+Down move the volume slider by this much of its range.
    static constexpr int VolumeStep = 5;
    // How often a failed user name is asked again, and the first pause.
    static constexpr int UserNameRetries = 4;
    static constexpr int FirstUserNamePauseMs = 1000;

    TMainForm();
    ~TMainForm() override;

    TVKEmulationManager &VKEmulationManager() const { return *FVKEmulationManager; }
    TVKAPIManager &VKAPIManager() const { return *FVKAPIManager; }
    TLastFMAPIRequestManager &LastFMRequestManager() const { return *FLastFMRequestManager; }
    TLocalAudioData &LocalAudioData() const { return *FLocalAudioData; }
    TVKUserAudioData &UserAudioData() const { return *FUserAudioData; }
    TVKSearchAudioData &SearchAudioData() const { return *FSearchAudioData; }
    // The saved-tracks table was damaged at start-up and its backup took its
    // place: the downloads recorded since then are no longer listed.
    bool SavedTracksRestored() const { return FSavedTracksRestored; }

    TVKUserAudioListBox *VKUserAudioListBox() const { return FVKUserAudioListBox; }
    TVKSearchAudioListBox *VKSearchAudioListBox() const { return FVKSearchAudioListBox; }
    TLocalAudioListBox *LocalAudioListBox() const { return FLocalAudioListBox; }
    TPlaylistListBox *AudioPlaylistListBox() const { return FAudioPlaylistListBox; }
    TPlayerControlsPanelWrapper *PlayerControls() const { return FPlayerControls.get(); }
    // What the window's controls and the desktop's media controls ask of the player.
    TPlayerController &PlayerController() const { return *FPlayerController; }
    TArtistImageWrapper *ArtistImage() const { return FArtistImage.get(); }
    TPlaylistControlsPanelWrapper *PlaylistControls() const { return FPlaylistControls.get(); }
    TLoadingProgressBarWrapper *LoadingProgressBarWrapper() const { return FLoadingProgressBarWrapper.get(); }
    TTitleLabelWrapper *TitleLabel() const { return FTitleLabel.get(); }
    TSearchEditWrapper *SearchEdit() const { return FSearchEdit.get(); }
    TPlaylistPopup *PlaylistPopup() const { return FPlaylistPopup; }
    TWindowNote *Note() const { return FNote; }
    TDropHighlight *DropHighlight() const { return FDropHighlight; }
    TAuthOverlay &AuthOverlay() const { return *FAuthOverlay; }
    TMainFormTooltip &Tooltip() const { return *FTooltip; }
    TMetaDataViewsManager *MetaDataViews() const { return FMetaDataViews; }
    const Ui::TMainFormLayout &Layout() const { return *FUi; }
    // The tracks Play starts when nothing plays: the visible tab's list, on
    // the search tab the artist's or album's page when one shows its tracks.
    const TAudioPlaylist *VisiblePlaylist() const;
    // Lets go of the audio player before it is freed: the window outlives it.
    void ReleasePlayer();
    // Closes the window at once, running downloads or not: the desktop's
    // session is ending and nobody would answer a question.
    void CloseWithoutAsking();
    // Plays the audio files among Urls (folders walked) as a list of their
    // own, with a note of what was left out; with ToQueue, while something
    // plays, adds them to the play queue instead.
    void PlayFiles(const QList<QUrl> &Urls, bool ToQueue = false);
    // Work that starts threads of its own, once the network library, loaded
    // from the first show on, is up: a thread started during the load waits
    // for it. Not once Context is gone.
    void WhenNetworkLibraryLoaded(const QObject &Context, std::function<void()> Work);

    // The asking of the destructive actions; the default asks with a message box.
    std::function<bool(const QString &Question)> ConfirmProc;
    // Shown by the title bar's settings button; made by MakeSettingsForm
    // when first asked for, where there is none yet.
    QPointer<QWidget> SettingsForm;
    std::function<QWidget *()> MakeSettingsForm;

protected:
    friend class THandleCreateExceptionForm;
    void FormCreate() override;
    void closeEvent(QCloseEvent *Event) override;
    bool event(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    // A main tab's facts: adding a tab is a row of the table and its page.
    struct TMainTab;

    // Opens the saved-tracks table, restoring it from its backup when it is
    // damaged; raises "EM_CorruptedSavedTracksDB" when neither copy opens,
    // "EM_SavedTracksDBNotOpened" with the reason when the table cannot be
    // read at all (then nothing is restored).
    void InitializeDB();
    void InitializeClients();
    void InitializeVisualControls();
    void StartNetworkLibraryLoad();
    // The header strip's settings and logout buttons and its caption.
    void FindTitleParts();
    void InitializeAuthManagerView();
    void InitializeListBoxes();
    void InitializeMetaViews();
    void InitializeMainTabs();
    void InitializeKeyboard();
    void ApplySettingValues();
    void SetPlayerEvents();
    void RestoreWindowState();
    void SaveWindowState();

    // Tabs and search
    void MainTabControlTabButtonClick(QObject *Sender);
    void SearchTabControlTabButtonClick(QObject *Sender);
    void SearchEditControlChange();
    void SearchResultEvent();
    void TitleArtistTextClickEvent();
    // Last.fm's page of Artist in the search tab.
    void OpenArtistPage(const QString &Artist);
    // What every track list's row menus ask of the window.
    TTrackRowCommands RowCommands();
    // The file of the track playing or paused when it is one on this
    // computer (saved or opened), for its title to drag out; else empty.
    QString PlayingFile() const;
    void PlaceTabPointers();
    // The search's results list on the search page, or null on an artist or album page.
    TKeyScrolledListBox *VisibleSearchResults() const;

    // Player bar
    void PlayPauseButtonClickEvent(QObject *Sender);
    void NextTrackButtonClickEvent();
    void PrevTrackButtonClickEvent();
    void RepeatButtonClickEvent();
    void ShuffleButtonClickEvent();
    void PlaylistButtonClickEvent();
    void PlaylistPopupClosePopup();
    void VolumeTrackBarChangeEvent();
    void VolumeTrackBarReleased();
    void MuteButtonStateChangeEvent();
    // The volume slider and the mute button follow the controller, whoever moved it.
    void ShowVolume();
    void PlaybackTrackBarChangeEvent(QObject *Sender);
    void SaveButtonClick();
    void AddToMyMusicButtonClick();
    void SettingsButtonClickEvent();
    void LogoutButtonClickEvent();
    void TooltipBeforeShow();

    // The player's events
    void PlayerConnectionStartEvent();
    void PlayerStartPlayingURLEvent();
    void PlayerStartPlayingLocalFileEvent();
    void PlayerStopEvent();
    void PlayerConnectionErrorEvent();
    void PlayerPlayingPositionChangeEvent();
    void PlayerPauseResumeEvent();
    void PlayerDownloadProgressEvent(std::uint8_t ProgressPercent);
    void PlayerTrackNotAvailableEvent();

    // Sign-in and the account
    void AuthSuccessEvent();
    void UserNameGetEvent();
    // A failed name is asked again a few times, each pause twice the one before.
    void UserNameFailedEvent();
    void LogoutEvent();
    void ShowLogoutButton();
    void HideLogoutButton();
    void TrackAddedToMyMusicEvent(const TVKAudioPlaylistItem &AddedTrack);
    void RequestStartEvent();
    void RequestEndEvent();

    // Saved tracks
    void GetTrackStateRequest(int AID, int OwnerID, TTrackState &TrackState, int &LoadingPercent) const;
    void SaveTrackRequest(const TVKAudioPlaylistItem &Item);
    void DownloadStartEvent(int AID, int OwnerID);
    void ItemDownloadPercentChangedEvent(int AID);
    void DownloadFailedEvent(int AID, int OwnerID, const TDownloadFailure &Failure);
    void DownloadNoLogicalDriveErrorEvent();
    void DeleteLocalTrack(int Index);
    void DeleteFromMyMusic(int Index);

    // Keyboard
    void SeekBy(int Seconds);
    void MoveVolumeBy(int Step);
    void FocusSearch();

    void LanguageChangedMessage();
    // The program, its version and the signed-in user: the header strip's caption.
    QString ProgramCaption() const;
    // The header strip, and the window's title: the playing track, else the caption.
    void UpdateCaption();

    // The pieces the player's events share.
    void ShowStartedTrack(bool IsLocal);
    void SetBothPlayPauseStates(bool Playing);
    void SetBothPositionTexts(const QString &Text);
    void SetBothTrackBars(bool Visible, int Value);
    void SetBothProgress(bool Enabled, int Value);
    void StopBufferAnimations();
    void RepaintPlayingItems();
    void RepaintItemsByAID(int AID);
    void UpdateTrackButtons();
    // The playing item as a VK track, or null.
    const TVKAudioPlaylistItem *CurrentVKItem() const;
    bool IsInMyMusic(const TVKAudioPlaylistItem &Item) const;
    bool IsSaved(const TVKAudioPlaylistItem &Item) const;
    // Yes does what Question asks; No (the default, also Esc) leaves things as they are.
    bool Confirm(const QString &Question, const QString &YesKey = QStringLiteral("MF_DeleteButton_Caption"),
        const QString &NoKey = QStringLiteral("CancelButton_Caption"));
    // Closing with downloads under way asks whether to cancel them; true when
    // the window may close.
    bool LetDownloadsGo();
    // The tab whose page shows; none before the tabs are made.
    const TMainTab *VisibleTab() const;

    std::unique_ptr<Ui::TMainFormLayout> FUi;
    std::unique_ptr<TSavedTracksDataSet> FSavedAudioDB;
    bool FSavedTracksRestored = false;
    std::unique_ptr<TVKAPIManager> FVKAPIManager;
    std::unique_ptr<TLastFMAPIRequestManager> FLastFMRequestManager;
    std::unique_ptr<TVKEmulationManager> FVKEmulationManager;
    std::unique_ptr<TLocalAudioData> FLocalAudioData;
    std::unique_ptr<TVKUserAudioData> FUserAudioData;
    std::unique_ptr<TVKSearchAudioData> FSearchAudioData;
    std::unique_ptr<TListAnimations> FListAnimations;
    std::unique_ptr<TLastFMArtistImageSource> FArtistImageSource;

    std::unique_ptr<TTitleLabelWrapper> FTitleLabel;
    std::unique_ptr<TPlayerControlsPanelWrapper> FPlayerControls;
    std::unique_ptr<TLoadingProgressBarWrapper> FLoadingProgressBarWrapper;
    std::unique_ptr<TArtistImageWrapper> FArtistImage;
    std::unique_ptr<TSearchEditWrapper> FSearchEdit;
    std::unique_ptr<TPlaylistControlsPanelWrapper> FPlaylistControls;
    TPlaylistPopup *FPlaylistPopup = nullptr;
    TWindowNote *FNote = nullptr;
    TDropHighlight *FDropHighlight = nullptr;
    TAuthOverlay *FAuthOverlay = nullptr;
    std::unique_ptr<TAfterFirstFrame> FSignInStart;
    std::unique_ptr<TNetworkLibraryLoad> FNetworkLibraryLoad;
    TMainFormTooltip *FTooltip = nullptr;
    QPointer<QAbstractButton> FSettingsButton;
    QPointer<QAbstractButton> FLogoutButton;
    QPointer<QLabel> FWindowTitleCaptionText;
    // A row per main tab, in the order of the tab strip and of the remembered index.
    std::vector<TMainTab> FTabs;
    // The main bar and the pop-up's: each shows the player alike.
    std::vector<std::unique_ptr<IPlayerBar>> FPlayerBars;

    TVKUserAudioListBox *FVKUserAudioListBox = nullptr;
    TVKSearchAudioListBox *FVKSearchAudioListBox = nullptr;
    TLocalAudioListBox *FLocalAudioListBox = nullptr;
    TPlaylistListBox *FAudioPlaylistListBox = nullptr;
    TMetaDataViewsManager *FMetaDataViews = nullptr;

    std::unique_ptr<TPlayerController> FPlayerController;
    // Set while the volume bar and the controller hand a change over: neither follows it back.
    bool FSyncingVolume = false;
    bool FHandlePlayingTrackBarChange = false;
    bool FIsSignedIn = false;
    bool FCloseWithoutAsking = false;
    // Single shot: runs only while a failed user name waits to be asked again.
    QTimer *FUserNameRetryTimer = nullptr;
    int FUserNameRetries = 0;
    // The handlers this window added to the web client's event lists.
    std::uint64_t FAuthSuccessHandler = 0;
    std::uint64_t FTrackAddedHandler = 0;
};
