/*
 * Puts one client's captcha on the shared overlay and routes the typed answer back to that client,
 * with FAsker recording whose captcha is up. Show reads the image from the asker's captcha
 * manager, so the matching Set call must come first, since both pointers start null. Enter in the
 * field or on the button sends the answer, while Escape on the panel leaves and gives the asker
 * up. Hide and HideAPICaptcha only put the overlay away and tell no one.
 */
#include "ui/auth/TCaptchaManagerViewUnit.h"

#include "app/application/ApplicationUnit.h"
#include "ui/auth/TCaptchaPanelUnit.h"
#include "ui/auth/TPlaceholderEditWrapperUnit.h"
#include "vkapi/TVKAPICaptchaManagerUnit.h"
#include "vkapi/TVKAPIRequestManagerUnit.h"
#include "vkweb/TVKEmulationAuthManagerUnit.h"
#include "vkweb/TVKEmulationCaptchaManagerUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <utility>

TCaptchaManagerView::TCaptchaManagerView(QObject *AOwner, TCaptchaPanel &APanel) :
      QObject(AOwner), FSurface(APanel), FCaptchaEdit(new TPlaceholderEditWrapper(
                                             this, APanel.CaptchaEdit, QStringLiteral("CMVC_CaptchaEdit_Placeholder")))
{
    // The button and the field's Enter key lead to the same send.
    connect(APanel.EnterButton, &QPushButton::clicked, this, Application::Guarded([this] { EnterButtonClick(); }));
    FCaptchaEdit->OnEnter = [this](TPlaceholderEditWrapper *) { EnterButtonClick(); };
    connect(&APanel, &TCaptchaPanel::Escaped, this, Application::Guarded([this] { Leave(); }));
}

void TCaptchaManagerView::SetAPICaptchaManager(
    TVKAPICaptchaManager &ACaptchaManager, TVKAPIRequestManager &ARequestManager)
{
    FAPICaptchaManager = &ACaptchaManager;
    FAPIRequestManager = &ARequestManager;
}

void TCaptchaManagerView::SetEmulationCaptchaManager(
    TVKEmulationCaptchaManager &ACaptchaManager, TVKEmulationAuthManager &AAuthManager)
{
    FEmulationCaptchaManager = &ACaptchaManager;
    FEmulationAuthManager = &AAuthManager;
}

void TCaptchaManagerView::Show(TAsker AAsker)
{
    // Read from the asker's own manager before FAsker changes; for caVKAPI this needs
    // SetAPICaptchaManager to have been called.
    const QByteArray &image
        = AAsker == caVKAPI ? FAPICaptchaManager->CaptchaImageStream() : FEmulationCaptchaManager->CaptchaImageStream();
    // One captcha at a time: the other client's, if shown, is given up, so
    // its asker does not wait for ever. The same client's newer one replaces it.
    const TAsker shown = std::exchange(FAsker, AAsker);
    if (shown != caNone && shown != AAsker)
        GiveUp(shown);
    QPixmap picture;
    picture.loadFromData(image);
    FSurface.CaptchaImage->setPixmap(picture);
    // Sized in device-independent pixels, so a high-density image shows at its logical size; the
    // border rectangle is 2 larger, one pixel on each side.
    FSurface.CaptchaImage->setFixedSize(picture.deviceIndependentSize().toSize());
    FSurface.CaptchaImageBorderRectangle->setFixedSize(FSurface.CaptchaImage->size() + QSize(2, 2));
    FCaptchaEdit->SetText(QString());
    // Laid over the whole parent and raised above its other children.
    FSurface.setGeometry(FSurface.parentWidget()->rect());
    FSurface.show();
    FSurface.raise();
    FCaptchaEdit->SetFocus();
}

void TCaptchaManagerView::EnterButtonClick()
{
    const QString answer = FCaptchaEdit->Text();
    // An empty answer only shakes the field: the overlay and FAsker stay as they were.
    if (answer.isEmpty()) {
        FCaptchaEdit->PerformWarningAnimation();
        return;
    }
    // FAsker is cleared before the answer goes out, so a new captcha asked while it is sent finds
    // nothing shown and gives nothing up.
    const TAsker asker = std::exchange(FAsker, caNone);
    FSurface.hide();
    // With caNone nothing is sent.
    if (asker == caVKAPI)
        FAPIRequestManager->InputCaptchaKey(FAPICaptchaManager->CaptchaSID(), answer);
    else if (asker == caVKEmulation)
        FEmulationAuthManager->ReloginWithCaptcha(FEmulationCaptchaManager->CaptchaSID(), answer);
}

// FAsker is cleared before GiveUp, so a Show called from the failure finds no captcha to give up
// again.
void TCaptchaManagerView::Leave()
{
    const TAsker asker = std::exchange(FAsker, caNone);
    FSurface.hide();
    GiveUp(asker);
}

void TCaptchaManagerView::GiveUp(TAsker Asker)
{
    // Whatever waits for the answer must not wait for ever.
    if (Asker == caVKAPI)
        FAPIRequestManager->InputCaptchaFailure(QStringLiteral("The captcha was not answered"));
    else if (Asker == caVKEmulation && OnEmulationCaptchaLeft)
        OnEmulationCaptchaLeft();
}

// Unlike Leave, this tells the asker nothing.
void TCaptchaManagerView::Hide()
{
    FAsker = caNone;
    FSurface.hide();
}

// Leaves a shown web sign-in captcha in place.
void TCaptchaManagerView::HideAPICaptcha()
{
    if (FAsker == caVKAPI)
        Hide();
}

void TCaptchaManagerView::LanguageChanged()
{
    FSurface.LanguageChanged();
    FCaptchaEdit->ReloadPlaceholder();
}
