#pragma once

#include <QObject>

#include <cstdint>

class QWidget;
class TAuthSignupPanel;
class TCaptchaManagerView;
class TCaptchaPanel;
class TVKAPIAuthManagerView;
class TVKAPIManager;
class TVKAPISignupDataView;
class TVKEmulationAuthManagerView;
class TVKEmulationManager;

// The account overlays of a window: the sign-in and sign-up overlay and the
// captcha overlay, both over the whole of the window's client area, with the
// views that bind them to the web sign-in, the VK API's captcha and the
// sign-up model. With a stored session that checks fine none of them shows,
// so each overlay and its views are made on the first event or call that
// needs them; the clients' events are the overlay's from the start.
class TAuthOverlay : public QObject
{
public:
    // AHeader (a child of AWindow) stays usable under the overlay; the rest
    // of the window is out of reach of the pointer and the Tab key. ANote
    // (the window's notes) stays in front of the overlays.
    TAuthOverlay(QWidget *AWindow, QWidget *AHeader, QWidget *ANote, TVKEmulationManager &AEmulationManager,
        TVKAPIManager &AAPIManager);
    ~TAuthOverlay() override;

    // Checks the stored session; the overlay shows when a password is needed
    // or the check failed.
    void Authorize();
    // After a logout: the login page again, the password emptied, the VK
    // API's captcha gone; then the check of the (now empty) session.
    void LoggedOut();
    void LanguageChanged();
    bool IsShown() const;

    // Each makes its overlay if it is not made yet.
    TAuthSignupPanel &Panel();
    TCaptchaPanel &CaptchaPanel();
    TVKEmulationAuthManagerView &EmulationAuthView();
    TVKAPISignupDataView &SignupView();
    TCaptchaManagerView &CaptchaView();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void MakePanel();
    void MakeCaptchaPanel();
    void PanelLanguageChanged();
    void ShowPanel();
    void HidePanel();
    void SetBehindEnabled(bool Value);

    QWidget *FWindow;
    QWidget *FHeader;
    QWidget *FNote;
    TVKEmulationManager &FEmulationManager;
    TVKAPIManager &FAPIManager;
    std::uint64_t FAuthSuccessHandler = 0;
    // The check of the stored session runs and no sign-in view was there to
    // start it: the view made for its outcome is told.
    bool FCheckUnderWay = false;
    TAuthSignupPanel *FPanel = nullptr;
    TCaptchaPanel *FCaptchaPanel = nullptr;
    TVKAPIAuthManagerView *FAuthView = nullptr;
    TVKEmulationAuthManagerView *FEmulationAuthView = nullptr;
    TVKAPISignupDataView *FSignupView = nullptr;
    TCaptchaManagerView *FCaptchaView = nullptr;
};
