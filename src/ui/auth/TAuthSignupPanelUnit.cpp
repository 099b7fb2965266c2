/*
 * Builds the sign-in and sign-up overlay: a dimmed surface holding a fixed-width form card, with
 * two exclusive tab buttons above a stack of two stacks. One inner stack holds the sign-up and
 * confirmation pages, the other the login and verification pages. Each control gets an object name
 * and, where given, a style lookup, and is kept in a field that the views bind to; the panel
 * itself only lays the controls out. LanguageChanged fills every caption from the localization
 * manager, and for Russian or English only it also sets the widths tuned for that language. The
 * panel starts hidden, and showing it is up to its owner.
 */
#include "ui/auth/TAuthSignupPanelUnit.h"

#include "localization/TQelmLocalizationUnit.h"
#include "ui/AccessibleControlsUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/animations/TLoadingAnimationUnit.h"
#include "ui/auth/FormCardUnit.h"
#include "ui/auth/TCapsLockNoteUnit.h"
#include "ui/auth/TShowPasswordToggleUnit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Width of the form card, handed to NewFormCard; the pages are laid out inside it.
constexpr int CardWidth = 400;
// Every edit made by MakeEdit has this fixed height, whether masked or not.
constexpr int EditHeight = 30;
constexpr int IndicatorWidth = 40;
constexpr int IndicatorHeight = 12;
// Side of the square status mark under a sign-up field.
constexpr int StatusMarkSize = 16;
// The busy indicators sit right of their buttons, this far from their left.
constexpr int IndicatorGap = 10;
// Locale ids compared with GetActiveLCID; only these two languages have width tables.
constexpr quint32 RussianLCID = 1049;
constexpr quint32 EnglishLCID = 1033;

QString Text(const char *Key)
{
    // Keys are Latin-1 literals; the result is the text the localization manager returns for that
    // key.
    return LocalizationManager->getValue(QString::fromLatin1(Key));
}

template<class T> T *Named(T *Control, const char *Name, const char *Lookup = nullptr)
{
    // Returns the control with its own type, so a caller can name it and keep the typed pointer in
    // one expression. Without a Lookup, the style lookup property is left unset rather than set to
    // an empty string.
    Control->setObjectName(QString::fromLatin1(Name));
    if (Lookup)
        Control->setProperty(StyleLookupProperty, QString::fromLatin1(Lookup));
    return Control;
}

QLineEdit *MakeEdit(QWidget *Parent, const char *Name, bool Masked = false)
{
    auto *edit = Named(new QLineEdit(Parent), Name);
    edit->setFixedHeight(EditHeight);
    // Masked fields start with password echo.
    if (Masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel *MakeText(QWidget *Parent, const char *Name, const char *Lookup = "formtextstyle")
{
    auto *label = Named(new QLabel(Parent), Name, Lookup);
    // Plain text with word wrap: texts are shown as given and never as rich text, and long
    // translations wrap instead of running on in one line.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The note under a password field while Caps Lock is on.
QLabel *MakeCapsLockNote(QLineEdit *Edit, const char *Name)
{
    // The note is made as a sibling of the field, on the field's page, so the edit must already
    // have a parent; MakeEdit gives it one.
    QLabel *note = MakeText(Edit->parentWidget(), Name, "formnotestyle");
    // TCapsLockNote is given the field and the note; nothing here keeps the pointer it returns.
    new TCapsLockNote(Edit, note);
    return note;
}

THorizontalLoadingAnimation *MakeIndicator(QWidget *Parent, const char *Name)
{
    auto *indicator = Named(new THorizontalLoadingAnimation(Parent), Name);
    // Hidden until a view starts it. Its fixed 40 by 12 size keeps the row's height steady when it
    // appears, and the stretch after it in ButtonRow keeps the button where it is.
    indicator->setFixedSize(IndicatorWidth, IndicatorHeight);
    indicator->hide();
    return indicator;
}

// A button with its busy indicator beside it, in one row.
QHBoxLayout *ButtonRow(QPushButton *Button, QWidget *Indicator)
{
    auto *row = new QHBoxLayout;
    row->addWidget(Button);
    row->addSpacing(IndicatorGap);
    row->addWidget(Indicator);
    // The stretch takes the spare width, so the button and its indicator stay packed at the left.
    row->addStretch();
    return row;
}

// An error strip: hidden until a view has something to say.
QWidget *MakeErrorStrip(QWidget *Parent, const char *Name, const char *TextName, QLabel *&Text)
{
    auto *strip = Named(new QWidget(Parent), Name, "formerrorstyle");
    // Lets a plain QWidget paint the background that its style gives it.
    strip->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(8, 4, 8, 4);
    // The label is handed back through Text so the caller can keep it as a field. Its stretch
    // factor of 1 leaves any later widget in the strip, such as the login page's retry button, at
    // its own size.
    Text = MakeText(strip, TextName, "formerrortextstyle");
    layout->addWidget(Text, 1);
    strip->hide();
    return strip;
}

// A field with its status mark under it and the mark's words beside the mark.
QVBoxLayout *StatusRow(QLineEdit *Edit, QWidget *&Mark, const char *MarkName, QLabel *&Words, const char *WordsName)
{
    // The mark and its words are made in the edit's parent and both start hidden. The mark is a
    // QLabel, handed back as a QWidget.
    auto *field = new QVBoxLayout;
    field->setSpacing(2);
    field->addWidget(Edit);
    auto *status = new QHBoxLayout;
    status->setContentsMargins(2, 0, 0, 0);
    Mark = Named(new QLabel(Edit->parentWidget()), MarkName);
    Mark->setFixedSize(StatusMarkSize, StatusMarkSize);
    Mark->hide();
    status->addWidget(Mark);
    // The words start with the ok text style.
    Words = MakeText(Edit->parentWidget(), WordsName, "fieldstatusoktextstyle");
    Words->hide();
    status->addWidget(Words, 1);
    field->addLayout(status);
    return field;
}

} // namespace

TAuthSignupPanel::TAuthSignupPanel(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("AuthSignupTabControlSurfaceScrollBox"));
    // The card is made by NewFormCard at CardWidth; everything else in the panel goes into it.
    QWidget *card = NewFormCard(this, QStringLiteral("AuthSignupCard"), CardWidth);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 12, 20, 20);
    auto *tabs = new QHBoxLayout;
    // A QButtonGroup is exclusive by default, so checking one tab unchecks the other.
    auto *group = new QButtonGroup(this);
    // The loop writes each new button through a pointer to its field, so AuthTabButton comes first
    // in the row and SignupTabButton second.
    for (QAbstractButton **button : {&AuthTabButton, &SignupTabButton}) {
        auto *tab = new QPushButton(card);
        tab->setCheckable(true);
        tab->setProperty(StyleLookupProperty, QStringLiteral("formtabbuttonstyle"));
        group->addButton(tab);
        tabs->addWidget(tab);
        *button = tab;
    }
    AuthTabButton->setObjectName(QStringLiteral("AuthSignupAuthorizationTabButton"));
    SignupTabButton->setObjectName(QStringLiteral("AuthSignupSignupTabButton"));
    AccessibleControls::MarkExclusiveGroup(nullptr, {AuthTabButton, SignupTabButton});
    layout->addLayout(tabs);

    // Index order matters to any code that switches pages by index. In TabControl the sign-up
    // stack is 0 and the auth stack is 1; in the sign-up stack the sign-up page is 0 and
    // confirmation is 1; in the auth stack login is 0 and verification is 1.
    TabControl = Named(new QStackedWidget(card), "AuthSignupTabControl");
    SignupDataViewTabControl = Named(new QStackedWidget(TabControl), "SignupDataViewTabControl");
    SignupDataViewTabControl->addWidget(MakeSignupPage());
    SignupDataViewTabControl->addWidget(MakeConfirmPage());
    AuthTabControl = Named(new QStackedWidget(TabControl), "AuthTabControl");
    AuthTabControl->addWidget(MakeLoginPage());
    AuthTabControl->addWidget(MakeVerifyPage());
    TabControl->addWidget(SignupDataViewTabControl);
    TabControl->addWidget(AuthTabControl);
    layout->addWidget(TabControl);

    // The two tabs first, then the fields of the page shown, in reading order.
    setTabOrder(AuthTabButton, SignupTabButton);
    // The panel starts hidden; TAuthOverlay::ShowPanel sizes it to the window, shows it and raises
    // it.
    hide();
}

QWidget *TAuthSignupPanel::MakeLoginPage()
{
    // Pages are made without a parent; addWidget on their stack makes that stack their parent and
    // owner.
    auto *page = Named(new QWidget, "AuthPanelPage");
    auto *layout = new QVBoxLayout(page);
    FLoginDescription = MakeText(page, "AuthPanelDescriptionText");
    layout->addWidget(FLoginDescription);
    LoginNoteText = MakeText(page, "AuthPanelNoteText", "formnotestyle");
    // Hidden until there is a note to show.
    LoginNoteText->hide();
    layout->addWidget(LoginNoteText);
    LoginEdit = MakeEdit(page, "AuthPanelLoginEdit");
    PasswordEdit = MakeEdit(page, "AuthPanelPasswordEdit", true);
    PasswordShowToggle = new TShowPasswordToggle(PasswordEdit);
    PasswordCapsLockNote = MakeCapsLockNote(PasswordEdit, "AuthPanelPasswordCapsLockNote");
    layout->addWidget(LoginEdit);
    layout->addWidget(PasswordEdit);
    layout->addWidget(PasswordCapsLockNote);
    LoginButton = Named(new QPushButton(page), "AuthPanelButton", "enterbuttonstyle");
    LoginAniIndicator = MakeIndicator(page, "AuthPanelAniIndicator");
    layout->addLayout(ButtonRow(LoginButton, LoginAniIndicator));
    LoginErrorLayout = MakeErrorStrip(page, "AuthPanelErrorSurfaceLayout", "AuthPanelErrorText", LoginErrorText);
    // The retry button sits inside the error strip, after its text, and stays hidden until a view
    // offers a retry.
    RetryButton = Named(new QPushButton(LoginErrorLayout), "AuthPanelRetryButton", "formlinkbuttonstyle");
    RetryButton->hide();
    LoginErrorLayout->layout()->addWidget(RetryButton);
    layout->addWidget(LoginErrorLayout);
    layout->addStretch();
    return page;
}

QWidget *TAuthSignupPanel::MakeVerifyPage()
{
    auto *page = Named(new QWidget, "AuthVerifyPage");
    auto *layout = new QVBoxLayout(page);
    FVerifyDescription = MakeText(page, "AuthVerifyDescriptionText");
    layout->addWidget(FVerifyDescription);
    // The code field is masked like a password and gets its own show toggle.
    VerifyCodeEdit = MakeEdit(page, "AuthVerifyCodeEdit", true);
    VerifyCodeShowToggle = new TShowPasswordToggle(VerifyCodeEdit);
    layout->addWidget(VerifyCodeEdit);
    VerifyButton = Named(new QPushButton(page), "AuthVerifyButton", "enterbuttonstyle");
    VerifyAniIndicator = MakeIndicator(page, "AuthVerifyAniIndicator");
    layout->addLayout(ButtonRow(VerifyButton, VerifyAniIndicator));
    VerifyErrorLayout = MakeErrorStrip(page, "AuthVerifyErrorSurfaceLayout", "AuthVerifyErrorText", VerifyErrorText);
    layout->addWidget(VerifyErrorLayout);
    layout->addStretch();
    return page;
}

QWidget *TAuthSignupPanel::MakeSignupPage()
{
    auto *page = Named(new QWidget, "SignupPanelPage");
    auto *layout = new QVBoxLayout(page);
    FSignupDescription = MakeText(page, "SignupPanelDescriptionText");
    layout->addWidget(FSignupDescription);
    auto *names = new QHBoxLayout;
    FirstNameEdit = MakeEdit(page, "SignupPanelFirstNameEdit");
    LastNameEdit = MakeEdit(page, "SignupPanelLastNameEdit");
    names->addWidget(FirstNameEdit);
    // Stretch 1 gives the last name whatever width is left once LanguageChanged fixes the first
    // name's width.
    names->addWidget(LastNameEdit, 1);
    layout->addLayout(names);
    PhoneEdit = MakeEdit(page, "SignupPanelPhoneEdit");
    layout->addLayout(StatusRow(
        PhoneEdit, PhoneStatusPanel, "SignupPanelPhoneStatusPanel", PhoneStatusText, "SignupPanelPhoneStatusText"));
    SignupPasswordEdit = MakeEdit(page, "SignupPanelPasswordEdit", true);
    SignupPasswordShowToggle = new TShowPasswordToggle(SignupPasswordEdit);
    layout->addLayout(StatusRow(SignupPasswordEdit, PasswordStatusPanel, "SignupPanelPasswordStatusPanel",
        PasswordStatusText, "SignupPanelPasswordStatusText"));
    SignupPasswordCapsLockNote = MakeCapsLockNote(SignupPasswordEdit, "SignupPanelPasswordCapsLockNote");
    layout->addWidget(SignupPasswordCapsLockNote);
    PasswordConfirmationEdit = MakeEdit(page, "SignupPanelPasswordConfirmationEdit", true);
    PasswordConfirmationShowToggle = new TShowPasswordToggle(PasswordConfirmationEdit);
    layout->addLayout(StatusRow(PasswordConfirmationEdit, PasswordConfirmationStatusPanel,
        "SignupPanelPasswordConfirmationStatusPanel", PasswordConfirmationStatusText,
        "SignupPanelPasswordConfirmationStatusText"));
    PasswordConfirmationCapsLockNote
        = MakeCapsLockNote(PasswordConfirmationEdit, "SignupPanelPasswordConfirmationCapsLockNote");
    layout->addWidget(PasswordConfirmationCapsLockNote);
    auto *sex = new QHBoxLayout;
    SexMaleRadioButton = Named(new QRadioButton(page), "SignupPanelSexMaleRadioButton");
    SexFemaleRadioButton = Named(new QRadioButton(page), "SignupPanelSexFemaleRadioButton");
    // Radio buttons are exclusive among the siblings of one parent. The two sex buttons therefore
    // form their own group, separate from the repeat-type buttons on the confirm page, and male is
    // checked by default.
    SexMaleRadioButton->setChecked(true);
    sex->addWidget(SexMaleRadioButton);
    sex->addWidget(SexFemaleRadioButton);
    sex->addStretch();
    layout->addLayout(sex);
    SignupButton = Named(new QPushButton(page), "SignupPanelButton", "enterbuttonstyle");
    SignupAniIndicator = MakeIndicator(page, "SignupPanelAniIndicator");
    layout->addLayout(ButtonRow(SignupButton, SignupAniIndicator));
    SignupErrorLayout = MakeErrorStrip(page, "SignupPanelErrorLayout", "SignupPanelErrorText", SignupErrorText);
    layout->addWidget(SignupErrorLayout);
    layout->addStretch();
    return page;
}

QWidget *TAuthSignupPanel::MakeConfirmPage()
{
    auto *page = Named(new QWidget, "ConfirmPanelPage");
    auto *layout = new QVBoxLayout(page);
    FConfirmDescription = MakeText(page, "ConfirmPanelDescriptionText");
    layout->addWidget(FConfirmDescription);
    AuthCodeEdit = MakeEdit(page, "ConfirmPanelAuthCodeEdit");
    layout->addWidget(AuthCodeEdit);
    ConfirmButton = Named(new QPushButton(page), "ConfirmPanelConfirmButton", "enterbuttonstyle");
    ConfirmAniIndicator = MakeIndicator(page, "ConfirmPanelConfirmAniIndicator");
    layout->addLayout(ButtonRow(ConfirmButton, ConfirmAniIndicator));
    FRepeatCodeDescription = MakeText(page, "ConfirmPanelRepeatCodeText");
    layout->addWidget(FRepeatCodeDescription);
    // Built by hand rather than with ButtonRow, because the two repeat types come before the
    // button in the same row.
    auto *repeat = new QHBoxLayout;
    RepeatTypeSMSRadioButton = Named(new QRadioButton(page), "ConfirmPanelRepeatTypeSMSRadioButton");
    RepeatTypeCallRadioButton = Named(new QRadioButton(page), "ConfirmPanelRepeatTypeCallRadioButton");
    RepeatTypeSMSRadioButton->setChecked(true);
    RepeatCodeButton = Named(new QPushButton(page), "ConfirmPanelRepeatCodeButton");
    RepeatCodeAniIndicator = MakeIndicator(page, "ConfirmPanelRepeatCodeAniIndicator");
    repeat->addWidget(RepeatTypeSMSRadioButton);
    repeat->addWidget(RepeatTypeCallRadioButton);
    repeat->addWidget(RepeatCodeButton);
    repeat->addSpacing(IndicatorGap);
    repeat->addWidget(RepeatCodeAniIndicator);
    repeat->addStretch();
    layout->addLayout(repeat);
    NewSignupLabel = Named(new QPushButton(page), "ConfirmPanelNewSignupLabel", "formlinkbuttonstyle");
    // Left-aligned so the link-styled button keeps its own width instead of taking the page's.
    layout->addWidget(NewSignupLabel, 0, Qt::AlignLeft);
    ConfirmErrorLayout = MakeErrorStrip(page, "ConfirmPanelErrorLayout", "ConfirmPanelErrorText", ConfirmErrorText);
    layout->addWidget(ConfirmErrorLayout);
    layout->addStretch();
    return page;
}

void TAuthSignupPanel::LanguageChanged()
{
    AuthTabButton->setText(Text("ASTB_AuthorizationTabButton_Caption"));
    SignupTabButton->setText(Text("ASTB_SignupTabButton_Caption"));
    FLoginDescription->setText(Text("APC_DescriptionText_Text"));
    LoginButton->setText(Text("APC_Button_Caption"));
    RetryButton->setText(Text("APC_RetryButton_Caption"));
    FVerifyDescription->setText(Text("AVP_DescriptionText_Text"));
    // The verify button reuses the confirm caption's key.
    VerifyButton->setText(Text("CPC_ConfirmButton_Caption"));
    FSignupDescription->setText(Text("SPC_DescriptionText_Text"));
    SexMaleRadioButton->setText(Text("SPC_SexMaleRadioButton_Caption"));
    SexFemaleRadioButton->setText(Text("SPC_SexFemaleRadioButton_Caption"));
    // The arrow appears only in the visible caption. The accessible name carries the bare caption,
    // so a screen reader does not read the arrow out.
    SignupButton->setText(Text("SPC_Button_Caption") + QStringLiteral(" ▶"));
    SignupButton->setAccessibleName(Text("SPC_Button_Caption"));
    FConfirmDescription->setText(Text("CPC_ConfirmDescriptionText_Text"));
    ConfirmButton->setText(Text("CPC_ConfirmButton_Caption"));
    FRepeatCodeDescription->setText(Text("CPC_RepeatCodeDescriptionText_Text"));
    RepeatCodeButton->setText(Text("CPC_RepeatCodeButton_Caption"));
    RepeatTypeSMSRadioButton->setText(Text("CPC_RepeatCodeTypeSMSRadioButton_Caption"));
    RepeatTypeCallRadioButton->setText(Text("CPC_RepeatCodeTypeCallRadioButton_Caption"));
    NewSignupLabel->setText(QStringLiteral("◀ ") + Text("CPC_NewSignupLabel_Caption"));
    NewSignupLabel->setAccessibleName(Text("CPC_NewSignupLabel_Caption"));
    // The four show toggles and the three Caps Lock notes are refreshed in the same pass, so none
    // of them keeps the old language.
    for (TShowPasswordToggle *toggle :
        {PasswordShowToggle, VerifyCodeShowToggle, SignupPasswordShowToggle, PasswordConfirmationShowToggle})
        toggle->LanguageChanged();
    for (QLabel *note : {PasswordCapsLockNote, SignupPasswordCapsLockNote, PasswordConfirmationCapsLockNote})
        note->setText(Text("AP_CapsLockOn_Note"));

    const quint32 language = LocalizationManager->GetActiveLCID();
    // Only Russian and English have width tables. Any other language keeps the widths that were
    // set last, or the controls' own sizes if neither language was ever active.
    if (language != RussianLCID && language != EnglishLCID)
        return;
    // For example, an active LCID of 1049 picks RussianWidths, and the first-name edit is fixed to
    // that table's FirstNameEdit width.
    const TWidths &widths = language == RussianLCID ? RussianWidths : EnglishWidths;
    FirstNameEdit->setFixedWidth(widths.FirstNameEdit);
    SignupButton->setMinimumWidth(widths.SignupButton);
    ConfirmButton->setMinimumWidth(widths.ConfirmButton);
    RepeatTypeCallRadioButton->setMinimumWidth(widths.RepeatTypeCallRadioButton);
}

void TAuthSignupPanel::paintEvent(QPaintEvent *Event)
{
    // The player shows through, dimmed.
    QPainter painter(this);
    QColor veil = StyleColor(TStyleColor::Background);
    // Alpha 220 out of 255 leaves the fill about 86% opaque.
    veil.setAlpha(220);
    painter.fillRect(rect(), veil);
    QWidget::paintEvent(Event);
}
