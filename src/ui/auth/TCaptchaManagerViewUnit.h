#pragma once

#include <QObject>

#include <functional>

class TCaptchaPanel;
class TPlaceholderEditWrapper;
class TVKAPICaptchaManager;
class TVKAPIRequestManager;
class TVKEmulationAuthManager;
class TVKEmulationCaptchaManager;

// Shows the captcha of either client on the one captcha overlay and sends the
// answer to the client whose captcha is shown: the VK API's to its request
// queue, the web sign-in's as a new login. An answer never reaches a client
// that did not ask. The overlay holds the clients' captcha requests and
// passes them on to Show.
class TCaptchaManagerView : public QObject
{
public:
    enum TAsker { caNone, caVKAPI, caVKEmulation };

    TCaptchaManagerView(QObject *AOwner, TCaptchaPanel &APanel);

    void SetAPICaptchaManager(TVKAPICaptchaManager &ACaptchaManager, TVKAPIRequestManager &ARequestManager);
    void SetEmulationCaptchaManager(TVKEmulationCaptchaManager &ACaptchaManager, TVKEmulationAuthManager &AAuthManager);

    // Shows the captcha AAsker's client asks for.
    void Show(TAsker AAsker);
    TAsker Asker() const { return FAsker; }
    TPlaceholderEditWrapper &CaptchaEdit() const { return *FCaptchaEdit; }
    void Hide();
    // Hides the overlay if it shows the VK API's captcha.
    void HideAPICaptcha();
    void LanguageChanged();

    // The user left the web sign-in's captcha unanswered.
    std::function<void()> OnEmulationCaptchaLeft;

private:
    void EnterButtonClick();
    void Leave();
    // Tells Asker its captcha will not be answered.
    void GiveUp(TAsker Asker);

    TCaptchaPanel &FSurface;
    TPlaceholderEditWrapper *FCaptchaEdit;
    TVKAPICaptchaManager *FAPICaptchaManager = nullptr;
    TVKAPIRequestManager *FAPIRequestManager = nullptr;
    TVKEmulationCaptchaManager *FEmulationCaptchaManager = nullptr;
    TVKEmulationAuthManager *FEmulationAuthManager = nullptr;
    // The manager whose captcha the overlay shows now.
    TAsker FAsker = caNone;
};
