// The settings window beside the main window, as the program makes them,
// offscreen, with the real settings store.
#include "app/globals/TGlobalObjectsUnit.h"
#include "app/helpers/FileUtilsUnit.h"
#include "app/helpers/TQelmPathManagerUnit.h"
#include "app/helpers/TVersionInfoUnit.h"
#include "app/shell/TMainFormUnit.h"
#include "app/shell/TSettingsFormUnit.h"
#include "app/shell/UpdateCheckUnit.h"
#include "app/updater/UpdaterUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "foundation/TThreadedObjectsManagerUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "platform/TRegistryUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "support/TestEnvironment.h"
#include "ui/StyleResourceUnit.h"
#include "vkweb/VKWebTestSupport.h"

#include "ui_TMainForm.h"
#include "ui_TSettingsForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using TestEnvironment::WaitFor;

namespace {

// The current user's settings store as it is on disk.
QByteArray StoredSettings()
{
    QFile file(RegistryFilePath(TRegistryRoot::CurrentUser));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixture gives each test a freshly started program: a copied empty tracks database, then the
// localization manager, the global objects and both windows through Open, undone by Close in
// TearDown. Folders is declared first, so it is destroyed after the windows and the globals.
class SettingsFormTest : public ::testing::Test
{
protected:
    // The style is installed once for the whole suite, before any test makes a window.
    static void SetUpTestSuite() { InstallStyle(); }

    void SetUp() override
    {
        // The copy needs the program data folder to exist, and QFile::copy does not overwrite a
        // file that is already there.
        QDir().mkpath(GetProgramDataFolderPath());
        QFile::copy(QStringLiteral(MARVANE_EMPTY_DB), GetSavedTracksDBPath());
        // QFile::copy carries over the source file's permissions, so a read-only source would give
        // a read-only database; this gives the owner read and write access to the copy.
        QFile(GetSavedTracksDBPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Open();
    }

    // The program's start: the texts chosen from the stored language, then both windows.
    void Open()
    {
        // Localization starts before the windows, so each window is made with the texts of the
        // language the store holds.
        InitializeLocalizationManager();
        Globals = std::make_unique<TGlobalObjects>();
        Main = THandleCreateExceptionForm::CreateForm<TMainForm>();
        Settings = THandleCreateExceptionForm::CreateForm<TSettingsForm>();
        // The fixture owns the settings window; Main only gets a pointer to it, which it uses when
        // its settings button is clicked.
        Main->SettingsForm = Settings.get();
        // Only the main window is shown here; the settings window opens through ShowSettings.
        Main->show();
    }

    void Close()
    {
        // The settings window is destroyed first. The main window is then closed while the globals
        // still exist. Localization is finalized only after both windows are gone.
        Settings.reset();
        Main->close();
        Globals.reset();
        Main.reset();
        FinalizeLocalizationManager();
        // The settings keep what they read: a restart reads the store anew.
        THierarchicalSingleton::DoDestroy();
    }

    void TearDown() override
    {
        // Windows whose object name starts with "Update" (such as UpdateNoNewVersionsMessage) are
        // top-level and not owned by either form, so they are deleted here; otherwise they would
        // survive into the next test.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName().startsWith(u"Update"))
                delete window;
        // Main is null only when a test closed the program without reopening it. Skipping Close
        // then keeps the teardown from running twice.
        if (Main)
            Close();
    }

    void ShowSettings()
    {
        // The settings window is opened the way a user opens it: by clicking the "settings" part
        // of the main window's border.
        FindStylePart<QAbstractButton>(Main->Layout().WindowBorder, QStringLiteral("settings"), QString())->click();
        // ASSERT_TRUE inside a void helper returns only from the helper. The calling test goes on,
        // with the failure already recorded.
        ASSERT_TRUE(Settings->isVisible());
    }

    const Ui::TSettingsFormLayout &UI() const { return Settings->Layout(); }

    QRadioButton *Radio(const QString &ISOCode) const
    {
        // The radio buttons come in the same order as the localization manager's list, so the
        // index of the matching ISO code picks the button. An unknown code, or an index past the
        // list, yields null.
        for (int i = 0; i < LocalizationManager->GetCount(); ++i)
            if (LocalizationManager->getLocalization(i)->ISOCode() == ISOCode)
                return Settings->LocalizationRadioButtons().value(i);
        return nullptr;
    }

    // The user picks Folder in the folder dialog.
    void PickFolder(const QString &Folder)
    {
        // The click must return with the dialog still open, so the dialog is found and checked for
        // visibility right after the click.
        QTest::mouseClick(UI().BrowseMusicFolderPathButton, Qt::LeftButton);
        QFileDialog *dialog = Settings->MusicFolderDialog();
        ASSERT_TRUE(dialog && dialog->isVisible());
        dialog->selectFile(Folder);
        // Calling accept on the dialog's own thread runs it directly. This ends the dialog with
        // the selected folder, as the user's OK would.
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
    }

    TTempUserFolders Folders;
    std::unique_ptr<TGlobalObjects> Globals;
    std::unique_ptr<TMainForm> Main;
    std::unique_ptr<TSettingsForm> Settings;
};

} // namespace

TEST_F(SettingsFormTest, OpensAtItsSizeWithOneChoicePerLanguageAndStoresNothing)
{
    // The store is snapshotted before the window opens, so the final comparison catches any value
    // written while it was open.
    const QByteArray stored = StoredSettings();
    ShowSettings();
    EXPECT_EQ(Settings->size(), QSize(TSettingsForm::ClientWidth, TSettingsForm::ClientHeight));
    ASSERT_EQ(Settings->LocalizationRadioButtons().size(), 2);
    const QRadioButton *first = Settings->LocalizationRadioButtons()[0];
    const QRadioButton *second = Settings->LocalizationRadioButtons()[1];
    // The second radio sits under the first, spaced by the first's height plus 4 pixels. For
    // example, a 20-pixel-high first button at y=7 puts the second at y=31.
    EXPECT_EQ(first->pos(), QPoint(10, 7));
    EXPECT_EQ(second->pos(), QPoint(10, first->height() + 4 + 7));
    EXPECT_EQ(first->text(), QStringLiteral("English"));
    EXPECT_EQ(second->text(), QStringLiteral("Русский"));
    EXPECT_TRUE(Radio(LocalizationManager->GetActiveLocalizationISOCode())->isChecked());
    // The settings window's own border must not show the button that opens settings.
    EXPECT_FALSE(FindStylePart<QWidget>(UI().SettingsWindowBorder, QStringLiteral("settings"), QString())->isVisible());

    // Apply with nothing changed and Cancel must both hide the window and leave the store
    // byte-for-byte the same.
    QTest::mouseClick(UI().ApplyButton, Qt::LeftButton);
    EXPECT_FALSE(Settings->isVisible());
    ShowSettings();
    QTest::mouseClick(UI().CancelButton, Qt::LeftButton);
    EXPECT_FALSE(Settings->isVisible());
    EXPECT_EQ(StoredSettings(), stored) << "opening and closing the window wrote a value";
}

TEST_F(SettingsFormTest, ALanguageChoiceRewordsBothWindowsAtOnceAndSurvivesARestart)
{
    ShowSettings();
    QTest::mouseClick(Radio(QStringLiteral("ru")), Qt::LeftButton);
    // The choice reaches the store at once, before Apply, and both windows are reworded
    // immediately.
    EXPECT_EQ(GetInstance<TQelmSettings>()->Lang(), QStringLiteral("ru"));
    EXPECT_EQ(Settings->windowTitle(), QStringLiteral("Настройки Marvane Player"));
    EXPECT_EQ(UI().CancelButton->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(UI().UpdateButton->text(), QStringLiteral("Проверить обновления"));
    EXPECT_EQ(Main->Layout().SearchTabButton->text(), QStringLiteral("Поиск"));
    // The words fit their buttons and switches in both languages, inside the window.
    for (const char *lang : {"ru", "en"}) {
        // In each language, every listed button must be at least as wide as its size hint. The
        // right edge of that hint, mapped into the settings window's coordinates, must not pass
        // the window's width.
        QTest::mouseClick(Radio(QLatin1String(lang)), Qt::LeftButton);
        for (QAbstractButton *button : std::initializer_list<QAbstractButton *> {UI().UpdateButton, UI().CancelButton,
                 UI().ApplyButton, UI().AutoUpdateCheckBox, UI().TrackNotificationsCheckBox}) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << lang << ' ' << button->text().toStdString();
            EXPECT_LE(button->mapTo(Settings.get(), QPoint(button->sizeHint().width(), 0)).x(), Settings->width())
                << lang << ' ' << button->text().toStdString();
        }
    }
    // Russian is picked again and applied, so the restart below reads it from the store.
    QTest::mouseClick(Radio(QStringLiteral("ru")), Qt::LeftButton);
    QTest::mouseClick(UI().ApplyButton, Qt::LeftButton);

    // Close and Open rebuild the program from the store, as a restart would.
    Close();
    Open();
    EXPECT_EQ(LocalizationManager->GetActiveLocalizationISOCode(), QStringLiteral("ru"));
    EXPECT_EQ(Main->Layout().SearchTabButton->text(), QStringLiteral("Поиск"));
    ShowSettings();
    EXPECT_TRUE(Radio(QStringLiteral("ru"))->isChecked());
}

// The program makes the window when the user first asks for it: it opens
// in the language and with the values active then, and only once.
TEST_F(SettingsFormTest, AWindowMadeWhenFirstAskedForOpensInTheActiveLanguageWithTheStoredValues)
{
    // Without a window, Main calls MakeSettingsForm on the first click. The lambda counts the
    // calls and hands the new window back to the fixture.
    Settings.reset();
    int made = 0;
    Main->MakeSettingsForm = [this, &made]() -> QWidget * {
        ++made;
        Settings = THandleCreateExceptionForm::CreateForm<TSettingsForm>();
        return Settings.get();
    };
    // The store and the active language are changed before the window exists. The window must pick
    // up both values when it is made.
    GetInstance<TQelmSettings>()->SetTrackNotificationsFlag(false);
    for (int i = 0; i < LocalizationManager->GetCount(); ++i)
        if (LocalizationManager->getLocalization(i)->ISOCode() == u"ru")
            LocalizationManager->SetActiveLocalizationIndex(i);
    // The main window is already reworded, which shows the language switch took effect before the
    // settings window was made.
    ASSERT_EQ(Main->Layout().SearchTabButton->text(), QStringLiteral("Поиск"));

    ShowSettings();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Settings->windowTitle(), QStringLiteral("Настройки Marvane Player"));
    EXPECT_EQ(UI().CancelButton->text(), QStringLiteral("Отмена"));
    EXPECT_TRUE(Radio(QStringLiteral("ru"))->isChecked());
    EXPECT_FALSE(UI().TrackNotificationsCheckBox->isChecked());
    QTest::mouseClick(UI().CancelButton, Qt::LeftButton);
    ShowSettings();
    // A second opening reuses the window made the first time.
    EXPECT_EQ(made, 1) << "the window is made once";
    // The language it opened with is taken back for the next test.
    QTest::mouseClick(Radio(QStringLiteral("en")), Qt::LeftButton);
    QTest::mouseClick(UI().ApplyButton, Qt::LeftButton);
}

TEST_F(SettingsFormTest, CancelEscAndClosingPutBackTheLanguageAndFolderTheWindowOpenedWith)
{
    const QString folder = Folders.Root() + QStringLiteral("/Elsewhere");
    QDir().mkpath(folder);
    // The struct's Keeps field is true only for OK. The other three ways must restore what the
    // window opened with.
    auto *settings = GetInstance<TQelmSettings>();
    const QString defaultFolder = settings->CustomMusicFolderPath();
    const struct
    {
        const char *Way;
        std::function<void(TSettingsForm &)> Close;
        bool Keeps;
    } ways[] = {
        {"Cancel", [](TSettingsForm &Form) { QTest::mouseClick(Form.Layout().CancelButton, Qt::LeftButton); }, false},
        {"Esc", [](TSettingsForm &Form) { QTest::keyClick(&Form, Qt::Key_Escape); }, false},
        {"the window's close", [](TSettingsForm &Form) { Form.close(); }, false},
        {"OK", [](TSettingsForm &Form) { QTest::mouseClick(Form.Layout().ApplyButton, Qt::LeftButton); }, true},
    };
    for (const auto &way : ways) {
        ShowSettings();
        // The settings window is made the active window before keys are sent to it.
        QApplication::setActiveWindow(Settings.get());
        QTest::mouseClick(Radio(QStringLiteral("ru")), Qt::LeftButton);
        // Space on the expander turns the custom folder on, which lets PickFolder use the browse
        // button.
        QTest::keyClick(UI().MusicFolderPathExpander, Qt::Key_Space);
        PickFolder(folder);
        // Auto-update starts on. Clicking it turns it off, so after closing it reads !Keeps:
        // Cancel restores true (true == !false), and OK keeps false (false == !true).
        QTest::mouseClick(UI().AutoUpdateCheckBox, Qt::LeftButton);
        // The preview: the language shows at once in both windows.
        EXPECT_EQ(Main->Layout().SearchTabButton->text(), QStringLiteral("Поиск")) << way.Way;
        // The folder flag is already stored while the window is open, so the ways that do not keep
        // it must take it back.
        ASSERT_TRUE(settings->CustomMusicFolderFlag()) << way.Way;

        way.Close(*Settings);
        EXPECT_FALSE(Settings->isVisible()) << way.Way;
        // u"ru" and u"en" are compared with the QString as UTF-16 literals.
        EXPECT_EQ(LocalizationManager->GetActiveLocalizationISOCode(), way.Keeps ? u"ru" : u"en") << way.Way;
        EXPECT_EQ(
            Main->Layout().SearchTabButton->text(), way.Keeps ? QStringLiteral("Поиск") : QStringLiteral("Search"))
            << way.Way;
        EXPECT_EQ(settings->Lang(), way.Keeps ? u"ru" : u"en") << way.Way;
        EXPECT_EQ(settings->CustomMusicFolderFlag(), way.Keeps) << way.Way;
        EXPECT_EQ(settings->CustomMusicFolderPath(), way.Keeps ? folder : defaultFolder) << way.Way;
        EXPECT_EQ(settings->AutoUpdateCheck(), !way.Keeps) << way.Way;
        // Shown again, the window shows what is stored.
        ShowSettings();
        EXPECT_EQ(UI().MusicFolderPathEdit->text(), settings->CustomMusicFolderPath()) << way.Way;
        EXPECT_EQ(UI().MusicFolderPathExpander->isChecked(), settings->CustomMusicFolderFlag()) << way.Way;
        EXPECT_TRUE(Radio(LocalizationManager->GetActiveLocalizationISOCode())->isChecked()) << way.Way;
        QTest::mouseClick(UI().CancelButton, Qt::LeftButton);
    }
}

TEST_F(SettingsFormTest, ThePickedFolderIsStoredAndUncheckingTheBoxKeepsIt)
{
    const QString folder = Folders.Root() + QStringLiteral("/Music/Picked");
    QDir().mkpath(folder);
    auto *settings = GetInstance<TQelmSettings>();
    ShowSettings();
    QTest::keyClick(UI().MusicFolderPathExpander, Qt::Key_Space);
    // Toggling the expander writes the flag at once.
    EXPECT_TRUE(settings->CustomMusicFolderFlag());

    // A cancelled picker changes nothing.
    QTest::mouseClick(UI().BrowseMusicFolderPathButton, Qt::LeftButton);
    ASSERT_TRUE(Settings->MusicFolderDialog());
    Settings->MusicFolderDialog()->reject();
    // A rejected dialog leaves the custom path at the fresh profile's value, which is the default
    // music folder.
    EXPECT_EQ(settings->CustomMusicFolderPath(), GetDefaultMusicFolderPath());

    PickFolder(folder);
    // Comparing as QDir makes differences in separators and spelling of the same folder not count.
    EXPECT_EQ(QDir(settings->CustomMusicFolderPath()), QDir(folder));
    EXPECT_EQ(UI().MusicFolderPathEdit->text(), settings->CustomMusicFolderPath());
    EXPECT_EQ(QDir(settings->CurrentMusicFolderPath()), QDir(folder));

    QTest::keyClick(UI().MusicFolderPathExpander, Qt::Key_Space);
    // Unchecking keeps the picked custom path stored, but CurrentMusicFolderPath falls back to the
    // default folder until the box is checked again.
    EXPECT_FALSE(settings->CustomMusicFolderFlag());
    EXPECT_EQ(QDir(settings->CustomMusicFolderPath()), QDir(folder));
    EXPECT_EQ(settings->CurrentMusicFolderPath(), GetDefaultMusicFolderPath());
    QTest::keyClick(UI().MusicFolderPathExpander, Qt::Key_Space);
    EXPECT_EQ(QDir(settings->CurrentMusicFolderPath()), QDir(folder));
    QTest::mouseClick(UI().ApplyButton, Qt::LeftButton);
}

TEST_F(SettingsFormTest, CheckForUpdatesAsksTheHostOnceAndSaysWhatItFound)
{
    // The helper is started with these arguments. The test later counts the requests that show up
    // in its log.
    TStandin standin({QStringLiteral("--update"), QStringLiteral("equal")});
    ASSERT_TRUE(standin.IsReady());
    ShowSettings();
    QTest::mouseClick(UI().UpdateButton, Qt::LeftButton);
    // The button stays disabled while a check is running, so a second click cannot start another
    // one.
    EXPECT_FALSE(UI().UpdateButton->isEnabled()) << "one check at a time";
    QMessageBox *message = nullptr;
    // WaitFor polls until the visible "no new versions" box appears, and captures it for the text
    // check.
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == u"UpdateNoNewVersionsMessage" && window->isVisible())
                message = qobject_cast<QMessageBox *>(window);
        return message != nullptr;
    }));
    EXPECT_EQ(message->text(), QStringLiteral("No new versions of the program found!"));
    EXPECT_TRUE(UI().UpdateButton->isEnabled());
    // Exactly one log line names the updates file, so one click led to one request.
    EXPECT_EQ(standin.LogLines().filter(QStringLiteral("/updates/30.txt")).size(), 1);
}

TEST_F(SettingsFormTest, TheTrackNoticesSwitchIsStoredAtOnceAndReadBackAfterARestart)
{
    auto *settings = GetInstance<TQelmSettings>();
    ShowSettings();
    QCheckBox *notices = UI().TrackNotificationsCheckBox;
    EXPECT_TRUE(notices->isChecked()) << "on in a fresh profile";
    EXPECT_FALSE(notices->text().isEmpty());
    // The switch must be reachable with Tab.
    EXPECT_NE(notices->focusPolicy() & Qt::TabFocus, 0);
    // The switch's rectangle, mapped into window coordinates, must lie wholly inside the window.
    const QRect place(notices->mapTo(Settings.get(), QPoint()), notices->size());
    EXPECT_TRUE(Settings->rect().contains(place)) << "the window still holds everything";
    EXPECT_GE(notices->height(), notices->minimumSizeHint().height());

    // A click writes the flag at once. Apply and the restart then check that it is read back from
    // the store.
    QTest::mouseClick(notices, Qt::LeftButton);
    EXPECT_FALSE(settings->TrackNotificationsFlag());
    QTest::mouseClick(UI().ApplyButton, Qt::LeftButton);
    Close();
    Open();
    ShowSettings();
    EXPECT_FALSE(UI().TrackNotificationsCheckBox->isChecked());
    EXPECT_FALSE(GetInstance<TQelmSettings>()->TrackNotificationsFlag());

    // Cancel puts back what the window opened with.
    QTest::keyClick(UI().TrackNotificationsCheckBox, Qt::Key_Space);
    EXPECT_TRUE(GetInstance<TQelmSettings>()->TrackNotificationsFlag());
    QTest::mouseClick(UI().CancelButton, Qt::LeftButton);
    EXPECT_FALSE(GetInstance<TQelmSettings>()->TrackNotificationsFlag());
}

TEST_F(SettingsFormTest, TheDefaultMusicFolderShowsGreyWhileTheCustomOneIsOff)
{
    const QString folder = Folders.Root() + QStringLiteral("/Music/Mine");
    QDir().mkpath(folder);
    auto *settings = GetInstance<TQelmSettings>();
    // Only the custom path is set; the flag stays off as in a fresh profile. So the field shows
    // the default folder, greyed out.
    settings->SetCustomMusicFolderPath(folder);
    ShowSettings();
    QLineEdit *edit = UI().MusicFolderPathEdit;
    EXPECT_EQ(edit->text(), GetDefaultMusicFolderPath());
    EXPECT_FALSE(edit->isEnabled()) << "greyed";
    // Disabled text must use a different colour from active text, so the grey shows.
    EXPECT_NE(edit->palette().color(QPalette::Disabled, QPalette::Text),
        edit->palette().color(QPalette::Active, QPalette::Text));

    QTest::keyClick(UI().MusicFolderPathExpander, Qt::Key_Space);
    EXPECT_EQ(edit->text(), folder);
    EXPECT_TRUE(edit->isEnabled());
    QTest::keyClick(UI().MusicFolderPathExpander, Qt::Key_Space);
    EXPECT_EQ(edit->text(), GetDefaultMusicFolderPath());
    // Turning the switch off again only changes what the field shows; the stored custom path
    // stays.
    EXPECT_EQ(settings->CustomMusicFolderPath(), folder) << "only shown, never stored";
    QTest::mouseClick(UI().ApplyButton, Qt::LeftButton);
}

TEST_F(SettingsFormTest, AFolderThatCannotBeWrittenIsRefusedAndTheStoredOneKept)
{
    const QString kept = Folders.Root() + QStringLiteral("/Music/Kept");
    QDir().mkpath(kept);
    const QString locked = Folders.Root() + QStringLiteral("/Music/Locked");
    QDir().mkpath(locked);
    // Read and execute only: the owner can list the folder but not write to it.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct TCase
    {
        const char *Name;
        QString Folder;
    };
    // The /proc case runs for every user. The locked folder is added only when the writability
    // check itself finds it unwritable.
    std::vector<TCase> cases = {{"a folder of the kernel's", QStringLiteral("/proc")}};
    // The superuser writes past the permissions.
    if (!IsFolderWritable(locked))
        cases.push_back({"a folder without write permission", locked});
    auto *settings = GetInstance<TQelmSettings>();
    // The kept folder is stored as the custom choice, so a refusal must leave exactly this path.
    settings->SetCustomMusicFolderFlag(true);
    settings->SetCustomMusicFolderPath(kept);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ShowSettings();
        PickFolder(c.Folder);
        QMessageBox *message = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            for (auto *shown : Settings->findChildren<QMessageBox *>(QStringLiteral("MusicFolderNotWritableMessage")))
                if (shown->isVisible())
                    message = shown;
            return message != nullptr;
        }));
        // The message may name the folder with native or plain separators; either form passes.
        EXPECT_TRUE(message->text().contains(QDir::toNativeSeparators(c.Folder)) || message->text().contains(c.Folder))
            << message->text().toStdString();
        EXPECT_EQ(settings->CustomMusicFolderPath(), kept);
        EXPECT_EQ(UI().MusicFolderPathEdit->text(), kept);
        message->accept();
        // Applying after a refusal still keeps the earlier folder.
        QTest::mouseClick(UI().ApplyButton, Qt::LeftButton);
        EXPECT_EQ(settings->CustomMusicFolderPath(), kept);
    }
    // With write permission given back, the same folder must now be taken.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ShowSettings();
    PickFolder(locked);
    EXPECT_EQ(QDir(settings->CustomMusicFolderPath()), QDir(locked)) << "a writable folder is taken";
    QTest::mouseClick(UI().ApplyButton, Qt::LeftButton);
}

TEST_F(SettingsFormTest, TheVersionAndTheLastCheckShowBesideCheckForUpdates)
{
    ShowSettings();
    QLabel *info = UI().UpdateInfoText;
    // The label joins the program version and the last-check state.
    EXPECT_TRUE(info->text().contains(QStringLiteral("Version ") + GetProgramVersionString()))
        << info->text().toStdString();
    EXPECT_TRUE(info->text().contains(QStringLiteral("Not checked yet"))) << info->text().toStdString();
    QTest::mouseClick(UI().CancelButton, Qt::LeftButton);

    // A stored date replaces "Not checked yet" with the date, written in full in the active
    // language.
    Updater::StoreLastCheckDate(QDate(2026, 3, 5));
    ShowSettings();
    EXPECT_TRUE(info->text().contains(QStringLiteral("Last checked on 5 March 2026"))) << info->text().toStdString();
    // Switching to Russian rewrites the label at once, with the month in Russian.
    QTest::mouseClick(Radio(QStringLiteral("ru")), Qt::LeftButton);
    EXPECT_TRUE(info->text().contains(QStringLiteral("Версия ") + GetProgramVersionString()));
    EXPECT_TRUE(info->text().contains(QStringLiteral("5 марта 2026"))) << info->text().toStdString();
    QTest::mouseClick(UI().CancelButton, Qt::LeftButton);

    // Only a check that got an answer counts as one.
    Updater::TUpdateCheckResult failed;
    failed.ResultCode = Updater::ucFailed;
    // A failed result must not move the stored last-check date.
    UpdateCheck::ShowResult(false, failed);
    EXPECT_EQ(Updater::LastCheckDate(), QDate(2026, 3, 5));
    TStandin standin({QStringLiteral("--update"), QStringLiteral("equal")});
    ASSERT_TRUE(standin.IsReady());
    ShowSettings();
    QTest::mouseClick(UI().UpdateButton, Qt::LeftButton);
    // The button comes back enabled once the check has ended, and only then are the date and label
    // checked.
    ASSERT_TRUE(WaitFor([&] { return UI().UpdateButton->isEnabled(); }));
    EXPECT_EQ(Updater::LastCheckDate(), Updater::TodayUTC());
    // The new date is formatted in English as "d MMMM yyyy", the same pattern the label is
    // expected to use.
    EXPECT_TRUE(info->text().contains(
        QLocale(QStringLiteral("en")).toString(Updater::TodayUTC(), QStringLiteral("d MMMM yyyy"))))
        << info->text().toStdString();
}
