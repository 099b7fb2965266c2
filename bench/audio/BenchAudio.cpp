// Start-up latency of a track from a file and from a loopback URL, and the
// cost of playing (CPU share of one core, resident memory), on the null
// output in real time. Each figure is the median of 20 or more runs. The floor
// of playing is gst-launch's playbin of the same file to a synchronised null
// output, measured in the same windows as ours.
#include "app/globals/TGlobalObjectsUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "support/BenchReport.h"
#include "support/ChildProcess.h"
#include "support/TestHTTPServer.h"
#include "tracks/records/QelmTypesUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <time.h>

namespace {

// Three benchmarks drive the global AudioPlayer through PlayItem. StartFile and StartURL time one
// start per repetition and stop the player afterwards. Playing leaves the player and a gst-launch
// child running across all its repetitions and samples both processes' CPU time over one-second
// windows. StartURL serves the track's bytes from a local HTTP server and waits in a TWait event
// loop for the player's callbacks. main builds the QCoreApplication and the global objects before
// any benchmark runs, then turns the reporter's medians into named figures.
const QString Track = QStringLiteral(MARVANE_BENCH_TRACK);
const QString GstLaunch = QStringLiteral(MARVANE_BENCH_GST_LAUNCH);
constexpr int Runs = 25;

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration Duration)
{
    return std::chrono::duration<double>(Duration).count();
}

// The CPU time of a whole process, every thread's (0: this one).
double CPUSeconds(pid_t Process = 0)
{
    // Any failure, such as a pid that has already ended, gives 0 seconds rather than an error.
    clockid_t clock {};
    timespec time {};
    if (clock_getcpuclockid(Process, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return 0;
    // For example, tv_sec 2 and tv_nsec 250000000 give 2.25 seconds.
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

double ResidentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // VmRSS is given in kB: a line "VmRSS:   204800 kB" parses to 204800 and yields 200 MB. With
    // no such line the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Runs the event loop until Quit is called or the time is up.
class TWait
{
public:
    void Run(int Milliseconds)
    {
        // The timer caps the wait: whichever of Quit or the timeout comes first ends exec. The
        // timer is tied to FLoop, so it cannot fire into a later TWait.
        QTimer::singleShot(Milliseconds, &FLoop, &QEventLoop::quit);
        FLoop.exec();
    }
    void Quit() { FLoop.quit(); }

private:
    QEventLoop FLoop;
};

void PlayItem(std::unique_ptr<TCustomPlaylistItem> Item)
{
    // Each call sets a new Tag on its playlist: 1 for the first, 2 for the next.
    static std::uint32_t tag = 0;
    TAudioPlaylist list;
    list.Tag = ++tag;
    list.Add(std::move(Item));
    AudioPlayer->SetPlaylist(&list);
    AudioPlayer->PlayFirst();
}

std::unique_ptr<TCustomPlaylistItem> FileItem()
{
    TSavedTrackRecord record;
    record.FilePath = Track;
    return std::make_unique<TLocalVKAudioPlaylistItem>(record);
}

std::unique_ptr<TCustomPlaylistItem> URLItem(const QString &URL)
{
    TVKAudioRecord record;
    record.URL = URL;
    return std::make_unique<TVKAudioPlaylistItem>(record);
}

void StartFile(benchmark::State &State)
{
    for (auto _ : State) {
        const auto start = TClock::now();
        PlayItem(FileItem()); // opening a file is synchronous
        State.SetIterationTime(Seconds(TClock::now() - start));
        // The state is checked after the clock is read, so the check is not counted in the
        // start-up time.
        if (AudioPlayer->State() != TAudioPlayerState::psPlaying)
            State.SkipWithError("the file did not play");
        // Each repetition ends stopped, so the next one starts from the same state.
        AudioPlayer->Stop();
    }
}

void StartURL(benchmark::State &State)
{
    // The track is read once per benchmark run, outside the timed loop, and each request is
    // answered with all of its bytes.
    QFile file(Track);
    file.open(QIODevice::ReadOnly);
    TTestHTTPServer server;
    server.Answer("/track.mp3", 200, file.readAll().toStdString(), {}, "audio/mpeg");
    server.Start();
    const QString url = server.URL(QStringLiteral("/track.mp3"));

    for (auto _ : State) {
        TWait wait;
        bool started = false;
        // The callbacks capture this iteration's locals by reference. They are cleared after the
        // loop so that no later call reaches destroyed variables.
        AudioPlayer->OnStartPlayingURL = [&](TObject *) {
            started = true;
            wait.Quit();
        };
        AudioPlayer->OnConnectionError = [&](TObject *) { wait.Quit(); };
        const auto start = TClock::now();
        PlayItem(URLItem(url));
        // If neither callback fires, the iteration records about 5 s and is marked as skipped.
        wait.Run(5000);
        State.SetIterationTime(Seconds(TClock::now() - start));
        if (!started)
            State.SkipWithError("the URL did not play");
        AudioPlayer->Stop();
    }
    AudioPlayer->OnStartPlayingURL = {};
    AudioPlayer->OnConnectionError = {};
}

void Playing(benchmark::State &State)
{
    // One for all repetitions, started by the first.
    static TChildProcess floor;
    bool started = false;
    // A pid of 0 means the child has not been started yet. Only the first repetition starts it.
    if (floor.Pid() == 0) {
        if (!floor.Start(GstLaunch,
                {QStringLiteral("-q"), QStringLiteral("playbin"),
                    QStringLiteral("uri=") + QUrl::fromLocalFile(Track).toString(),
                    QStringLiteral("audio-sink=fakesink sync=true")})) {
            State.SkipWithError("gst-launch did not start");
            return;
        }
        started = true;
    }
    // Playback carries over from the previous repetition and is restarted only if it has stopped.
    if (AudioPlayer->State() != TAudioPlayerState::psPlaying) {
        PlayItem(FileItem());
        started = true;
    }
    // Past both start-ups.
    if (started)
        TWait().Run(1000);
    double cpuPercent = 0;
    double floorPercent = 0;
    for (auto _ : State) {
        const double cpu = CPUSeconds();
        const double floorCPU = CPUSeconds(floor.Pid());
        const auto start = TClock::now();
        TWait().Run(1000);
        const double wall = Seconds(TClock::now() - start);
        State.SetIterationTime(wall);
        // CPU seconds are divided by wall seconds. For example, 0.12 s of CPU over 1.0 s of wall
        // time gives 12%. With several busy threads the value can exceed 100.
        cpuPercent = (CPUSeconds() - cpu) / wall * 100;
        floorPercent = (CPUSeconds(floor.Pid()) - floorCPU) / wall * 100;
    }
    // The check comes after the window, so a child that ended during the window fails the
    // repetition instead of reporting a low floor.
    if (floor.HasEnded())
        State.SkipWithError("gst-launch ended before the measurement did");
    State.counters["floor_cpu_percent"] = floorPercent;
    State.counters["cpu_percent"] = cpuPercent;
    State.counters["rss_mb"] = ResidentMB();
}

BENCHMARK(StartFile)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(Runs)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);
BENCHMARK(StartURL)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(Runs)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);
// Each repetition is one 1 s window. A 1 s settle comes first whenever the child or the player had
// to be started.
BENCHMARK(Playing)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before anything uses QTimer or QEventLoop.
    QCoreApplication application(argc, argv);
    TMedianReporter reporter;
    try {
        // The global objects live only inside this try block, so every benchmark runs within their
        // scope.
        TGlobalObjects globals;
        AudioPlayer->SetVolume(1);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (reporter.Has("StartFile"))
        Figure("audio.start_file_ms", reporter.Time("StartFile"), "ms");
    if (reporter.Has("StartURL"))
        Figure("audio.start_url_ms", reporter.Time("StartURL"), "ms");
    if (reporter.Has("Playing")) {
        Figure("audio.cpu_percent_playing", reporter.Counter("Playing", "cpu_percent"), "%");
        Figure("audio.rss_playing_mb", reporter.Counter("Playing", "rss_mb"), "MB");
        const double floor = reporter.Counter("Playing", "floor_cpu_percent");
        Figure("audio.gst_floor_cpu_percent", floor, "%");
        // The ratio is written only for a positive floor, which avoids dividing by zero. For
        // example, 6% against a 4% floor gives 1.5x.
        if (floor > 0)
            Figure("audio.cpu_playing_to_floor", reporter.Counter("Playing", "cpu_percent") / floor, "x");
    }
    return 0;
}
