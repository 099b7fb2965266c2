/*
 * Answers a small set of VK API calls from fixed data: users.get on one server, the three sign-up
 * relay methods on another, and captcha pictures on both. Every handler holds the one TApiState
 * lock for the whole call, so captchas, waiting sign-ups, used phones and the failure counter
 * change one request at a time. A relay request must pass CheckRelayRequest before it reaches
 * Signup or Confirm. auth.signup hands out a sid, and auth.confirm then needs the code and the
 * same password for that phone. Captchas asked by PassCaptcha are drawn by /captcha.php and used
 * up by the next answer that names them.
 */
#include "standin/ApiHandlers.h"

#include "standin/CaptchaImage.h"
#include "standin/SiteText.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <optional>

using namespace Qt::StringLiterals;

namespace Standin {

namespace {

// Relay requests must carry this number as client_id, compared as its decimal text; anything else
// gets error 15.
constexpr int CClientID = 3566047;
// Compared with QString length, so six characters of any script pass.
constexpr qsizetype CMinPasswordLength = 6;

// The TApiState constructor marks this number as taken, so auth.checkPhone and auth.signup answer
// 1004 for it from the start.
const QString CUsedPhone = u"+79990000001"_s;
// Refused with error 9 by every relay method, auth.confirm included, before the taken-number
// check.
const QString CFloodPhone = u"+79990000009"_s;
// On auth.signup, CCaptchaPhone is asked a captcha with a picture unless the request answers one;
// CBrokenCaptchaPhone is asked one whose /captcha.php answers 404.
const QString CCaptchaPhone = u"+79990000014"_s;
const QString CBrokenCaptchaPhone = u"+79990000404"_s;

struct TUser
{
    int ID;
    QString FirstName;
    QString LastName;
};

// 1004 answers only with the access token; 1014 and 1404 ask a captcha every
// time (1404's picture is missing); 1009 meets flood control.
const TUser CUsers[] = {{1001, u"Ivan"_s, u"Petrov"_s}, {1002, u"Анна"_s, u"Смирнова"_s},
    {1003, u"Oleg"_s, u"Sokolov"_s}, {1004, u"Token"_s, u"Holder"_s}, {1014, u"Captcha"_s, u"Keeper"_s}};

// The body is set with its byte count, and the content type names the UTF-8 that QJsonDocument
// writes.
void Send(httplib::Response &Response, const QJsonObject &Answer)
{
    const QByteArray text = QJsonDocument(Answer).toJson(QJsonDocument::Compact);
    Response.set_content(text.constData(), std::size_t(text.size()), "application/json; charset=utf-8");
}

void SendResponse(httplib::Response &Response, const QJsonValue &Value)
{
    Send(Response, {{u"response"_s, Value}});
}

// VK's error object: the method and the parameters it was called with (never a password).
QJsonObject Error(int Code, const QString &Message, const QString &Method, const TFields &Query)
{
    // request_params always opens with oauth=1 and the method, then echoes each query field in
    // query order; access_token is left out as well as password.
    QJsonArray params {QJsonObject {{u"key"_s, u"oauth"_s}, {u"value"_s, u"1"_s}},
        QJsonObject {{u"key"_s, u"method"_s}, {u"value"_s, Method}}};
    for (const auto &[name, value] : Query) {
        if (name != u"password" && name != u"access_token")
            params.append(QJsonObject {{u"key"_s, name}, {u"value"_s, value}});
    }
    return {{u"error_code"_s, Code}, {u"error_msg"_s, Message}, {u"request_params"_s, params}};
}

void SendError(httplib::Response &Response, const QJsonObject &ErrorObject)
{
    Send(Response, {{u"error"_s, ErrorObject}});
}

// Checks the captcha answer the request carries, if any. Without a right
// answer, asks a new captcha (error 14) and returns false.
bool PassCaptcha(TApiState &State, const QString &Origin, bool WithPicture, const QString &Method, const TFields &Query,
    httplib::Response &Response)
{
    // With an empty sid no solving is tried and a new captcha goes out at once.
    const QString sid = Field(Query, u"captcha_sid"_s);
    if (!sid.isEmpty() && State.SolveCaptcha(sid, Field(Query, u"captcha_key"_s)))
        return true;
    const QString newSid = State.IssueCaptcha(WithPicture);
    QJsonObject error = Error(14, u"Captcha needed"_s, Method, Query);
    error.insert(u"captcha_sid"_s, newSid);
    // The link is built on Origin, the host that asked, so the client fetches the picture from
    // that same server's /captcha.php.
    error.insert(u"captcha_img"_s, Origin + u"/captcha.php?sid="_s + newSid);
    SendError(Response, error);
    return false;
}

void AddCaptchaPictures(httplib::Server &Server, TApiState &State)
{
    // Only a sid that is still unanswered and was issued with a picture gets an image; an answered
    // sid, one asked for 1404 or the broken-captcha phone, or an unknown one answers 404.
    Server.Get("/captcha.php", [&State](const httplib::Request &Request, httplib::Response &Response) {
        const QString sid = Field(QueryFields(Request), u"sid"_s);
        std::lock_guard lock(State.Lock());
        if (!State.HasCaptchaPicture(sid)) {
            Response.status = 404;
            Response.set_content("no such captcha", "text/plain");
            return;
        }
        // The picture always shows CaptchaText; the sid's numeric value is handed to CaptchaPng
        // with it.
        const QByteArray image = CaptchaPng(TApiState::CaptchaText, sid.toULongLong());
        Response.set_content(image.constData(), std::size_t(image.size()), "image/png");
    });
}

void UsersGet(TApiState &State, const TApiOrigins &Origins, const TFields &Query, httplib::Response &Response)
{
    const QString method = u"users.get"_s;
    // Empty pieces are dropped, so ",," counts as missing and gives error 100.
    const QStringList ids = Field(Query, u"user_ids"_s).split(u',', Qt::SkipEmptyParts);
    if (ids.isEmpty())
        return SendError(Response,
            Error(100, u"One of the parameters specified was missing or invalid: user_ids is undefined"_s, method,
                Query));
    // Comes after the parameter check, so a request without user_ids never uses up one of the
    // planned failures.
    if (State.FailUserName())
        return SendError(Response, Error(10, u"Internal server error"_s, method, Query));
    QJsonArray users;
    // Ids are handled in order and the first one that fails decides the whole answer: "1001,1009"
    // returns only the flood error, no users. Text that is not a number parses as 0 and ends as
    // error 113.
    for (const QString &text : ids) {
        const int id = text.trimmed().toInt();
        if (id == 1009)
            return SendError(Response, Error(9, u"Flood control"_s, method, Query));
        // Each captcha id needs its own answer: for "1014,1404" the first solve erases the sid, so
        // 1404 finds it gone and asks a new captcha.
        if ((id == 1014 || id == 1404) && !PassCaptcha(State, Origins.API, id == 1014, method, Query, Response))
            return;
        // Only 1004 needs the token, and it is checked after any captcha in the same request.
        if (id == 1004 && Field(Query, u"access_token"_s) != TApiState::AccessToken)
            return SendError(
                Response, Error(5, u"User authorization failed: no access_token passed."_s, method, Query));
        const auto user
            = std::find_if(std::begin(CUsers), std::end(CUsers), [id](const TUser &u) { return u.ID == id; });
        if (user == std::end(CUsers))
            return SendError(Response, Error(113, u"Invalid user id"_s, method, Query));
        users.append(
            QJsonObject {{u"id"_s, user->ID}, {u"first_name"_s, user->FirstName}, {u"last_name"_s, user->LastName}});
    }
    SendResponse(Response, users);
}

// The checks every relay method makes first; false when it already answered.
bool CheckRelayRequest(TApiState &State, const QString &Method, const TFields &Query, httplib::Response &Response)
{
    // The checks run in a fixed order and the first failure answers: client id, missing phone,
    // phone format, flood number, then a taken number.
    if (Field(Query, u"client_id"_s) != QString::number(CClientID)) {
        SendError(Response, Error(15, u"Access denied: this application may not sign up users"_s, Method, Query));
        return false;
    }
    const QString phone = Field(Query, u"phone"_s);
    if (phone.isEmpty()) {
        SendError(Response,
            Error(100, u"One of the parameters specified was missing or invalid: phone is undefined"_s, Method, Query));
        return false;
    }
    // An optional plus and 10 to 15 digits, nothing else: "+79990000001" passes, "8 999 000" gets
    // error 1000.
    static const QRegularExpression pattern(u"^\\+?[0-9]{10,15}$"_s);
    if (!pattern.match(phone).hasMatch()) {
        SendError(Response, Error(1000, u"Invalid phone number"_s, Method, Query));
        return false;
    }
    if (phone == CFloodPhone) {
        SendError(Response, Error(9, u"Flood control: too much sign-ups from this number"_s, Method, Query));
        return false;
    }
    // auth.confirm skips the taken check, so it reaches Confirm for any well-formed number that is
    // not the flood one.
    if (Method != u"auth.confirm" && State.IsPhoneUsed(phone)) {
        SendError(Response, Error(1004, u"This phone number is used by another user"_s, Method, Query));
        return false;
    }
    return true;
}

void Signup(TApiState &State, const TApiOrigins &Origins, const TFields &Query, httplib::Response &Response)
{
    const QString method = u"auth.signup"_s;
    const QString phone = Field(Query, u"phone"_s);
    const QString sid = Field(Query, u"sid"_s);
    if (!sid.isEmpty()) {
        // The code again, by SMS or call, for a sign-up that waits.
        const TApiState::TSignup *signup = State.FindSignup(phone);
        // The resend answers only when a sign-up waits for this phone with the same sid, and
        // echoes that sid; the state does not change.
        if (!signup || signup->SID != sid)
            return SendError(
                Response, Error(100, u"One of the parameters specified was missing or invalid: sid"_s, method, Query));
        return SendResponse(Response, QJsonObject {{u"sid"_s, sid}});
    }
    // Names that are blank after trimming count as missing; their text is not stored.
    if (Field(Query, u"first_name"_s).trimmed().isEmpty() || Field(Query, u"last_name"_s).trimmed().isEmpty())
        return SendError(
            Response, Error(100, u"One of the parameters specified was missing or invalid: name"_s, method, Query));
    const QString password = Field(Query, u"password"_s);
    if (password.length() < CMinPasswordLength)
        return SendError(Response,
            Error(100, u"One of the parameters specified was missing or invalid: password is too short"_s, method,
                Query));
    if ((phone == CCaptchaPhone || phone == CBrokenCaptchaPhone)
        && !PassCaptcha(State, Origins.Relay, phone == CCaptchaPhone, method, Query, Response))
        return;
    // StartSignup replaces any sign-up already waiting for the phone, so an older sid no longer
    // passes a resend.
    SendResponse(Response, QJsonObject {{u"sid"_s, State.StartSignup(phone, password)}});
}

void Confirm(TApiState &State, const TFields &Query, httplib::Response &Response)
{
    const QString method = u"auth.confirm"_s;
    const QString phone = Field(Query, u"phone"_s);
    const TApiState::TSignup *signup = State.FindSignup(phone);
    if (!signup)
        return SendError(Response,
            Error(100, u"One of the parameters specified was missing or invalid: no sign-up for this phone"_s, method,
                Query));
    // A wrong code leaves the sign-up in place so the client may try again; a wrong password below
    // drops it, and a new auth.signup is needed.
    if (Field(Query, u"code"_s) != TApiState::ConfirmationCode)
        return SendError(Response, Error(1110, u"Incorrect code"_s, method, Query));
    if (Field(Query, u"password"_s) != signup->Password) {
        State.DropSignup(phone);
        return SendError(Response, Error(1111, u"Invalid password"_s, method, Query));
    }
    // CompleteSignup erases the sign-up and takes the phone, so a repeated confirm gets error 100
    // and later sign-ups on it get 1004.
    SendResponse(Response, QJsonObject {{u"success"_s, 1}, {u"uid"_s, State.CompleteSignup(phone)}});
}

} // namespace

TApiState::TApiState(int FailingUserNames) :
      FNextCaptcha(QRandomGenerator::global()->bounded(100000000u, 900000000u)), FFailingUserNames(FailingUserNames)
{
    FUsedPhones.insert(CUsedPhone);
}

bool TApiState::FailUserName()
{
    // Counts down to zero: with FailingUserNames = 2 the first two users.get calls fail and the
    // third goes through.
    if (FFailingUserNames == 0)
        return false;
    --FFailingUserNames;
    return true;
}

QString TApiState::IssueCaptcha(bool WithPicture)
{
    // Pre-increment, so the first sid is one above the start; the flag decides whether
    // /captcha.php will draw it.
    const QString sid = QString::number(++FNextCaptcha);
    FCaptchas[sid] = WithPicture;
    return sid;
}

bool TApiState::HasCaptchaPicture(const QString &Sid) const
{
    const auto captcha = FCaptchas.find(Sid);
    return captcha != FCaptchas.end() && captcha->second;
}

bool TApiState::SolveCaptcha(const QString &Sid, const QString &Key)
{
    // erase runs first, so the sid is gone even when Key is wrong; an unknown sid gives false.
    return FCaptchas.erase(Sid) > 0 && Key == CaptchaText;
}

bool TApiState::IsPhoneUsed(const QString &Phone) const
{
    return FUsedPhones.count(Phone) > 0;
}

QString TApiState::StartSignup(const QString &Phone, const QString &Password)
{
    const QString sid = RandomToken(8);
    FSignups[Phone] = {sid, Password};
    return sid;
}

const TApiState::TSignup *TApiState::FindSignup(const QString &Phone) const
{
    const auto signup = FSignups.find(Phone);
    // The pointer is into the map and holds only until that phone's entry is erased or replaced.
    return signup == FSignups.end() ? nullptr : &signup->second;
}

void TApiState::DropSignup(const QString &Phone)
{
    FSignups.erase(Phone);
}

int TApiState::CompleteSignup(const QString &Phone)
{
    FSignups.erase(Phone);
    FUsedPhones.insert(Phone);
    // Account ids go out from 5001 upwards, one per confirmed sign-up.
    return FNextUserID++;
}

void AddAPIHandlers(httplib::Server &Server, TApiState &State, const TApiOrigins &Origins)
{
    // Origins is captured by reference and read at request time, so it must outlive the server and
    // may be filled in after this call.
    Server.Get("/method/users.get", [&State, &Origins](const httplib::Request &Request, httplib::Response &Response) {
        std::lock_guard lock(State.Lock());
        UsersGet(State, Origins, QueryFields(Request), Response);
    });
    // The API server's own captcha route; captcha_img links from users.get point here.
    AddCaptchaPictures(Server, State);
}

void AddRelayHandlers(httplib::Server &Server, TApiState &State, const TApiOrigins &Origins)
{
    // Each method as a GET with its query or as a POST of a form, which keeps
    // the password out of the URL; the fields of both count.
    const auto serve = [&Server](const std::string &Path, const httplib::Server::Handler &Handler) {
        Server.Get(Path, Handler);
        Server.Post(Path, Handler);
    };
    serve("/vk/auth.checkPhone", [&State](const httplib::Request &Request, httplib::Response &Response) {
        // Fields are parsed before the lock is taken; only the state work is serialised.
        const TFields fields = RequestFields(Request);
        std::lock_guard lock(State.Lock());
        // auth.checkPhone answers 1 once the shared checks pass and changes nothing.
        if (CheckRelayRequest(State, u"auth.checkPhone"_s, fields, Response))
            SendResponse(Response, 1);
    });
    serve("/vk/auth.signup", [&State, &Origins](const httplib::Request &Request, httplib::Response &Response) {
        const TFields fields = RequestFields(Request);
        std::lock_guard lock(State.Lock());
        if (CheckRelayRequest(State, u"auth.signup"_s, fields, Response))
            Signup(State, Origins, fields, Response);
    });
    serve("/vk/auth.confirm", [&State](const httplib::Request &Request, httplib::Response &Response) {
        const TFields fields = RequestFields(Request);
        std::lock_guard lock(State.Lock());
        if (CheckRelayRequest(State, u"auth.confirm"_s, fields, Response))
            Confirm(State, fields, Response);
    });
    // The relay's captcha route, drawing sids asked by auth.signup from the same TApiState.
    AddCaptchaPictures(Server, State);
}

} // namespace Standin
