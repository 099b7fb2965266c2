/*
 * Runs the settings window: a language section of radio buttons built from the loaded
 * localizations, a custom music folder, update checks with their status, and track notifications.
 * Each control writes its setting the moment the user changes it. FormShow keeps the stored values
 * in FOpened, and a close that is not Apply writes back whatever differs, so Cancel and Esc undo.
 * FIsSaveCurrentLang stops the radio buttons from storing the language while values are only being
 * shown. Wording comes from the language-changed event, sent once at the end of FormCreate and
 * again on each change of localization.
 */
#include "app/shell/TSettingsFormUnit.h"

#include "app/helpers/FileUtilsUnit.h"
#include "app/helpers/TQelmPathManagerUnit.h"
#include "app/helpers/TVersionInfoUnit.h"
#include "app/shell/UpdateCheckUnit.h"
#include "app/shell/WindowPlacementUnit.h"
#include "app/updater/UpdaterUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "ui/StyleResourceUnit.h"

#include "ui_TSettingsForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QRadioButton>
#include <QShortcut>

#include <utility>

namespace {

QString Text(const QString &Key)
{
    return LocalizationManager->getValue(Key);
}

// Used only to choose the update button's width in LanguageChangedMessage.
constexpr quint32 EnglishLCID = 1033;
constexpr quint32 RussianLCID = 1049;
// The language choices inside their section.
constexpr int RadioButtonLeft = 10;
// Also serves as the bottom margin below the last radio button.
constexpr int RadioButtonTop = 7;
constexpr int RadioButtonGap = 4;
// The side list's width, unless its caption needs more (its own padding and the item's).
constexpr int SettingsListBoxWidth = 140;
// Example: a caption 130 pixels wide gives 158, which beats 140, so the list becomes 158 wide.
constexpr int SettingsListBoxTextPadding = 28;

// The stored language, or a null text when the stored value is of another kind.
QString StoredLang()
{
    try {
        return GetInstance<TQelmSettings>()->Lang();
    } catch (const Exception &) {
        // A null text makes RestoreOpenedValues leave the language alone.
        return {};
    }
}

} // namespace

TSettingsForm::TSettingsForm() : FUi(std::make_unique<Ui::TSettingsFormLayout>())
{
    setObjectName(QStringLiteral("SettingsForm"));
    auto *surface = new QWidget(this);
    // The designer layout goes on a surface widget that becomes the central widget; the window
    // cannot be resized.
    FUi->setupUi(surface);
    setCentralWidget(surface);
    setFixedSize(ClientWidth, ClientHeight);
}

TSettingsForm::~TSettingsForm() = default;

void TSettingsForm::FormCreate()
{
    Ui::TSettingsFormLayout &ui = *FUi;
    EnsureStyleApplied(ui.SettingsWindowBorder);
    HideTitleSettingsButton();
    // event() rewords the window only once this is found, so language messages sent before
    // FormCreate are passed on untouched.
    FWindowTitleCaptionText = FindStylePart<QLabel>(
        ui.SettingsWindowBorder, QStringLiteral("title"), QStringLiteral(" not found inside of windowborderstyle"));
    ui.SettingsListBox->setCurrentRow(0);

    for (int i = 0; i < LocalizationManager->GetCount(); ++i) {
        auto *radio
            = new QRadioButton(LocalizationManager->getLocalization(i)->DisplayedName(), ui.LocalizationContent);
        radio->setObjectName(QStringLiteral("LocalizationRadioButton%1").arg(i));
        radio->adjustSize();
        // Stacks the buttons by their own height. With a height of 20: y is 7, 31, 55 and so on.
        radio->move(RadioButtonLeft, (radio->height() + RadioButtonGap) * i + RadioButtonTop);
        connect(radio, &QRadioButton::toggled, this,
            Application::Guarded([this, radio] { LanguageRadioButtonChange(radio); }));
        FLocalizationRadioButtons << radio;
        // Grows with each button, ending at the last button's bottom plus 7.
        ui.LocalizationContent->setMinimumHeight(radio->geometry().bottom() + RadioButtonTop);
    }
    // Showing the stored values stores nothing.
    ShowSettingValues();
    // Only from here on does picking a language also store it.
    FIsSaveCurrentLang = true;

    // Bound to clicked, which fires on the user's clicks but not on setChecked, so
    // ShowSettingValues writes nothing back.
    const auto bind = [this](QAbstractButton *Button, auto Handler) {
        connect(Button, &QAbstractButton::clicked, this, Application::Guarded(Handler));
    };
    bind(ui.ApplyButton, [this] { ApplyButtonClick(); });
    bind(ui.CancelButton, [this] { CancelButtonClick(); });
    bind(ui.UpdateButton, [this] { UpdateButtonClick(); });
    bind(ui.BrowseMusicFolderPathButton, [this] { BrowseMusicFolderPathButtonClick(); });
    bind(ui.AutoUpdateCheckBox, [this] { AutoUpdateCheckBoxChange(); });
    bind(ui.TrackNotificationsCheckBox, [this] { TrackNotificationsCheckBoxChange(); });
    // Only the user's clicks: showing a value is no change.
    connect(ui.MusicFolderPathExpander, &QGroupBox::clicked, this,
        Application::Guarded([this] { MusicFolderPathExpanderCheckChange(); }));
    // Esc cancels like the button does, undoing the changes made since the window opened.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, Application::Guarded([this] { CancelButtonClick(); }));

    // sendEvent delivers at once to event(), which now finds the caption label and words every
    // control.
    QEvent message(WM_LOCALIZATIONCHANGED);
    QCoreApplication::sendEvent(this, &message);
}

void TSettingsForm::HideTitleSettingsButton()
{
    // The options window has no settings button of its own, nor a sign-out.
    FindStylePart<QAbstractButton>(
        FUi->SettingsWindowBorder, QStringLiteral("settings"), QStringLiteral(" not found inside of style"))
        ->hide();
    // The sign-out button may be missing from the border's style; findChild then gives null and
    // nothing is hidden.
    if (auto *logout = FUi->SettingsWindowBorder->findChild<QWidget *>(QStringLiteral("logouttitlebutton")))
        logout->hide();
}

void TSettingsForm::ShowSettingValues()
{
    auto *settings = GetInstance<TQelmSettings>();
    // setChecked below triggers LanguageRadioButtonChange; with the flag cleared it only
    // re-activates the same index, and the flag is put back afterwards.
    const bool saving = std::exchange(FIsSaveCurrentLang, false);
    const int active = LocalizationManager->ActiveLocalizationIndex();
    // No localization loaded: no choice to show.
    if (active >= 0 && active < FLocalizationRadioButtons.size())
        FLocalizationRadioButtons[active]->setChecked(true);
    FIsSaveCurrentLang = saving;
    // setChecked on the group box emits no clicked, so the stored flag is not written back.
    FUi->MusicFolderPathExpander->setChecked(settings->CustomMusicFolderFlag());
    ShowMusicFolder();
    FUi->AutoUpdateCheckBox->setChecked(settings->AutoUpdateCheck());
    FUi->TrackNotificationsCheckBox->setChecked(settings->TrackNotificationsFlag());
}

void TSettingsForm::ShowMusicFolder()
{
    auto *settings = GetInstance<TQelmSettings>();
    // Switches only what is shown; the stored custom path stays as it is.
    FUi->MusicFolderPathEdit->setText(
        FUi->MusicFolderPathExpander->isChecked() ? settings->CustomMusicFolderPath() : GetDefaultMusicFolderPath());
}

void TSettingsForm::ShowUpdateInfo()
{
    // An invalid date means no check was ever made, and the "never checked" text is used.
    const QDate checked = Updater::LastCheckDate();
    const QString version
        = Text(QStringLiteral("UC_Version_Label_Caption")).replace(QStringLiteral("%s"), GetProgramVersionString());
    const QString check = checked.isValid() ? Text(QStringLiteral("UC_LastCheck_Label_Caption"))
                                                  .replace(QStringLiteral("%s"),
                                                      QLocale(LocalizationManager->GetActiveLocalizationISOCode())
                                                          .toString(checked, QStringLiteral("d MMMM yyyy")))
                                            : Text(QStringLiteral("UC_NeverChecked_Label_Caption"));
    FUi->UpdateInfoText->setText(version + u'\n' + check);
}

void TSettingsForm::FormShow()
{
    PlaceOverActiveWindow(this);
    HideTitleSettingsButton();
    auto *settings = GetInstance<TQelmSettings>();
    // The values at opening, which a cancelled close puts back; taken on each show, so each
    // opening cancels to its own start.
    FOpened = {LocalizationManager->ActiveLocalizationIndex(), StoredLang(), settings->CustomMusicFolderFlag(),
        settings->CustomMusicFolderPath(), settings->AutoUpdateCheck(), settings->TrackNotificationsFlag()};
    ShowSettingValues();
    ShowUpdateInfo();
}

void TSettingsForm::showEvent(QShowEvent *Event)
{
    THandleCreateExceptionForm::showEvent(Event);
    // Spontaneous shows come from the window system, for example a restore; only a show the
    // program asks for takes a new snapshot.
    if (!Event->spontaneous())
        Application::Guarded([this] { FormShow(); })();
}

void TSettingsForm::ApplyButtonClick()
{
    // Tells closeEvent to keep the values as they now are.
    FClosingByApply = true;
    close();
}

void TSettingsForm::CancelButtonClick()
{
    close();
}

void TSettingsForm::closeEvent(QCloseEvent *Event)
{
    THandleCreateExceptionForm::closeEvent(Event);
    // The base class refused the close: the window stays, and so do the values.
    if (!Event->isAccepted())
        return;
    if (FMusicFolderDialog && FMusicFolderDialog->isVisible())
        FMusicFolderDialog->reject();
    // A close of a hidden window restores nothing. The exchange clears the Apply flag for the next
    // opening.
    if (isVisible() && !std::exchange(FClosingByApply, false))
        RestoreOpenedValues();
}

void TSettingsForm::RestoreOpenedValues()
{
    auto *settings = GetInstance<TQelmSettings>();
    // Only what changed is written: a window opened and cancelled stores nothing.
    if (!FOpened.Lang.isNull() && StoredLang() != FOpened.Lang)
        settings->SetLang(FOpened.Lang);
    // Negative when no localization was active at opening.
    if (FOpened.LocalizationIndex >= 0)
        LocalizationManager->SetActiveLocalizationIndex(FOpened.LocalizationIndex);
    if (settings->CustomMusicFolderFlag() != FOpened.CustomMusicFolderFlag)
        settings->SetCustomMusicFolderFlag(FOpened.CustomMusicFolderFlag);
    if (settings->CustomMusicFolderPath() != FOpened.CustomMusicFolderPath)
        settings->SetCustomMusicFolderPath(FOpened.CustomMusicFolderPath);
    if (settings->AutoUpdateCheck() != FOpened.AutoUpdateCheck)
        settings->SetAutoUpdateCheck(FOpened.AutoUpdateCheck);
    if (settings->TrackNotificationsFlag() != FOpened.TrackNotificationsFlag)
        settings->SetTrackNotificationsFlag(FOpened.TrackNotificationsFlag);
    // The controls are set back to the restored values.
    ShowSettingValues();
}

void TSettingsForm::UpdateButtonClick()
{
    // One check at a time: the button comes back with its outcome.
    FUi->UpdateButton->setEnabled(false);
    // The form may be gone when the check ends; the QPointer then turns null, and the callback
    // does nothing.
    UpdateCheck::CheckForUpdatesNow([form = QPointer<TSettingsForm>(this)] {
        if (form) {
            form->FUi->UpdateButton->setEnabled(true);
            form->ShowUpdateInfo();
        }
    });
}

void TSettingsForm::BrowseMusicFolderPathButtonClick()
{
    // A closed picker may still be on its way out.
    if (FMusicFolderDialog && FMusicFolderDialog->isVisible()) {
        FMusicFolderDialog->raise();
        FMusicFolderDialog->activateWindow();
        return;
    }
    // Starts at the stored custom path. Deleted on close, so each picking makes a new dialog.
    auto *dialog = new QFileDialog(this, Text(QStringLiteral("MOC_MusicFolderPathDialog_Title")),
        GetInstance<TQelmSettings>()->CustomMusicFolderPath());
    dialog->setObjectName(QStringLiteral("MusicFolderDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    connect(dialog, &QFileDialog::fileSelected, this,
        Application::Guarded([this](const QString &Folder) { MusicFolderPicked(Folder); }));
    FMusicFolderDialog = dialog;
    // open() is window-modal and returns at once; the choice arrives through fileSelected.
    dialog->open();
}

void TSettingsForm::MusicFolderPicked(const QString &Folder)
{
    // A selection with no folder changes nothing.
    if (Folder.isEmpty())
        return;
    // Downloads would only fail there later, one by one.
    if (!IsFolderWritable(Folder)) {
        // The folder is not stored; open() shows the warning without blocking, and it deletes
        // itself on close.
        auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(),
            Text(QStringLiteral("MOC_MusicFolderNotWritable_Text")).replace(QStringLiteral("%s"), Folder),
            QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("MusicFolderNotWritableMessage"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    FUi->MusicFolderPathEdit->setText(Folder);
    // Stored at once, so Cancel can still put back the folder the window opened with.
    GetInstance<TQelmSettings>()->SetCustomMusicFolderPath(Folder);
}

void TSettingsForm::MusicFolderPathExpanderCheckChange()
{
    // The path stays: checking the box again brings the same folder back.
    GetInstance<TQelmSettings>()->SetCustomMusicFolderFlag(FUi->MusicFolderPathExpander->isChecked());
    // A checked box shows the stored custom path, an unchecked one the default folder.
    ShowMusicFolder();
}

void TSettingsForm::AutoUpdateCheckBoxChange()
{
    GetInstance<TQelmSettings>()->SetAutoUpdateCheck(FUi->AutoUpdateCheckBox->isChecked());
}

void TSettingsForm::TrackNotificationsCheckBoxChange()
{
    GetInstance<TQelmSettings>()->SetTrackNotificationsFlag(FUi->TrackNotificationsCheckBox->isChecked());
}

void TSettingsForm::LanguageRadioButtonChange(QRadioButton *Sender)
{
    const int index = FLocalizationRadioButtons.indexOf(Sender);
    if (index < 0 || !Sender->isChecked())
        return;
    // Both windows re-word themselves through the language-changed message.
    LocalizationManager->SetActiveLocalizationIndex(index);
    // Stored as the active localization's ISO code, not as the index.
    if (FIsSaveCurrentLang)
        GetInstance<TQelmSettings>()->SetLang(LocalizationManager->GetActiveLocalizationISOCode());
}

void TSettingsForm::LanguageChangedMessage()
{
    Ui::TSettingsFormLayout &ui = *FUi;
    // The title text's %s takes the program's title.
    const QString caption = Text(QStringLiteral("SettingsForm_Title"))
                                .replace(QStringLiteral("%s"), Text(QStringLiteral("ProgramTitle")));
    setWindowTitle(caption);
    if (FWindowTitleCaptionText)
        FWindowTitleCaptionText->setText(caption);
    ui.CancelButton->setText(Text(QStringLiteral("CancelButton_Caption")));
    ui.SettingsListBox->item(0)->setText(Text(QStringLiteral("MC_LangOptionsListBoxItem")));
    // The side list widens only when the caption is longer than it.
    ui.SettingsListBox->setFixedWidth(qMax(SettingsListBoxWidth,
        ui.SettingsListBox->fontMetrics().horizontalAdvance(ui.SettingsListBox->item(0)->text())
            + SettingsListBoxTextPadding));
    ui.LocalizationExpander->setTitle(Text(QStringLiteral("MOC_LocalizationExpander_Caption")));
    ui.MusicFolderPathExpander->setTitle(Text(QStringLiteral("MOC_MusicFolderPathExpanderCheckBox_Caption")));
    ui.AutoUpdateCheckBox->setText(Text(QStringLiteral("UC_AutoUpdateCheckBox_Caption")));
    ui.TrackNotificationsCheckBox->setText(Text(QStringLiteral("SO_TrackNotificationsCheckBox_Caption")));
    ui.BrowseMusicFolderPathButton->setAccessibleName(Text(QStringLiteral("MOC_MusicFolderPathDialog_Title")));
    if (FMusicFolderDialog)
        FMusicFolderDialog->setWindowTitle(Text(QStringLiteral("MOC_MusicFolderPathDialog_Title")));
    ui.UpdateButton->setText(Text(QStringLiteral("UC_Update_Label_Caption")));
    ShowUpdateInfo();
    // The widths the look was made for, unless the text needs more.
    const quint32 lcid = LocalizationManager->GetActiveLCID();
    // Other languages keep whatever width the button already has.
    if (lcid == RussianLCID || lcid == EnglishLCID) {
        const int width = lcid == RussianLCID ? UpdateButtonWidthRussian : UpdateButtonWidthEnglish;
        ui.UpdateButton->setFixedWidth(qMax(width, ui.UpdateButton->sizeHint().width()));
    }
}

bool TSettingsForm::event(QEvent *Event)
{
    // Before FormCreate has found the caption label, nothing is reworded and the event only goes
    // to the base class.
    if (Event->type() == WM_LOCALIZATIONCHANGED && FWindowTitleCaptionText)
        LanguageChangedMessage();
    return THandleCreateExceptionForm::event(Event);
}
