// The artist and album pages, the search lists and the moves between them,
// offscreen over real blocks against the stand-in's Last.fm host.
#include "metadata/views/TCoverImageDataViewUnit.h"
#include "metadata/views/TLastFMSearchListBoxUnit.h"
#include "metadata/views/TMetaDataContentCoverUnit.h"
#include "metadata/views/TMetaDataListViewsUnit.h"
#include "metadata/views/TMetaDataNavigateTagsUnit.h"
#include "metadata/views/TMetaDataPageViewsUnit.h"
#include "metadata/views/TMetaDataViewsManagerUnit.h"

#include "foundation/THierarchicalSingletonUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "metadata/pages/TAlbumDataUnit.h"
#include "metadata/pages/TArtistDataUnit.h"
#include "metadata/pages/TCoverImageDataUnit.h"
#include "tracks/lists/TVKAudioDataUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/StyledControlsUnit.h"
#include "ui/animations/TLoadingAnimationUnit.h"
#include "ui/animations/TVirtualShapeAnimationUnit.h"
#include "ui/tracklists/TVKAudioListBoxUnit.h"
#include "ui/wrappers/TMetaDataBlockExpanderWrapperUnit.h"

#include "metadata/MetaDataTestSupport.h"
#include "support/TestHTTPServer.h"
#include "ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// An artist name the tests look up on TStandin's host; its search, page, biography, top albums and
// similar artists are all expected to load.
const QString Northern = QStringLiteral("Северные Огни");

// The main window's empty places, in a window of its own.
struct TSeamWindow
{
    // Builds the window the manager is fitted into: a 30-pixel tag strip over a stacked widget
    // holding four empty pages, whose object names the tests read back through currentWidget. The
    // window is shown at once, so visibility checks on the views hold.
    explicit TSeamWindow(int Width = 636, int Height = 520) : Window(std::make_unique<QWidget>())
    {
        auto *layout = new QVBoxLayout(Window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        Tags = new QWidget(Window.get());
        Tags->setFixedHeight(30);
        Tabs = new QStackedWidget(Window.get());
        layout->addWidget(Tags);
        layout->addWidget(Tabs, 1);
        // Pages are added in the order Seam hands them on: artist search, album search, artist
        // page, album page.
        for (const char *name :
            {"ArtistSearchTabItem", "AlbumSearchTabItem", "ArtistPageTabItem", "AlbumPageTabItem"}) {
            auto *page = new QWidget;
            page->setObjectName(QString::fromLatin1(name));
            // addWidget reparents each page to Tabs, which owns it from here on.
            Tabs->addWidget(page);
            Pages.push_back(page);
        }
        Window->resize(Width, Height);
        Window->show();
    }
    // The four pages in the order they were added; swapping two would put views on the wrong tab.
    TMetaDataViewsSeam Seam() const { return {Tags, Tabs, Pages[0], Pages[1], Pages[2], Pages[3]}; }

    // Owns every widget of the seam through Qt's parent chain; Tags, Tabs and Pages only point
    // into it.
    std::unique_ptr<QWidget> Window;
    QWidget *Tags;
    QStackedWidget *Tabs;
    std::vector<QWidget *> Pages;
};

// Base fixture for the views: SetUp selects the English localization, so expected texts are
// English until a test switches. TearDown removes the manager first, then the localization
// manager, then the hierarchical singletons.
class MetaDataViews : public TStyledTest
{
protected:
    void SetUp() override
    {
        // LocalizationManager is assigned here, not declared, so the views reach it outside this
        // fixture.
        LocalizationManager = new TQelmLocalizationManager();
        LocalizationManager->SelectStartupLocalization(QStringLiteral("en"));
    }

    void TearDown() override
    {
        // Reset before the localization manager is deleted, so no view is left holding it.
        FManager.reset();
        delete LocalizationManager;
        LocalizationManager = nullptr;
        // Singletons made during the test are dropped, so the next test starts without them.
        THierarchicalSingleton::DoDestroy();
    }

    // Replaces any earlier manager, so the returned reference stays valid only until the next call
    // or TearDown. The track-state callback reports every track not found at 0 percent and the
    // play callback does nothing, so track lists show with no player behind them.
    TMetaDataViewsManager &Manager(TMetaDataEnvironment &Environment, TSeamWindow &Window)
    {
        FManager = std::make_unique<TMetaDataViewsManager>(
            nullptr, Window.Seam(), Environment.VK(), Environment.LastFM(),
            [](int, int, TTrackState &State, int &Percent) {
                State = tsNotFound;
                Percent = 0;
            },
            [](const TVKAudioPlaylistItem &) {}, TAudioDataAnimations {});
        return *FManager;
    }

    static void Click(QWidget *Control)
    {
        // Refuses a null or hidden control, then clicks the centre of the control's own rectangle.
        ASSERT_TRUE(Control && Control->isVisible());
        QTest::mouseClick(Control, Qt::LeftButton, {}, Control->rect().center());
    }

    std::unique_ptr<TMetaDataViewsManager> FManager;
};

// Fixture against TStandin's host: SetUp checks that it is ready and signs the environment in
// before the base SetUp, and Requests counts its logged Last.fm calls.
class StandinMetaDataViews : public MetaDataViews
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FStandin.IsReady());
        ASSERT_TRUE(FEnvironment.SignIn());
        MetaDataViews::SetUp();
    }

    int Requests(const QString &Method) const
    {
        // Keeps log lines holding "lastfm" in quotes, then those holding Method as a substring;
        // ".search" thus counts artist.search and album.search lines alike.
        return static_cast<int>(FStandin.LogLines().filter(QStringLiteral("\"lastfm\"")).filter(Method).size());
    }

    // Declared before FEnvironment, so it is constructed first and destroyed last.
    TStandin FStandin;
    TMetaDataEnvironment FEnvironment;
};

bool WaitForCover(const TMetaDataContentCover &Cover, TContentCoverState State)
{
    // Polls the cover's state for up to 20 seconds.
    return TestEnvironment::WaitFor([&] { return Cover.State() == State; }, std::chrono::seconds(20));
}

} // namespace

// Walks one route through the manager's moves. After each move it checks which tab is on top and
// where the tags show, and through the request log it checks that going back to a subject already
// loaded sends nothing new.
TEST_F(StandinMetaDataViews, EveryMoveOfTheEventTableShowsItsPageAndTags)
{
    TSeamWindow window;
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    TMetaDataNavigateTagsPanelWrapper &tags = *manager.NavigateTagsPanel();
    // The object name of the page now on top, one of the four TSeamWindow gives.
    const auto page = [&] { return window.Tabs->currentWidget()->objectName(); };
    // A fresh manager shows no tab and has no mode.
    EXPECT_EQ(manager.ActiveTab(), atNone);
    EXPECT_EQ(manager.Mode(), mmInactive);

    // Until a mode is chosen, typing only stores the query.
    manager.SetSearchQuery(QStringLiteral("Огни"));
    // No search has been sent for the stored query.
    EXPECT_EQ(Requests(QStringLiteral("artist.search")), 0);
    // Choosing the mode sends the stored query and brings up the results page.
    manager.SwitchToArtistSearchTab();
    EXPECT_EQ(manager.ActiveTab(), atArtistSearch);
    EXPECT_EQ(page(), QStringLiteral("ArtistSearchTabItem"));
    ASSERT_TRUE(WaitForState(manager.ArtistSearchData(), mdsLoaded));
    // No tags go with a results page, so the strip is hidden.
    EXPECT_FALSE(tags.Control()->isVisible());
    TLastFMArtistSearchListBox &artists = *manager.ArtistSearchListBox();
    ASSERT_GE(artists.ItemsCount(), 1);
    // The veil is hidden once results show.
    EXPECT_EQ(artists.ContentCover()->State(), ccsHidden);

    // An artist result opens its page, with the artist tag alone.
    Click(artists.ActualItems().front());
    // The result click switched straight to the artist page.
    EXPECT_EQ(manager.ActiveTab(), atArtist);
    EXPECT_EQ(page(), QStringLiteral("ArtistPageTabItem"));
    TArtistDataView &artistPage = *manager.ArtistDataView();
    // The title and biography are read only after the page has loaded.
    ASSERT_TRUE(WaitForState(manager.ArtistData(), mdsLoaded));
    EXPECT_EQ(artistPage.TitleLabel()->text(), Northern);
    EXPECT_TRUE(artistPage.BioText()->text().contains(Northern));
    EXPECT_TRUE(tags.Control()->isVisible());
    EXPECT_TRUE(tags.ArtistTag()->Control()->isVisible());
    EXPECT_FALSE(tags.AlbumTag()->Control()->isVisible());
    // The first tag sits 6 pixels in from the strip's corner, the same margin the tags test
    // checks.
    EXPECT_EQ(tags.ArtistTag()->Control()->pos(), QPoint(6, 6));
    EXPECT_EQ(tags.ArtistTag()->DelButton()->property(HintProperty).toString(), QStringLiteral("Back to search page"));

    // The same artist again: no request, the same page.
    const int infos = Requests(QStringLiteral("artist.getInfo"));
    // Clicking the tag of the artist already shown keeps the page; infos is compared later to show
    // no artist.getInfo went out.
    Click(tags.ArtistTag()->Control());
    EXPECT_EQ(manager.ActiveTab(), atArtist);

    // A top album opens the album page; both tags show, the album after the artist.
    ASSERT_TRUE(WaitForState(manager.ArtistData().TopAlbumsData(), mdsLoaded));
    // The top album pictures are read only once that section has loaded.
    ASSERT_GE(artistPage.TopAlbumsView()->Items().size(), 1u);
    // Square pictures filling their panels.
    QApplication::processEvents();
    // The events processed just before let the layout run, so the sizes read here are final.
    const TCoverImageDataView &cover = *artistPage.TopAlbumsView()->Items().front();
    EXPECT_EQ(cover.Control()->width(), cover.Control()->height());
    EXPECT_EQ(cover.ContentImage()->size(), cover.Control()->size());
    Click(artistPage.TopAlbumsView()->Items().front()->Control());
    EXPECT_EQ(manager.ActiveTab(), atAlbum);
    EXPECT_EQ(manager.AlbumData().Artist(), Northern);
    ASSERT_TRUE(WaitForState(manager.AlbumData(), mdsLoaded));
    EXPECT_EQ(tags.AlbumTag()->Text(), manager.AlbumData().Title());
    // Worked: an artist tag at x 6 that is 120 pixels wide puts the album tag at 132, a 6-pixel
    // gap after it.
    EXPECT_EQ(
        tags.AlbumTag()->Control()->x(), tags.ArtistTag()->Control()->x() + tags.ArtistTag()->Control()->width() + 6);
    // With an album open, the artist tag's hint now leads back to the artist page rather than to
    // the search.
    EXPECT_EQ(tags.ArtistTag()->Control()->property(HintProperty).toString(), QStringLiteral("Back to artist page"));

    // Closing the album goes back to its artist, without asking again.
    Click(tags.AlbumTag()->DelButton());
    // Closing the album tag lands on its artist's page.
    EXPECT_EQ(manager.ActiveTab(), atArtist);
    EXPECT_EQ(Requests(QStringLiteral("artist.getInfo")), infos);

    // A similar artist re-targets the page.
    ASSERT_TRUE(WaitForState(manager.ArtistData().SimilarArtistsData(), mdsLoaded));
    // Clicking the first similar artist keeps the artist tab but changes its subject, and the tag
    // text follows.
    Click(artistPage.SimilarArtistsView()->Items().front()->Control());
    EXPECT_EQ(manager.ActiveTab(), atArtist);
    EXPECT_EQ(manager.ArtistData().Artist(), QStringLiteral("Полярная Станция"));
    EXPECT_EQ(tags.ArtistTag()->Text(), QStringLiteral("Полярная Станция"));

    // Closing the artist tag brings back the old results without a new search.
    const int searches = Requests(QStringLiteral("artist.search"));
    // Result count before the tag is closed, to show the old list was kept.
    const int hits = artists.ItemsCount();
    Click(tags.ArtistTag()->DelButton());
    EXPECT_EQ(manager.ActiveTab(), atArtistSearch);
    EXPECT_EQ(artists.ItemsCount(), hits);
    EXPECT_FALSE(tags.Control()->isVisible());
    // No artist.search logged since the snapshot.
    EXPECT_EQ(Requests(QStringLiteral("artist.search")), searches);

    // Album search: a result opens the album, a related album re-targets it.
    manager.SetSearchQuery(QStringLiteral("Best"));
    // The query is stored first; switching to the album search tab sends it.
    manager.SwitchToAlbumSearchTab();
    EXPECT_EQ(manager.ActiveTab(), atAlbumSearch);
    ASSERT_TRUE(WaitForState(manager.AlbumSearchData(), mdsLoaded));
    Click(manager.AlbumSearchListBox()->ActualItems().front());
    EXPECT_EQ(manager.ActiveTab(), atAlbum);
    TAlbumDataView &albumPage = *manager.AlbumDataView();
    ASSERT_TRUE(WaitForState(manager.AlbumData(), mdsLoaded));
    // Title of the album opened from the results.
    const QString first = manager.AlbumData().Title();
    // The other albums of this album's artist, not those of the album before.
    ASSERT_TRUE(TestEnvironment::WaitFor([&] {
        // The related list may still hold the previous album's neighbours; once its first title
        // differs from the album shown, it belongs to this album, which it leaves out.
        const TRelatedAlbumsData &related = manager.AlbumData().RelatedAlbumsData();
        return related.State() == mdsLoaded && related.getItem(0).Title != first;
    }));
    // The first related album re-targets the album page without leaving the tab.
    Click(albumPage.RelatedAlbumsView()->Items().front()->Control());
    EXPECT_EQ(manager.ActiveTab(), atAlbum);
    EXPECT_NE(manager.AlbumData().Title(), first);

    // The artist tag opens the album's artist; closing it in album search
    // mode returns to the album results.
    Click(tags.ArtistTag()->Control());
    // The artist tag opens the artist of the album shown.
    EXPECT_EQ(manager.ActiveTab(), atArtist);
    Click(tags.ArtistTag()->DelButton());
    // With album search as the mode, closing the artist tag goes to the album results rather than
    // the artist results.
    EXPECT_EQ(manager.ActiveTab(), atAlbumSearch);

    // Typing in a search mode runs that search and shows it, also from a page.
    Click(manager.AlbumSearchListBox()->ActualItems().front());
    // The album page is on top when the query is typed.
    EXPECT_EQ(manager.ActiveTab(), atAlbum);
    manager.SetSearchQuery(QStringLiteral("Огни"));
    // Typing while a page shows in a search mode brings back that mode's results and sends the
    // query.
    EXPECT_EQ(manager.ActiveTab(), atAlbumSearch);
    EXPECT_EQ(manager.AlbumSearchData().Query(), QStringLiteral("Огни"));
}

// A top album is its own artist's even while the page has moved on to
// another artist whose albums have not come yet; typing in the track search
// leaves the page on screen and asks Last.fm nothing.
TEST_F(StandinMetaDataViews, ATopAlbumKeepsItsArtistAndTheTrackSearchLeavesThePage)
{
    TSeamWindow window;
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    TArtistDataView &artistPage = *manager.ArtistDataView();
    manager.SwitchToArtistSearchTab();
    // SetArtist opens the artist page directly, even while the artist search is the mode.
    manager.SetArtist(Northern);
    ASSERT_TRUE(WaitForState(manager.ArtistData().TopAlbumsData(), mdsLoaded));
    ASSERT_GE(artistPage.TopAlbumsView()->Items().size(), 1u);
    // Title of Northern's first top album, taken before the subject changes.
    const QString album = manager.ArtistData().TopAlbumsData().getItem(0).Title;
    manager.SetArtist(QStringLiteral("Полярная Станция"));
    // Read right after SetArtist without waiting: the new artist's albums are already loading
    // while the strip still shows Northern's pictures.
    ASSERT_EQ(manager.ArtistData().TopAlbumsData().State(), mdsLoading);
    // The click goes to a picture that still shows Northern's album.
    Click(artistPage.TopAlbumsView()->Items().front()->Control());
    EXPECT_EQ(manager.ActiveTab(), atAlbum);
    EXPECT_EQ(manager.AlbumData().Artist(), Northern);
    EXPECT_EQ(manager.AlbumData().Title(), album);
    ASSERT_TRUE(WaitForState(manager.AlbumData(), mdsLoaded));

    // ".search" matches every search method in the log.
    const int searches = Requests(QStringLiteral(".search"));
    // In track search mode the query belongs to the track search, so no Last.fm search is sent and
    // the album page stays on top.
    manager.SwitchToTrackSearch();
    manager.SetSearchQuery(QStringLiteral("Огни"));
    EXPECT_EQ(manager.ActiveTab(), atAlbum);
    // Always waits the full 300 ms, so a late request would be counted.
    TestEnvironment::WaitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(Requests(QStringLiteral(".search")), searches);
    // Back in the artist search, the query typed meanwhile is asked.
    manager.SwitchToArtistSearchTab();
    EXPECT_EQ(manager.ActiveTab(), atArtistSearch);
    // The query typed in track search mode is now the artist search's query.
    EXPECT_EQ(manager.ArtistSearchData().Query(), QStringLiteral("Огни"));
}

// A track section the user closed opens again for the next artist's tracks.
TEST_F(StandinMetaDataViews, AClosedTopTracksSectionOpensForTheNextArtist)
{
    TSeamWindow window;
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    manager.SetArtist(Northern);
    ASSERT_TRUE(WaitForState(manager.ArtistData().TopTracksData(), mdsLoaded));
    // The section's expander wrapper; the TExpander itself is found by walking up from the title
    // rectangle.
    TMetaDataBlockExpanderWrapper &section = *manager.ArtistDataView()->TopTracksDataView()->Expander();
    TExpander *expander = nullptr;
    // Stops at the first ancestor that is a TExpander, the title itself included; qobject_cast
    // gives null for any other widget, so the walk goes on.
    for (QWidget *parent = section.TitleRect(); !expander && parent; parent = parent->parentWidget())
        expander = qobject_cast<TExpander *>(parent);
    ASSERT_NE(expander, nullptr);
    ASSERT_TRUE(expander->IsExpanded());
    // A click on the title folds the section.
    Click(section.TitleRect());
    ASSERT_FALSE(expander->IsExpanded());
    // Loading another artist's tracks unfolds the section again.
    manager.SetArtist(QStringLiteral("Полярная Станция"));
    ASSERT_TRUE(WaitForState(manager.ArtistData().TopTracksData(), mdsLoaded));
    EXPECT_TRUE(expander->IsExpanded());
}

TEST_F(StandinMetaDataViews, TheVeilsSayWhyThereIsNothingAndAFailedSearchIsSentAgain)
{
    TSeamWindow window;
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    // The cover over the artist results, which shows loading, an error or nothing.
    TMetaDataContentCover &veil = *manager.ArtistSearchListBox()->ContentCover();

    // An empty query is not sent.
    manager.SwitchToArtistSearchTab();
    // Switching to artist search with no query stored shows the error at once, without a request.
    EXPECT_EQ(veil.State(), ccsError);
    EXPECT_EQ(veil.ErrorText(), QStringLiteral("Please input search query"));
    // Fitted again once the list has its width.
    EXPECT_TRUE(TestEnvironment::WaitFor(
        [&] { return veil.ErrorTextControl()->text() == QStringLiteral("Please input search query"); }));

    // The service unreachable: "Request failed"; back again, the same query is asked again.
    {
        TScopedEnvironment nowhere("MARVANE_LASTFM_URL", QStringLiteral("http://127.0.0.1:1"));
        manager.SetSearchQuery(Northern);
        // Loading shows at once when the query is set in search mode.
        EXPECT_EQ(veil.State(), ccsLoading);
        ASSERT_TRUE(WaitForCover(veil, ccsError));
        EXPECT_EQ(veil.ErrorText(), QStringLiteral("Request failed"));
    }
    // After the scope the host variable is back to TStandin's; switching to the tab again sends
    // the same stored query, which now loads.
    manager.SwitchToArtistSearchTab();
    ASSERT_TRUE(WaitForCover(veil, ccsHidden));
    EXPECT_GE(manager.ArtistSearchListBox()->ItemsCount(), 1);

    // No hits: the query goes into the Russian text as it is, "%" codes and all.
    const QString query = QStringLiteral("zz%s%d%1");
    // A query nothing matches; the English text does not quote it.
    manager.SetSearchQuery(query);
    ASSERT_TRUE(WaitForState(manager.ArtistSearchData(), mdsEmptyResult));
    EXPECT_EQ(veil.ErrorText(), QStringLiteral("Artists not found"));
    // Switches the active localization by its LCID. After the message the list re-reads its texts,
    // and the Russian text quotes the query exactly, with %s, %d and %1 left as typed, so codes in
    // a query are never filled in.
    LocalizationManager->SetActiveLCID(1049);
    SendLocalizationChangedMessage(manager.ArtistSearchListBox());
    EXPECT_EQ(veil.ErrorText(), QStringLiteral("По запросу \"zz%s%d%1\" ничего не найдено"));

    // A narrow list cuts the text to its width.
    window.Window->resize(160, 300);
    // Lets the narrowed layout settle before the text is fitted.
    QApplication::processEvents();
    // Setting the same text again makes the cover fit it to its new width.
    veil.SetErrorText(veil.ErrorText());
    EXPECT_TRUE(veil.ErrorTextControl()->text().endsWith(u'…')) << veil.ErrorTextControl()->text().toStdString();
    // The error strip is no wider than the tabs it lies in.
    EXPECT_LE(veil.ErrorStrip()->width(), window.Tabs->width());
}

TEST_F(StandinMetaDataViews, APageFailedOnTheNetworkIsVeiledAndLoadsWhenChosenAgain)
{
    TSeamWindow window;
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    TArtistDataView &page = *manager.ArtistDataView();
    {
        TScopedEnvironment nowhere("MARVANE_LASTFM_URL", QStringLiteral("http://127.0.0.1:1"));
        manager.SetArtist(Northern);
        // The veil shows loading as soon as SetArtist is called.
        EXPECT_EQ(page.ContentCover()->State(), ccsLoading);
        ASSERT_TRUE(WaitForState(manager.ArtistData(), mdsRequestFailed));
        // The tracks section fails on its own, apart from the page.
        ASSERT_TRUE(WaitForState(manager.ArtistData().TopTracksData(), mdsRequestFailed));
    }
    // Checked after the scope: the veil keeps the failure once the host variable is back.
    EXPECT_EQ(page.ContentCover()->State(), ccsError);
    EXPECT_EQ(page.ContentCover()->ErrorText(), QStringLiteral("Request failed"));
    // The section shows its own error mode and hint rather than being covered by the veil.
    EXPECT_EQ(page.TopTracksDataView()->Expander()->Mode(), mdemError);
    EXPECT_EQ(page.TopTracksDataView()->Expander()->ErrorIndicatorHint(), QStringLiteral("Request failed"));
    // The veil lies over the page's top, the title and what goes with it,
    // and leaves the sections, which show their own marks.
    const auto onScreen = [](const QWidget *Control) { return QRect(Control->mapToGlobal(QPoint()), Control->size()); };
    // The veil's surface in global coordinates, so widgets with different parents can be compared.
    const QRect veiled = onScreen(page.ContentCover()->Surface());
    EXPECT_TRUE(veiled.contains(onScreen(page.TitleLabel())));
    // The veil does not reach the section's title.
    EXPECT_FALSE(veiled.intersects(onScreen(page.TopTracksDataView()->Expander()->TitleRect())));
    const auto *loader
        = qobject_cast<QGraphicsOpacityEffect *>(page.ContentCover()->LoadingAnimation()->graphicsEffect());
    ASSERT_NE(loader, nullptr);
    // The loading animation is drawn through an opacity effect at 0.8.
    EXPECT_EQ(loader->opacity(), 0.8);

    // Russian: the veil and the section hints are re-read.
    LocalizationManager->SetActiveLCID(1049);
    // Sent to the whole manager, so the page's veil and the section's hint are both re-read.
    SendLocalizationChangedMessage(FManager.get());
    EXPECT_EQ(page.ContentCover()->ErrorText(), QStringLiteral("Не удалось выполнить запрос"));
    EXPECT_EQ(
        page.TopTracksDataView()->Expander()->ErrorIndicatorHint(), QStringLiteral("Не удалось выполнить запрос"));

    // The same artist again, the service back: the page loads.
    manager.SetArtist(Northern);
    // The same artist again: the failed page is asked for once more and the veil hides.
    ASSERT_TRUE(WaitForCover(*page.ContentCover(), ccsHidden));
    ASSERT_TRUE(WaitForState(manager.ArtistData().TopTracksData(), mdsLoaded));
    EXPECT_EQ(page.TopTracksDataView()->Expander()->Mode(), mdemNormal);
    // The list shows exactly TopTracksCount rows.
    EXPECT_EQ(page.TopTracksDataView()->TracksListBox()->ItemsCount(), TTopArtistTracksData::TopTracksCount);
    EXPECT_EQ(page.TitleLabel()->text(), Northern);
}

// A Last.fm host the test scripts, whose pictures wait at a gate; the rest
// of the pages has nowhere to go.
class ScriptedMetaDataViews : public MetaDataViews
{
protected:
    // Only the API route and the numbered slow pictures are served; any other path gets no answer.
    // Both host variables are set after Start from the server's base URL.
    ScriptedMetaDataViews()
    {
        FServer.Routes().Get("/2.0/", [this](const httplib::Request &Request, httplib::Response &Response) {
            // Each answer goes out with status 200, so failures scripted here are service errors
            // carried in the body.
            Response.set_content(FAnswer(Request.get_param_value("method")), "application/json");
        });
        // Any /slow/<digits>.png; all of them wait at the one FGate, so opening it releases every
        // held picture at once.
        FServer.Routes().Get(R"(/slow/(\d+)\.png)", [this](const httplib::Request &, httplib::Response &Response) {
            FGate.Wait();
            // An 8 by 8 red PNG, encoded in memory for each request.
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            Response.set_content(png.toStdString(), "image/png");
        });
        FServer.Start();
        FLastFMHost = std::make_unique<TScopedEnvironment>("MARVANE_LASTFM_URL", FServer.URL(QString()));
        FVKHost = std::make_unique<TScopedEnvironment>("MARVANE_VK_WEB_URL", FServer.URL(QString()));
    }
    // Opens the gate so held picture requests can end before the members are destroyed.
    ~ScriptedMetaDataViews() override { FGate.Open(); }

    // Count artists, each with its own gated picture.
    std::string Artists(int Count) const
    {
        // Worked: Artists(2) gives A0 and A1 with large pictures at /slow/0.png and /slow/1.png
        // and totalResults "2".
        std::string items;
        for (int i = 0; i < Count; ++i)
            items += std::string(i ? "," : "") + R"({"name":"A)" + std::to_string(i) + R"(","image":[{"#text":")"
                + FServer.URL(QStringLiteral("/slow/%1.png").arg(i)).toStdString() + R"(","size":"large"}]})";
        // startPage and the total go out as strings.
        return R"({"results":{"opensearch:Query":{"startPage":"1"},"opensearch:totalResults":")" + std::to_string(Count)
            + R"(","artistmatches":{"artist":[)" + items + "]}}}";
    }

    TTestHTTPServer FServer;
    // The single gate every slow picture waits at.
    TGate FGate;
    std::function<std::string(const std::string &Method)> FAnswer;
    TMetaDataEnvironment FEnvironment;
    std::unique_ptr<TScopedEnvironment> FLastFMHost;
    std::unique_ptr<TScopedEnvironment> FVKHost;
};

// Rows are pooled: scrolling hands the pictures' blocks from row to row while
// they load, and every row that ends up showing a loaded picture must show it.
TEST_F(ScriptedMetaDataViews, SearchRowsShowTheirPicturesWhenTheListScrolledAsTheyLoaded)
{
    // Twelve artists, each with a held picture.
    const std::string answer = Artists(12);
    FAnswer = [&](const std::string &) { return answer; };
    // Only 200 pixels high, so few rows fit and rows must be reused as the list scrolls.
    TSeamWindow window(636, 200);
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    manager.SwitchToArtistSearchTab();
    manager.SetSearchQuery(QStringLiteral("A"));
    TLastFMArtistSearchListBox &list = *manager.ArtistSearchListBox();
    ASSERT_TRUE(WaitForState(manager.ArtistSearchData(), mdsLoaded));
    ASSERT_EQ(list.ItemsCount(), 12);
    // Two rows down at a time: each row takes the picture of a row that then moves on.
    for (int rows : {2, 4, 2, 4})
        list.ScrollBar()->setValue(rows * TLastFMSearchListBox::RowHeight);
    // Opened only after the scrolling, so every picture arrives after its block may have been
    // handed to another row.
    FGate.Open();
    const TSearchArtistsData &data = manager.ArtistSearchData();
    // Waits until every active item's picture has loaded.
    ASSERT_TRUE(TestEnvironment::WaitFor([&] {
        for (int i = 0; i < data.ActiveItemsCount(); ++i)
            if (data.getItem(i).ImageData.State() != mdsLoaded)
                return false;
        return true;
    }));
    // The default bitmap a row shows while it has no picture.
    const QImage fallback = GetInstance<TCoverImageDefaultBitmapData>()->FDefaultBitmap.toImage();
    int shown = 0;
    for (TDynamicListPanel *panel : list.ActualItems()) {
        // Pooled rows not in use are hidden and skipped.
        if (!panel->isVisible())
            continue;
        auto &row = static_cast<TLastFMSearchListBoxItem &>(*panel);
        // A visible row must show its loaded picture, not the default bitmap.
        EXPECT_NE(row.CoverImageDataView->ContentImage()->pixmap().toImage(), fallback) << "row " << row.Index();
        ++shown;
    }
    // At least three rows must be visible at this height.
    EXPECT_GE(shown, 3);
}

// A long listing is scrolled by its page: the list keeps one screen of rows
// and shows under the page's view the rows that belong there.
TEST_F(ScriptedMetaDataViews, AHundredTrackListingKeepsAPoolOfOneScreen)
{
    // One hundred tracks, each 180 seconds long, by artist X.
    std::string tracks;
    for (int i = 0; i < 100; ++i)
        tracks += std::string(i ? "," : "") + R"({"name":"T)" + std::to_string(i)
            + R"(","duration":"180","artist":{"name":"X"}})";
    const std::string album
        = R"({"album":{"name":"Long","artist":"X","image":[],"tracks":{"track":[)" + tracks + "]}}}";
    // Only album.getInfo answers; every other method gets error 6.
    FAnswer = [&](const std::string &Method) {
        return Method == "album.getInfo" ? album : std::string(R"({"error":6,"message":"none"})");
    };
    TSeamWindow window(636, 400);
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    // The album is set on the data directly, without going through a tab.
    manager.AlbumData().SetAlbum(QStringLiteral("X"), QStringLiteral("Long"));
    ASSERT_TRUE(WaitForState(manager.AlbumData().AlbumTracksData(), mdsLoaded));
    TTrackDataView &view = *manager.AlbumDataView()->TracksDataView();
    TMetaVKCompositeAudioListBox &list = *view.TracksListBox();
    ASSERT_EQ(list.ItemsCount(), 100);
    EXPECT_EQ(view.Expander()->Mode(), mdemNormal);
    // Lets the layout run before the viewport's height is read.
    QApplication::processEvents();

    QScrollArea &page = *manager.AlbumDataView()->ContentScrollBox();
    // Rows that fit the page's viewport, rounded down; e.g. a 300-pixel viewport with 30-pixel
    // rows gives 10, allowing at most 12 panels.
    const int screenRows = page.viewport()->height() / list.ItemHeight();
    EXPECT_LE(static_cast<int>(list.ActualItems().size()), screenRows + 2);
    // The page grows to the listing once its layout has run.
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return page.verticalScrollBar()->maximum() > 90 * list.ItemHeight(); }));
    // Positions in the middle, near the end, and back at the top; at a position where the list is
    // not under the middle of the view the check is skipped.
    for (int value : {1000, 1016, 2000, page.verticalScrollBar()->maximum(), 0}) {
        SCOPED_TRACE(value);
        page.verticalScrollBar()->setValue(value);
        QApplication::processEvents();
        EXPECT_LE(static_cast<int>(list.ActualItems().size()), screenRows + 2);
        // The row at the middle of the view is the one the page puts there.
        const QPoint middle(page.viewport()->width() / 2, page.viewport()->height() / 2);
        QWidget *surface = list.ScrollBox();
        // The view's middle in the coordinates of the list's scroll surface.
        const QPoint inList = surface->mapFrom(page.viewport(), middle);
        // The same point in the surface's parent, where y counts from the listing's top.
        const QPoint inPlace = surface->parentWidget()->mapFrom(page.viewport(), middle);
        if (!surface->rect().contains(inList))
            continue;
        // e.g. y 1230 with 30-pixel rows gives row 41.
        const int expected = inPlace.y() / list.ItemHeight();
        bool found = false;
        for (TDynamicListPanel *row : list.ActualItems())
            if (row->isVisible() && row->geometry().contains(inList)) {
                // The visible row under the point must carry exactly that index.
                EXPECT_EQ(row->Index(), expected);
                found = true;
            }
        EXPECT_TRUE(found);
    }
}

// Lays out a standalone tags panel in a 600 by 30 strip, with no manager behind it.
TEST_F(MetaDataViews, TagsLineUpAfterEachOtherAndCutLongTitles)
{
    QWidget strip;
    strip.resize(600, 30);
    strip.show();
    TMetaDataNavigateTagsPanelWrapper tags(nullptr, &strip);
    const QString longTitle = QStringLiteral("An Artist Whose Name Is Far Too Long For A Tag");
    // Worked for "all three": a genre tag 50 pixels wide puts the artist at 62, and an artist 80
    // wide puts the album at 148.
    const struct
    {
        const char *Name;
        QString Genre, Artist, Album;
    } cases[] = {
        {"nothing", {}, {}, {}},
        {"an artist", {}, QStringLiteral("Кино"), {}},
        {"an artist and an album", {}, longTitle, QStringLiteral("Группа крови")},
        {"an album alone", {}, {}, QStringLiteral("Группа крови")},
        {"all three", QStringLiteral("Rock"), QStringLiteral("Кино"), QStringLiteral("Звезда")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        tags.GenreTag()->SetText(c.Genre);
        tags.ArtistTag()->SetText(c.Artist);
        tags.AlbumTag()->SetText(c.Album);
        // Lays the tags out again after their texts change.
        tags.Arrange();
        // The strip shows only when at least one tag has text.
        EXPECT_EQ(strip.isVisible(), !(c.Genre + c.Artist + c.Album).isEmpty());
        const QWidget &genre = *tags.GenreTag()->Control(), &artist = *tags.ArtistTag()->Control(),
                      &album = *tags.AlbumTag()->Control();
        // The genre tag keeps its place at (6,6) even when empty and hidden.
        EXPECT_EQ(genre.pos(), QPoint(6, 6));
        // With a genre, the artist starts at the genre's width plus 12: 6 of margin and 6 of gap.
        EXPECT_EQ(artist.x(), c.Genre.isEmpty() ? 6 : genre.width() + 12);
        // The album follows the last tag with text before it, or starts at the margin.
        EXPECT_EQ(album.x(),
            !c.Artist.isEmpty()      ? artist.x() + artist.width() + 6
                : !c.Genre.isEmpty() ? genre.width() + 12
                                     : 6);
        for (TMetaDataNavigateTagWrapper *tag : {tags.GenreTag(), tags.ArtistTag(), tags.AlbumTag()}) {
            // A tag is visible within the strip exactly when it has text.
            EXPECT_EQ(tag->Control()->isVisibleTo(&strip), !tag->Text().isEmpty());
            if (tag->Text().isEmpty())
                continue;
            // The title and the close part both fit in the tag.
            EXPECT_LE(tag->TextControl()->width(), TMetaDataNavigateTagWrapper::MaxTextWidth);
            // The tag is wide enough for its title and its close button side by side.
            EXPECT_GE(tag->Control()->width(), tag->TextControl()->width() + tag->DelButton()->sizeHint().width());
        }
    }
    // The last case left a short name, shown in full.
    EXPECT_EQ(tags.ArtistTag()->TextControl()->text(), QStringLiteral("Кино"));
    tags.ArtistTag()->SetText(longTitle);
    // A long title is cut with an ellipsis on screen while Text keeps the whole title.
    EXPECT_TRUE(tags.ArtistTag()->TextControl()->text().endsWith(u'…'));
    EXPECT_EQ(tags.ArtistTag()->Text(), longTitle);
}

// The top albums section for each answer: pictures past the answer's albums
// are hidden, an answer without albums or a failure closes the section with
// its reason.
TEST_F(ScriptedMetaDataViews, ASectionShowsItsAnswerOrWhyThereIsNone)
{
    // Count entries named "Album 0" and on, without pictures, the total given as a string.
    const auto albums = [](int Count) {
        std::string items;
        for (int i = 0; i < Count; ++i)
            items += std::string(i ? "," : "") + R"({"name":"Album )" + std::to_string(i)
                + R"(","artist":{"name":"X"},"image":[]})";
        return R"({"topalbums":{"album":[)" + items + R"(],"@attr":{"total":")" + std::to_string(Count) + R"("}}})";
    };
    const struct
    {
        const char *Name;
        std::string TopAlbums;
        int State;
        TMetaDataBlockExpanderMode Mode;
        QString Hint;
        int Shown;
    } cases[] = {
        {"three albums", albums(3), mdsLoaded, mdemNormal, {}, 3},
        {"one album", albums(1), mdsLoaded, mdemNormal, {}, 1},
        {"none", albums(0), mdsLoaded, mdemError, QStringLiteral("Albums not found"), 0},
        {"a refusal", R"({"error":8,"message":"Backend"})", mdsServiceError, mdemError, QStringLiteral("Unknown error"),
            0},
    };
    TSeamWindow window;
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    const TAlbumsDataView &strip = *manager.ArtistDataView()->TopAlbumsView();
    // Numbers the artists, so every case asks for a new one.
    int artist = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FAnswer = [&](const std::string &Method) {
            return Method == "artist.getTopAlbums" ? c.TopAlbums : std::string(R"({"error":6,"message":"none"})");
        };
        // A new name each time, so the page asks again instead of keeping what it holds.
        manager.SetArtist(QStringLiteral("Artist %1").arg(++artist));
        ASSERT_TRUE(WaitForState(manager.ArtistData().TopAlbumsData(), c.State));
        // An answer with no albums still loads but puts the section in error mode.
        EXPECT_EQ(strip.Expander()->Mode(), c.Mode);
        if (!c.Hint.isEmpty()) {
            EXPECT_EQ(strip.Expander()->ErrorIndicatorHint(), c.Hint);
        }
        // The strip keeps three picture views whatever the answer holds.
        EXPECT_EQ(strip.Items().size(), 3u);
        int shown = 0;
        for (const TCoverImageDataView *picture : strip.Items())
            shown += picture->Control()->isVisibleTo(picture->Control()->parentWidget());
        EXPECT_EQ(shown, c.Shown);
    }
}

// A picture view handed from a block that loads to one that has loaded (a
// pooled row) says no more "loading" and is not dimmed.
TEST_F(MetaDataViews, APictureViewMovedOnFromALoadingBlockShowsTheNextAsItIs)
{
    QWidget window;
    window.resize(200, 200);
    auto *panel = new QWidget(&window);
    panel->setGeometry(10, 10, 100, 100);
    TCoverImageDataView view(nullptr, panel);
    window.show();
    TCoverImageData loading, loaded, alsoLoading;
    // "loading" passed through mdsLoaded before mdsLoading, so it is a block loading again;
    // "alsoLoading" has never loaded.
    loading.SetState(mdsLoaded);
    loading.SetState(mdsLoading);
    loaded.SetState(mdsLoaded);
    alsoLoading.SetState(mdsLoading);
    const auto opacity
        = [&] { return static_cast<QGraphicsOpacityEffect *>(view.ContentImage()->graphicsEffect())->opacity(); };
    view.SetData(&loading);
    // A loading block shows the loading text and dims the picture to half.
    EXPECT_EQ(view.Text()->text(), MetaDataText("MDV_Loading_Text"));
    EXPECT_EQ(opacity(), 0.5);
    // Moved on to a loaded block: no text and full opacity.
    view.SetData(&loaded);
    EXPECT_EQ(view.Text()->text(), QString());
    EXPECT_EQ(opacity(), 1);
    // Back to the reloading block, then straight on to one that never loaded.
    view.SetData(&loading);
    view.SetData(&alsoLoading);
    EXPECT_EQ(opacity(), 1) << "nothing of its own to dim";
    // Detaches the view first; the blocks are declared after it and so are destroyed before it.
    view.SetData(nullptr);
}

// A click on a picture, as the window system delivers it, is one click, also
// where the picture is the face of a row.
TEST_F(MetaDataViews, OneClickOnAPictureIsOneClick)
{
    QWidget window;
    window.resize(200, 200);
    auto *panel = new QWidget(&window);
    panel->setGeometry(10, 10, 100, 100);
    TCoverImageDataView view(nullptr, panel);
    int clicks = 0;
    // Counts each OnClick the view raises.
    view.OnClick = [&](TCoverImageDataView *) { ++clicks; };
    window.show();
    // The window must be exposed before events go through its handle.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint centre = panel->geometry().center();
    // Sent through the window handle at window coordinates, so the click reaches the picture
    // through the window as platform events would.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(clicks, 1);
    // Pressed on the picture and let go beside it: no click.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre, 1000);
    // Released at (150,150), outside the panel, which spans 10 to 110 on both axes.
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    EXPECT_EQ(clicks, 1);
}

// An artist's five top albums do not fit a page at the window's smallest
// width: the strip scrolls sideways to show the last one whole.
TEST_F(ScriptedMetaDataViews, APictureStripWiderThanThePageScrollsSideways)
{
    std::string items;
    for (int i = 0; i < 5; ++i)
        items += std::string(i ? "," : "") + R"({"name":"Album )" + std::to_string(i)
            + R"(","artist":{"name":"X"},"image":[]})";
    // Five albums without pictures, the total given as a string.
    const std::string albums = R"({"topalbums":{"album":[)" + items + R"(],"@attr":{"total":"5"}}})";
    FAnswer = [&](const std::string &Method) {
        return Method == "artist.getTopAlbums" ? albums : std::string(R"({"error":6,"message":"none"})");
    };
    // The main window's smallest client width.
    TSeamWindow window(508, 520);
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    manager.SetArtist(QStringLiteral("X"));
    ASSERT_TRUE(WaitForState(manager.ArtistData().TopAlbumsData(), mdsLoaded));
    const auto &pictures = manager.ArtistDataView()->TopAlbumsView()->Items();
    ASSERT_EQ(pictures.size(), 5u);
    // Lets the layout give the strip its width before its scroll bar is read.
    QApplication::processEvents();
    QWidget *last = pictures.back()->Control();
    QScrollArea *strip = nullptr;
    // The nearest QScrollArea above the last picture.
    for (QWidget *parent = last->parentWidget(); parent && !strip; parent = parent->parentWidget())
        strip = qobject_cast<QScrollArea *>(parent);
    ASSERT_NE(strip, nullptr);
    QScrollBar *sideways = strip->horizontalScrollBar();
    // The strip is wider than its viewport, so it can scroll.
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    // The last picture's rectangle in viewport coordinates, after scrolling to the end.
    const QRect place(last->mapTo(strip->viewport(), QPoint()), last->size());
    EXPECT_TRUE(strip->viewport()->rect().contains(place)) << place.x() << " " << place.width();
}

namespace {

// Takes one Last.fm method of the stand-in down (503) or brings it back.
void SetMethodDown(const TStandin &Standin, const std::string &Method, bool Down)
{
    const QUrl url(Standin.LastFMURL());
    httplib::Client client(url.host().toStdString(), url.port());
    // POSTs to the down or up path of TStandin's Last.fm host, on the same host and port, naming
    // the method; the body is empty.
    const auto answer
        = client.Post((Down ? "/standin/down?method=" : "/standin/up?method=") + Method, "", "text/plain");
    // No answer, or any status other than 200, fails the assertion.
    ASSERT_TRUE(answer && answer->status == 200);
}

// Waits until a page's scroll bar stands at Value.
bool WaitForScroll(const QScrollBar &Bar, int Value)
{
    // Polls the bar's value for up to 20 seconds.
    return TestEnvironment::WaitFor([&] { return Bar.value() == Value; }, std::chrono::seconds(20));
}

// Presses Tab from From until the focus lands on Target; false when it never does.
bool TabReaches(QWidget *From, const QWidget *Target)
{
    // Focus starts at From with a Tab reason.
    From->setFocus(Qt::TabFocusReason);
    // At most 80 presses, so a focus chain that cycles without reaching Target ends in false.
    for (int i = 0; i < 80; ++i) {
        if (QApplication::focusWidget() == Target)
            return true;
        // When nothing holds focus, the key goes to From.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : From, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == Target;
}

} // namespace

// Back and Forward bring each page back with its subject and where it was
// scrolled to; a page whose subject its block still holds comes back from
// memory, without a request. A new search after going back starts a new branch.
TEST_F(StandinMetaDataViews, BackAndForwardBringEachPageBackWhereItWasScrolled)
{
    enum TAction { Search, Open, Back, Forward };
    struct TStep
    {
        TAction Action;
        QString Query; // Search: the query typed
        int Shows; // the step whose page shows after this one
        bool Asks; // Back or Forward: the block is given another subject
    };
    const QString other = QStringLiteral("Станция");
    // Shows gives the step whose page comes back, so Shows equal to the step's own index means a
    // new page. Worked for the second walk: going back to the first artist asks, because the
    // artist block has since held the other results' artist. Going forward to that artist again
    // does not, since the block was given it back on the way.
    const struct
    {
        const char *Name;
        std::vector<TStep> Steps;
        bool CanGoForwardAtEnd;
    } walks[] = {
        {"results, artist, album, back, back, forward, forward",
            {{Search, Northern, 0, false}, {Open, {}, 1, false}, {Open, {}, 2, false}, {Back, {}, 1, false},
                {Back, {}, 0, false}, {Forward, {}, 1, false}, {Forward, {}, 2, false}},
            false},
        {"a new search in the middle",
            {{Search, Northern, 0, false}, {Open, {}, 1, false}, {Search, other, 2, false}, {Open, {}, 3, false},
                {Back, {}, 2, false}, {Back, {}, 1, true}, {Back, {}, 0, true}, {Forward, {}, 1, false},
                {Forward, {}, 2, true}, {Forward, {}, 3, true}},
            false},
        {"a search after going back drops the pages ahead",
            {{Search, Northern, 0, false}, {Open, {}, 1, false}, {Open, {}, 2, false}, {Back, {}, 1, false},
                {Back, {}, 0, false}, {Search, other, 5, false}, {Back, {}, 0, true}, {Forward, {}, 5, true}},
            false},
    };
    for (const auto &walk : walks) {
        SCOPED_TRACE(walk.Name);
        // Low enough for every page to scroll.
        TSeamWindow window(636, 260);
        // The window is made active and waited for, since Forward steps send keys and move focus.
        window.Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.Window.get()));
        TMetaDataViewsManager &manager = Manager(FEnvironment, window);
        // The scroll bar of the page on top; any search tab uses the artist results list's own
        // bar.
        const auto bar = [&]() -> QScrollBar * {
            switch (manager.ActiveTab()) {
            case atArtist:
                return manager.ArtistDataView()->ContentScrollBox()->verticalScrollBar();
            case atAlbum:
                return manager.AlbumDataView()->ContentScrollBox()->verticalScrollBar();
            default:
                return manager.ArtistSearchListBox()->ScrollBar();
            }
        };
        // What the page on top is about: the artist, artist/title, or the results' query.
        const auto subject = [&]() -> QString {
            switch (manager.ActiveTab()) {
            case atArtist:
                return manager.ArtistData().Artist();
            case atAlbum:
                return manager.AlbumData().Artist() + u'/' + manager.AlbumData().Title();
            default:
                return manager.ArtistSearchData().Query();
            }
        };
        // The page loaded whole, its sections too, and laid out.
        const auto settled = [&] {
            // The waits are chained with &&, so the first that times out ends the check.
            bool done = false;
            if (manager.ActiveTab() == atArtist) {
                TArtistData &artist = manager.ArtistData();
                done = WaitForState(artist, mdsLoaded) && WaitForState(artist.TopAlbumsData(), mdsLoaded)
                    && WaitForState(artist.TopTracksData(), mdsLoaded)
                    && WaitForState(artist.SimilarArtistsData(), mdsLoaded);
            } else if (manager.ActiveTab() == atAlbum)
                done = WaitForState(manager.AlbumData(), mdsLoaded)
                    && WaitForState(manager.AlbumData().RelatedAlbumsData(), mdsLoaded);
            else
                done = WaitForState(manager.ArtistSearchData(), mdsLoaded);
            // Several event passes, so layout and restored scrolls are applied before positions
            // are read.
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            return done;
        };
        std::vector<std::pair<TMetaDataTabControlActiveTab, QString>> seen;
        std::vector<int> scrolls;
        for (std::size_t i = 0; i < walk.Steps.size(); ++i) {
            const TStep &step = walk.Steps[i];
            SCOPED_TRACE(i);
            // The service's calls, not the pictures still coming from the same host.
            const auto calls = [&] {
                // Counts only API calls on the Last.fm host, leaving out pictures still coming in.
                return static_cast<int>(
                    FStandin.LogLines().filter(QStringLiteral("\"lastfm\"")).filter(QStringLiteral("/2.0/")).size());
            };
            // Calls logged before the step.
            const int before = calls();
            switch (step.Action) {
            case Search:
                manager.SetSearchQuery(step.Query);
                // SetSearchQuery sends the query when the artist search is already the mode;
                // otherwise the switch sends it.
                if (manager.Mode() != mmArtistSearch)
                    manager.SwitchToArtistSearchTab();
                break;
            case Open:
                // From the results the first result opens; from an artist page, its first top
                // album.
                if (manager.ActiveTab() == atArtistSearch)
                    Click(manager.ArtistSearchListBox()->ActualItems().front());
                else
                    Click(manager.ArtistDataView()->TopAlbumsView()->Items().front()->Control());
                break;
            case Back:
                EXPECT_TRUE(manager.BackButton()->isEnabled());
                Click(manager.BackButton());
                break;
            case Forward:
                EXPECT_TRUE(manager.ForwardButton()->isEnabled());
                // Alt+Right, wherever the focus is among the pages.
                window.Tabs->currentWidget()->setFocus();
                // Sent to the window after focus is put on the current page.
                QTest::keyClick(window.Window.get(), Qt::Key_Right, Qt::AltModifier);
                break;
            }
            // Only Back and Forward steps without Asks must come from memory.
            if ((step.Action == Back || step.Action == Forward) && !step.Asks) {
                // From memory: nothing asked, nothing loading.
                EXPECT_EQ(calls(), before);
                // The block of the page now shown must not be loading right after the move.
                EXPECT_NE(manager.ActiveTab() == atArtist ? manager.ArtistData().State()
                        : manager.ActiveTab() == atAlbum  ? manager.AlbumData().State()
                                                          : manager.ArtistSearchData().State(),
                    mdsLoading);
            }
            ASSERT_TRUE(settled());
            // A step that shows a new page records its tab, subject and scroll position.
            if (step.Shows == static_cast<int>(i)) {
                seen.emplace_back(manager.ActiveTab(), subject());
                // Each page scrolled somewhere of its own.
                QScrollBar *page = bar();
                // e.g. a maximum of 500 at step 2 gives 498, and a list too short to scroll gives
                // 0; distinct values per step show that a page brought back brings its own scroll.
                const int wanted = page->maximum() > 0 ? std::max(1, page->maximum() - static_cast<int>(i)) : 0;
                // Results may be too short to scroll; the artist and album pages must scroll.
                if (manager.ActiveTab() != atArtistSearch) {
                    EXPECT_GT(page->maximum(), 0);
                }
                page->setValue(wanted);
                // Read back, since setValue clamps to the bar's range.
                scrolls.push_back(page->value());
            } else {
                // A page brought back copies the entries of the step it shows, so later steps can
                // refer to this step's index too.
                const auto shown = seen[static_cast<std::size_t>(step.Shows)];
                const int scroll = scrolls[static_cast<std::size_t>(step.Shows)];
                seen.push_back(shown);
                scrolls.push_back(scroll);
                EXPECT_EQ(manager.ActiveTab(), seen.back().first);
                EXPECT_EQ(subject(), seen.back().second);
                // The restored scroll may come late, so it is waited for.
                EXPECT_TRUE(WaitForScroll(*bar(), scrolls.back())) << bar()->value() << " " << scrolls.back();
            }
            // The tag strip follows the page.
            EXPECT_EQ(manager.NavigateTagsPanel()->ArtistTag()->Text(),
                manager.ActiveTab() == atArtist      ? manager.ArtistData().Artist()
                    : manager.ActiveTab() == atAlbum ? manager.AlbumData().Artist()
                                                     : QString());
        }
        // Each walk ends on its newest page, so Forward ends greyed while Back stays active and
        // visible.
        EXPECT_EQ(manager.ForwardButton()->isEnabled(), walk.CanGoForwardAtEnd);
        EXPECT_TRUE(manager.BackButton()->isEnabled());
        EXPECT_TRUE(manager.BackButton()->isVisible());
    }
}

// The mouse's back button over a page goes back; at the first page Back is greyed.
TEST_F(StandinMetaDataViews, TheMouseBackButtonGoesBackAndTheButtonsGreyAtTheEnds)
{
    TSeamWindow window;
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    // A fresh manager has nowhere to go either way.
    EXPECT_FALSE(manager.BackButton()->isEnabled());
    EXPECT_FALSE(manager.ForwardButton()->isEnabled());
    // Nowhere to go and no tags: the row leaves its height to the player bar.
    EXPECT_FALSE(manager.BackButton()->isVisible());
    manager.SetSearchQuery(Northern);
    manager.SwitchToArtistSearchTab();
    ASSERT_TRUE(WaitForState(manager.ArtistSearchData(), mdsLoaded));
    // From the results, opening an artist gives Back a page to return to.
    manager.SetArtist(Northern);
    EXPECT_TRUE(manager.BackButton()->isEnabled());
    EXPECT_TRUE(manager.BackButton()->isVisible());
    QWidget *page = manager.ArtistDataView()->ContentScrollBox()->viewport();
    // The mouse's back button pressed and released over the page's viewport.
    QTest::mousePress(page, Qt::BackButton);
    QTest::mouseRelease(page, Qt::BackButton);
    EXPECT_EQ(manager.ActiveTab(), atArtistSearch);
    // The results were the first page, so Back greys and Forward becomes active.
    EXPECT_FALSE(manager.BackButton()->isEnabled());
    EXPECT_TRUE(manager.ForwardButton()->isEnabled());
    // The mouse's forward button over the results list.
    QTest::mousePress(manager.ArtistSearchListBox()->ScrollBox(), Qt::ForwardButton);
    QTest::mouseRelease(manager.ArtistSearchListBox()->ScrollBox(), Qt::ForwardButton);
    EXPECT_EQ(manager.ActiveTab(), atArtist);
    EXPECT_FALSE(manager.ForwardButton()->isEnabled());
    // The accessible name includes the button's shortcut.
    EXPECT_EQ(manager.BackButton()->accessibleName(), QStringLiteral("Back (Alt+Left)"));
}

// Retry on a failed veil or section asks again exactly what failed.
TEST_F(StandinMetaDataViews, RetryAsksAgainOnlyWhatFailed)
{
    // Worked for the album case: with album.getInfo down the related albums fail with it, so Retry
    // asks for album.getInfo once and artist.getTopAlbums once.
    enum TPlace { ArtistPage, AlbumPage, Results };
    const QString album = Northern + QStringLiteral(" Best");
    const struct
    {
        const char *Name;
        std::string Down;
        TPlace Place;
        // The Retry button of the failed veil or section.
        std::function<QAbstractButton *(TMetaDataViewsManager &)> Retry;
        // How many more times each method is asked after Retry.
        std::vector<std::pair<QString, int>> Asked;
    } cases[] = {
        {"the artist's information", "artist.getInfo", ArtistPage,
            [](TMetaDataViewsManager &M) { return M.ArtistDataView()->ContentCover()->RetryButton(); },
            {{QStringLiteral("artist.getInfo"), 1}, {QStringLiteral("artist.getTopAlbums"), 0},
                {QStringLiteral("artist.getTopTracks"), 0}}},
        {"the similar artists, which come with the information", "artist.getInfo", ArtistPage,
            [](TMetaDataViewsManager &M) { return M.ArtistDataView()->SimilarArtistsView()->Retry()->Button(); },
            {{QStringLiteral("artist.getInfo"), 1}, {QStringLiteral("artist.getTopAlbums"), 0},
                {QStringLiteral("artist.getTopTracks"), 0}}},
        {"the top albums", "artist.getTopAlbums", ArtistPage,
            [](TMetaDataViewsManager &M) { return M.ArtistDataView()->TopAlbumsView()->Retry()->Button(); },
            {{QStringLiteral("artist.getInfo"), 0}, {QStringLiteral("artist.getTopAlbums"), 1},
                {QStringLiteral("artist.getTopTracks"), 0}}},
        {"the top tracks", "artist.getTopTracks", ArtistPage,
            [](TMetaDataViewsManager &M) { return M.ArtistDataView()->TopTracksDataView()->Retry()->Button(); },
            {{QStringLiteral("artist.getInfo"), 0}, {QStringLiteral("artist.getTopAlbums"), 0},
                {QStringLiteral("artist.getTopTracks"), 1}}},
        {"the album", "album.getInfo", AlbumPage,
            [](TMetaDataViewsManager &M) { return M.AlbumDataView()->ContentCover()->RetryButton(); },
            {{QStringLiteral("album.getInfo"), 1}, {QStringLiteral("artist.getTopAlbums"), 1}}},
        {"the album's other albums", "artist.getTopAlbums", AlbumPage,
            [](TMetaDataViewsManager &M) {
                return M.AlbumDataView()->RelatedAlbumsView()->ContentCover()->RetryButton();
            },
            {{QStringLiteral("album.getInfo"), 0}, {QStringLiteral("artist.getTopAlbums"), 1}}},
        {"the search", "artist.search", Results,
            [](TMetaDataViewsManager &M) { return M.ArtistSearchListBox()->ContentCover()->RetryButton(); },
            {{QStringLiteral("artist.search"), 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSeamWindow window;
        TMetaDataViewsManager &manager = Manager(FEnvironment, window);
        // The method is taken down before the page is opened.
        SetMethodDown(FStandin, c.Down, true);
        TMetaDataBlock *page = nullptr;
        if (c.Place == ArtistPage) {
            manager.SetArtist(Northern);
            page = &manager.ArtistData();
            // Each block is waited out of loading, whatever state it ends in: the block whose
            // method is down fails, the others load.
            for (TMetaDataBlock *block : std::initializer_list<TMetaDataBlock *> {
                     page, &manager.ArtistData().TopAlbumsData(), &manager.ArtistData().TopTracksData()})
                ASSERT_TRUE(TestEnvironment::WaitFor([&] { return block->State() != mdsLoading; }));
        } else if (c.Place == AlbumPage) {
            manager.AlbumData().SetAlbum(Northern, album);
            page = &manager.AlbumData();
            ASSERT_TRUE(TestEnvironment::WaitFor([&] {
                return page->State() != mdsLoading && manager.AlbumData().RelatedAlbumsData().State() != mdsLoading;
            }));
        } else {
            manager.SetSearchQuery(Northern);
            manager.SwitchToArtistSearchTab();
            page = &manager.ArtistSearchData();
            // A search with its method down fails outright.
            ASSERT_TRUE(WaitForState(*page, mdsRequestFailed));
        }
        // Lets the Retry buttons be laid out and shown.
        QApplication::processEvents();
        QAbstractButton *retry = c.Retry(manager);
        ASSERT_NE(retry, nullptr);
        EXPECT_TRUE(retry->isVisible());
        EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
        // The button is reachable by Tab.
        EXPECT_TRUE(retry->focusPolicy() & Qt::TabFocus);
        // The method comes back up before Retry, so the repeated request succeeds.
        SetMethodDown(FStandin, c.Down, false);
        std::vector<int> before;
        // Counts taken after the method is back up, so only requests caused by Retry are compared.
        for (const auto &[method, more] : c.Asked)
            before.push_back(Requests(method));
        // By the keyboard.
        retry->setFocus();
        // Space on the focused button presses it.
        QTest::keyClick(retry, Qt::Key_Space);
        // The Retry button hides as soon as it is pressed.
        EXPECT_FALSE(retry->isVisible());
        // Waits until the whole page, not only the retried part, has loaded.
        ASSERT_TRUE(TestEnvironment::WaitFor([&] {
            if (c.Place == ArtistPage)
                return manager.ArtistData().State() == mdsLoaded
                    && manager.ArtistData().TopAlbumsData().State() == mdsLoaded
                    && manager.ArtistData().TopTracksData().State() == mdsLoaded;
            if (c.Place == AlbumPage)
                return manager.AlbumData().State() == mdsLoaded
                    && manager.AlbumData().RelatedAlbumsData().State() == mdsLoaded;
            return page->State() == mdsLoaded;
        }));
        // Each method rose by exactly its count in the table.
        for (std::size_t i = 0; i < c.Asked.size(); ++i)
            EXPECT_EQ(Requests(c.Asked[i].first), before[i] + c.Asked[i].second) << c.Asked[i].first.toStdString();
    }
}

// A "not found" veil has nothing to retry.
TEST_F(StandinMetaDataViews, ANotFoundVeilOffersNoRetry)
{
    TSeamWindow window;
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    // A name the test expects TStandin's host not to know.
    manager.SetArtist(QStringLiteral("No Such Artist At All"));
    ASSERT_TRUE(WaitForState(manager.ArtistData(), mdsNotFound));
    EXPECT_EQ(manager.ArtistDataView()->ContentCover()->State(), ccsError);
    // A not-found page shows its error with no Retry button.
    EXPECT_FALSE(manager.ArtistDataView()->ContentCover()->RetryButton()->isVisible());
}

// Keyboard alone: a result opened with Down and Enter, the tags reached with
// Tab (Enter opens, Delete closes), the strip's pictures (arrows move, Enter
// opens) and the track list; every picture is named.
TEST_F(StandinMetaDataViews, TheKeyboardReachesResultsTagsPicturesAndTracks)
{
    TSeamWindow window;
    // Every Tab walk below starts at the window.
    QWidget *start = window.Window.get();
    window.Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Window.get()));
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    TMetaDataNavigateTagsPanelWrapper &tags = *manager.NavigateTagsPanel();
    manager.SetSearchQuery(QStringLiteral("Огни"));
    manager.SwitchToArtistSearchTab();
    ASSERT_TRUE(WaitForState(manager.ArtistSearchData(), mdsLoaded));
    TLastFMArtistSearchListBox &results = *manager.ArtistSearchListBox();
    ASSERT_GE(results.ItemsCount(), 1);
    QApplication::processEvents();
    // The first result's picture is named after its artist.
    EXPECT_EQ(static_cast<TLastFMSearchListBoxItem *>(results.ActualItems().front())
                  ->CoverImageDataView->Control()
                  ->accessibleName(),
        manager.ArtistSearchData().getItem(0).Name);
    // Down from the list, then Return, opens the first row, as the check against item 0 shows.
    ASSERT_TRUE(TabReaches(start, results.ScrollBox()));
    QTest::keyClick(results.ScrollBox(), Qt::Key_Down);
    QTest::keyClick(results.ScrollBox(), Qt::Key_Return);
    EXPECT_EQ(manager.ActiveTab(), atArtist);
    const QString artist = manager.ArtistSearchData().getItem(0).Name;
    EXPECT_EQ(manager.ArtistData().Artist(), artist);

    // The artist tag: Delete closes it, back to the results; Enter on it opens the artist again.
    QWidget *tag = tags.ArtistTag()->Control();
    ASSERT_TRUE(TabReaches(start, tag));
    // Delete on the focused tag closes it.
    QTest::keyClick(tag, Qt::Key_Delete);
    EXPECT_EQ(manager.ActiveTab(), atArtistSearch);
    // Reopened directly, for the pictures and tracks checked below.
    manager.SetArtist(artist);
    TArtistDataView &page = *manager.ArtistDataView();
    ASSERT_TRUE(WaitForState(manager.ArtistData().TopAlbumsData(), mdsLoaded));
    ASSERT_TRUE(WaitForState(manager.ArtistData().TopTracksData(), mdsLoaded));
    QApplication::processEvents();

    // The pictures of the top albums: named, reached by Tab, walked with the arrows.
    const auto &pictures = page.TopAlbumsView()->Items();
    ASSERT_GE(pictures.size(), 2u);
    const TAlbumsDataItem &second = manager.ArtistData().TopAlbumsData().getItem(1);
    // A top album picture is named artist, " - ", title.
    EXPECT_EQ(pictures[1]->Control()->accessibleName(), second.Artist + QStringLiteral(" - ") + second.Title);
    // The page's cover is named after the artist.
    EXPECT_EQ(page.CoverView()->Control()->accessibleName(), artist);
    ASSERT_TRUE(TabReaches(start, pictures[0]->Control()));
    // Left on the first picture keeps the focus there; Right moves it to the second.
    QTest::keyClick(pictures[0]->Control(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), pictures[0]->Control());
    QTest::keyClick(pictures[0]->Control(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), pictures[1]->Control());
    // The track list too.
    EXPECT_TRUE(TabReaches(start, page.TopTracksDataView()->TracksListBox()->ScrollBox()));
    // Enter on the picture opens its album.
    pictures[1]->Control()->setFocus();
    // Return on the focused picture opens its album.
    QTest::keyClick(pictures[1]->Control(), Qt::Key_Return);
    EXPECT_EQ(manager.ActiveTab(), atAlbum);
    EXPECT_EQ(manager.AlbumData().Title(), second.Title);
    // Enter on the artist tag opens the artist page.
    ASSERT_TRUE(TabReaches(start, tag));
    // Key_Enter opens the artist as Return does.
    QTest::keyClick(tag, Qt::Key_Enter);
    EXPECT_EQ(manager.ActiveTab(), atArtist);
}

// The page's title can be selected and copied; the album page names whose
// other albums it shows.
TEST_F(StandinMetaDataViews, TitlesAreSelectableAndTheOtherAlbumsSayWhose)
{
    TSeamWindow window;
    window.Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Window.get()));
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    manager.SetArtist(Northern);
    ASSERT_TRUE(WaitForState(manager.ArtistData(), mdsLoaded));
    // The album is set directly on the data, so both pages hold a loaded subject.
    manager.AlbumData().SetAlbum(Northern, Northern + QStringLiteral(" Best"));
    ASSERT_TRUE(WaitForState(manager.AlbumData(), mdsLoaded));
    for (QLabel *title : {manager.ArtistDataView()->TitleLabel(), manager.AlbumDataView()->TitleLabel()}) {
        SCOPED_TRACE(title->text().toStdString());
        // Both titles take mouse and keyboard selection.
        EXPECT_TRUE(title->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(title->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    }
    QLabel &albumTitle = *manager.AlbumDataView()->TitleLabel();
    albumTitle.setFocus();
    // Ctrl+A selects the whole title.
    QTest::keyClick(&albumTitle, Qt::Key_A, Qt::ControlModifier);
    // The album title reads artist, " - ", album.
    EXPECT_EQ(albumTitle.selectedText(), Northern + QStringLiteral(" - ") + Northern + QStringLiteral(" Best"));
    EXPECT_EQ(manager.AlbumDataView()->RelatedAlbumsCaption()->text(), QStringLiteral("More by ") + Northern);
    LocalizationManager->SetActiveLCID(1049);
    SendLocalizationChangedMessage(FManager.get());
    // The caption is re-read in the new localization and keeps the artist's name.
    EXPECT_EQ(manager.AlbumDataView()->RelatedAlbumsCaption()->text(), QStringLiteral("Другие альбомы: ") + Northern);
}

// Catches the pages the desktop would open.
class TOpenedURLs : public QObject
{
    Q_OBJECT
public:
    // Each URL handed over, in its encoded form.
    QStringList URLs;
public Q_SLOTS:
    // Called by name through setUrlHandler, so it must stay a slot; the moc include at the end of
    // the file builds it.
    void Open(const QUrl &URL) { URLs << QString::fromLatin1(URL.toEncoded()); }
};

// A biography keeps its paragraphs; its closing link opens the artist's
// Last.fm page in the browser, and a link anywhere else is shown as text.
TEST_F(ScriptedMetaDataViews, ABiographyKeepsItsParagraphsAndOpensOnlyItsLastFMLink)
{
    // Each summary holds a JSON-escaped blank line, an escaped tag and a closing link; only the
    // https link on the Last.fm host is to be kept as a link and opened.
    const struct
    {
        const char *Name;
        std::string Summary;
        QString Link; // the link shown and opened; empty for none
    } cases[] = {
        {"a Last.fm link",
            R"(First part.\n\nSecond &lt;b&gt; part. <a href=\"https://www.last.fm/music/A%20B\">Read more on Last.fm</a>)",
            QStringLiteral("https://www.last.fm/music/A%20B")},
        {"another host",
            R"(First part.\n\nSecond &lt;b&gt; part. <a href=\"https://evil.example/last.fm\">Read more on Last.fm</a>)",
            {}},
        {"a plain http link",
            R"(First part.\n\nSecond &lt;b&gt; part. <a href=\"http://www.last.fm/music/A\">Read more on Last.fm</a>)",
            {}},
        {"javascript:",
            R"(First part.\n\nSecond &lt;b&gt; part. <a href=\"javascript:alert(1)\">Read more on Last.fm</a>)", {}},
        {"none", R"(First part.\n\nSecond &lt;b&gt; part. Read more on Last.fm)", {}},
    };
    TOpenedURLs opened;
    // Every scheme the cases use goes to opened, so an attempt to open shows up in URLs and no
    // browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("javascript"), &opened, "Open");
    TSeamWindow window;
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    QLabel &bio = *manager.ArtistDataView()->BioText();
    int artist = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FAnswer = [&](const std::string &Method) {
            return Method == "artist.getInfo"
                ? R"({"artist":{"name":"A","image":[],"similar":{"artist":[]},"bio":{"summary":")" + c.Summary
                    + R"("}}})"
                : std::string(R"({"error":6,"message":"none"})");
        };
        opened.URLs.clear();
        // A new name each case, so the page asks again.
        manager.SetArtist(QStringLiteral("Artist %1").arg(++artist));
        ASSERT_TRUE(WaitForState(manager.ArtistData(), mdsLoaded));
        const QString html = bio.text();
        // The blank line becomes a paragraph break, and the escaped tag stays escaped text.
        EXPECT_TRUE(html.contains(QStringLiteral("First part.</p><p>Second &lt;b&gt; part."))) << html.toStdString();
        EXPECT_EQ(bio.textFormat(), Qt::RichText);
        EXPECT_TRUE(html.contains(QStringLiteral("Read more on Last.fm")));
        // An <a element appears only when the link is kept.
        EXPECT_EQ(html.contains(QStringLiteral("<a ")), !c.Link.isEmpty()) << html.toStdString();
        // What a click on a link would hand over; the address is checked again.
        const QString href = c.Link.isEmpty() ? manager.ArtistData().BioLinkURL() : c.Link;
        // When no link should show, the address the data holds is emitted anyway, so the page must
        // check it again before opening it.
        Q_EMIT bio.linkActivated(href);
        EXPECT_EQ(opened.URLs, c.Link.isEmpty() ? QStringList() : QStringList {c.Link});
    }
    // The handlers are removed, so later tests open links through the desktop again.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("javascript"));
}

// A long biography shows a few lines and More; More shows it whole, Less folds it again.
TEST_F(ScriptedMetaDataViews, ALongBiographyFoldsWithMoreAndLess)
{
    std::string longBio;
    // Forty sentences, well past the folded height in this window.
    for (int i = 0; i < 40; ++i)
        longBio += "A sentence of the biography that goes on. ";
    TSeamWindow window;
    TMetaDataViewsManager &manager = Manager(FEnvironment, window);
    TArtistDataView &page = *manager.ArtistDataView();
    for (const auto &[name, summary, folds] :
        {std::tuple {"short", std::string("Short."), false}, std::tuple {"long", longBio, true}}) {
        SCOPED_TRACE(name);
        FAnswer = [&](const std::string &Method) {
            return Method == "artist.getInfo"
                ? R"({"artist":{"name":"A","image":[],"similar":{"artist":[]},"bio":{"summary":")" + summary + R"("}}})"
                : std::string(R"({"error":6,"message":"none"})");
        };
        manager.SetArtist(QString::fromLatin1(name));
        ASSERT_TRUE(WaitForState(manager.ArtistData(), mdsLoaded));
        QApplication::processEvents();
        // The folded height limit: FoldedBioLines lines at the label's line spacing, e.g. 4 lines
        // of 17 pixels gives 68.
        const int lines = TArtistDataView::FoldedBioLines * page.BioText()->fontMetrics().lineSpacing();
        // The fold button shows only when the biography is longer than the folded height.
        EXPECT_EQ(page.BioFoldButton()->isVisible(), folds);
        if (!folds)
            continue;
        EXPECT_EQ(page.BioFoldButton()->text(), QStringLiteral("More"));
        // Folded, the text fits within the limit.
        EXPECT_LE(page.BioText()->height(), lines);
        Click(page.BioFoldButton());
        EXPECT_EQ(page.BioFoldButton()->text(), QStringLiteral("Less"));
        // After More the text grows past the limit, which may take layout passes, so it is waited
        // for.
        EXPECT_TRUE(TestEnvironment::WaitFor([&] { return page.BioText()->height() > lines; }))
            << page.BioText()->height();
        Click(page.BioFoldButton());
        EXPECT_EQ(page.BioFoldButton()->text(), QStringLiteral("More"));
        // Less folds it back within the limit.
        EXPECT_TRUE(TestEnvironment::WaitFor([&] { return page.BioText()->height() <= lines; }));
    }
}

#include "MetaDataViewsTest.moc"
