#include "app/shell/ProgramUnit.h"

#include "app/application/ApplicationUnit.h"
#include "app/desktop/TDesktopIntegrationUnit.h"
#include "app/globals/TGlobalObjectsUnit.h"
#include "app/helpers/TQelmPathManagerUnit.h"
#include "app/shell/TEmbeddedBrowserRegistryManagerUnit.h"
#include "app/shell/TMainFormUnit.h"
#include "app/shell/TSettingsFormUnit.h"
#include "app/shell/TSingleInstanceUnit.h"
#include "app/shell/UpdateCheckUnit.h"
#include "app/updater/UpdaterUnit.h"
#include "foundation/BaseTypesUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "lastfm/TLastFMAPIRequestManagerUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "platform/TTerminationSignalsUnit.h"
#include "playback/TLocalFilesUnit.h"
#include "tracks/lists/TSavedTracksDataSetUnit.h"
#include "ui/FirstFrameUnit.h"
#include "ui/FontConfigWarmUpUnit.h"
#include "ui/StyleResourceUnit.h"
#include "vkapi/TVKAPIManagerUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"
#include "vkweb/TVKEmulationRequestManagerUnit.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

int RunNormalMode(int argc, char **argv)
{
    TApplication application(argc, argv);
    SetUpApplication();
    // Two players would each rewrite the saved-tracks table and the cookie
    // file, and a start removes the partial files of running downloads.
    TSingleInstance instance;
    const QList<QUrl> files = FilesOfArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());
    // The desktop's leave to come to the front, for the running player.
    if (const std::optional<int> exitCode
        = ClaimInstance(instance, files, qEnvironmentVariable("XDG_ACTIVATION_TOKEN"))) {
        // Qt frees the font configuration with the application object: it is to be read whole by then.
        FontConfigWarmUp::Wait();
        return *exitCode;
    }
    // Its outcome waits for the message loop; the window may be up by then.
    UpdateCheck::StartAutomaticCheck(QCoreApplication::arguments().mid(1));
    return RunPlayer(&instance, files);
}

// ActivationToken: a later start's leave from the desktop to come to the
// front. Qt's Wayland shell takes a token only from the environment, once,
// when the window asks to be activated; it is not left there for the
// programs the player starts.
void BringToFront(QWidget &Window, const QString &ActivationToken = {})
{
    const bool handOver = !ActivationToken.isEmpty() && QGuiApplication::platformName().startsWith(u"wayland");
    if (handOver)
        qputenv("XDG_ACTIVATION_TOKEN", ActivationToken.toUtf8());
    Window.setWindowState(Window.windowState() & ~Qt::WindowMinimized);
    Window.show();
    Window.raise();
    Window.activateWindow();
    if (handOver)
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace

int RunPlayer(TSingleInstance *Instance, const QList<QUrl> &Files)
{
    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TSettingsForm> settingsForm;
    // A desktop logout ends the program as closing the window does; until
    // everything is freed, so that the files are written whole.
    bool endRequested = false;
    TTerminationSignals terminationSignals([&mainForm, &endRequested] {
        endRequested = true;
        // A message on the screen runs its own loop, a failed start's too.
        if (QWidget *message = QApplication::activeModalWidget())
            message->close();
        // Nobody is there to answer a question about running downloads.
        if (mainForm)
            mainForm->CloseWithoutAsking();
    });
    int exitCode = 0;
    try {
        InstallStyle();
        // Freed when the loop has ended or a window failed, before the windows.
        TGlobalObjects globals;
        const TSavedTracksDriverLoad savedTracksDriver;
        mainForm = THandleCreateExceptionForm::CreateForm<TMainForm>();
        // Whichever way this block ends, the window lets go of the player first.
        struct TPlayerRelease
        {
            TMainForm &Form;
            ~TPlayerRelease() { Form.ReleasePlayer(); }
        } playerRelease {*mainForm};
        // The window outlives the global objects: its web queue must not
        // start tasks once they are going.
        globals.AddQueueWorker(mainForm->VKEmulationManager().RequestManager());
        globals.AddQueueWorker(mainForm->VKAPIManager());
        globals.AddQueueWorker(mainForm->LastFMRequestManager());
        // The audio library came up while the window was built: without it
        // the start ends here, before the window or anything else shows.
        globals.WaitForAudioLibrary();
        // Nothing of the settings window shows at start: it is made when first
        // asked for. Failing then, it ends the program as a failed start does.
        mainForm->MakeSettingsForm = [&settingsForm]() -> QWidget * {
            try {
                settingsForm = THandleCreateExceptionForm::CreateForm<TSettingsForm>();
            } catch (const EProgramHalt &halt) {
                QCoreApplication::exit(halt.ExitCode);
            }
            return settingsForm.get();
        };
        if (Instance) {
            // A failed run's message still answers later starts, with the window gone.
            Instance->OnActivationRequested = [&mainForm](const QString &Token) {
                if (mainForm)
                    BringToFront(*mainForm, Token);
            };
            Instance->OnFilesRequested = [&mainForm](const QList<QUrl> &Requested) {
                if (mainForm)
                    mainForm->PlayFiles(Requested);
            };
        }
        // Goes before the window lets go of the player. The session bus waits
        // for the window's first frame: nothing of it shows before. Its
        // thread waits for the network library too.
        std::optional<TDesktopIntegration> desktop;
        TAfterFirstFrame desktopStart(*mainForm, [&desktop, &mainForm, &desktopStart] {
            mainForm->WhenNetworkLibraryLoaded(desktopStart, [&desktop, &mainForm] {
                desktop.emplace(QDBusConnection::sessionBus(), *mainForm, mainForm->PlayerController(),
                    *mainForm->ArtistImage(), [&mainForm] { BringToFront(*mainForm); });
                desktop->SetFilePlayer([&mainForm](const QList<QUrl> &Requested) { mainForm->PlayFiles(Requested); });
            });
        });
        mainForm->show();
        if (!Files.isEmpty())
            mainForm->PlayFiles(Files);
        // Asked during the start, when no loop ran to end.
        if (!endRequested)
            exitCode = QApplication::exec();
    } catch (const EProgramHalt &halt) {
        exitCode = halt.ExitCode;
    } catch (const std::exception &e) {
        // The audio library failed (no module, no audio output): shown, then
        // the end. The window goes first: the player it would store its
        // session from is gone, and a logout signal during the message would
        // close it.
        mainForm.reset();
        Application::HandleException(e);
        exitCode = 1;
    }
    // A check still waiting for its host ends here and posts nothing: the
    // program it would report to is going.
    Updater::CancelUpdateChecks();
    if (Instance) {
        Instance->OnActivationRequested = nullptr;
        Instance->OnFilesRequested = nullptr;
    }
    settingsForm.reset();
    mainForm.reset();
    return exitCode;
}

std::optional<int> ClaimInstance(TSingleInstance &Instance, const QList<QUrl> &Files, const QString &ActivationToken)
{
    switch (Instance.Claim(Files, ActivationToken)) {
    case TSingleInstance::icClaimed:
        return std::nullopt;
    case TSingleInstance::icOtherRuns:
        return 0;
    case TSingleInstance::icFailed:
        break;
    }
    Application::HandleException(Exception(LocalizationManager->getValue(QStringLiteral("EM_SingleInstanceFailed"))
                                               .replace(QStringLiteral("%s"), Instance.ErrorString())));
    return 1;
}

QList<QUrl> FilesOfArguments(const QStringList &Arguments, const QString &WorkingFolder)
{
    QList<QUrl> files;
    for (const QString &argument : Arguments)
        if (!argument.isEmpty() && !argument.startsWith(u'-'))
            files.append(LocalFiles::ArgumentToUrl(argument, WorkingFolder));
    return files;
}

bool IsInstallArgument(const QString &FirstArgument)
{
    return FirstArgument.toUpper() == QLatin1String("-INSTALL");
}

void RunInstallStep()
{
    TEmbeddedBrowserRegistryManager::DoRegister(9999);
    const QString database = GetSavedTracksDBPath();
    const QString emptyTemplate = GetEmptySavedTracksDBPath();
    if (!QFileInfo::exists(database)) {
        QFile::remove(database); // a dangling link: the copy would not replace it
        QFile::copy(emptyTemplate, database);
    }
    QFile::remove(emptyTemplate);
}

void SetUpApplication()
{
    // The desktop finds the icon and the menu entry by it (Wayland, notices, media applets).
    QGuiApplication::setDesktopFileName(QStringLiteral("marvane-player"));
}

int RunProgram(int argc, char **argv)
{
    const bool install = argc > 1 && IsInstallArgument(QString::fromLocal8Bit(argv[1]));
    // The window's fonts, read while the texts and the application object are made.
    if (!install)
        FontConfigWarmUp::Start();
    // Before the program body, in both modes: the texts in the chosen language.
    InitializeLocalizationManager();
    int exitCode = 0;
    if (install) {
        QCoreApplication application(argc, argv);
        RunInstallStep();
    } else {
        exitCode = RunNormalMode(argc, argv);
    }
    FinalizeLocalizationManager();
    THierarchicalSingleton::DoDestroy();
    return exitCode;
}
