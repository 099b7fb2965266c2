#include "app/helpers/TQelmPathManagerUnit.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A Wayland session of the test's own: weston with no screen on a socket in
// the test's runtime folder, and a session bus for the player's media
// controls, through which a real client (playerctl) sees what plays.
class WaylandSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"weston", "dbus-daemon", "playerctl"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool
                             << " is missing (scripts/deps installs it): no Wayland session to run the player in";
        if (!QFileInfo::exists(
                QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so")))
            GTEST_SKIP() << "Qt's Wayland platform is missing (qt6-wayland; scripts/deps installs it)";

        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        Socket = QStringLiteral("marvane-wayland-%1").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(Compositor.Start(QStandardPaths::findExecutable(QStringLiteral("weston")),
            {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + Socket,
                QStringLiteral("--no-config"), QStringLiteral("--idle-time=0")},
            {.ReadErrors = true, .Environment = {QStringLiteral("XDG_RUNTIME_DIR=") + runtime}}));
        ASSERT_TRUE(TestEnvironment::WaitFor(
            [&] { return Compositor.HasEnded() || QFileInfo::exists(runtime + u'/' + Socket); }, 60s))
            << Compositor.Errors().toStdString();
        ASSERT_FALSE(Compositor.HasEnded()) << Compositor.Errors().toStdString();

        ASSERT_TRUE(Bus.Start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
            {.ReadErrors = true}));
        ASSERT_TRUE(Bus.WaitFor([this] { return Bus.Output().contains('\n'); }, 30s));
        BusAddress = QString::fromUtf8(Bus.Output().trimmed());

        // The user's folders with the saved-tracks table the install step leaves.
        QDir().mkpath(GetProgramDataFolderPath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARVANE_EMPTY_DB), GetSavedTracksDBPath()));
        QFile(GetSavedTracksDBPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // A player start on the compositor; it finds the test's folders and sink
    // in the environment the test has set.
    bool StartPlayer(TChildProcess &Player, const QStringList &Arguments, QStringList Environment = {})
    {
        Environment << QStringLiteral("QT_QPA_PLATFORM=wayland") << QStringLiteral("WAYLAND_DISPLAY=") + Socket
                    << QStringLiteral("DISPLAY") << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + BusAddress
                    << QStringLiteral("LSAN_OPTIONS=print_suppressions=0:suppressions=" MARVANE_WAYLAND_LEAKS);
        return Player.Start(QStringLiteral(MARVANE_PLAYER_EXE), Arguments,
            {.ReadErrors = true, .Environment = Environment, .WorkingDirectory = Music.path()});
    }

    // Serves the loop until Done holds, reading what the running player
    // writes meanwhile, so that it never waits on a full pipe.
    bool Await(TChildProcess &Player, const std::function<bool()> &Done, std::chrono::milliseconds Deadline = 60s)
    {
        return TestEnvironment::WaitFor(
            [&] {
                Player.HasEnded();
                return Done();
            },
            Deadline);
    }

    // The title the player's media controls report, as playerctl reads it;
    // empty while nothing plays.
    QString PlayingTitle(TChildProcess &Player)
    {
        TChildProcess playerctl;
        if (!playerctl.Start(QStandardPaths::findExecutable(QStringLiteral("playerctl")),
                {QStringLiteral("--player=marvane"), QStringLiteral("metadata"), QStringLiteral("xesam:title")},
                {.ReadErrors = true, .Environment = {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + BusAddress}})
            || !Await(
                Player, [&] { return playerctl.HasEnded(); }, 30s))
            return {};
        return QString::fromUtf8(playerctl.Output()).trimmed();
    }

    void PlaceTone(const QString &Name) const
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARVANE_APP_LONG_TONE), Music.filePath(Name)));
    }

    QString Socket;
    QString BusAddress;
    QTemporaryDir Music;
    TChildProcess Compositor;
    TChildProcess Bus;
};

} // namespace

// The player on a Wayland compositor: its window shows (a toplevel with the
// desktop's name for it, a buffer on its surface, as libwayland's own trace
// of the player's requests tells), it plays the file it was started with,
// and a later start with another file and an activation token hands them
// over and ends with 0. (This Weston has no activation protocol: what the
// token does there is not seen here.)
TEST_F(WaylandSessionTest, ThePlayerShowsPlaysAndTakesASecondStartsFile)
{
    ASSERT_NO_FATAL_FAILURE(PlaceTone(QStringLiteral("Wayland Artist - First.mp3")));
    ASSERT_NO_FATAL_FAILURE(PlaceTone(QStringLiteral("Wayland Artist - Second.mp3")));
    TChildProcess player;
    ASSERT_TRUE(StartPlayer(player, {Music.filePath(QStringLiteral("Wayland Artist - First.mp3"))},
        {QStringLiteral("WAYLAND_DEBUG=client")}));
    const auto traced = [&player](const char *Request) { return player.Errors().contains(Request); };
    EXPECT_TRUE(Await(player, [&] {
        return player.HasEnded()
            || (traced("set_app_id(\"marvane-player\")") && traced("ack_configure(") && traced("attach(wl_buffer@"));
    })) << "no window was shown";
    ASSERT_FALSE(player.HasEnded()) << player.Errors().right(4000).toStdString();
    EXPECT_TRUE(Await(player, [&] { return PlayingTitle(player) == QLatin1String("First"); }))
        << PlayingTitle(player).toStdString();

    // Given a path relative to where it starts, as a file manager may.
    TChildProcess second;
    ASSERT_TRUE(StartPlayer(second, {QStringLiteral("Wayland Artist - Second.mp3")},
        {QStringLiteral("XDG_ACTIVATION_TOKEN=weston-test-token")}));
    ASSERT_TRUE(Await(player, [&] { return second.HasEnded(); })) << second.Errors().toStdString();
    EXPECT_TRUE(second.ExitedNormally()) << second.Errors().toStdString();
    EXPECT_EQ(second.ExitCode(), 0) << second.Errors().toStdString();
    EXPECT_TRUE(Await(player, [&] { return PlayingTitle(player) == QLatin1String("Second"); }))
        << PlayingTitle(player).toStdString();

    ASSERT_FALSE(player.HasEnded()) << player.Errors().right(4000).toStdString();
    player.Signal(SIGTERM);
    ASSERT_TRUE(Await(
        player, [&] { return player.HasEnded(); }, 60s));
    EXPECT_TRUE(player.ExitedNormally());
    EXPECT_EQ(player.ExitCode(), 0);
    EXPECT_FALSE(player.Errors().contains("Sanitizer")) << player.Errors().right(4000).toStdString();
}
