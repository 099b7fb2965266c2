// An artist page: from choosing an artist in the results to the page
// complete (its information, top albums, top tracks matched on the site,
// similar artists, and every picture downloaded and decoded), in the views
// the main window shows, offscreen, against the stand-in; and to its first
// sight: the name, the picture and the biography painted. Each run chooses
// another artist, so nothing is cached. Going back from an album to the
// artist page seen before shows it from memory: no request goes out. The Last.fm queue pauses between
// starts as in the window (300 ms); the same runs with a queue without
// pauses give those pauses apart, as the difference of the medians. The
// figure is the median of 20 pages.
#include "app/globals/TGlobalObjectsUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "lastfm/TLastFMAPIRequestManagerUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "metadata/pages/TAlbumDataUnit.h"
#include "metadata/pages/TArtistDataUnit.h"
#include "metadata/views/TLastFMSearchListBoxUnit.h"
#include "metadata/views/TMetaDataListViewsUnit.h"
#include "metadata/views/TMetaDataPageViewsUnit.h"
#include "metadata/views/TMetaDataViewsManagerUnit.h"
#include "tracks/lists/TVKAudioDataUnit.h"
#include "ui/StyleResourceUnit.h"
#include "vkweb/TVKEmulationAuthManagerUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"

#include "support/BenchReport.h"
#include "vkweb/VKWebTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using TClock = std::chrono::steady_clock;
constexpr int Pages = 20;

void WaitUntil(const std::function<bool()> &Done)
{
    QElapsedTimer timer;
    timer.start();
    while (!Done()) {
        if (timer.elapsed() > 60000)
            throw std::runtime_error("the page did not complete");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
}

// The window's metadata pages over a Last.fm queue of its own.
class TPages
{
public:
    TPages(TVKEmulationManager &VK, std::uint32_t QueueInterval) :
          FLastFM(std::make_unique<TLastFMAPIRequestManager>(QueueInterval)), FWindow(std::make_unique<QWidget>())
    {
        auto *layout = new QVBoxLayout(FWindow.get());
        auto *tags = new QWidget(FWindow.get());
        tags->setFixedHeight(30);
        auto *tabs = new QStackedWidget(FWindow.get());
        layout->addWidget(tags);
        layout->addWidget(tabs, 1);
        QWidget *pages[4];
        for (QWidget *&page : pages) {
            page = new QWidget;
            tabs->addWidget(page);
        }
        FWindow->resize(636, 520);
        FWindow->show();
        FManager = std::make_unique<TMetaDataViewsManager>(
            nullptr, TMetaDataViewsSeam {tags, tabs, pages[0], pages[1], pages[2], pages[3]}, VK, *FLastFM,
            [](int, int, TTrackState &State, int &Percent) {
                State = tsNotFound;
                Percent = 0;
            },
            [](const TVKAudioPlaylistItem &) {}, TAudioDataAnimations {});
        FManager->SwitchToArtistSearchTab();
        FManager->SetSearchQuery(QString());
        // The whole catalogue: an empty query is not sent, any one letter is.
        FManager->SetSearchQuery(QStringLiteral("а"));
        WaitUntil([&] { return FManager->ArtistSearchData().IsComplete(); });
    }
    ~TPages()
    {
        FManager.reset();
        FLastFM.reset();
    }

    // Chooses the next artist of the results; returns the seconds until its
    // page is complete, or until its name, picture and biography are painted.
    double OpenNext(bool FirstSight = false)
    {
        TLastFMArtistSearchListBox &list = *FManager->ArtistSearchListBox();
        const int index = FNext++ % FManager->ArtistSearchData().ActiveItemsCount();
        list.ScrollToItem(index);
        const TClock::time_point start = TClock::now();
        list.OnItemClick(index);
        TArtistData &artist = FManager->ArtistData();
        if (FirstSight) {
            WaitUntil([&] {
                return artist.State() != mdsLoading && artist.ImageData().State() != mdsLoading
                    && artist.ImageData().State() != mdsCleared;
            });
            FWindow->repaint();
        }
        const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
        // The rest of the page comes before the next run starts.
        WaitUntil([&] {
            return artist.State() != mdsLoading && artist.ImageData().State() != mdsLoading
                && artist.TopAlbumsData().IsComplete() && artist.SimilarArtistsData().IsComplete()
                && artist.TopTracksData().IsMatched();
        });
        return FirstSight ? seconds : std::chrono::duration<double>(TClock::now() - start).count();
    }

    // Opens an artist and its first top album (not timed); returns the
    // seconds Back takes to paint the artist page again.
    double Back()
    {
        OpenNext();
        TArtistData &artist = FManager->ArtistData();
        if (artist.TopAlbumsData().ActiveItemsCount() < 1)
            throw std::runtime_error("the artist has no albums");
        FManager->ArtistDataView()->TopAlbumsView()->OnItemClick(0);
        WaitUntil([&] { return FManager->AlbumData().State() != mdsLoading; });
        FWindow->repaint();
        const TClock::time_point start = TClock::now();
        FManager->Back();
        FWindow->repaint();
        const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
        if (FManager->ActiveTab() != atArtist || artist.State() != mdsLoaded
            || artist.TopAlbumsData().State() == mdsLoading || artist.TopTracksData().State() == mdsLoading)
            throw std::runtime_error("going back asked again");
        return seconds;
    }

private:
    std::unique_ptr<TLastFMAPIRequestManager> FLastFM;
    std::unique_ptr<QWidget> FWindow;
    std::unique_ptr<TMetaDataViewsManager> FManager;
    int FNext = 0;
};

TPages *WithPauses;
TPages *WithoutPauses;

void ArtistPage(benchmark::State &State)
{
    for (auto _ : State)
        State.SetIterationTime(WithPauses->OpenNext());
}

void ArtistPageWithoutQueuePauses(benchmark::State &State)
{
    for (auto _ : State)
        State.SetIterationTime(WithoutPauses->OpenNext());
}

void ArtistPageFirstSight(benchmark::State &State)
{
    for (auto _ : State)
        State.SetIterationTime(WithPauses->OpenNext(true));
}

void BackToArtistPage(benchmark::State &State)
{
    for (auto _ : State)
        State.SetIterationTime(WithoutPauses->Back());
}

BENCHMARK(ArtistPage)
    ->Iterations(1)
    ->Repetitions(Pages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);
BENCHMARK(ArtistPageWithoutQueuePauses)
    ->Iterations(1)
    ->Repetitions(Pages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);
BENCHMARK(ArtistPageFirstSight)
    ->Iterations(1)
    ->Repetitions(Pages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);
BENCHMARK(BackToArtistPage)
    ->Iterations(1)
    ->Repetitions(Pages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    TStandin standin;
    if (!standin.IsReady()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    InstallStyle();
    LocalizationManager = new TQelmLocalizationManager();
    LocalizationManager->SelectStartupLocalization(QStringLiteral("en"));
    int result = 0;
    {
        TGlobalObjects globals;
        TVKEmulationManager manager;
        bool signedIn = false;
        manager.AuthManager().OnAuthSuccessList().Add([&signedIn](TObject *) { signedIn = true; });
        manager.AuthManager().Login(QStringLiteral("plain@marvane.test"), QStringLiteral("plain-pass"));
        WaitUntil([&] { return signedIn; });
        {
            TPages withPauses(manager, TLastFMAPIRequestManager::DefaultRequestsInterval), withoutPauses(manager, 0);
            WithPauses = &withPauses;
            WithoutPauses = &withoutPauses;
            TMedianReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            if (reporter.Has("ArtistPage") && reporter.Has("ArtistPageWithoutQueuePauses")
                && reporter.Has("ArtistPageFirstSight") && reporter.Has("BackToArtistPage")) {
                Figure("pages.artist_page_ms", reporter.Time("ArtistPage"), "ms");
                Figure("pages.artist_page_first_ms", reporter.Time("ArtistPageFirstSight"), "ms");
                Figure("pages.back_ms", reporter.Time("BackToArtistPage"), "ms");
                Figure("pages.artist_page_lastfm_queue_pauses_ms",
                    reporter.Time("ArtistPage") - reporter.Time("ArtistPageWithoutQueuePauses"), "ms");
            } else
                result = 1;
        }
    }
    delete LocalizationManager;
    LocalizationManager = nullptr;
    THierarchicalSingleton::DoDestroy();
    benchmark::Shutdown();
    return result;
}
