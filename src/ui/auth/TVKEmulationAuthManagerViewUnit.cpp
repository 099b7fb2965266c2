/*
 * Connects the sign-in panel's buttons and Enter keys to the web sign-in, and turns the sign-in's
 * events back into pages, error strips and busy indicators. Each submit goes through CanPost,
 * which refuses while FPosting is set, and StopIndicators clears FPosting again. FStep records the
 * last request, so UnexpectedError can tell a failed check of the stored session from a failed
 * login or code. Errors are remembered by their localization key so that LanguageChanged can
 * translate them again. SetAuthManager has to come before any submit or Authorize, because
 * FAuthManager starts out null and is used unchecked.
 */
#include "ui/auth/TVKEmulationAuthManagerViewUnit.h"

#include "app/application/ApplicationUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "ui/animations/TLoadingAnimationUnit.h"
#include "ui/auth/TAuthSignupPanelUnit.h"
#include "ui/auth/TPlaceholderEditWrapperUnit.h"
#include "vkweb/TVKEmulationAuthManagerUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <utility>

TVKEmulationAuthManagerView::TVKEmulationAuthManagerView(QObject *AOwner, TAuthSignupPanel &ASurface) :
      QObject(AOwner), FSurface(ASurface),
      FLoginEdit(new TPlaceholderEditWrapper(this, ASurface.LoginEdit, QStringLiteral("APC_LoginEdit_Placeholder"))),
      FPasswordEdit(
          new TPlaceholderEditWrapper(this, ASurface.PasswordEdit, QStringLiteral("APC_PasswordEdit_Placeholder"))),
      FVerifyCodeEdit(
          new TPlaceholderEditWrapper(this, ASurface.VerifyCodeEdit, QStringLiteral("CPC_AuthCodeEdit_Placeholder")))
{
    connect(ASurface.LoginButton, &QPushButton::clicked, this, Application::Guarded([this] { SubmitLogin(); }));
    connect(ASurface.VerifyButton, &QPushButton::clicked, this, Application::Guarded([this] { SubmitCode(); }));
    // Retry runs the stored-session check again, not the login.
    connect(ASurface.RetryButton, &QPushButton::clicked, this, Application::Guarded([this] { Authorize(); }));
    // Enter sends a filled form (see CanPost); in the login field it goes on to the password.
    FLoginEdit->OnEnter = [this](TPlaceholderEditWrapper *) { FPasswordEdit->SetFocus(); };
    // Enter in the password field submits through the same CanPost check as the login button.
    FPasswordEdit->OnEnter = [this](TPlaceholderEditWrapper *) { SubmitLogin(); };
    FVerifyCodeEdit->OnEnter = [this](TPlaceholderEditWrapper *) { SubmitCode(); };
}

void TVKEmulationAuthManagerView::SetAuthManager(TVKEmulationAuthManager &AAuthManager)
{
    FAuthManager = &AAuthManager;
}

void TVKEmulationAuthManagerView::Authorize()
{
    // The step is set to stCheck before the request goes out, so that when the check's outcome
    // arrives UnexpectedError sees a check and can offer a retry.
    CheckStarted();
    FAuthManager->Authorize();
}

void TVKEmulationAuthManagerView::CheckStarted()
{
    FStep = stCheck;
    FSurface.LoginErrorLayout->hide();
    // A check that starts while the panel is hidden, such as at start-up, runs without an
    // indicator.
    if (FSurface.isVisible())
        StartIndicator(FSurface.LoginAniIndicator);
}

bool TVKEmulationAuthManagerView::CanPost(std::initializer_list<TPlaceholderEditWrapper *> Fields) const
{
    // While a post is still waiting for its outcome, a second submit is dropped without any field
    // warnings.
    if (FPosting)
        return false;
    bool filled = true;
    // Every field is checked rather than stopping at the first empty one, so each empty field
    // warns; with only the password empty, only the password field shakes and the result is false.
    for (TPlaceholderEditWrapper *field : Fields)
        if (field->Text().isEmpty()) {
            field->PerformWarningAnimation();
            filled = false;
        }
    return filled;
}

void TVKEmulationAuthManagerView::SubmitLogin()
{
    if (!CanPost({FLoginEdit, FPasswordEdit}))
        return;
    FStep = stLogin;
    FPosting = true;
    // The sign-up note is only meant for the first attempt after ShowSignedUp.
    FSurface.LoginNoteText->hide();
    FAuthManager->Login(FLoginEdit->Text(), FPasswordEdit->Text());
    StartIndicator(FSurface.LoginAniIndicator);
}

void TVKEmulationAuthManagerView::SubmitCode()
{
    if (!CanPost({FVerifyCodeEdit}))
        return;
    FStep = stVerify;
    FPosting = true;
    FAuthManager->VerifyCode(FVerifyCodeEdit->Text());
    StartIndicator(FSurface.VerifyAniIndicator);
}

void TVKEmulationAuthManagerView::StartIndicator(THorizontalLoadingAnimation *Indicator)
{
    Indicator->show();
    Indicator->Start();
}

void TVKEmulationAuthManagerView::StopIndicators()
{
    // Every outcome of a post ends here, a captcha left unanswered too.
    FPosting = false;
    // Both indicators are stopped, whichever one was started.
    for (THorizontalLoadingAnimation *indicator : {FSurface.LoginAniIndicator, FSurface.VerifyAniIndicator}) {
        indicator->Stop();
        indicator->hide();
    }
}

void TVKEmulationAuthManagerView::ShowError(QWidget *Strip, const QString &Key, bool Retry)
{
    // The strip is recognised by pointer comparison, and any strip other than the login layout
    // takes the verify key and text.
    const bool login = Strip == FSurface.LoginErrorLayout;
    (login ? FLoginErrorKey : FVerifyErrorKey) = Key;
    (login ? FSurface.LoginErrorText : FSurface.VerifyErrorText)->setText(LocalizationManager->getValue(Key));
    // Every login error sets the retry button's visibility, so a later error without Retry hides a
    // button left by a failed check.
    if (login)
        FSurface.RetryButton->setVisible(Retry);
    Strip->show();
}

void TVKEmulationAuthManagerView::AuthSuccess()
{
    FStep = stNone;
    StopIndicators();
    // The password is not kept on the form once it did its work.
    FPasswordEdit->SetText(QString());
    FSurface.LoginErrorLayout->hide();
    FSurface.LoginNoteText->hide();
    if (OnHideRequest)
        OnHideRequest();
}

void TVKEmulationAuthManagerView::UnexpectedError()
{
    StopIndicators();
    // Nobody is signed in and the stored session could not be checked: the
    // form with the reason and a way to check again, not an empty player.
    if (std::exchange(FStep, stNone) == stCheck && FAuthManager->UserID() == 0) {
        FSurface.AuthTabControl->setCurrentIndex(LoginTabIndex);
        ShowError(FSurface.LoginErrorLayout, QStringLiteral("APC_SessionCheckFailed_Text"), true);
        if (OnShowRequest)
            OnShowRequest();
        return;
    }
    // Otherwise the error goes on whichever page is shown: on the verify tab it lands on the
    // verify strip.
    ShowError(FSurface.AuthTabControl->currentIndex() == LoginTabIndex ? FSurface.LoginErrorLayout
                                                                       : FSurface.VerifyErrorLayout,
        QStringLiteral("EM_UnknownError"));
}

void TVKEmulationAuthManagerView::AuthDataRequired()
{
    FStep = stNone;
    StopIndicators();
    FSurface.LoginErrorLayout->hide();
    FSurface.LoginErrorText->clear();
    FSurface.AuthTabControl->setCurrentIndex(LoginTabIndex);
    if (OnShowRequest)
        OnShowRequest();
    // Focus is set after the overlay has been asked to show.
    FLoginEdit->SetFocus();
}

void TVKEmulationAuthManagerView::InvalidAuthData()
{
    StopIndicators();
    ShowError(FSurface.LoginErrorLayout, QStringLiteral("EM_IncorrectPassword"));
}

void TVKEmulationAuthManagerView::VerificationCodeRequired()
{
    StopIndicators();
    FSurface.VerifyErrorLayout->hide();
    FSurface.VerifyErrorText->clear();
    // The code field is emptied so a new request does not offer the code that was rejected before.
    FVerifyCodeEdit->SetText(QString());
    FSurface.AuthTabControl->setCurrentIndex(VerifyTabIndex);
    FVerifyCodeEdit->SetFocus();
}

void TVKEmulationAuthManagerView::InvalidVerificationCode()
{
    StopIndicators();
    ShowError(FSurface.VerifyErrorLayout, QStringLiteral("EM_IncorrectAuthCode"));
}

void TVKEmulationAuthManagerView::Clear()
{
    FStep = stNone;
    StopIndicators();
    FPasswordEdit->SetText(QString());
    FVerifyCodeEdit->SetText(QString());
    FSurface.LoginErrorLayout->hide();
    FSurface.VerifyErrorLayout->hide();
    FSurface.LoginNoteText->hide();
    FSurface.AuthTabControl->setCurrentIndex(LoginTabIndex);
}

void TVKEmulationAuthManagerView::ShowSignedUp(const QString &Phone)
{
    // Clear resets the step, the errors and the tab before the phone and the note are filled in.
    Clear();
    FLoginEdit->SetText(Phone);
    FSurface.LoginNoteText->setText(LocalizationManager->getValue(QStringLiteral("APC_SignedUp_Note")));
    FSurface.LoginNoteText->show();
    if (OnShowRequest)
        OnShowRequest();
    // The login is already filled, so the password is the next thing to type.
    FPasswordEdit->SetFocus();
}

void TVKEmulationAuthManagerView::LanguageChanged()
{
    for (TPlaceholderEditWrapper *edit : {FLoginEdit, FPasswordEdit, FVerifyCodeEdit})
        edit->ReloadPlaceholder();
    // Only errors that were shown with a stored key are translated again.
    if (!FLoginErrorKey.isEmpty())
        FSurface.LoginErrorText->setText(LocalizationManager->getValue(FLoginErrorKey));
    if (!FVerifyErrorKey.isEmpty())
        FSurface.VerifyErrorText->setText(LocalizationManager->getValue(FVerifyErrorKey));
    // The note is translated again only while it is shown.
    if (!FSurface.LoginNoteText->isHidden())
        FSurface.LoginNoteText->setText(LocalizationManager->getValue(QStringLiteral("APC_SignedUp_Note")));
}
