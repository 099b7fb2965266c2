#include "app/application/ApplicationUnit.h"
#include "app/globals/TGlobalObjectsUnit.h"
#include "app/helpers/TQelmPathManagerUnit.h"
#include "app/shell/ProgramUnit.h"
#include "app/shell/TEmbeddedBrowserRegistryManagerUnit.h"
#include "app/shell/THandleCreateExceptionFormUnit.h"
#include "app/shell/TMainFormUnit.h"
#include "app/shell/TSingleInstanceUnit.h"
#include "foundation/InterfaceThreadUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "foundation/TThreadedObjectsManagerUnit.h"
#include "lastfm/TLastFMAPIResponseParserUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "metadata/pages/TCoverImageDataUnit.h"
#include "platform/ShellUnit.h"
#include "platform/TRegistryUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "playback/TLocalFilesUnit.h"
#include "requests/TAPIRequestManagerUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestHTTPServer.h"
#include "tracks/lists/TLocalAudioDataUnit.h"
#include "vkweb/TCookieManagerUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"
#include "vkweb/VKWebTestSupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

TEST(Program, InstallArgumentInAnyLetterCase)
{
    for (const char *yes : {"-INSTALL", "-install", "-InStAlL"})
        EXPECT_TRUE(IsInstallArgument(QLatin1String(yes))) << yes;
    for (const char *no : {"install", "-INSTALLX", "", "--install"})
        EXPECT_FALSE(IsInstallArgument(QLatin1String(no))) << no;
}

namespace {

QByteArray Digest(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

class InstallModeTest : public ::testing::Test
{
protected:
    QString DataFolder() const { return Folders.DataHome() + QStringLiteral("/MarvanePlayer"); }
    QString Database() const { return DataFolder() + QStringLiteral("/SavedTracks.db"); }
    QString Template() const { return DataFolder() + QStringLiteral("/empty_SavedTracks.db"); }

    void PlaceTemplate()
    {
        QDir().mkpath(DataFolder());
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARVANE_EMPTY_DB), Template()));
    }

    // The real program, with no display at all.
    int RunInstall(const QString &Argument = QStringLiteral("-install"))
    {
        TChildProcess process;
        EXPECT_TRUE(process.Start(QStringLiteral(MARVANE_PLAYER_EXE), {Argument},
            {.ReadErrors = true,
                .Environment
                = {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")}}));
        EXPECT_TRUE(process.WaitForExit(std::chrono::seconds(30)));
        EXPECT_TRUE(process.ExitedNormally()) << process.Errors().toStdString();
        return process.ExitCode();
    }

    TTempUserFolders Folders;
};

} // namespace

TEST_F(InstallModeTest, PutsTheTemplateInPlaceOnceAndRemovesIt)
{
    PlaceTemplate();
    const QByteArray templateDigest = Digest(Template());

    EXPECT_EQ(RunInstall(QStringLiteral("-INSTALL")), 0);
    EXPECT_EQ(Digest(Database()), templateDigest);
    EXPECT_FALSE(QFile::exists(Template()));

    // Second run: no template, nothing to do, nothing fails.
    EXPECT_EQ(RunInstall(), 0);
    EXPECT_EQ(Digest(Database()), templateDigest);
}

TEST_F(InstallModeTest, NeverOverwritesAnExistingDatabase)
{
    PlaceTemplate();
    {
        QFile db(Database());
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
        db.write("the user's saved tracks");
    }
    EXPECT_EQ(RunInstall(), 0);
    QFile db(Database());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), QByteArray("the user's saved tracks"));
    EXPECT_FALSE(QFile::exists(Template()));
}

TEST(EmbeddedBrowserRegistry, WritesBothKeysOnlyForTheAdministrator)
{
    TTempUserFolders folders;
    const QString native
        = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION");
    const QString wow = QStringLiteral(
        "SOFTWARE\\WOW6432Node\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION");

    // Without the keys nothing is created.
    TEmbeddedBrowserRegistryManager::DoRegister(9999, QStringLiteral("marvane-player"), true);
    TRegistry machine(TRegistryRoot::LocalMachine);
    EXPECT_FALSE(machine.KeyExists(native));

    ASSERT_TRUE(machine.OpenKey(native, true));
    ASSERT_TRUE(machine.OpenKey(wow, true));
    TEmbeddedBrowserRegistryManager::DoRegister(9999, QStringLiteral("marvane-player"), true);
    for (const QString &key : {native, wow}) {
        ASSERT_TRUE(machine.OpenKeyReadOnly(key));
        if (Shell::IsUserAnAdmin())
            EXPECT_EQ(machine.ReadInteger(QStringLiteral("marvane-player")), 9999);
        else
            EXPECT_FALSE(machine.ValueExists(QStringLiteral("marvane-player")));
    }
}

namespace {

class TFailingForm : public THandleCreateExceptionForm
{
protected:
    friend class THandleCreateExceptionForm;
    void FormCreate() override { throw Exception(QStringLiteral("Can't initialize device")); }
};

} // namespace

TEST(HandleCreateExceptionForm, ShowsTheErrorAndStopsWithExitCodeOne)
{
    TShownErrors shown;
    try {
        THandleCreateExceptionForm::CreateForm<TFailingForm>();
        ADD_FAILURE() << "the program should stop";
    } catch (const EProgramHalt &halt) {
        EXPECT_EQ(halt.ExitCode, 1);
    }
    EXPECT_EQ(shown.Messages, QStringList {QStringLiteral("Can't initialize device")});
}

namespace {

// Errors raised by ordinary event handlers, each through a real widget, timer
// or call, and each with the text the user is shown.
class HandlerErrorTest : public ::testing::Test
{
protected:
    void TearDown() override { THierarchicalSingleton::DoDestroy(); }

    // The message is shown once, and the event loop still serves what comes next.
    void ExpectShownAndGoingOn(const QString &Message)
    {
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return !Shown.Messages.isEmpty(); })) << "never shown";
        EXPECT_EQ(Shown.Messages, QStringList {Message});
        bool served = false;
        InterfaceThread::Queue([&] { served = true; });
        EXPECT_TRUE(TestEnvironment::WaitFor([&] { return served; }));
        EXPECT_EQ(Shown.Messages.size(), 1);
        Shown.Messages.clear();
    }

    TShownErrors Shown;
    TTempUserFolders Folders;
};

} // namespace

TEST_F(HandlerErrorTest, AButtonsClickHandler)
{
    TQelmLocalizationManager localization;
    QWidget window;
    QPushButton button(&window);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, Application::Guarded([&] {
        ++clicks;
        button.setText(localization.getValue(QStringLiteral("NoSuchKey")));
    }));
    window.show();
    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(clicks, click) << "the button still works";
        ExpectShownAndGoingOn(QStringLiteral("Item not found"));
    }
}

TEST_F(HandlerErrorTest, ATimersHandler)
{
    // A file where the settings folder should be: no user, root included, can write there.
    QFile blocker(Folders.ConfigHome() + QStringLiteral("/MarvanePlayer"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 2)
            timer.stop();
        GetInstance<TQelmSettings>()->SetVolume(0.5);
    });
    timer.start(0);
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return ticks == 2; })) << "the timer goes on after a failure";
    EXPECT_EQ(Shown.Messages, QStringList(2, QStringLiteral("Failed to set data for 'Volume'")));
}

TEST_F(HandlerErrorTest, QueuedAndSynchronizedCalls)
{
    TAudioPlaylist playlist;
    InterfaceThread::Queue([&] { playlist.getItem(3); });
    ExpectShownAndGoingOn(QStringLiteral("List index out of bounds"));

    // The worker that asked for the call is not the one to blame: it goes on.
    bool workerWentOn = false;
    std::thread worker([&] {
        InterfaceThread::Synchronize([&] { playlist.getItem(-1); });
        workerWentOn = true;
    });
    ExpectShownAndGoingOn(QStringLiteral("List index out of bounds"));
    worker.join();
    EXPECT_TRUE(workerWentOn);
}

namespace {

// Stands in for the main window's request managers: notes whether the
// program-wide objects were still there when its worker was stopped.
class TWatchedRequestManager : public TAPIRequestManager
{
public:
    TWatchedRequestManager(QStringList &Log, QString Name) : TAPIRequestManager(0), FLog(Log), FName(std::move(Name))
    {
        StartThread();
    }
    ~TWatchedRequestManager() override { StopThread(); }

protected:
    void ProcessRequests() override
    {
        while (!Terminated())
            AwaitNextPass();
        const bool present = ThreadedObjectsManager && AudioPlayer;
        FLog << FName + (present ? QStringLiteral(" stopped first") : QStringLiteral(" stopped late"));
    }

private:
    QStringList &FLog;
    QString FName;
};

} // namespace

TEST(GlobalObjects, StopTheQueueWorkersBeforeFreeingTheRest)
{
    QStringList log;
    TWatchedRequestManager api(log, QStringLiteral("api")), lastfm(log, QStringLiteral("lastfm"));
    {
        TGlobalObjects globals;
        EXPECT_NE(ThreadedObjectsManager, nullptr);
        EXPECT_NE(AudioPlayer, nullptr);
        globals.AddQueueWorker(api);
        globals.AddQueueWorker(lastfm);
    }
    EXPECT_EQ(ThreadedObjectsManager, nullptr);
    EXPECT_EQ(AudioPlayer, nullptr);
    EXPECT_EQ(log, (QStringList {QStringLiteral("api stopped first"), QStringLiteral("lastfm stopped first")}));
}

namespace {

// The user's folders with the saved-tracks table the install step leaves.
class TInstalledFolders : public TTempUserFolders
{
public:
    TInstalledFolders()
    {
        QDir().mkpath(GetProgramDataFolderPath());
        QFile::copy(QStringLiteral(MARVANE_EMPTY_DB), GetSavedTracksDBPath());
        QFile(GetSavedTracksDBPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

} // namespace

namespace {

// The texts in the active language, as the program has them before its body runs.
struct TProgramTexts
{
    TProgramTexts() { InitializeLocalizationManager(); }
    ~TProgramTexts() { FinalizeLocalizationManager(); }
};

} // namespace

// The audio library comes up while the window is built, so the start has
// what building the window needs; the window is never shown.
TEST(GlobalObjects, NoAudioOutputStopsTheStartWithItsMessage)
{
    TProgramTexts texts;
    TInstalledFolders folders;
    const QByteArray sink = qgetenv("MARVANE_AUDIO_SINK");
    qputenv("MARVANE_AUDIO_SINK", "nosuchsink");
    QStringList shown;
    QStringList windowsShown;
    const Application::TExceptionHandler saved = Application::SetExceptionHandler([&](const QString &Message) {
        shown << Message;
        for (const QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                windowsShown << window->objectName();
    });
    EXPECT_EQ(RunPlayer(), 1);
    Application::SetExceptionHandler(saved);
    qputenv("MARVANE_AUDIO_SINK", sink);
    EXPECT_EQ(shown, QStringList {QStringLiteral("Can't initialize device")});
    EXPECT_TRUE(windowsShown.isEmpty()) << windowsShown.join(u' ').toStdString();
    EXPECT_EQ(ThreadedObjectsManager, nullptr);
    EXPECT_EQ(AudioPlayer, nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "no window was made";
}

TEST(Program, ADamagedSavedTracksTableWithoutBackupStopsTheStartWithItsMessage)
{
    TInstalledFolders folders;
    {
        QFile db(GetSavedTracksDBPath());
        ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        db.write("not a table");
    }
    InitializeLocalizationManager();
    TShownErrors shown;
    EXPECT_EQ(RunPlayer(), 1);
    FinalizeLocalizationManager();
    EXPECT_EQ(shown.Messages, QStringList {QStringLiteral("Saved tracks database file corrupted")});
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    QFile db(GetSavedTracksDBPath());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), QByteArray("not a table")) << "the damaged file is left for the user";
}

// A table that cannot be read is not called damaged, and its backup does not
// take its place: the start stops with the reason.
TEST(Program, ASavedTracksTableThatCannotBeReadStopsTheStartWithTheReason)
{
    TInstalledFolders folders;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(GetSavedTracksBackupDBPath()).path()));
    ASSERT_TRUE(QFile::rename(GetSavedTracksDBPath(), GetSavedTracksBackupDBPath()));
    ASSERT_TRUE(QDir().mkpath(GetSavedTracksDBPath())); // a folder in its place
    InitializeLocalizationManager();
    TShownErrors shown;
    EXPECT_EQ(RunPlayer(), 1);
    FinalizeLocalizationManager();
    ASSERT_EQ(shown.Messages.size(), 1);
    EXPECT_TRUE(shown.Messages[0].startsWith(QStringLiteral("Saved tracks database file could not be opened: ")))
        << shown.Messages[0].toStdString();
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_TRUE(QFileInfo(GetSavedTracksDBPath()).isDir()) << "nothing moved";
    EXPECT_EQ(QDir(GetProgramDataFolderPath()).entryList(QDir::Files), QStringList());
}

TEST(Program, ClosingTheMainWindowEndsItWhileTheSettingsWindowIsOpen)
{
    TProgramTexts texts;
    TInstalledFolders folders;
    TShownErrors shown;
    bool settingsOpen = false;
    QTimer::singleShot(0, [&] {
        const auto window = [](const char *Name) -> QWidget * {
            for (QWidget *candidate : QApplication::topLevelWidgets())
                if (candidate->objectName() == QLatin1String(Name))
                    return candidate;
            return nullptr;
        };
        QWidget *main = window("MainForm");
        ASSERT_TRUE(main);
        // Made when first asked for, by the header's settings button.
        EXPECT_EQ(window("SettingsForm"), nullptr);
        auto *button = main->findChild<QAbstractButton *>(QStringLiteral("settings"));
        ASSERT_TRUE(button);
        button->click();
        QWidget *settings = window("SettingsForm");
        ASSERT_TRUE(settings);
        settingsOpen = settings->isVisible();
        main->close();
    });
    // Ends a loop that would otherwise run for ever.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(10000);

    EXPECT_EQ(RunPlayer(), 0) << "still running with the main window closed";
    EXPECT_TRUE(settingsOpen);
    EXPECT_TRUE(shown.Messages.isEmpty());
    EXPECT_EQ(ThreadedObjectsManager, nullptr);
}

namespace {

// Every answer stalls after its first block, so downloads are still running
// when the program is asked to end; Answering counts the answers begun.
TRawTestServer::THandler StallAfterTheFirstBlock(std::atomic<int> &Answering)
{
    return [&Answering](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        Connection.Send(TRawTestServer::Head(200, "OK", 1000000) + std::string(300000, 'x'));
        ++Answering;
        Connection.Stall();
    };
}

} // namespace

TEST(Program, QuittingWithDownloadsInFlightLeavesNothingToTheirHolders)
{
    TProgramTexts texts;
    TInstalledFolders folders;
    TShownErrors shown;
    std::atomic<int> answering = 0;
    TRawTestServer server(StallAfterTheFirstBlock(answering));
    // A picture slot as the metadata pages hold one: it outlives the global
    // objects as the windows do.
    TCoverImageData cover;
    TLastFMImagesRecord images;
    images.FImages.emplace_back();
    images.FImages.back().Size = QStringLiteral("large");
    images.FImages.back().URL = server.URL(QStringLiteral("/cover.png"));
    bool closed = false;
    int asked = 0;
    QTimer::singleShot(0, [&] {
        TMainForm *main = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<TMainForm *>(window))
                main = form;
        ASSERT_TRUE(main);
        for (int aid = 1; aid <= 2; ++aid) {
            TVKAudioRecord record;
            record.AID = aid;
            record.OwnerID = 3001;
            record.Artist = QStringLiteral("Artist");
            record.Title = QStringLiteral("Title %1").arg(aid);
            record.URL = server.URL(QStringLiteral("/track.mp3"));
            main->LocalAudioData().DownloadTrack(TVKAudioPlaylistItem(record));
        }
        cover.SetLastFMImagesData(images);
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return answering == 3; }));
        // Asked, the user lets the downloads go.
        main->ConfirmProc = [&asked](const QString &) {
            ++asked;
            return true;
        };
        closed = main->close();
    });
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(30000);

    EXPECT_EQ(RunPlayer(), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(shown.Messages.isEmpty()) << shown.Messages.join(u'\n').toStdString();
    EXPECT_EQ(cover.State(), mdsLoading);
}

namespace {

TMainForm *RunningMainForm()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TMainForm *>(window))
            return form;
    return nullptr;
}

// Ends a player loop that would otherwise run for ever.
class TStuckGuard
{
public:
    explicit TStuckGuard(int Milliseconds)
    {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FFired = true;
            QCoreApplication::exit(1);
        });
        FTimer.start(Milliseconds);
    }
    bool Fired() const { return FFired; }

private:
    QTimer FTimer;
    bool FFired = false;
};

// A player answers a later start only from its event loop, so an answer
// means it is up and serving.
bool PlayerAnswers()
{
    QLocalSocket socket;
    socket.connectToServer(TSingleInstance::UserSocketName());
    return socket.waitForConnected(1000) && socket.waitForReadyRead(5000);
}

} // namespace

TEST(SingleInstance, ASecondStartShowsTheRunningWindowAndLeavesItsFilesAlone)
{
    TProgramTexts texts;
    TInstalledFolders folders;
    TShownErrors shown;
    TSingleInstance instance;
    ASSERT_EQ(instance.Claim(), TSingleInstance::icClaimed);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        TMainForm *main = RunningMainForm();
        ASSERT_TRUE(main);
        // A download the running player is writing, listed as a start that
        // follows a killed player would find it.
        const QString partial = folders.Root() + QStringLiteral("/Music/Artist_-_Title.mp3.part");
        {
            QDir().mkpath(QFileInfo(partial).path());
            QFile file(partial);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the first bytes");
            QFile list(GetDownloadsInProgressPath());
            ASSERT_TRUE(list.open(QIODevice::WriteOnly));
            list.write(partial.toUtf8());
        }
        const QByteArray table = Digest(GetSavedTracksDBPath());
        const QByteArray downloads = Digest(GetDownloadsInProgressPath());
        main->showMinimized();
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return main->isMinimized(); }));

        TChildProcess second;
        ASSERT_TRUE(second.Start(QStringLiteral(MARVANE_PLAYER_EXE), {}, {.ReadErrors = true}));
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return second.HasEnded(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(second.ExitedNormally()) << second.Errors().toStdString();
        EXPECT_EQ(second.ExitCode(), 0);
        EXPECT_FALSE(main->isMinimized());
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(main->isActiveWindow());
        EXPECT_TRUE(QFileInfo(partial).isFile()) << "the running download's file was removed";
        EXPECT_EQ(Digest(GetDownloadsInProgressPath()), downloads);
        EXPECT_EQ(Digest(GetSavedTracksDBPath()), table);

        // The install step is no player: it runs beside one.
        TChildProcess install;
        ASSERT_TRUE(install.Start(QStringLiteral(MARVANE_PLAYER_EXE), {QStringLiteral("-INSTALL")}));
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return install.HasEnded(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(install.ExitedNormally());
        EXPECT_EQ(install.ExitCode(), 0);
        checked = true;
        main->close();
    });
    TStuckGuard guard(60000);
    EXPECT_EQ(RunPlayer(&instance), 0);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(shown.Messages.isEmpty()) << shown.Messages.join(u'\n').toStdString();
}

// A later start given files, relative to where it was started or as URLs,
// hands them to the running player, which plays them and comes to the front;
// a start that sends nothing, as older ones do, still only shows the window.
TEST(SingleInstance, ASecondStartWithFilesPlaysThemInTheRunningPlayer)
{
    TProgramTexts texts;
    TInstalledFolders folders;
    TShownErrors shown;
    QTemporaryDir where;
    const QStringList names = {QStringLiteral("first.mp3"), QStringLiteral("sub/Группа - с пробелом.mp3")};
    for (const QString &name : names) {
        QDir().mkpath(QFileInfo(where.filePath(name)).path());
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARVANE_APP_TONE), where.filePath(name)));
    }
    TSingleInstance instance;
    ASSERT_EQ(instance.Claim(), TSingleInstance::icClaimed);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        TMainForm *main = RunningMainForm();
        ASSERT_TRUE(main);
        const auto playing = [] {
            QStringList files;
            for (int i = 0; i < AudioPlayer->Playlist()->Count(); ++i)
                if (const auto *item
                    = dynamic_cast<const TLocalFilePlaylistItem *>(AudioPlayer->Playlist()->getItem(i)))
                    files << item->FilePath;
            return files;
        };
        // The old request: connect, take the answer, hang up.
        {
            QLocalSocket plain;
            plain.connectToServer(TSingleInstance::UserSocketName());
            ASSERT_TRUE(plain.waitForConnected(5000));
            ASSERT_TRUE(TestEnvironment::WaitFor([&] { return plain.bytesAvailable() > 0; }));
            EXPECT_EQ(plain.readAll(), QByteArray("A"));
        }
        QTest::qWait(100);
        EXPECT_TRUE(playing().isEmpty());

        main->showMinimized();
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return main->isMinimized(); }));
        TChildProcess second;
        ASSERT_TRUE(second.Start(QStringLiteral(MARVANE_PLAYER_EXE),
            {names[0], QUrl::fromLocalFile(where.filePath(names[1])).toString(QUrl::FullyEncoded)},
            {.ReadErrors = true, .WorkingDirectory = where.path()}));
        // A sanitized start under a loaded machine takes its time.
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return second.HasEnded(); }, std::chrono::seconds(90)))
            << second.Errors().toStdString();
        EXPECT_TRUE(second.ExitedNormally()) << second.Errors().toStdString();
        EXPECT_EQ(second.ExitCode(), 0);
        const QStringList expected = {where.filePath(names[0]), where.filePath(names[1])};
        EXPECT_TRUE(TestEnvironment::WaitFor([&] { return playing() == expected; }, std::chrono::seconds(30)))
            << playing().join(u'|').toStdString();
        EXPECT_FALSE(main->isMinimized());
        checked = true;
        main->close();
    });
    TStuckGuard guard(180000);
    EXPECT_EQ(RunPlayer(&instance), 0);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(shown.Messages.isEmpty()) << shown.Messages.join(u'\n').toStdString();
}

// A later start hands the running player the desktop's activation token it
// was started with (Wayland's leave to come to the front), with or without
// files, whatever the token holds; a start without one asks as before.
TEST(SingleInstance, ASecondStartHandsOverItsActivationToken)
{
    TInstalledFolders folders;
    TSingleInstance instance;
    ASSERT_EQ(instance.Claim(), TSingleInstance::icClaimed);
    QStringList tokens;
    QList<QUrl> files;
    instance.OnActivationRequested = [&tokens](const QString &Token) { tokens << Token; };
    instance.OnFilesRequested = [&files](const QList<QUrl> &Requested) { files += Requested; };
    QTemporaryDir where;
    const QString file = where.filePath(QStringLiteral("one.mp3"));
    const struct
    {
        const char *Name;
        QString Token; // empty: none in the environment
        QStringList Arguments;
        QStringList Tokens;
        QList<QUrl> Files;
    } cases[] = {
        {"a token alone", QStringLiteral("kwin-4-1"), {}, {QString(), QStringLiteral("kwin-4-1")}, {}},
        {"a token with files", QStringLiteral("gnome-shell/Files/2-3_TIME42"), {file},
            {QString(), QStringLiteral("gnome-shell/Files/2-3_TIME42")}, {QUrl::fromLocalFile(file)}},
        {"a token of any letters", QStringLiteral("a b%c\nтокен"), {}, {QString(), QStringLiteral("a b%c\nтокен")}, {}},
        {"no token", QString(), {file}, {QString()}, {QUrl::fromLocalFile(file)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        tokens.clear();
        files.clear();
        TChildProcess second;
        ASSERT_TRUE(second.Start(QStringLiteral(MARVANE_PLAYER_EXE), c.Arguments,
            {.ReadErrors = true,
                .Environment = {c.Token.isEmpty() ? QStringLiteral("XDG_ACTIVATION_TOKEN")
                                                  : QStringLiteral("XDG_ACTIVATION_TOKEN=") + c.Token}}));
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return second.HasEnded(); }, std::chrono::seconds(30)))
            << second.Errors().toStdString();
        EXPECT_EQ(second.ExitCode(), 0) << second.Errors().toStdString();
        // The request is taken when the start hangs up, which its end may pass.
        EXPECT_TRUE(TestEnvironment::WaitFor([&] { return tokens == c.Tokens && files == c.Files; }))
            << tokens.join(u'|').toStdString();
    }
}

// "Open with" lists the player for the audio files it plays.
TEST(DesktopEntry, ValidatesAndDeclaresTheAudioTypesItPlays)
{
    QFile file(QStringLiteral(MARVANE_DESKTOP_ENTRY));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    const auto value = [&lines](const QString &Key) {
        for (const QString &line : lines)
            if (line.startsWith(Key + u'='))
                return line.mid(Key.size() + 1);
        return QString();
    };
    EXPECT_TRUE(value(QStringLiteral("Exec")).endsWith(QStringLiteral(" %U")));
    QStringList types = value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    QStringList plays = LocalFiles::AudioMimeTypes();
    types.sort();
    plays.sort();
    EXPECT_EQ(types, plays);

    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is missing (scripts/deps installs it)";
    TChildProcess check;
    ASSERT_TRUE(check.Start(validate, {QStringLiteral(MARVANE_DESKTOP_ENTRY)}, {.ReadErrors = true}));
    ASSERT_TRUE(check.WaitForExit());
    EXPECT_EQ(check.ExitCode(), 0) << check.Output().toStdString() << check.Errors().toStdString();
    EXPECT_TRUE(check.Output().isEmpty()) << check.Output().toStdString();
}

// libcurl, and the TLS, LDAP, SSH... libraries it needs, are not mapped at
// the start: the program neither needs the library nor calls it directly.
// Nor does Qt's network module come in, with its Kerberos and proxy libraries,
// for the one local socket of the running player.
TEST(Program, LeavesTheNetworkLibraryToTheFirstExchange)
{
    const auto output = [](const char *Tool, const QStringList &Arguments) {
        const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(Tool));
        TChildProcess process;
        if (tool.isEmpty() || !process.Start(tool, Arguments) || !process.WaitForExit() || process.ExitCode() != 0)
            ADD_FAILURE() << Tool << " did not run";
        return QString::fromUtf8(process.Output());
    };
    const QString player = QStringLiteral(MARVANE_PLAYER_EXE);
    const QString needed = output("readelf", {QStringLiteral("--dynamic"), QStringLiteral("--wide"), player});
    ASSERT_TRUE(needed.contains(QStringLiteral("(NEEDED)"))) << needed.toStdString();
    EXPECT_FALSE(needed.contains(QStringLiteral("libcurl"))) << needed.toStdString();
    EXPECT_FALSE(needed.contains(QStringLiteral("libQt6Network"))) << needed.toStdString();
    const QString undefined = output("nm", {QStringLiteral("--dynamic"), QStringLiteral("--undefined-only"), player});
    ASSERT_TRUE(undefined.contains(QStringLiteral(" dlopen"))) << undefined.toStdString();
    EXPECT_FALSE(undefined.contains(QStringLiteral("curl_"))) << undefined.toStdString();
}

// A lock file that cannot be made, or a socket that cannot listen, is no
// running player: the start says so in the user's language and ends with 1,
// at once rather than after waiting for a player that is not there.
TEST(SingleInstance, ARunningPlayerThatCannotBeMadeIsSaidAndEndsTheStart)
{
    TProgramTexts texts;
    TTempUserFolders folders;
    const QString folder = folders.Root() + QStringLiteral("/run");
    const struct
    {
        const char *Name;
        QString Socket;
        bool LockIsAFolder;
        QString Detail;
    } cases[] = {
        {"the lock file is a folder", folder + QStringLiteral("/player"), true, QStringLiteral("player.lock: ")},
        // Longer than a local socket's address holds.
        {"the socket cannot listen", folder + u'/' + QString(120, u'p'), false, QString(120, u'p') + u':'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(QDir().mkpath(c.LockIsAFolder ? c.Socket + QStringLiteral(".lock") : folder));
        TShownErrors shown;
        for (int start = 0; start < 2; ++start) {
            TSingleInstance instance(c.Socket);
            EXPECT_EQ(ClaimInstance(instance), std::optional<int>(1)) << start;
        }
        ASSERT_EQ(shown.Messages.size(), 2);
        EXPECT_TRUE(shown.Messages[0].startsWith(QStringLiteral("Marvane Player cannot start: ")))
            << shown.Messages[0].toStdString();
        EXPECT_TRUE(shown.Messages[0].contains(c.Detail)) << shown.Messages[0].toStdString();
        EXPECT_EQ(shown.Messages[1], shown.Messages[0]) << "said again on the next start";
    }
    // Once the lock can be made, the start is the running player.
    ASSERT_TRUE(QDir(cases[0].Socket + QStringLiteral(".lock")).removeRecursively());
    TSingleInstance instance(cases[0].Socket);
    EXPECT_EQ(ClaimInstance(instance), std::nullopt);
}

// A killed player leaves its socket and lock file behind; neither blocks the
// next start, and a player ends cleanly on either logout signal.
TEST(SingleInstance, AKilledPlayerNeverBlocksTheNextStart)
{
    TInstalledFolders folders;
    TChildProcess killed;
    ASSERT_TRUE(killed.Start(QStringLiteral(MARVANE_PLAYER_EXE), {}));
    ASSERT_TRUE(TestEnvironment::WaitFor(PlayerAnswers, std::chrono::seconds(60)));
    killed.Signal(SIGKILL);
    ASSERT_TRUE(killed.WaitForExit(std::chrono::seconds(30)));
    ASSERT_TRUE(QFileInfo::exists(TSingleInstance::UserSocketName()));

    for (const int signal : {SIGTERM, SIGINT}) {
        TChildProcess player;
        ASSERT_TRUE(player.Start(QStringLiteral(MARVANE_PLAYER_EXE), {}, {.ReadErrors = true}));
        ASSERT_TRUE(TestEnvironment::WaitFor(PlayerAnswers, std::chrono::seconds(60))) << signal;
        player.Signal(signal);
        ASSERT_TRUE(player.WaitForExit(std::chrono::seconds(30))) << signal;
        EXPECT_TRUE(player.ExitedNormally()) << signal;
        EXPECT_EQ(player.ExitCode(), 0) << signal << player.Errors().toStdString();
    }
}

// The update check runs on a thread nobody waits for: a host that takes the
// request and never answers holds up neither the start nor the end.
TEST(Program, AStuckUpdateCheckHoldsUpNeitherTheStartNorTheEnd)
{
    TInstalledFolders folders;
    std::atomic<int> asked = 0;
    TRawTestServer host([&](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        ++asked;
        Connection.Stall();
    });
    TChildProcess player;
    ASSERT_TRUE(player.Start(QStringLiteral(MARVANE_PLAYER_EXE), {},
        {.ReadErrors = true, .Environment = {QStringLiteral("MARVANE_UPDATE_URL=") + host.URL(QString())}}));
    ASSERT_TRUE(TestEnvironment::WaitFor(PlayerAnswers, std::chrono::seconds(60)));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return asked == 1; }));
    const auto asking = std::chrono::steady_clock::now();
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.WaitForExit(std::chrono::seconds(30)));
    // Well inside the check's own time-outs.
    EXPECT_LT(std::chrono::steady_clock::now() - asking, std::chrono::seconds(4));
    EXPECT_TRUE(player.ExitedNormally());
    EXPECT_EQ(player.ExitCode(), 0) << player.Errors().toStdString();
}

// Closed while the update host stalls, at any moment of the check (before
// its first attempt, during it, between attempts), the player ends cleanly:
// the check is cancelled and joined, and nothing reaches the ending program.
TEST(Program, ClosingThePlayerWhileTheUpdateHostStallsEndsTheCheckWithIt)
{
    TInstalledFolders folders;
    TStandin standin({QStringLiteral("--update"), QStringLiteral("stall")});
    ASSERT_TRUE(standin.IsReady());
    // Every start checks: no offer was ever dealt with, so no day's mark holds the check back.
    for (const int delay : {0, 150, 400, 900, 2000, 6500}) {
        SCOPED_TRACE(delay);
        TChildProcess player;
        ASSERT_TRUE(player.Start(QStringLiteral(MARVANE_PLAYER_EXE), {}, {.ReadErrors = true}));
        ASSERT_TRUE(TestEnvironment::WaitFor(PlayerAnswers, std::chrono::seconds(60)));
        QTest::qWait(delay);
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(std::chrono::seconds(30)));
        EXPECT_TRUE(player.ExitedNormally()) << player.Errors().toStdString();
        EXPECT_EQ(player.ExitCode(), 0) << player.Errors().toStdString();
        EXPECT_FALSE(player.Errors().contains("Sanitizer")) << player.Errors().toStdString();
    }
}

// The running player's socket meets later starts that behave and others
// that do not: one that hangs up at once, one that sends far too much, one
// that connects and stalls. Each gets its answer, none holds up the next, and
// only a whole request opens files. The socket is the user's alone.
TEST(SingleInstance, TheRunningPlayerServesEveryStartWhateverTheOthersSend)
{
    TTempUserFolders folders;
    const QString name = folders.Root() + QStringLiteral("/player-socket");
    TSingleInstance running(name);
    ASSERT_EQ(running.Claim(), TSingleInstance::icClaimed);
    EXPECT_EQ(
        QFileInfo(name).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
    QStringList tokens;
    QList<QUrl> files;
    running.OnActivationRequested = [&tokens](const QString &Token) { tokens << Token; };
    running.OnFilesRequested = [&files](const QList<QUrl> &Requested) { files += Requested; };

    QLocalSocket stalled;
    stalled.connectToServer(name);
    ASSERT_TRUE(stalled.waitForConnected(5000));
    stalled.write("open\nfile:///never-finished.mp3");
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return stalled.bytesAvailable() > 0; }));
    {
        QLocalSocket flood;
        flood.connectToServer(name);
        ASSERT_TRUE(flood.waitForConnected(5000));
        const QByteArray line = "file:///flood.mp3\n";
        flood.write("open\n");
        for (int i = 0; i < 64 * 1024 * 1024 / line.size() + 1; ++i)
            flood.write(line);
        while (flood.state() == QLocalSocket::ConnectedState && flood.bytesToWrite() > 0)
            flood.waitForBytesWritten(100), QCoreApplication::processEvents();
    }
    TSingleInstance later(name);
    const QList<QUrl> handed = {QUrl::fromLocalFile(QStringLiteral("/music/a b.mp3"))};
    std::thread start(
        [&later, &handed] { EXPECT_EQ(later.Claim(handed, QStringLiteral("tok en")), TSingleInstance::icOtherRuns); });
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return !files.isEmpty(); }));
    start.join();
    EXPECT_EQ(files, handed) << "only the whole request opens files";
    EXPECT_TRUE(tokens.contains(QStringLiteral("tok en")));
    stalled.abort();
}

TEST(SingleInstance, StartsAtTheSameTimeLeaveOnePlayer)
{
    TInstalledFolders folders;
    std::vector<std::unique_ptr<TChildProcess>> starts;
    for (int i = 0; i < 3; ++i) {
        starts.push_back(std::make_unique<TChildProcess>());
        ASSERT_TRUE(starts.back()->Start(QStringLiteral(MARVANE_PLAYER_EXE), {}, {.ReadErrors = true}));
    }
    const auto running = [&starts] {
        return std::count_if(starts.begin(), starts.end(), [](const auto &start) { return !start->HasEnded(); });
    };
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return running() == 1; }, std::chrono::seconds(60)));
    EXPECT_TRUE(PlayerAnswers());
    for (const auto &start : starts)
        start->Signal(SIGTERM);
    for (const auto &start : starts) {
        ASSERT_TRUE(start->WaitForExit(std::chrono::seconds(30)));
        EXPECT_TRUE(start->ExitedNormally());
        EXPECT_EQ(start->ExitCode(), 0) << start->Errors().toStdString();
    }
}

// A desktop logout sends SIGTERM or SIGINT: the window closes as the user
// would close it, without a question about the running download (nobody is
// there to answer), the cookies are written and no partial file is left.
TEST(Program, ALogoutSignalEndsThePlayerCleanly)
{
    TProgramTexts texts;
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TInstalledFolders folders;
        TShownErrors shown;
        std::atomic<int> answering = 0;
        TRawTestServer server(StallAfterTheFirstBlock(answering));
        const QString music = GetDefaultMusicFolderPath();
        const auto partialFiles = [&] {
            QStringList found;
            for (const QFileInfo &file : QDir(music).entryInfoList({QStringLiteral("*.part")}, QDir::Files))
                if (file.size() > 0)
                    found << file.fileName();
            return found;
        };
        bool signalled = false;
        int asked = 0;
        QTimer::singleShot(0, [&] {
            TMainForm *main = RunningMainForm();
            ASSERT_TRUE(main);
            main->ConfirmProc = [&asked](const QString &) {
                ++asked;
                return false;
            };
            main->VKEmulationManager().CookieManager()->AddServerCookies(
                {QStringLiteral("remixsid=session; Path=/; Max-Age=31536000")}, QUrl(server.URL(QStringLiteral("/"))));
            TVKAudioRecord record;
            record.AID = 7;
            record.OwnerID = 3001;
            record.Artist = QStringLiteral("Artist");
            record.Title = QStringLiteral("Title");
            record.URL = server.URL(QStringLiteral("/track.mp3"));
            main->LocalAudioData().DownloadTrack(TVKAudioPlaylistItem(record));
            ASSERT_TRUE(TestEnvironment::WaitFor([&] { return answering == 1 && !partialFiles().isEmpty(); }));
            signalled = std::raise(signal) == 0;
        });
        TStuckGuard guard(30000);
        EXPECT_EQ(RunPlayer(), 0);
        EXPECT_TRUE(signalled);
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(partialFiles().isEmpty()) << partialFiles().join(u' ').toStdString();
        QFile cookies(GetCookiesFilePath());
        ASSERT_TRUE(cookies.open(QIODevice::ReadOnly)) << "the cookie file was not written";
        EXPECT_TRUE(cookies.readAll().contains("remixsid")) << cookies.fileName().toStdString();
        EXPECT_TRUE(shown.Messages.isEmpty()) << shown.Messages.join(u'\n').toStdString();
    }
}

// A logout while a failed start shows its message: the message goes and the
// program ends.
TEST(Program, ALogoutSignalClosesAFailedStartsMessage)
{
    TInstalledFolders folders;
    {
        QFile db(GetSavedTracksDBPath());
        ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        db.write("not a table");
    }
    InitializeLocalizationManager();
    bool messageClosed = false;
    const Application::TExceptionHandler saved
        = Application::SetExceptionHandler([&messageClosed](const QString &Message) {
              QTimer::singleShot(0, [] { std::raise(SIGTERM); });
              TStuckGuard guard(30000);
              QMessageBox::critical(nullptr, QString(), Message);
              messageClosed = !guard.Fired();
          });
    EXPECT_EQ(RunPlayer(), 1);
    Application::SetExceptionHandler(saved);
    FinalizeLocalizationManager();
    EXPECT_TRUE(messageClosed);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

namespace {

// What a program or library asks of the loader: the libraries it names
// (its ELF's NEEDED entries) and its run path.
struct TDynamicSection
{
    QStringList Needed;
    QString RunPath;
};

TDynamicSection ReadDynamicSection(const QString &File)
{
    TDynamicSection section;
    TChildProcess readelf;
    if (!readelf.Start(QStandardPaths::findExecutable(QStringLiteral("readelf")), {QStringLiteral("-d"), File})
        || !readelf.WaitForExit())
        return section;
    static const QRegularExpression entry(QStringLiteral(R"(\((NEEDED|RUNPATH|RPATH)\)[^\[]*\[([^\]]*)\])"));
    for (const QString &line : QString::fromUtf8(readelf.Output()).split(u'\n')) {
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch())
            continue;
        if (match.captured(1) == u"NEEDED")
            section.Needed << match.captured(2);
        else
            section.RunPath = match.captured(2);
    }
    return section;
}

} // namespace

// GStreamer and GObject come with the audio module, loaded while the window
// is built, not with the player before its start; the player finds the module
// from where it is, by no absolute path.
TEST(Program, ThePlayerLeavesGStreamerToItsAudioModule)
{
    const TDynamicSection player = ReadDynamicSection(QStringLiteral(MARVANE_PLAYER_EXE));
    ASSERT_TRUE(player.Needed.contains(QStringLiteral("libQt6Core.so.6"))) << "readelf gave nothing";
    for (const QString &library : player.Needed) {
        EXPECT_FALSE(library.startsWith(u"libgst")) << library.toStdString();
        EXPECT_FALSE(library.startsWith(u"libgobject")) << library.toStdString();
    }
    // One entry, as installed: an empty one would send the loader to the current folder.
    const QString moduleFolder = QStringLiteral("$ORIGIN/" MARVANE_BIN_TO_PRIVATE_LIBDIR);
    EXPECT_EQ(player.RunPath, moduleFolder);
    const TDynamicSection module = ReadDynamicSection(QStringLiteral(MARVANE_AUDIO_MODULE));
    EXPECT_TRUE(module.Needed.contains(QStringLiteral("libgstreamer-1.0.so.0")))
        << module.Needed.join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(QStringLiteral(MARVANE_AUDIO_MODULE)).absolutePath(),
        QFileInfo(QString(moduleFolder)
                      .replace(QStringLiteral("$ORIGIN"), QFileInfo(QStringLiteral(MARVANE_PLAYER_EXE)).absolutePath()))
            .absoluteFilePath())
        << "the module is built where the player's run path names it";
}

// Without its audio module beside it, or with something else in its place,
// the player says "Can't initialize device" (the message a start without
// audio output shows, read above) and ends with 1: no crash, no window. The
// player answers a later start from the message's own loop.
TEST(Program, WithoutItsAudioModuleThePlayerSaysSoAndEnds)
{
    TInstalledFolders folders;
    const auto contents = [](const char *Path) {
        QFile file(QString::fromUtf8(Path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray module = contents(MARVANE_AUDIO_MODULE);
    const QByteArray foreign = contents(MARVANE_FOREIGN_MODULE);
    ASSERT_GT(module.size(), 64 * 1024);
    ASSERT_FALSE(foreign.isEmpty());
    const struct
    {
        const char *Name;
        bool Placed;
        QByteArray Module;
    } cases[] = {
        {"no module", false, {}},
        {"a file that is no library", true, "not a library"},
        {"a library that is not the module", true, foreign},
        // As a full disk or a broken copy leaves it: mapped as it is, it would end the process.
        {"the module cut short", true, module.left(64 * 1024)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Beside the built player, so that a hard link serves where it can;
        // the player in a folder of its own, where its run path finds what is placed.
        QTemporaryDir dir(QFileInfo(QStringLiteral(MARVANE_PLAYER_EXE)).path() + QStringLiteral("/alone-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        for (const QString &folder : {QStringLiteral("bin"), QStringLiteral("bin/" MARVANE_BIN_TO_PRIVATE_LIBDIR)})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QDir::cleanPath(folder)));
        const QString program = dir.filePath(QStringLiteral("bin/marvane-player"));
        ASSERT_TRUE(::link(MARVANE_PLAYER_EXE, QFile::encodeName(program).constData()) == 0
            || QFile::copy(QStringLiteral(MARVANE_PLAYER_EXE), program));
        if (c.Placed) {
            QFile placed(dir.filePath(QStringLiteral("bin/" MARVANE_BIN_TO_PRIVATE_LIBDIR "/libmarvane-audio.so")));
            ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
            ASSERT_EQ(placed.write(c.Module), c.Module.size());
        }
        TChildProcess player;
        ASSERT_TRUE(player.Start(program, {}, {.ReadErrors = true}));
        ASSERT_TRUE(TestEnvironment::WaitFor(PlayerAnswers, std::chrono::seconds(60)));
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(std::chrono::seconds(30)));
        EXPECT_TRUE(player.ExitedNormally()) << player.Errors().toStdString();
        EXPECT_EQ(player.ExitCode(), 1) << player.Errors().toStdString();
        EXPECT_FALSE(player.Errors().contains("Sanitizer")) << player.Errors().toStdString();
    }
}
