#pragma once

#include "foundation/BaseTypesUnit.h"
#include "metadata/views/TMetaDataHistoryUnit.h"
#include "tracks/lists/TVKAudioDataUnit.h"
#include "ui/tracklists/TQelmListBoxItemUnit.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QScrollBar;
class QStackedWidget;
class QToolButton;
class QWidget;
class TAlbumData;
class TAlbumDataView;
class TArtistData;
class TArtistDataView;
class TAudioPlaylist;
class TLastFMAlbumSearchListBox;
class TLastFMAPIRequestManager;
class TLastFMArtistSearchListBox;
class TMetaDataNavigateTagsPanelWrapper;
class TMetaVKCompositeAudioListBox;
class TSearchAlbumsData;
class TSearchArtistsData;
class TTrackDataView;
class TVKEmulationManager;

enum TMetaDataViewsManagerMode { mmInactive, mmArtistSearch, mmAlbumSearch };

// The empty places of the main window that the metadata views fill.
struct TMetaDataViewsSeam
{
    QWidget *NavigateTagsRectangle;
    QStackedWidget *TabControl;
    QWidget *ArtistSearchPage;
    QWidget *AlbumSearchPage;
    QWidget *ArtistPage;
    QWidget *AlbumPage;
};

// The artist and album searches, the artist and album pages, and the moves
// between them: every time a block is given a subject (a new one or the
// same), the page that shows it comes up and the tag strip follows. The
// pages seen are kept as a browser keeps them: Back and Forward (the buttons
// beside the tag strip, Alt+Left and Alt+Right, the mouse's side buttons)
// bring each back where it was scrolled to.
// The clients must outlive it; the pages' track lists run their animations
// (a track being looked up, added to My Music) through AAnimations.
// Each page's views, the tag strip and the history controls are made the
// first time they are to show (or are asked for): the blocks keep every
// answer meanwhile, and what was set before reaches the views as they come.
class TMetaDataViewsManager : public QObject
{
    Q_OBJECT
public:
    // Rows of the searches and tracks of the pages per page of answers.
    static constexpr int SearchPageSize = 30;

    TMetaDataViewsManager(QObject *AOwner, const TMetaDataViewsSeam &ASeam, TVKEmulationManager &AVKEmulationManager,
        TLastFMAPIRequestManager &ALastFMRequestManager, TGetTrackStateRequestProc AGetTrackStateRequestProc,
        TSaveTrackRequestProc ASaveTrackRequestProc, const TAudioDataAnimations &AAnimations);
    ~TMetaDataViewsManager() override;

    TMetaDataTabControlActiveTab ActiveTab() const { return FActiveTab; }
    TMetaDataViewsManagerMode Mode() const { return FMode; }
    const QString &SearchQuery() const { return FSearchQuery; }
    // In a search mode, runs that search and shows it; else only keeps the
    // query for the search chosen next.
    void SetSearchQuery(const QString &Value);
    void SwitchToArtistSearchTab();
    void SwitchToAlbumSearchTab();
    // The track search is on: the pages stay as they are and Last.fm is not asked.
    void SwitchToTrackSearch();
    void SetArtist(const QString &Value);

    // The page before or after in the history; false at its end. A page whose
    // subject its block still holds comes back without a request.
    bool Back();
    bool Forward();
    const TMetaDataHistory &History() const { return FHistory; }
    QToolButton *BackButton();
    QToolButton *ForwardButton();

    // What the menus of the pages' track rows ask of the window.
    void SetTrackRowCommands(const TTrackRowCommands &Commands);
    void RepaintCurrentPageTrackItemByID(int AID);
    void RepaintCurrentPageTracksActualItems();
    // The tracks of the artist or album page on screen, or null on a search page.
    TAudioPlaylist *CurrentPagePlaylist() const;

    TSearchArtistsData &ArtistSearchData() const { return *FArtistSearchData; }
    TSearchAlbumsData &AlbumSearchData() const { return *FAlbumSearchData; }
    TArtistData &ArtistData() const { return *FArtistData; }
    TAlbumData &AlbumData() const { return *FAlbumData; }
    // The views, made by the first call if not yet shown.
    TLastFMArtistSearchListBox *ArtistSearchListBox();
    TLastFMAlbumSearchListBox *AlbumSearchListBox();
    TArtistDataView *ArtistDataView();
    TAlbumDataView *AlbumDataView();
    TMetaDataNavigateTagsPanelWrapper *NavigateTagsPanel();

protected:
    bool event(QEvent *Event) override;
    // The mouse's back and forward buttons over the pages or the tag strip.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Makes Page's views unless made; the page is filled while hidden.
    void EnsurePage(TMetaDataTabControlActiveTab Page);
    QObject *NewArtistSearchList();
    QObject *NewAlbumSearchList();
    QObject *NewArtistPage();
    QObject *NewAlbumPage();
    // What the window gave for the pages' track lists.
    void SetUpTracks(TMetaVKCompositeAudioListBox &Tracks) const;
    // The tag strip and the history controls beside it, unless made.
    void EnsureStrip();
    // The parts made so far in the Tab order they had when all were made at once.
    void ArrangeTabOrder();
    void NewHistoryControls();
    void UpdateHistoryControls();
    bool GoTo(const TMetaDataHistoryEntry *Entry);
    // The page as it stands: its block's subject and its scroll position.
    TMetaDataHistoryEntry EntryOf(TMetaDataTabControlActiveTab Page) const;
    // Null while the page is not made.
    QScrollBar *PageScrollBar(TMetaDataTabControlActiveTab Page) const;
    QWidget *PageWidget(TMetaDataTabControlActiveTab Page) const;
    void PageScrolled(TMetaDataTabControlActiveTab Page);
    // Scrolls a page come back to as far as it was, as far as its content has come.
    void ApplyPendingScroll();
    void DataParamsChanged(TObject *Sender);
    void RefreshTags();
    void TagClick(int TagType);
    void TagClose(int TagType);
    // The track view of the page on screen, or null.
    TTrackDataView *CurrentTracksView() const;
    // The track views made so far.
    std::vector<TTrackDataView *> TrackViews() const;

    TMetaDataViewsSeam FSeam;
    TMetaDataTabControlActiveTab FActiveTab = atNone;
    TMetaDataViewsManagerMode FMode = mmInactive;
    QString FSearchQuery;
    std::unique_ptr<TSearchArtistsData> FArtistSearchData;
    std::unique_ptr<TSearchAlbumsData> FAlbumSearchData;
    std::unique_ptr<TArtistData> FArtistData;
    std::unique_ptr<TAlbumData> FAlbumData;
    // For the track views still to be made.
    TGetTrackStateRequestProc FGetTrackStateRequestProc;
    TSaveTrackRequestProc FSaveTrackRequestProc;
    TTrackRowCommands FRowCommands;
    TMetaDataNavigateTagsPanelWrapper *FNavigateTagsPanel = nullptr;
    TLastFMArtistSearchListBox *FArtistSearchListBox = nullptr;
    TLastFMAlbumSearchListBox *FAlbumSearchListBox = nullptr;
    TArtistDataView *FArtistDataView = nullptr;
    TAlbumDataView *FAlbumDataView = nullptr;
    TMetaDataHistory FHistory;
    // Back or Forward is setting a block's subject: no new history entry.
    bool FRestoring = false;
    // The scroll position a page come back to still has to reach.
    TMetaDataTabControlActiveTab FPendingScrollPage = atNone;
    int FPendingScroll = 0;
    bool FApplyingScroll = false;
    // The window's: it may go first, and a widget made after it may take its
    // address, which a plain pointer would take for it.
    QPointer<QWidget> FHistoryRow;
    QPointer<QWidget> FTagsRectangle;
    QPointer<QToolButton> FBackButton;
    QPointer<QToolButton> FForwardButton;
};
