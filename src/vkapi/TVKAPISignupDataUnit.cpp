/*
 * Drives a two-stage phone sign-up against the VK relay. The form setters notify only on a real
 * change, and those notifications either re-judge the password, its confirmation and the code, or
 * start a phone check. Signup queues a sign-up request once the phone, password and confirmation
 * pass; its answer stores the session and moves to the confirmation stage. Confirm then queues the
 * code check, and its success returns to the sign-up stage. The phone check and the code resend
 * are separate blocks that reach the shared request queue through the sign-up data, each under its
 * own operation ID, and RequestsDropped resets the states their lost requests would have settled.
 */
#include "vkapi/TVKAPISignupDataUnit.h"

#include "vkapi/TVKAPIAuthConfirmResponseParserUnit.h"
#include "vkapi/TVKAPIAuthManagerUnit.h"
#include "vkapi/TVKAPIAuthSignupResponseParserUnit.h"
#include "vkapi/TVKAPIManagerUnit.h"
#include "vkapi/TVKAPIRequestFactoryUnit.h"
#include "vkapi/TVKAPIRequestInvokerUnit.h"
#include "vkapi/TVKAPIRequestManagerUnit.h"

namespace {

// Passwords shorter than this are judged psTooShort, so a length of 5 is refused and a length of 6
// is accepted.
constexpr qsizetype CMinPasswordLength = 6;

// Stores Value in Field and fires Changed only when it differs.
void SetNotifying(QString &Field, const QString &Value, const TNotifyEvent &Changed, TObject *Sender)
{
    // Comparing first stops a setter called with the current value from firing its event, so
    // retyping the same phone starts no second check.
    if (Field == Value)
        return;
    Field = Value;
    if (Changed)
        Changed(Sender);
}

void Fire(const TNotifyEvent &Event, TObject *Sender)
{
    if (Event)
        Event(Sender);
}

// The parser's code of a failed answer, or vkOK for a failed exchange.
std::uint8_t ParserCode(const TAPIRequestInvoker &Invoker)
{
    return Invoker.Result().ResultCode == irParserFailed && Invoker.APIResult() ? Invoker.APIResult()->ResultCode
                                                                                : std::uint8_t(vkOK);
}

// Builds one sign-up request for both the first try and a resend. The first try passes no voice
// and an empty SID; a resend passes the confirmation form's Voice flag and the current session.
std::unique_ptr<TAPIRequest> SignupRequest(const TVKAPISignupFormData &Form, bool Voice, const QString &SID)
{
    return TVKAPIRequestFactory::ConstructAuthSignupRequest(
        Form.FirstName, Form.LastName, CVKSignupClientID, Form.Phone(), Form.Password(), Voice, Form.Sex, SID);
}

} // namespace

void TVKAPISignupFormData::SetPhone(const QString &Value)
{
    SetNotifying(FPhone, Value, OnPhoneChanged, this);
}

void TVKAPISignupFormData::SetPassword(const QString &Value)
{
    SetNotifying(FPassword, Value, OnPasswordChanged, this);
}

void TVKAPISignupFormData::SetPasswordConfirmation(const QString &Value)
{
    SetNotifying(FPasswordConfirmation, Value, OnPasswordConfirmationChanged, this);
}

void TVKAPIConfirmFormData::SetAuthCode(const QString &Value)
{
    SetNotifying(FAuthCode, Value, OnAuthCodeChanged, this);
}

TVKAPIPhoneCheckData::TVKAPIPhoneCheckData(TVKAPISignupData &ASignupData) :
      FSignupData(ASignupData), FCheckPhoneOperationID(NewVKOperationID())
{
}

void TVKAPIPhoneCheckData::CheckPhone(const QString &APhone)
{
    // The number is remembered before queuing, so a repeated change to the same value queues
    // nothing; PhoneChecked (on failure) and CheckDropped clear it so that number can be checked
    // again.
    if (APhone.isEmpty() || APhone == FPhone)
        return;
    FPhone = APhone;
    FSignupData.RequestManager().Add(FCheckPhoneOperationID,
        std::make_unique<TAPIRequestData>(InvokerClass<TVKAPIRequestInvoker>(),
            TVKAPIRequestFactory::ConstructAuthCheckPhoneRequest(APhone, CVKSignupClientID), nullptr,
            [this](TObject *Sender) { PhoneChecked(Sender); }));
}

void TVKAPIPhoneCheckData::PhoneChecked(TObject *Sender)
{
    const auto &invoker = SenderAs<const TAPIRequestInvoker>(Sender);
    // Any answer the cases below do not match, including a parser failure with another code, ends
    // as mdsServiceError.
    std::uint8_t state = mdsServiceError;
    switch (invoker.Result().ResultCode) {
    case irOK:
        state = mdsPhoneValid;
        break;
    case irHTTPFailed:
        state = mdsRequestFailed;
        break;
    case irParserFailed:
        switch (ParserCode(invoker)) {
        case vkPhoneUsed:
            state = mdsPhoneUsed;
            break;
        case vkPhoneInvalid:
            state = mdsPhoneIncorrect;
            break;
        }
        break;
    }
    // A failure judged nothing: the same number may be checked again.
    if (state == mdsRequestFailed || state == mdsServiceError)
        FPhone.clear();
    SetState(state);
}

void TVKAPIPhoneCheckData::CheckDropped()
{
    // Without this, a number whose check was dropped would be skipped by CheckPhone as the one
    // checked last.
    FPhone.clear();
}

TVKAPIRepeatCodeData::TVKAPIRepeatCodeData(TVKAPISignupData &ASignupData) :
      FSignupData(ASignupData), FRepeatCodeOperationID(NewVKOperationID())
{
}

void TVKAPIRepeatCodeData::RepeatCode()
{
    // A resend needs the session of an accepted sign-up, which exists only in the confirmation
    // stage.
    if (FSignupData.Stage() != ssConfirm)
        return;
    FSignupData.RequestManager().Add(FRepeatCodeOperationID,
        std::make_unique<TAPIRequestData>(InvokerClass<TVKAPIAuthSignupRequestInvoker>(),
            SignupRequest(FSignupData.SignupFormData(), FSignupData.ConfirmFormData().Voice, FSignupData.SID()),
            nullptr, [this](TObject *Sender) { CodeRepeated(Sender); }));
    SetState(mdsLoading);
}

void TVKAPIRepeatCodeData::CodeRepeated(TObject *Sender)
{
    // The session the answer names is not taken: the first one stays valid.
    SetState(SenderAs<const TAPIRequestInvoker>(Sender).Result().ResultCode == irOK ? mdsLoaded : mdsServiceError);
}

TVKAPISignupData::TVKAPISignupData(TVKAPIAuthManager &AAuthManager) :
      FAuthManager(AAuthManager), FSignupOperationID(NewVKOperationID()), FConfirmOperationID(NewVKOperationID()),
      FSignupFormData(std::make_unique<TVKAPISignupFormData>()),
      FConfirmFormData(std::make_unique<TVKAPIConfirmFormData>())
{
    // Each form change is routed here: a phone change starts a check, and a password, confirmation
    // or code change re-judges that field.
    FSignupFormData->OnPhoneChanged = [this](TObject *) { FPhoneCheckData->CheckPhone(FSignupFormData->Phone()); };
    FSignupFormData->OnPasswordChanged = [this](TObject *) { PasswordChanged(); };
    FSignupFormData->OnPasswordConfirmationChanged = [this](TObject *) { PasswordConfirmationChanged(); };
    FConfirmFormData->OnAuthCodeChanged = [this](TObject *) { AuthCodeChanged(); };
    FPhoneCheckData = std::make_unique<TVKAPIPhoneCheckData>(*this);
    FRepeatCodeData = std::make_unique<TVKAPIRepeatCodeData>(*this);
    // Starting from ssUninitialized, this fires OnStageChanged once and leaves the session empty.
    SetStage(ssSignup);
    SetState(mdsReady);
}

TVKAPISignupData::~TVKAPISignupData() = default;

TVKAPIRequestManager &TVKAPISignupData::RequestManager() const
{
    return FAuthManager.APIManager().RequestManager();
}

void TVKAPISignupData::SetStage(TSignupStage Value)
{
    if (Value == FStage)
        return;
    FStage = Value;
    // Returning to sign-up forgets the session, so a later resend or confirmation cannot reuse it.
    if (FStage == ssSignup)
        FSID.clear();
    Fire(OnStageChanged, this);
}

void TVKAPISignupData::SetJudgement(
    std::uint8_t &Field, std::uint8_t Value, const TNotifyEvent &Changed, TObject *Sender)
{
    if (Field == Value)
        return;
    Field = Value;
    Fire(Changed, Sender);
}

void TVKAPISignupData::PasswordChanged()
{
    // Example: 0 characters gives psEmpty, 4 gives psTooShort, and 6 or more gives psAcceptable.
    const qsizetype length = FSignupFormData->Password().length();
    SetJudgement(FPasswordState,
        length == 0                       ? psEmpty
            : length < CMinPasswordLength ? psTooShort
                                          : psAcceptable,
        OnPasswordStateChanged, this);
    // The confirmation's judgement depends on the password, so it is redone whenever a
    // confirmation has been typed; an empty one stays pcsNotJudged in any case.
    if (!FSignupFormData->PasswordConfirmation().isEmpty())
        PasswordConfirmationChanged();
}

void TVKAPISignupData::PasswordConfirmationChanged()
{
    // An empty confirmation confirms nothing, not even an empty password.
    const QString &confirmation = FSignupFormData->PasswordConfirmation();
    SetJudgement(FPasswordConfirmationState,
        confirmation.isEmpty()                            ? pcsNotJudged
            : confirmation == FSignupFormData->Password() ? pcsEqual
                                                          : pcsDifferent,
        OnPasswordConfirmationStateChanged, this);
}

void TVKAPISignupData::AuthCodeChanged()
{
    SetJudgement(
        FAuthCodeState, FConfirmFormData->AuthCode().isEmpty() ? acsEmpty : acsFilled, OnAuthCodeStateChanged, this);
}

void TVKAPISignupData::Signup()
{
    if (FStage != ssSignup)
        return;
    TVKAPIPhoneCheckData &phoneCheck = *FPhoneCheckData;
    // A sign-up tried before any check has run marks the phone as not checked (mdsCleared), and
    // the test below then refuses it.
    if (phoneCheck.State() == mdsInitial)
        phoneCheck.SetState(mdsCleared);
    // An untouched password field is judged empty here, so its state shows why it is refused.
    if (FPasswordState == psNotJudged)
        SetJudgement(FPasswordState, psEmpty, OnPasswordStateChanged, this);

    // A check still running, or one that could not be made, does not hold
    // the sign-up back; an empty number does, whatever was checked before.
    const std::uint8_t phoneState = phoneCheck.State();
    const bool phoneRefused = FSignupFormData->Phone().isEmpty() || phoneState == mdsCleared
        || phoneState == mdsPhoneUsed || phoneState == mdsPhoneIncorrect;
    const bool passwordRefused = FPasswordState != psAcceptable;
    const bool confirmationRefused = FPasswordConfirmationState != pcsEqual;
    // Each refused field gets its own warning before returning, so all of them show on one try
    // rather than one per try.
    if (phoneRefused || passwordRefused || confirmationRefused) {
        if (phoneRefused)
            Fire(OnPhoneWarning, this);
        if (passwordRefused)
            Fire(OnPasswordWarning, this);
        if (confirmationRefused)
            Fire(OnPasswordConfirmationWarning, this);
        return;
    }
    // The first sign-up asks for an SMS (no voice) and carries no session.
    RequestManager().Add(FSignupOperationID,
        std::make_unique<TAPIRequestData>(InvokerClass<TVKAPIAuthSignupRequestInvoker>(),
            SignupRequest(*FSignupFormData, false, {}), nullptr, [this](TObject *Sender) { SignedUp(Sender); }));
    SetState(mdsLoading);
}

void TVKAPISignupData::SignedUp(TObject *Sender)
{
    const auto &invoker = SenderAs<const TVKAPIAuthSignupRequestInvoker>(Sender);
    // A failed exchange or an answer without a parsed result leaves the stage unchanged.
    if (invoker.Result().ResultCode != irOK || !invoker.GetAPIResult()) {
        SetState(mdsServiceError);
        return;
    }
    // The session is stored before the stage changes, so OnStageChanged listeners can already read
    // SID. Going through mdsLoaded and then mdsReady lets listeners see the request end before the
    // confirmation form awaits input.
    SetState(mdsLoaded);
    FSID = invoker.GetAPIResult()->SID;
    SetStage(ssConfirm);
    SetState(mdsReady);
}

void TVKAPISignupData::Confirm()
{
    if (FStage != ssConfirm)
        return;
    // An untouched code field is judged empty, so the warning below has a state to show.
    if (FAuthCodeState == acsNotJudged)
        SetJudgement(FAuthCodeState, acsEmpty, OnAuthCodeStateChanged, this);
    if (FAuthCodeState != acsFilled) {
        Fire(OnAuthCodeWarning, this);
        return;
    }
    RequestManager().Add(FConfirmOperationID,
        std::make_unique<TAPIRequestData>(InvokerClass<TVKAPIAuthConfirmRequestInvoker>(),
            TVKAPIRequestFactory::ConstructAuthConfirmRequest(
                CVKSignupClientID, FSignupFormData->Phone(), FConfirmFormData->AuthCode(), FSignupFormData->Password()),
            nullptr, [this](TObject *Sender) { Confirmed(Sender); }));
    SetState(mdsLoading);
}

void TVKAPISignupData::Confirmed(TObject *Sender)
{
    const auto &invoker = SenderAs<const TVKAPIAuthConfirmRequestInvoker>(Sender);
    // Success needs a good exchange, a parsed result and its Success flag; any other answer goes
    // to the code switch below.
    if (invoker.Result().ResultCode == irOK && invoker.GetAPIResult() && invoker.GetAPIResult()->Success) {
        SetState(mdsLoaded);
        SetStage(ssSignup);
        SetState(mdsReady);
        Fire(OnAccountCreated, this);
        return;
    }
    switch (ParserCode(invoker)) {
    case vkWrongCode:
        SetState(mdsIncorrectAuthCode);
        break;
    // An expired sign-up cannot be confirmed any more, so the form returns to the sign-up stage,
    // which also drops the session.
    case vkSignupExpired:
        SetStage(ssSignup);
        SetState(mdsIncorrectPassword);
        break;
    default:
        SetState(mdsServiceError);
    }
}

void TVKAPISignupData::RepeatCode()
{
    FRepeatCodeData->RepeatCode();
}

void TVKAPISignupData::NewSignup()
{
    // Only the confirmation stage can be left. This runs the same loaded-then-ready sequence as a
    // confirmed account, and SetStage forgets the session.
    if (FStage != ssConfirm)
        return;
    SetState(mdsLoaded);
    SetStage(ssSignup);
    SetState(mdsReady);
}

void TVKAPISignupData::ClearPasswords()
{
    FSignupFormData->SetPassword(QString());
    FSignupFormData->SetPasswordConfirmation(QString());
    // The setters above have already re-judged the fields to psEmpty and pcsNotJudged; this call
    // puts the password back to psNotJudged, so the next Signup judges the empty field afresh.
    SetJudgement(FPasswordState, psNotJudged, OnPasswordStateChanged, this);
    SetJudgement(FPasswordConfirmationState, pcsNotJudged, OnPasswordConfirmationStateChanged, this);
}

void TVKAPISignupData::RequestsDropped()
{
    FPhoneCheckData->CheckDropped();
    // A sign-up or confirmation that will never answer returns the form to input, and a resend in
    // flight becomes mdsCleared.
    if (State() == mdsLoading)
        SetState(mdsReady);
    if (FRepeatCodeData->State() == mdsLoading)
        FRepeatCodeData->SetState(mdsCleared);
}
