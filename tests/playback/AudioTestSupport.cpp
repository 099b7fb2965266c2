/*
 * Supports audio playback tests with four groups of helpers. Fixture helpers find and read audio
 * files. A local HTTP server serves each fixture in several ways: plain, redirected, with a false
 * length, endlessly repeated, cut short, chunked, throttled and trickled. An override object swaps
 * the MARVANE_AUDIO_SINK variable for its lifetime, and two helpers build a raw PCM file sink and
 * measure the peak sample it wrote. The server constructor registers every route before starting.
 * Ranges reads back the recorded Range headers so tests can check which byte ranges a client asked
 * for.
 */
#include "playback/AudioTestSupport.h"

#include "support/TestHTTPServer.h"

#include <QFile>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

// Joins the compile-time fixture directory with Name without checking that the file exists.
QString AudioFixture(const char *Name)
{
    return QStringLiteral(MARVANE_AUDIO_FIXTURES "/") + QString::fromUtf8(Name);
}

QByteArray ReadAudioFixture(const char *Name)
{
    QFile file(AudioFixture(Name));
    // A missing or unreadable fixture yields an empty array, not an error, so the routes below
    // would serve empty bodies.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct TAudioTestServer::TImpl
{
    TTestHTTPServer Server;
};

namespace {
// Sends data at Block bytes per Pause from where the provider is asked
// (cpp-httplib starts a range request at the range's start).
httplib::ContentProvider Throttled(
    std::string Data, std::size_t Block, std::chrono::milliseconds Pause, std::atomic<std::size_t> &Sent)
{
    return
        [Data = std::move(Data), Block, Pause, &Sent](std::size_t Offset, std::size_t Length, httplib::DataSink &Sink) {
            std::this_thread::sleep_for(Pause);
            // Never writes past the data. For example, with 2500 bytes, Block 1024 and Offset
            // 2048, it writes min(1024, Length, 452) = 452 bytes.
            const std::size_t count = std::min({Block, Length, Data.size() - Offset});
            if (!Sink.write(Data.data() + Offset, count))
                return false;
            // Counts only bytes the sink accepted, and the counter is shared by every throttled
            // connection on the server.
            Sent += count;
            return true;
        };
}
} // namespace

TAudioTestServer::TAudioTestServer() : FImpl(std::make_unique<TImpl>())
{
    // All routes must be added before Start, which runs last in this constructor.
    auto &server = FImpl->Server.Routes();
    for (const char *name : {"tone1s.mp3", "tone2s.mp3", "tone10s.mp3", "vbr4s.mp3", "corrupt.mp3", "picture.mp3"}) {
        const std::string data = ReadAudioFixture(name).toStdString();
        const std::string path = std::string("/") + name;
        server.Get(path, [data](const httplib::Request &, httplib::Response &Response) {
            Response.set_content(data, "audio/mpeg");
        });
        server.Get("/redirect" + path,
            [path](const httplib::Request &, httplib::Response &Response) { Response.set_redirect(path); });
        // Advertises HugeSize bytes but holds only the fixture, so the client sees the connection
        // drop once the real data runs out.
        server.Get("/huge" + path, [data](const httplib::Request &, httplib::Response &Response) {
            Response.set_content_provider(
                HugeSize, "audio/mpeg", [data](std::size_t Offset, std::size_t Length, httplib::DataSink &Sink) {
                    if (Offset >= data.size())
                        return false; // drops the connection
                    Sink.write(data.data() + Offset, std::min(Length, data.size() - Offset));
                    return true;
                });
        });
        server.Get("/endless" + path, [data](const httplib::Request &, httplib::Response &Response) {
            Response.set_content_provider(
                HugeSize, "audio/mpeg", [data](std::size_t Offset, std::size_t Length, httplib::DataSink &Sink) {
                    // Wraps the offset to repeat the fixture forever. With 1000 bytes and Offset
                    // 2500, it writes from byte 500, up to 500 bytes.
                    const std::size_t from = Offset % data.size();
                    return Sink.write(data.data() + from, std::min(Length, data.size() - from));
                });
        });
        server.Get("/cut" + path, [data](const httplib::Request &, httplib::Response &Response) {
            // Advertises the full length but serves only the first half. A 1001-byte file gives
            // half 500, so offsets 0 to 499 are sent and then the connection drops.
            const std::size_t half = data.size() / 2;
            Response.set_content_provider(data.size(), "audio/mpeg",
                [data, half](std::size_t Offset, std::size_t Length, httplib::DataSink &Sink) {
                    if (Offset >= half)
                        return false; // drops the connection
                    Sink.write(data.data() + Offset, std::min(Length, half - Offset));
                    return true;
                });
        });
        server.Get("/chunked" + path, [data](const httplib::Request &, httplib::Response &Response) {
            Response.set_chunked_content_provider("audio/mpeg", [data](std::size_t Offset, httplib::DataSink &Sink) {
                // Sends 4096-byte chunks, and done() after the last one ends the chunked body.
                const std::size_t count = std::min<std::size_t>(4096, data.size() - Offset);
                if (!Sink.write(data.data() + Offset, count))
                    return false;
                if (Offset + count == data.size())
                    Sink.done();
                return true;
            });
        });
        // Sends 1024 bytes every 5 ms.
        server.Get("/slow" + path, [this, data](const httplib::Request &, httplib::Response &Response) {
            Response.set_content_provider(
                data.size(), "audio/mpeg", Throttled(data, 1024, std::chrono::milliseconds(5), FThrottledBytesSent));
        });
        // Sends 1000 bytes every 50 ms, about 20 KB per second.
        server.Get("/crawl" + path, [this, data](const httplib::Request &, httplib::Response &Response) {
            Response.set_content_provider(
                data.size(), "audio/mpeg", Throttled(data, 1000, std::chrono::milliseconds(50), FThrottledBytesSent));
        });
        server.Get("/trickle" + path, [data](const httplib::Request &, httplib::Response &Response) {
            Response.set_content_provider(
                data.size(), "audio/mpeg", [data](std::size_t Offset, std::size_t, httplib::DataSink &Sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    return Sink.write(data.data() + Offset, 1);
                });
        });
    }
    FImpl->Server.Start();
}

TAudioTestServer::~TAudioTestServer() = default;

QString TAudioTestServer::URL(const QString &Path) const
{
    // Adds the leading slash, so callers pass paths without one.
    return FImpl->Server.URL(u'/' + Path);
}

std::vector<std::string> TAudioTestServer::Ranges() const
{
    std::vector<std::string> ranges;
    // Reports only requests that carried a Range header, in recorded order.
    for (const TRecordedRequest &request : FImpl->Server.Requests())
        if (request.HasHeader("Range"))
            ranges.push_back(request.Header("Range"));
    return ranges;
}

// Keeps the previous value so the destructor can put it back.
TAudioSinkOverride::TAudioSinkOverride(const QByteArray &Description) : FSaved(qgetenv("MARVANE_AUDIO_SINK"))
{
    qputenv("MARVANE_AUDIO_SINK", Description);
}

TAudioSinkOverride::~TAudioSinkOverride()
{
    qputenv("MARVANE_AUDIO_SINK", FSaved);
}

// Converts to 16-bit little-endian stereo at 44100 Hz before the GStreamer filesink, so
// LoudestSample can read the file as raw samples. Options go before location.
QByteArray RawSoundFileSink(const QString &Path, const QByteArray &Options)
{
    // The output takes the track's own format when the sink does.
    return "audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! filesink " + Options
        + " location=\"" + Path.toUtf8() + '"';
}

int LoudestSample(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray samples = file.readAll();
    int loudest = -1;
    // Reads byte pairs as little-endian signed 16-bit samples and ignores an odd trailing byte.
    // Bytes 0x00 0x80 give -32768, so the peak is 32768. An unopened file or one with fewer than
    // two bytes returns -1.
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
        const auto sample
            = static_cast<qint16>(static_cast<quint8>(samples[i]) | static_cast<quint8>(samples[i + 1]) << 8);
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    return loudest;
}
