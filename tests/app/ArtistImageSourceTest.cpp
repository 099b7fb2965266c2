// The window's artist-picture source: the toolkit's picture view fed by
// Last.fm over loopback.
#include "app/shell/TLastFMArtistImageSourceUnit.h"

#include "foundation/TThreadedObjectsManagerUnit.h"
#include "support/TestEnvironment.h"
#include "support/TestHTTPServer.h"
#include "ui/StyledControlsUnit.h"
#include "ui/UiTestSupport.h"

#include <QWidget>

#include <condition_variable>
#include <mutex>

namespace {

// The fixture adds nothing to the styled test's setup.
class LastFMArtistImageSourceTest : public TStyledTest
{
};

// The window's artist picture over the Last.fm source, as the window makes it.
struct TArtistPicture
{
    // Members are built in declaration order (Form, Picture, Source, then Wrapper), so the wrapper
    // gets a picture that already exists.
    TArtistPicture() : Picture(NewPicture(&Form)), Wrapper(&Form, Picture, Source) { }

    static QWidget *NewPicture(QWidget *Form)
    {
        auto *picture = new QWidget(Form);
        // Given the style lookup of the window's artist picture, and a size of 64 by 64.
        SetStyleLookup(picture, QStringLiteral("artistimagestyle"));
        picture->resize(64, 64);
        return picture;
    }

    QWidget Form;
    QWidget *Picture;
    TLastFMArtistImageSource Source;
    TArtistImageWrapper Wrapper;
};

TEST_F(LastFMArtistImageSourceTest, TheArtistPictureComesFromLastFM)
{
    // The red PNG the server returns as the artist's picture. A pixel of it is read back below.
    const QByteArray red = TestEnvironment::PngPicture(Qt::red);
    TTestHTTPServer server;
    // The artist call answers one artist with a large image at this server's own URL. Any other
    // artist gets the service's not-found error.
    server.Routes().Get("/2.0/", [&server](const httplib::Request &Request, httplib::Response &Response) {
        if (Request.get_param_value("artist") == "Cher")
            Response.set_content(R"({"artist":{"name":"Cher","image":[{"#text":")"
                    + server.URL(QStringLiteral("/cher.png")).toStdString() + R"(","size":"large"}]}})",
                "application/json");
        else
            Response.set_content(
                R"({"error":6,"message":"The artist you supplied could not be found"})", "application/json");
    });
    // The picture's route returns the red PNG with status 200.
    server.Answer("/cher.png", 200, red.toStdString(), {}, "image/png");
    server.Start();
    // The source reads the service's address from MARVANE_LASTFM_URL. The previous value is saved
    // here and restored at the end.
    const QByteArray saved = qgetenv("MARVANE_LASTFM_URL");
    qputenv("MARVANE_LASTFM_URL", server.URL(QString()).toUtf8());
    // Declared before the picture, so the picture is destroyed first at the end.
    TThreadedObjectsManager threads;
    TArtistPicture artist;
    TArtistImageWrapper &wrapper = artist.Wrapper;
    wrapper.SetArtist(QStringLiteral("Cher"));
    // The default bitmap goes away once the picture arrives. The stop frame's pixel at (2, 2) then
    // reads red.
    EXPECT_TRUE(TestEnvironment::WaitFor([&] { return !wrapper.IsDefaultBitmapSet(); }));
    EXPECT_EQ(wrapper.ImageAnimation()->StopBitmap.toImage().pixelColor(2, 2), QColor(Qt::red));

    // An artist the service does not know brings the default bitmap back.
    wrapper.SetArtist(QStringLiteral("Nobody"));
    EXPECT_TRUE(TestEnvironment::WaitFor([&] { return wrapper.IsDefaultBitmapSet(); }));
    qputenv("MARVANE_LASTFM_URL", saved);
}

// Skipping through tracks: the look-ups of the artists passed over end at
// once, however slow the service, and only the last one stays.
TEST_F(LastFMArtistImageSourceTest, TheLookUpsOfEarlierArtistsEndWhenTheArtistChanges)
{
    TTestHTTPServer server;
    // Every picture request waits on this flag, so each look-up that reaches the picture hangs
    // until the test sets it.
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    // Every artist gets the same answer, which points at the slow picture.
    server.Routes().Get("/2.0/", [&server](const httplib::Request &, httplib::Response &Response) {
        Response.set_content(R"({"artist":{"name":"A","image":[{"#text":")"
                + server.URL(QStringLiteral("/slow.png")).toStdString() + R"(","size":"large"}]}})",
            "application/json");
    });
    // The pictures come only when the test lets them.
    server.Routes().Get("/slow.png", [&](const httplib::Request &, httplib::Response &Response) {
        std::unique_lock guard(lock);
        // The handler blocks until open is true. The wait rechecks the flag after each wake-up.
        opened.wait(guard, [&] { return open; });
        Response.set_content(TestEnvironment::PngPicture(Qt::red).toStdString(), "image/png");
    });
    server.Start();
    const QByteArray saved = qgetenv("MARVANE_LASTFM_URL");
    // The source's address points at this server.
    qputenv("MARVANE_LASTFM_URL", server.URL(QString()).toUtf8());
    {
        TThreadedObjectsManager threads;
        TArtistPicture artist;
        TArtistImageWrapper &wrapper = artist.Wrapper;
        // Thirty artist changes in a row, each of which should end the look-up before it.
        for (int i = 0; i < 30; ++i)
            wrapper.SetArtist(QStringLiteral("Artist %1").arg(i));
        // Only the last look-up may still run, although no picture has come. The 20 seconds cover
        // ending the other 29.
        EXPECT_TRUE(TestEnvironment::WaitFor([&] { return threads.Count() == 1; }, std::chrono::seconds(20)))
            << threads.Count() << " look-ups left";
        {
            // The flag is set under the lock, then every waiting handler is woken.
            const std::lock_guard guard(lock);
            open = true;
        }
        opened.notify_all();
        EXPECT_TRUE(TestEnvironment::WaitFor([&] { return !wrapper.IsDefaultBitmapSet(); }));
        // The last look-up ends once its picture has arrived.
        EXPECT_TRUE(TestEnvironment::WaitFor([&] { return threads.Count() == 0; }));
    }
    // Restored after the block, when the look-ups and their threads have gone.
    qputenv("MARVANE_LASTFM_URL", saved);
}

} // namespace
