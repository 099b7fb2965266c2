// The metadata blocks against a Last.fm host the test scripts: malformed and
// refused answers, the album filter of related albums, and pictures that
// arrive after their subject has changed.
#include "metadata/pages/TAlbumDataUnit.h"
#include "metadata/pages/TArtistDataUnit.h"

#include "metadata/MetaDataTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace {

using TStates = std::vector<int>;

// Fixture whose local HTTP server plays the Last.fm host. The API route answers each method
// through a function the test can swap with Script, and three picture routes serve fixed PNG
// bytes. The slow picture holds its request at a gate until the test opens it, so a download can
// be caught in flight. Handlers run on the server's threads, which is why the swappable answer and
// the gate sit behind FLock.
class ScriptedMetaData : public ::testing::Test
{
protected:
    // Every route is registered before Start. The two host variables are set only after it, from
    // the running server's base URL, so the blocks each test builds afterwards send their Last.fm
    // calls and their VK track look-ups to this server.
    ScriptedMetaData()
    {
        // Runs on a server thread; the lock keeps Script from replacing FAnswer while it is being
        // called. The answer's status becomes the HTTP status, so a scripted 503 reaches the
        // blocks as a failed request, while service errors travel in the JSON body under status
        // 200.
        FServer.Routes().Get("/2.0/", [this](const httplib::Request &Request, httplib::Response &Response) {
            std::lock_guard guard(FLock);
            // The method query parameter picks the answer; a request without one hands the
            // function an empty string, which the default answer and the scripts treat like any
            // unscripted method.
            const auto [status, body] = FAnswer(Request.get_param_value("method"));
            Response.status = status;
            Response.set_content(body, "application/json");
        });
        FServer.Routes().Get("/red.png", [this](const httplib::Request &, httplib::Response &Response) {
            // The bytes of FRed go into the body whole, because QByteArray::toStdString keeps the
            // array's size rather than stopping at a zero byte.
            Response.set_content(FRed.toStdString(), "image/png");
        });
        FServer.Routes().Get("/blue.png", [this](const httplib::Request &, httplib::Response &Response) {
            Response.set_content(FBlue.toStdString(), "image/png");
        });
        // Red too, once the test opens the gate.
        FServer.Routes().Get("/slow.png", [this](const httplib::Request &, httplib::Response &Response) {
            // The gate is taken before the count rises and before waiting, so this request waits
            // at the gate that was current when it arrived. A later SlowGate(true) gives new
            // requests a fresh closed gate without releasing this one, and the shared_ptr keeps
            // the old gate alive while this request waits on it.
            const std::shared_ptr<TGate> gate = SlowGate();
            // Counted before waiting: a test that sees the count rise knows the download has
            // reached the server and is now held.
            ++FSlowRequests;
            gate->Wait();
            // The red picture goes out only after the gate opens, by then possibly to a block that
            // has moved on.
            Response.set_content(FRed.toStdString(), "image/png");
        });
        FServer.Start();
        // The base URL with an empty path; the blocks add the API path themselves, as the /2.0/
        // route shows.
        FLastFMHost = std::make_unique<TScopedEnvironment>("MARVANE_LASTFM_URL", FServer.URL(QString()));
        // Track look-ups of matched lists go here too, and fail: nothing leaves the machine.
        FVKHost = std::make_unique<TScopedEnvironment>("MARVANE_VK_WEB_URL", FServer.URL(QString()));
    }
    // Opens the current gate, so a slow request still waiting can finish before the members, the
    // server among them, are destroyed.
    ~ScriptedMetaData() override { SlowGate()->Open(); }

    // The gate the slow picture waits at; a new one closes it again.
    std::shared_ptr<TGate> SlowGate(bool New = false)
    {
        // Taken because the slow route reads FSlowGate from a server thread.
        std::lock_guard guard(FLock);
        // With New, a fresh closed gate replaces the current one; gates already handed out stay as
        // they are.
        if (New)
            FSlowGate = std::make_shared<TGate>();
        // Returned by value: the caller holds its own reference and can open this gate even after
        // another call has replaced it.
        return FSlowGate;
    }

    // What the host answers to a method; error 6 for anything not scripted.
    void Script(std::function<std::pair<int, std::string>(const std::string &Method)> Answer)
    {
        // Orders the swap against a handler that is calling the old function; a request already
        // past the lock finishes with the old answer.
        std::lock_guard guard(FLock);
        FAnswer = std::move(Answer);
    }
    // Absolute URL of a path on this server, the form the JSON answers must carry.
    std::string Picture(const char *Name) const { return FServer.URL(QString::fromLatin1(Name)).toStdString(); }
    // The images member of an answer, with a "large" picture at Name.
    std::string Images(const char *Name) const
    {
        // The empty small entry comes first. The tests expect the large entry at Name to be the
        // one downloaded, e.g. Images("/red.png") ends with CoverImageStream equal to FRed.
        return R"([{"#text":"","size":"small"},{"#text":")" + Picture(Name) + R"(","size":"large"}])";
    }
    // Builds the images record a block would otherwise parse, with a medium entry and a large one
    // at LargeURL; an empty LargeURL is what the tests expect to end in mdsNoImage.
    static TLastFMImagesRecord ImagesRecord(const QString &LargeURL)
    {
        TLastFMImagesRecord images;
        for (const auto &[size, url] :
            {std::pair(QStringLiteral("medium"), QStringLiteral("x")), std::pair(QStringLiteral("large"), LargeURL)}) {
            // Each entry is appended first and then filled in place, size and URL.
            images.FImages.emplace_back();
            images.FImages.back().Size = size;
            images.FImages.back().URL = url;
        }
        return images;
    }

    // The bytes CoverImageStream is compared against; red and blue differ, so a late red picture
    // cannot pass for the blue one.
    const QByteArray FRed = TestEnvironment::PngPicture(Qt::red);
    const QByteArray FBlue = TestEnvironment::PngPicture(Qt::blue);
    // Atomic because the slow route raises it on a server thread while the test polls it.
    std::atomic<int> FSlowRequests {0};
    TTestHTTPServer FServer;
    std::unique_ptr<TScopedEnvironment> FLastFMHost;
    std::unique_ptr<TScopedEnvironment> FVKHost;
    // Declared last among the members, yet still constructed before the constructor body sets the
    // host variables.
    TMetaDataEnvironment FEnvironment;

private:
    // Guards FAnswer and FSlowGate, both read by server threads and written by the test.
    std::mutex FLock;
    // The first gate is closed like any gate made by SlowGate(true), so the slow picture waits
    // until a test or the destructor opens it.
    std::shared_ptr<TGate> FSlowGate = std::make_shared<TGate>();
    // Default answer: HTTP 200 carrying service error 6 for every method.
    std::function<std::pair<int, std::string>(const std::string &Method)> FAnswer
        = [](const std::string &) { return std::pair<int, std::string>(200, R"({"error":6,"message":"not found"})"); };
};

} // namespace

// Each case scripts one body for artist.getInfo and error 6 for every other method, then checks
// the page, its similar artists and its picture. Malformed or refused answers end in
// mdsServiceError and a 503 in mdsRequestFailed, with the picture cleared on every failure. Error
// 6 given as text still makes the page not found, while the similar list, which comes with the
// page, reads it as a service error.
TEST_F(ScriptedMetaData, ArtistAnswersOfEveryShapeEndInTheirStates)
{
    // The loaded case compares the whole 200000-character biography, so any cut of a long summary
    // would fail it.
    const std::string hugeBio = std::string(200000, 'x');
    const struct
    {
        const char *Name;
        int Status;
        std::string Body;
        int PageState;
        int SimilarState;
        int ImageState;
    } cases[] = {
        {"HTML instead of JSON", 200, "<html><body>502 Bad Gateway</body></html>", mdsServiceError, mdsServiceError,
            mdsCleared},
        {"a JSON array", 200, "[1,2]", mdsServiceError, mdsServiceError, mdsCleared},
        {"members missing", 200, R"({"artist":{"name":"A"}})", mdsServiceError, mdsServiceError, mdsCleared},
        {"another service error", 200, R"({"error":10,"message":"Invalid API key"})", mdsServiceError, mdsServiceError,
            mdsCleared},
        {"not found, the code as text", 200, R"({"message":"The artist you supplied could not be found","error":"6"})",
            mdsNotFound, mdsServiceError, mdsCleared},
        {"a server error", 503, "Service Unavailable", mdsRequestFailed, mdsRequestFailed, mdsCleared},
        {"a huge biography, one similar artist as a lone object", 200,
            R"({"artist":{"name":"A","image":)" + Images("/red.png")
                + R"(,"similar":{"artist":{"name":"B","image":[]}},"bio":{"summary":"<p>)" + hugeBio + R"(</p>"}}})",
            mdsLoaded, mdsLoaded, mdsLoaded},
    };
    // A new TArtistData per case, so no state or held subject carries from one case to the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The lambda captures c by reference; the next case's Script replaces it before c moves
        // on.
        Script([&](const std::string &Method) {
            return Method == "artist.getInfo" ? std::pair(c.Status, c.Body)
                                              : std::pair(200, std::string(R"({"error":6,"message":"none"})"));
        });
        TArtistData artist(FEnvironment.VK(), FEnvironment.LastFM());
        artist.SetArtist(QStringLiteral("A"));
        // Waits only for the page to leave mdsLoading, then checks the exact state, so a page that
        // ends in an unexpected state fails here rather than timing out.
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return artist.State() != mdsLoading; }));
        EXPECT_EQ(artist.State(), c.PageState);
        EXPECT_EQ(artist.SimilarArtistsData().State(), c.SimilarState);
        // The picture downloads after the page has loaded, so it is waited for on its own; its
        // state is printed as an int on failure.
        EXPECT_TRUE(WaitForState(artist.ImageData(), c.ImageState)) << int(artist.ImageData().State());
        if (c.PageState == mdsLoaded) {
            EXPECT_EQ(artist.Bio(), QString::fromStdString(hugeBio));
            // The similar member was a lone object, not an array, and still counts as exactly one
            // item.
            ASSERT_EQ(artist.SimilarArtistsData().ActiveItemsCount(), 1);
            EXPECT_EQ(artist.SimilarArtistsData().getItem(0).Name, QStringLiteral("B"));
            // Its image member is an empty array, which leaves the item with no picture to load.
            EXPECT_EQ(artist.SimilarArtistsData().getItem(0).ImageData.State(), mdsNoImage);
            EXPECT_EQ(artist.ImageData().CoverImageStream(), FRed);
        } else {
            // On every failure the similar list shows no items.
            EXPECT_EQ(artist.SimilarArtistsData().ActiveItemsCount(), 0);
        }
        TListsEnvironment::TasksHandled();
    }
}

// Both searches: error 6 is a refused query and empties the list.
TEST_F(ScriptedMetaData, ASearchRefusedByTheServiceIsAnInvalidQuery)
{
    // Both lists are built once and reused through the three scripts, so each step also checks how
    // a list moves from its previous state.
    TSearchArtistsData artists(30, FEnvironment.LastFM());
    TSearchAlbumsData albums(30, FEnvironment.LastFM());
    // The list is held by its TImageMetaDataBlockList base and its query set through a lambda, so
    // one loop body drives both search types.
    const struct
    {
        const char *Name;
        TImageMetaDataBlockList &List;
        std::function<void(const QString &Query)> SetQuery;
        std::string Found;
    } cases[] = {
        {"artists", artists, [&](const QString &Query) { artists.SetQuery(Query); },
            R"({"results":{"opensearch:Query":{"startPage":"1"},"opensearch:totalResults":"3","artistmatches":{"artist":[)"
            R"({"name":"A","image":)"
                + Images("/red.png") + R"(},{"name":"B","image":[]},{"name":"C","image":[]}]}}})"},
        {"albums", albums, [&](const QString &Query) { albums.SetQuery(Query); },
            R"({"results":{"opensearch:Query":{"startPage":1},"opensearch:totalResults":3,"albummatches":{"album":[)"
            R"({"name":"A","artist":"X","image":)"
                + Images("/red.png")
                + R"(},)"
                  R"({"name":"B","artist":"X","image":[]},{"name":"C","artist":"X","image":[]}]}}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The two found answers differ in shape: the artists carry startPage and totalResults as
        // strings, the albums as numbers, and both must load all three matches.
        Script([&](const std::string &) { return std::pair(200, c.Found); });
        c.SetQuery(QStringLiteral("good"));
        ASSERT_TRUE(WaitForState(c.List, mdsLoaded));
        EXPECT_EQ(c.List.ActiveItemsCount(), 3);
        // Only the first match has a picture, served as FRed through Images.
        ASSERT_TRUE(WaitForState(c.List.getItem(0).ImageData, mdsLoaded));

        Script([](const std::string &) { return std::pair(200, std::string(R"({"error":6,"message":"Bad query"})")); });
        c.SetQuery(QStringLiteral("bad"));
        // The refused query keeps the three earlier items (Count stays 3), but none of them is
        // active.
        ASSERT_TRUE(WaitForState(c.List, mdsInvalidQuery));
        EXPECT_EQ(c.List.ActiveItemsCount(), 0);
        EXPECT_EQ(c.List.Count(), 3);
        // The kept items' pictures are hidden rather than cleared.
        EXPECT_EQ(c.List.getItem(0).ImageData.State(), mdsHidden);

        // Any other service error, here 8, ends in mdsServiceError and not in mdsInvalidQuery.
        Script([](const std::string &) { return std::pair(200, std::string(R"({"error":8,"message":"Backend"})")); });
        c.SetQuery(QStringLiteral("again"));
        EXPECT_TRUE(WaitForState(c.List, mdsServiceError));
    }
}

// The album comes from album.getInfo and its related albums from the artist's top albums; the
// related list must drop only the entry whose title equals the album's exactly.
TEST_F(ScriptedMetaData, RelatedAlbumsLeaveOutOnlyTheAlbumItself)
{
    // One album entry in topalbums shape, its artist an object with a name, with no pictures.
    const auto album
        = [](const std::string &Title) { return R"({"name":")" + Title + R"(","artist":{"name":"X"},"image":[]})"; };
    // Worked: six titles with Blue among them leave five; BLUE differs in letter case, so the
    // match is case-sensitive and all three stay; Blue alone, as a lone object, leaves none and is
    // reported as mdsEmptyResult.
    const struct
    {
        const char *Name;
        std::string Albums;
        int Remaining;
        int State;
    } cases[] = {
        {"the album among six",
            "[" + album("One") + "," + album("Two") + "," + album("Blue") + "," + album("Three") + "," + album("Four")
                + "," + album("Five") + "]",
            5, mdsLoaded},
        {"only its title in other letter case", "[" + album("One") + "," + album("BLUE") + "," + album("Two") + "]", 3,
            mdsLoaded},
        {"only the album itself", album("Blue"), 0, mdsEmptyResult},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Every method other than album.getInfo, top albums and track look-ups alike, gets the
        // topalbums answer.
        Script([&](const std::string &Method) {
            if (Method == "album.getInfo")
                return std::pair(200, std::string(R"({"album":{"name":"Blue","artist":"X","image":[],"tracks":""}})"));
            // The total stays 6 in every case, whatever the list holds, so the results follow the
            // filtered items, not the total.
            return std::pair(200, R"({"topalbums":{"album":)" + c.Albums + R"(,"@attr":{"total":"6"}}})");
        });
        TAlbumData data(FEnvironment.VK(), FEnvironment.LastFM());
        data.SetAlbum(QStringLiteral("X"), QStringLiteral("Blue"));
        ASSERT_TRUE(WaitForState(data.RelatedAlbumsData(), c.State));
        EXPECT_EQ(data.RelatedAlbumsData().ActiveItemsCount(), c.Remaining);
        // Only the Remaining active items are checked, which after filtering are all of them.
        for (int i = 0; i < c.Remaining; ++i)
            EXPECT_NE(data.RelatedAlbumsData().getItem(i).Title, QStringLiteral("Blue"));
    }
    // One more than shown is asked for, as the album itself is left out.
    bool askedSix = false;
    // Scans every request recorded over all three cases; any single one carrying both the top
    // albums method and limit=6 is enough.
    for (const TRecordedRequest &request : FServer.Requests())
        askedSix |= request.Target.find("artist.getTopAlbums") != std::string::npos
            && request.Target.find("limit=6") != std::string::npos;
    EXPECT_TRUE(askedSix);
}

// A picture still downloading when its slot changes subject is dropped, and
// its download aborted, whatever the slot shows next.
TEST_F(ScriptedMetaData, APictureOfAnEarlierSubjectIsNeverShown)
{
    // The slow route's full URL; every case starts its download from it.
    const QString slow = FServer.URL(QStringLiteral("/slow.png"));
    // Each case changes the block's subject a different way while red is held, and names the state
    // and bytes the block must keep once red arrives: blue loaded, no picture, cleared or hidden,
    // with an empty stream for the last three.
    const struct
    {
        const char *Name;
        std::function<void(TCoverImageData &Image)> Change;
        int State;
        QByteArray Stream;
    } cases[] = {
        {"another picture",
            [&](TCoverImageData &Image) {
                Image.SetLastFMImagesData(ImagesRecord(FServer.URL(QStringLiteral("/blue.png"))));
            },
            mdsLoaded, FBlue},
        {"no large picture", [](TCoverImageData &Image) { Image.SetLastFMImagesData(ImagesRecord(QString())); },
            mdsNoImage, {}},
        {"the page failed", [](TCoverImageData &Image) { Image.Clear(); }, mdsCleared, {}},
        {"hidden", [](TCoverImageData &Image) { Image.Hide(); }, mdsHidden, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh closed gate per case, since the previous case opened its own.
        const std::shared_ptr<TGate> gate = SlowGate(true);
        // Snapshot, so the wait below sees this case's request and not an earlier one.
        const int served = FSlowRequests;
        TCoverImageData image;
        image.SetLastFMImagesData(ImagesRecord(slow));
        // Once the count rises the download is held at the gate, so the change below happens while
        // it is still running.
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FSlowRequests > served; }));
        c.Change(image);
        // The new state is reached before red is let through.
        ASSERT_TRUE(WaitForState(image, c.State));
        // Releases red; a block that had kept its download would now show it.
        gate->Open();
        // Lets the late answer be handled before the state and bytes are checked again.
        ASSERT_TRUE(TListsEnvironment::TasksHandled());
        EXPECT_EQ(image.State(), c.State);
        EXPECT_EQ(image.CoverImageStream(), c.Stream);
    }

    // A block that goes with its download running hears nothing more.
    const std::shared_ptr<TGate> gate = SlowGate(true);
    {
        // Destroyed at the end of this scope while its request still waits at the gate.
        TCoverImageData image;
        image.SetLastFMImagesData(ImagesRecord(slow));
    }
    // The answer now arrives with no block left to take it, and the pending tasks are still
    // expected to finish.
    gate->Open();
    EXPECT_TRUE(TListsEnvironment::TasksHandled());
}

// A failed download: the slot says so, and a new one loads again.
TEST_F(ScriptedMetaData, APictureThatCannotBeDownloadedFails)
{
    TCoverImageData image;
    // Records each state the block passes through, so the exact sequence can be compared.
    TStateLog log(image);
    // No route serves /missing.png, so the download fails at the server.
    image.SetLastFMImagesData(ImagesRecord(FServer.URL(QStringLiteral("/missing.png"))));
    ASSERT_TRUE(WaitForState(image, mdsRequestFailed));
    image.SetLastFMImagesData(ImagesRecord(FServer.URL(QStringLiteral("/red.png"))));
    ASSERT_TRUE(WaitForState(image, mdsLoaded));
    // Exactly four states: the second mdsLoading shows that the new record restarts the download
    // instead of keeping the failure.
    EXPECT_EQ(log.States, (TStates {mdsLoading, mdsRequestFailed, mdsLoading, mdsLoaded}));
    EXPECT_EQ(image.CoverImageStream(), FRed);
}

// Every method gets the same answer. A failed album leaves its cover and related albums cleared
// while its tracks block fails too; a not-found album gives the tracks a service error, not a
// not-found.
TEST_F(ScriptedMetaData, AnAlbumThatFailsEndsEveryBlockOfItsPage)
{
    const struct
    {
        const char *Name;
        int Status;
        std::string Body;
        int PageState;
        int TracksState;
    } cases[] = {
        {"a server error", 500, "Internal Server Error", mdsRequestFailed, mdsRequestFailed},
        {"another service error", 200, R"({"error":29,"message":"Rate limit exceeded"})", mdsServiceError,
            mdsServiceError},
        {"not found", 200, R"({"error":6,"message":"Album not found"})", mdsNotFound, mdsServiceError},
        {"an album without its name", 200, R"({"album":{"artist":"X","image":[],"tracks":""}})", mdsServiceError,
            mdsServiceError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The same answer for every method, so album.getInfo and the top albums call fail alike.
        Script([&](const std::string &) { return std::pair(c.Status, c.Body); });
        TAlbumData album(FEnvironment.VK(), FEnvironment.LastFM());
        album.SetAlbum(QStringLiteral("X"), QStringLiteral("Blue"));
        ASSERT_TRUE(WaitForState(album, c.PageState));
        EXPECT_EQ(album.CoverImageData().State(), mdsCleared);
        EXPECT_EQ(album.RelatedAlbumsData().State(), mdsCleared);
        EXPECT_EQ(album.AlbumTracksData().State(), c.TracksState);
    }
}

// Nothing answers: each block of a page and a search says so.
TEST_F(ScriptedMetaData, AnUnreachableServiceFailsEveryBlock)
{
    // Overrides the fixture's host variable for this test only; the blocks built below take this
    // address, where the test expects every connection to fail.
    TScopedEnvironment nowhere("MARVANE_LASTFM_URL", QStringLiteral("http://127.0.0.1:1"));
    TArtistData artist(FEnvironment.VK(), FEnvironment.LastFM());
    TSearchAlbumsData search(30, FEnvironment.LastFM());
    artist.SetArtist(QStringLiteral("X"));
    search.SetQuery(QStringLiteral("X"));
    // The page, its three sections and the search must all end in mdsRequestFailed.
    for (TMetaDataBlock *block : std::initializer_list<TMetaDataBlock *> {
             &artist, &artist.SimilarArtistsData(), &artist.TopAlbumsData(), &artist.TopTracksData(), &search})
        EXPECT_TRUE(WaitForState(*block, mdsRequestFailed)) << int(block->State());
    // The picture never got an address, so it is cleared rather than failed.
    EXPECT_EQ(artist.ImageData().State(), mdsCleared);
}

// After a network blip or a refusal, asking for the same artist, album or
// query again asks the service again; a subject that loaded is not asked twice.
TEST_F(ScriptedMetaData, AFailedBlockIsAskedAgainForTheSameSubjectAndALoadedOneIsNot)
{
    // Answers for the second phase, one per method the pages and searches call; the album has no
    // tracks, and its related albums come from artist.getTopAlbums.
    const std::map<std::string, std::string> answers = {
        {"artist.getInfo",
            R"({"artist":{"name":"A","image":[],"similar":{"artist":{"name":"B","image":[]}},"bio":{"summary":"Bio"}}})"},
        {"artist.getTopAlbums",
            R"({"topalbums":{"album":[{"name":"Red","artist":{"name":"A"},"image":[]}],"@attr":{"total":"1"}}})"},
        {"artist.getTopTracks", R"({"toptracks":{"total":"1","track":[{"name":"Song","artist":{"name":"A"}}]}})"},
        {"album.getInfo", R"({"album":{"name":"Blue","artist":"X","image":[],"tracks":""}})"},
        {"artist.search",
            R"({"results":{"opensearch:Query":{"startPage":"1"},"opensearch:totalResults":"1","artistmatches":{"artist":[)"
            R"({"name":"A","image":[]}]}}})"},
        {"album.search",
            R"({"results":{"opensearch:Query":{"startPage":1},"opensearch:totalResults":1,"albummatches":{"album":[)"
            R"({"name":"Blue","artist":"X","image":[]}]}}})"},
    };
    // Counts every request the server recorded, pictures included; all image arrays here are
    // empty, so only API calls add to it.
    const auto served = [this] { return FServer.Requests().size(); };
    const struct
    {
        const char *Name;
        int Status;
        std::string Body;
        int State;
    } cases[] = {
        {"a server error", 503, "Service Unavailable", mdsRequestFailed},
        {"a refusal of the service", 200, R"({"error":8,"message":"Backend"})", mdsServiceError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // First phase: every method fails the same way, so every block ends in the case's failure
        // state.
        Script([&](const std::string &) { return std::pair(c.Status, c.Body); });
        TArtistData artist(FEnvironment.VK(), FEnvironment.LastFM());
        TAlbumData album(FEnvironment.VK(), FEnvironment.LastFM());
        TSearchArtistsData artists(30, FEnvironment.LastFM());
        TSearchAlbumsData albums(30, FEnvironment.LastFM());
        // The same four subjects each time, so only what the blocks already hold decides whether
        // they ask again.
        const auto askAll = [&] {
            artist.SetArtist(QStringLiteral("A"));
            album.SetAlbum(QStringLiteral("X"), QStringLiteral("Blue"));
            artists.SetQuery(QStringLiteral("A"));
            albums.SetQuery(QStringLiteral("Blue"));
        };
        // The similar artists come with artist.getInfo and are not listed; the album's related
        // albums are waited for on their own.
        const std::initializer_list<TMetaDataBlock *> blocks
            = {&artist, &artist.TopAlbumsData(), &artist.TopTracksData(), &album, &artists, &albums};
        askAll();
        for (TMetaDataBlock *block : blocks)
            EXPECT_TRUE(WaitForState(*block, c.State)) << int(block->State());

        // Second phase: real answers, with error 6 for any other method.
        Script([&](const std::string &Method) {
            const auto answer = answers.find(Method);
            return answer == answers.end() ? std::pair(200, std::string(R"({"error":6,"message":"none"})"))
                                           : std::pair(200, answer->second);
        });
        // The same subjects as before: the failed blocks must ask again to reach mdsLoaded.
        askAll();
        for (TMetaDataBlock *block : blocks)
            EXPECT_TRUE(WaitForState(*block, mdsLoaded)) << int(block->State());
        EXPECT_TRUE(WaitForState(album.RelatedAlbumsData(), mdsLoaded));
        EXPECT_EQ(artist.Bio(), QStringLiteral("Bio"));

        // Snapshot taken once everything has loaded.
        const std::size_t asked = served();
        askAll();
        // The condition never holds, so this always waits the full 300 ms, giving any stray
        // request time to reach the server.
        TestEnvironment::WaitFor([] { return false; }, std::chrono::milliseconds(300));
        // Asking for the loaded subjects a third time sent nothing.
        EXPECT_EQ(served(), asked);
        TListsEnvironment::TasksHandled();
    }
}

// The artist loads while its sections fail: choosing the same artist again
// asks again for the sections that failed, and not for the artist.
TEST_F(ScriptedMetaData, FailedSectionsOfALoadedArtistAreAskedAgainForTheSameArtist)
{
    // Atomic because the script reads it on server threads while the test flips it.
    std::atomic<bool> sectionsFail {true};
    // Counts artist.getInfo calls, to show the page itself is asked for once.
    std::atomic<int> infoAsked {0};
    Script([&](const std::string &Method) {
        if (Method == "artist.getInfo") {
            ++infoAsked;
            return std::pair(200,
                std::string(R"({"artist":{"name":"A","image":[],"similar":{"artist":{"name":"B","image":[]}},)"
                            R"("bio":{"summary":"Bio"}}})"));
        }
        // While set, every method but artist.getInfo answers 503, so the page loads and its
        // sections fail.
        if (sectionsFail)
            return std::pair(503, std::string("Service Unavailable"));
        if (Method == "artist.getTopAlbums")
            return std::pair(200,
                std::string(
                    R"({"topalbums":{"album":[{"name":"Red","artist":{"name":"A"},"image":[]}],"@attr":{"total":"1"}}})"));
        // Any remaining method gets the top tracks answer.
        return std::pair(
            200, std::string(R"({"toptracks":{"total":"1","track":[{"name":"Song","artist":{"name":"A"}}]}})"));
    });
    TArtistData artist(FEnvironment.VK(), FEnvironment.LastFM());
    artist.SetArtist(QStringLiteral("A"));
    ASSERT_TRUE(WaitForState(artist, mdsLoaded));
    ASSERT_TRUE(WaitForState(artist.TopAlbumsData(), mdsRequestFailed));
    ASSERT_TRUE(WaitForState(artist.TopTracksData(), mdsRequestFailed));

    sectionsFail = false;
    // Same artist: the page keeps its loaded information and asks again only for the two failed
    // sections.
    artist.SetArtist(QStringLiteral("A"));
    EXPECT_TRUE(WaitForState(artist.TopAlbumsData(), mdsLoaded));
    EXPECT_TRUE(WaitForState(artist.TopTracksData(), mdsLoaded));
    EXPECT_EQ(artist.State(), mdsLoaded);
    EXPECT_EQ(infoAsked, 1);
    TListsEnvironment::TasksHandled();
}
