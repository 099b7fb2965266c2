#include "ui/auth/TAuthOverlayUnit.h"

#include "ui/auth/TAuthSignupPanelUnit.h"
#include "ui/auth/TCaptchaManagerViewUnit.h"
#include "ui/auth/TCaptchaPanelUnit.h"
#include "ui/auth/TVKAPIAuthManagerViewUnit.h"
#include "ui/auth/TVKAPISignupDataViewUnit.h"
#include "ui/auth/TVKEmulationAuthManagerViewUnit.h"
#include "vkapi/TVKAPIAuthManagerUnit.h"
#include "vkapi/TVKAPICaptchaManagerUnit.h"
#include "vkapi/TVKAPIManagerUnit.h"
#include "vkapi/TVKAPIRequestManagerUnit.h"
#include "vkweb/TVKEmulationAuthManagerUnit.h"
#include "vkweb/TVKEmulationCaptchaManagerUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"

#include <QEvent>
#include <QWidget>

#include <array>
#include <utility>

namespace {

using TSignInHandler = void (TVKEmulationAuthManagerView::*)();

// The web sign-in's events of one handler each, with the sign-in view's handler of each.
std::array<std::pair<TNotifyEvent *, TSignInHandler>, 5> SignInEvents(TVKEmulationAuthManager &Manager)
{
    using TView = TVKEmulationAuthManagerView;
    return {{{&Manager.OnUnexpectedError, &TView::UnexpectedError},
        {&Manager.OnAuthDataRequired, &TView::AuthDataRequired}, {&Manager.OnInvalidAuthData, &TView::InvalidAuthData},
        {&Manager.OnVerificationCodeRequired, &TView::VerificationCodeRequired},
        {&Manager.OnInvalidVerificationCode, &TView::InvalidVerificationCode}}};
}

} // namespace

TAuthOverlay::TAuthOverlay(QWidget *AWindow, QWidget *AHeader, QWidget *ANote, TVKEmulationManager &AEmulationManager,
    TVKAPIManager &AAPIManager) :
      QObject(AWindow),
      FWindow(AWindow), FHeader(AHeader), FNote(ANote), FEmulationManager(AEmulationManager), FAPIManager(AAPIManager)
{
    // The clients' events stay bound here for good and reach the views once
    // they are made: a view made by an event never replaces the handler
    // that runs.
    TVKEmulationAuthManager &auth = AEmulationManager.AuthManager();
    FAuthSuccessHandler = auth.OnAuthSuccessList().Add([this](TObject *) {
        // Signed in without the form: it is not needed.
        FCheckUnderWay = false;
        if (FEmulationAuthView)
            FEmulationAuthView->AuthSuccess();
    });
    for (const auto &hook : SignInEvents(auth))
        *hook.first = [this, handler = hook.second](TObject *) { (EmulationAuthView().*handler)(); };
    AAPIManager.CaptchaManager().OnCaptchaKeyRequest
        = [this](TObject *) { CaptchaView().Show(TCaptchaManagerView::caVKAPI); };
    AEmulationManager.CaptchaManager().OnCaptchaKeyRequest
        = [this](TObject *) { CaptchaView().Show(TCaptchaManagerView::caVKEmulation); };
    AWindow->installEventFilter(this);
}

TAuthOverlay::~TAuthOverlay()
{
    TVKEmulationAuthManager &auth = FEmulationManager.AuthManager();
    auth.OnAuthSuccessList().Remove(FAuthSuccessHandler);
    for (const auto &hook : SignInEvents(auth))
        *hook.first = nullptr;
    FAPIManager.CaptchaManager().OnCaptchaKeyRequest = nullptr;
    FEmulationManager.CaptchaManager().OnCaptchaKeyRequest = nullptr;
}

void TAuthOverlay::Authorize()
{
    if (FEmulationAuthView) {
        FEmulationAuthView->Authorize();
        return;
    }
    FCheckUnderWay = true;
    FEmulationManager.AuthManager().Authorize();
}

void TAuthOverlay::LoggedOut()
{
    if (FCaptchaView)
        FCaptchaView->HideAPICaptcha();
    EmulationAuthView().Clear();
    FEmulationAuthView->Authorize();
}

void TAuthOverlay::LanguageChanged()
{
    // What is not made yet reads the language when it is made.
    if (FPanel)
        PanelLanguageChanged();
    if (FCaptchaView)
        FCaptchaView->LanguageChanged();
}

void TAuthOverlay::PanelLanguageChanged()
{
    FPanel->LanguageChanged();
    FEmulationAuthView->LanguageChanged();
    FSignupView->LanguageChanged();
}

bool TAuthOverlay::IsShown() const
{
    return FPanel && !FPanel->isHidden();
}

TAuthSignupPanel &TAuthOverlay::Panel()
{
    MakePanel();
    return *FPanel;
}

TCaptchaPanel &TAuthOverlay::CaptchaPanel()
{
    MakeCaptchaPanel();
    return *FCaptchaPanel;
}

TVKEmulationAuthManagerView &TAuthOverlay::EmulationAuthView()
{
    MakePanel();
    return *FEmulationAuthView;
}

TVKAPISignupDataView &TAuthOverlay::SignupView()
{
    MakePanel();
    return *FSignupView;
}

TCaptchaManagerView &TAuthOverlay::CaptchaView()
{
    MakeCaptchaPanel();
    return *FCaptchaView;
}

void TAuthOverlay::MakePanel()
{
    if (FPanel)
        return;
    FPanel = new TAuthSignupPanel(FWindow);
    // Made late, it still lies under the notes: a new child would lie on top.
    FPanel->stackUnder(FNote);
    FAuthView = new TVKAPIAuthManagerView(this, *FPanel);
    FEmulationAuthView = new TVKEmulationAuthManagerView(this, *FPanel);
    FEmulationAuthView->SetAuthManager(FEmulationManager.AuthManager());
    if (std::exchange(FCheckUnderWay, false))
        FEmulationAuthView->CheckStarted();
    FEmulationAuthView->OnShowRequest = [this] {
        FAuthView->SelectAuthTab();
        ShowPanel();
    };
    FEmulationAuthView->OnHideRequest = [this] { HidePanel(); };
    FSignupView = new TVKAPISignupDataView(this, *FPanel);
    FSignupView->SetData(FAPIManager.AuthManager().SignupData());
    FSignupView->OnAccountCreated = [this](const QString &Phone) { FEmulationAuthView->ShowSignedUp(Phone); };
    PanelLanguageChanged();
}

void TAuthOverlay::MakeCaptchaPanel()
{
    if (FCaptchaPanel)
        return;
    FCaptchaPanel = new TCaptchaPanel(FWindow);
    FCaptchaPanel->stackUnder(FNote);
    FCaptchaView = new TCaptchaManagerView(this, *FCaptchaPanel);
    FCaptchaView->SetAPICaptchaManager(FAPIManager.CaptchaManager(), FAPIManager.RequestManager());
    FCaptchaView->SetEmulationCaptchaManager(FEmulationManager.CaptchaManager(), FEmulationManager.AuthManager());
    FCaptchaView->OnEmulationCaptchaLeft = [this] {
        if (FEmulationAuthView)
            FEmulationAuthView->StopIndicators();
    };
    FCaptchaView->LanguageChanged();
}

void TAuthOverlay::ShowPanel()
{
    FPanel->setGeometry(FWindow->rect());
    SetBehindEnabled(false);
    FPanel->show();
    FPanel->raise();
    // The header strip stays usable over the veil: its settings button is
    // the only way to another language before anyone signs in.
    FHeader->raise();
    // A captcha asked meanwhile stays in front of the form it belongs to.
    if (FCaptchaPanel && !FCaptchaPanel->isHidden())
        FCaptchaPanel->raise();
    // A note of what just happened (a logout that could not be stored) is
    // read over the form.
    FNote->raise();
}

void TAuthOverlay::HidePanel()
{
    FPanel->hide();
    SetBehindEnabled(true);
}

void TAuthOverlay::SetBehindEnabled(bool Value)
{
    for (QWidget *child : FWindow->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != FPanel && child != FCaptchaPanel && child != FHeader && child != FNote && !child->isWindow())
            child->setEnabled(Value);
}

bool TAuthOverlay::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FWindow && Event->type() == QEvent::Resize)
        for (QWidget *panel : {static_cast<QWidget *>(FPanel), static_cast<QWidget *>(FCaptchaPanel)})
            if (panel)
                panel->setGeometry(FWindow->rect());
    return QObject::eventFilter(Watched, Event);
}
