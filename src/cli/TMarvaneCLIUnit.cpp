/*
 * Runs one command from the argument list against the site's web session, the VK API or Last.fm,
 * and prints tab-separated lines on standard output and messages on standard error. The managers
 * answer through callbacks, so AwaitAuth and Await spin local event loops until a callback records
 * an outcome or a watched state leaves loading; ReportAuth and NotifyAPI end those loops through
 * FAuthLoop and FAPILoop. Passwords, captcha answers and codes are read from standard input. Run
 * turns any ECLIError or std::exception into one message and exit status 1. The API manager, the
 * Last.fm manager and the saved tracks are made on first use.
 */
#include "cli/TMarvaneCLIUnit.h"

#include "app/helpers/TQelmPathManagerUnit.h"
#include "foundation/BaseTypesUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "foundation/TThreadedObjectsManagerUnit.h"
#include "lastfm/TLastFMAPIRequestManagerUnit.h"
#include "metadata/pages/TAlbumDataUnit.h"
#include "metadata/pages/TArtistDataUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "tracks/lists/TLocalAudioDataUnit.h"
#include "tracks/lists/TSavedTracksDataSetUnit.h"
#include "tracks/lists/TVKAudioDataUnit.h"
#include "vkapi/TVKAPIAuthManagerUnit.h"
#include "vkapi/TVKAPICaptchaManagerUnit.h"
#include "vkapi/TVKAPIManagerUnit.h"
#include "vkapi/TVKAPIRequestFactoryUnit.h"
#include "vkapi/TVKAPIRequestInvokerUnit.h"
#include "vkapi/TVKAPIRequestManagerUnit.h"
#include "vkapi/TVKAPISignupDataUnit.h"
#include "vkapi/TVKAPIUsersSelectResponseParserUnit.h"
#include "vkweb/TVKEmulationAuthManagerUnit.h"
#include "vkweb/TVKEmulationCaptchaManagerUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"
#include "vkweb/VKEmulationAudioUnit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

// The site's album number for the user's own list.
constexpr int CMyMusicAlbumID = -2;

// Each line is flushed at once, so output on standard output and standard error keeps the order it
// was written in, even when piped.
void Write(FILE *Stream, const QString &Line)
{
    const QByteArray bytes = (Line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), Stream);
    std::fflush(Stream);
}

// On a profile where the player never ran there is neither a table nor its
// backup: that is no damage. The empty table goes in place, as the launcher
// puts it there before the first start. A table that appears meanwhile is
// kept, and one with a backup is left for the backup to restore.
void PlaceEmptySavedTracks()
{
    // The table is only placed when neither it nor its backup exists, so OpenSavedTracksDB later
    // sees either the new empty table or the files it must check and restore.
    const QString table = GetSavedTracksDBPath();
    if (QFileInfo::exists(table) || QFileInfo::exists(GetSavedTracksBackupDBPath()))
        return;
    QFile::remove(table); // a dangling link: the copy would not replace it
    if (QDir().mkpath(QFileInfo(table).path()) && QFile::copy(QStringLiteral(":/cli/empty_SavedTracks.db"), table))
        QFile::setPermissions(table, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The next line of standard input, without its line end.
QString ReadLine(const QString &What)
{
    std::string line;
    // At the end of input getline fails, and the error names what was asked for, such as "no
    // password on standard input".
    if (!std::getline(std::cin, line))
        throw ECLIError(QStringLiteral("no %1 on standard input").arg(What));
    // A line typed or piped with a CRLF ending gives the same text as one with only LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

QString UsageText()
{
    return QStringLiteral("usage: marvane-cli login LOGIN | whoami | mymusic | search QUERY [--offset N] | "
                          "url OWNER_AID | add OWNER_AID | delete OWNER_AID | logout | "
                          "signup FIRST_NAME LAST_NAME PHONE female|male [--call] | username USER_ID | "
                          "artist NAME | album ARTIST ALBUM | download OWNER_AID | saved | "
                          "delete-saved OWNER_AID [--permanently]");
}

// "-2001_17" as owner and AID.
std::pair<int, int> ParseTrackID(const QString &Text)
{
    // The owner may be negative and the AID may not; ten digits can still overflow an int, which
    // the toInt flags below catch.
    static const QRegularExpression pattern(QStringLiteral("^(-?\\d{1,10})_(\\d{1,10})$"));
    const QRegularExpressionMatch match = pattern.match(Text);
    bool ownerOK = false, aidOK = false;
    // Without a match both flags stay false, so a malformed text and a number out of int range
    // both end in the same error; "9999999999_1" matches but fails toInt.
    const int owner = match.hasMatch() ? match.captured(1).toInt(&ownerOK) : 0;
    const int aid = match.hasMatch() ? match.captured(2).toInt(&aidOK) : 0;
    if (!ownerOK || !aidOK)
        throw ECLIError(QStringLiteral("not a track identifier (OWNER_AID, like -2001_17): %1").arg(Text));
    return {owner, aid};
}

// Text from the network as one field of a line: tabs and line ends would
// break the line format, and the other control characters (an escape, a CSI)
// would reach the terminal as commands.
QString Field(const QString &Text)
{
    QString field;
    field.reserve(Text.size());
    // Each tab and line end becomes a space and every other control character is dropped; "A\tB"
    // plus an escape and "[31m" gives "A B[31m".
    for (const QChar c : Text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            field += u' ';
        else if (c.category() != QChar::Other_Control)
            field += c;
    }
    return field;
}

QString TrackLine(int OwnerID, int AID, const QString &Artist, const QString &Title, int Duration)
{
    // Duration is in seconds and the seconds are padded to two digits: owner -2001, AID 17 and 185
    // seconds give "-2001_17", artist, title and "3:05", separated by tabs.
    return QStringLiteral("%1_%2\t%3\t%4\t%5:%6")
        .arg(OwnerID)
        .arg(AID)
        .arg(Field(Artist), Field(Title))
        .arg(Duration / 60)
        .arg(Duration % 60, 2, 10, QLatin1Char('0'));
}

QString TrackID(int OwnerID, int AID)
{
    return QStringLiteral("%1_%2").arg(OwnerID).arg(AID);
}

// Why a Last.fm page could not be shown, or nothing when it was.
std::optional<QString> PageFailure(std::uint8_t State, const QString &Subject)
{
    // Only mdsLoaded counts as shown; the default covers every other state, including error states
    // not listed here.
    switch (State) {
    case mdsLoaded:
        return std::nullopt;
    case mdsNotFound:
        return QStringLiteral("Last.fm does not know %1").arg(Subject);
    case mdsRequestFailed:
        return QStringLiteral("Last.fm could not be reached");
    default:
        return QStringLiteral("Last.fm gave an error or an answer that could not be read");
    }
}

} // namespace

TMarvaneCLI::TMarvaneCLI()
{
    // Created before the session manager and deleted after it in the destructor.
    ThreadedObjectsManager = new TThreadedObjectsManager();
    FManager = std::make_unique<TVKEmulationManager>();
    TVKEmulationAuthManager &auth = FManager->AuthManager();
    // Each auth event gets a handler that ignores its sender and records one outcome through
    // ReportAuth, so Login and RequireSession see every result as one TAuthOutcome value.
    const auto report = [this](TAuthOutcome Outcome) { return [this, Outcome](TObject *) { ReportAuth(Outcome); }; };
    auth.OnUnexpectedError = report(TAuthOutcome::aoUnexpected);
    auth.OnAuthDataRequired = report(TAuthOutcome::aoAuthDataRequired);
    auth.OnInvalidAuthData = report(TAuthOutcome::aoInvalidAuthData);
    auth.OnVerificationCodeRequired = report(TAuthOutcome::aoCodeRequired);
    auth.OnInvalidVerificationCode = report(TAuthOutcome::aoInvalidCode);
    // Success is added to a handler list rather than set in place of a single handler.
    auth.OnAuthSuccessList().Add(report(TAuthOutcome::aoSuccess));
    // A captcha request from the site's captcha manager is treated as one more auth outcome, so
    // Login can answer it and sign in again.
    FManager->CaptchaManager().OnCaptchaKeyRequest = report(TAuthOutcome::aoCaptcha);
}

TMarvaneCLI::~TMarvaneCLI()
{
    // The captcha images were saved with auto-removal off, so they are removed here, after the
    // user has had a chance to look at them.
    for (const QString &path : std::as_const(FCaptchaFiles))
        QFile::remove(path);
    // The local audio data refers to the session manager and the saved-track set, so it is
    // released before them, and the managers before the threaded objects manager.
    FLocalAudioData.reset();
    FSavedTracks.reset();
    FLastFMManager.reset();
    FAPIManager.reset();
    FManager.reset();
    delete ThreadedObjectsManager;
    ThreadedObjectsManager = nullptr;
}

int TMarvaneCLI::Run(const QStringList &Arguments)
{
    try {
        Execute(Arguments);
        return 0;
    } catch (const ECLIError &e) {
        // The message goes through Field because it may carry text from the network.
        Write(stderr, QStringLiteral("marvane-cli: ") + Field(e.Message));
    } catch (const std::exception &e) {
        Write(stderr,
            QStringLiteral("marvane-cli: the site's answer could not be used: ") + Field(QString::fromUtf8(e.what())));
    }
    return 1;
}

void TMarvaneCLI::Execute(const QStringList &Arguments)
{
    // With no arguments value(0) gives an empty string, which matches no command and ends in the
    // usage text.
    const QString command = Arguments.value(0);
    // The count includes the command itself: "whoami" needs 1 and "login LOGIN" needs 2.
    const auto requireArguments = [&](qsizetype Count) {
        if (Arguments.size() != Count)
            throw ECLIError(UsageText());
    };
    if (command == u"login") {
        requireArguments(2);
        Login(Arguments[1]);
    } else if (command == u"whoami") {
        requireArguments(1);
        Write(stdout, QString::number(RequireSession()));
    } else if (command == u"mymusic") {
        requireArguments(1);
        const int user = RequireSession();
        PrintTracks(ParseAudioList(LoadAudioList(*FManager->CookieManager(), user, CMyMusicAlbumID)));
    } else if (command == u"search") {
        int offset = 0;
        // The offset form must be exactly four words; any other shape must be exactly "search
        // QUERY", so "search x --offset" fails with the usage text.
        if (Arguments.size() == 4 && Arguments[2] == u"--offset") {
            bool ok = false;
            offset = Arguments[3].toInt(&ok);
            if (!ok || offset < 0)
                throw ECLIError(QStringLiteral("the offset is not a number of 0 or more: %1").arg(Arguments[3]));
        } else {
            requireArguments(2);
        }
        const int user = RequireSession();
        PrintTracks(ParseAudioList(LoadSearchSection(*FManager->CookieManager(), Arguments[1], user, offset)));
    } else if (command == u"url") {
        requireArguments(2);
        const QString id = Arguments[1];
        // Only the format is checked here; the text itself is passed on unchanged.
        ParseTrackID(id);
        // The user ID is not needed; the call only stops the command when nobody is signed in.
        RequireSession();
        const QString url = ReloadAudioURLs(*FManager->CookieManager(), id).value(0);
        if (url.isEmpty())
            throw ECLIError(QStringLiteral("the site gives no stream for %1").arg(id));
        Write(stdout, Field(url));
    } else if (command == u"add") {
        requireArguments(2);
        const auto [owner, aid] = ParseTrackID(Arguments[1]);
        RequireSession();
        // The record is looked up again because adding needs the track's Hashes from the site,
        // which the command line does not carry.
        const TVKAudioRecord track = FindTrack(owner, aid);
        PrintTracks({AddAudio(*FManager->CookieManager(), track.OwnerID, track.AID, track.Hashes)});
    } else if (command == u"delete") {
        requireArguments(2);
        const auto [owner, aid] = ParseTrackID(Arguments[1]);
        const int user = RequireSession();
        // Tracks outside the signed-in user's own list are refused before anything is loaded.
        if (owner != user)
            throw ECLIError(QStringLiteral("only tracks of your own list (owner %1) can be deleted").arg(user));
        const TVKAudioRecord track = FindTrack(owner, aid);
        DeleteAudio(*FManager->CookieManager(), track.OwnerID, track.AID, track.Hashes);
    } else if (command == u"download") {
        requireArguments(2);
        const auto [owner, aid] = ParseTrackID(Arguments[1]);
        Download(owner, aid);
    } else if (command == u"saved") {
        requireArguments(1);
        PrintSaved();
    } else if (command == u"delete-saved") {
        // A third word other than "--permanently" fails requireArguments(2) and ends in the usage
        // text.
        const bool permanently = Arguments.size() == 3 && Arguments[2] == u"--permanently";
        if (!permanently)
            requireArguments(2);
        const auto [owner, aid] = ParseTrackID(Arguments[1]);
        DeleteSaved(owner, aid, permanently ? frDeletePermanently : frMoveToTrash);
    } else if (command == u"logout") {
        requireArguments(1);
        FManager->Logout();
    } else if (command == u"signup") {
        // Signup checks its own argument shape, because "--call" may stand anywhere among its
        // fields.
        Signup(Arguments);
    } else if (command == u"username") {
        requireArguments(2);
        PrintUserName(Arguments[1]);
    } else if (command == u"artist") {
        requireArguments(2);
        if (Arguments[1].isEmpty())
            throw ECLIError(QStringLiteral("the artist's name is empty"));
        PrintArtist(Arguments[1]);
    } else if (command == u"album") {
        requireArguments(3);
        if (Arguments[1].isEmpty() || Arguments[2].isEmpty())
            throw ECLIError(QStringLiteral("the artist's name or the album's title is empty"));
        PrintAlbum(Arguments[1], Arguments[2]);
    } else {
        throw ECLIError(UsageText());
    }
}

void TMarvaneCLI::Login(const QString &ALogin)
{
    TVKEmulationAuthManager &auth = FManager->AuthManager();
    // The password comes from standard input, so it never appears in the argument list.
    const QString password = ReadLine(QStringLiteral("password"));
    TAuthOutcome outcome = AwaitAuth([&] { auth.Login(ALogin, password); });
    // Each pass starts one more auth step and waits for its outcome; the loop ends only on success
    // or by throwing, so captcha and code rounds can follow each other any number of times.
    for (;;) {
        switch (outcome) {
        case TAuthOutcome::aoSuccess:
            return;
        case TAuthOutcome::aoCaptcha: {
            const TVKEmulationCaptchaManager &captcha = FManager->CaptchaManager();
            // The path of the saved image goes to standard error, so standard output keeps only
            // the command's result.
            Write(stderr, QStringLiteral("captcha: ") + SaveCaptchaImage(captcha.CaptchaImageStream()));
            const QString key = ReadLine(QStringLiteral("captcha answer"));
            const QString sid = captcha.CaptchaSID();
            outcome = AwaitAuth([&] { auth.ReloginWithCaptcha(sid, key); });
            break;
        }
        case TAuthOutcome::aoCodeRequired: {
            Write(stderr, QStringLiteral("code:"));
            const QString code = ReadLine(QStringLiteral("two-step code"));
            outcome = AwaitAuth([&] { auth.VerifyCode(code); });
            break;
        }
        case TAuthOutcome::aoInvalidCode:
            throw ECLIError(QStringLiteral("the two-step code is wrong"));
        case TAuthOutcome::aoInvalidAuthData:
        case TAuthOutcome::aoAuthDataRequired:
            throw ECLIError(QStringLiteral("wrong login or password"));
        case TAuthOutcome::aoUnexpected:
            throw ECLIError(
                QStringLiteral("sign-in failed: the site could not be reached or gave an unexpected answer"));
        }
    }
}

int TMarvaneCLI::RequireSession()
{
    // Authorize reuses the stored session; an outcome other than success or an unexpected error,
    // such as missing auth data, means nobody is signed in.
    switch (AwaitAuth([this] { FManager->AuthManager().Authorize(); })) {
    case TAuthOutcome::aoSuccess:
        return FManager->UserID();
    case TAuthOutcome::aoUnexpected:
        throw ECLIError(QStringLiteral("the site could not be reached or gave an unexpected answer"));
    default:
        throw ECLIError(QStringLiteral("nobody is signed in"));
    }
}

TMarvaneCLI::TAuthOutcome TMarvaneCLI::AwaitAuth(const std::function<void()> &Start)
{
    // The outcome is cleared first, so one left from an earlier call cannot end this wait.
    FAuthOutcome.reset();
    Start();
    // A handler may run inside Start itself; then the outcome is already set and no loop is
    // needed.
    if (!FAuthOutcome) {
        QEventLoop loop;
        FAuthLoop = &loop;
        // The timer belongs to the loop, so it goes away with it; if it fires after a real
        // outcome, ReportAuth ignores it.
        QTimer::singleShot(CAnswerDeadlineMs, &loop, [this] { ReportAuth(TAuthOutcome::aoUnexpected); });
        loop.exec();
        FAuthLoop = nullptr;
    }
    return *FAuthOutcome;
}

void TMarvaneCLI::ReportAuth(TAuthOutcome Outcome)
{
    // The first outcome wins; a later one, like the deadline timer or a second event, is dropped.
    if (FAuthOutcome)
        return;
    FAuthOutcome = Outcome;
    // With no loop running, Start has answered at once and only the outcome is kept.
    if (FAuthLoop)
        FAuthLoop->quit();
}

TVKAudioRecord TMarvaneCLI::FindTrack(int OwnerID, int AID)
{
    // Only the owner's own list is searched, linearly, so a track that is not in it cannot be
    // found, even if it exists on the site.
    const QList<TVKAudioRecord> tracks
        = ParseAudioList(LoadAudioList(*FManager->CookieManager(), OwnerID, CMyMusicAlbumID));
    for (const TVKAudioRecord &track : tracks)
        if (track.OwnerID == OwnerID && track.AID == AID)
            return track;
    throw ECLIError(QStringLiteral("no such track: %1_%2").arg(OwnerID).arg(AID));
}

void TMarvaneCLI::PrintTracks(const QList<TVKAudioRecord> &Tracks)
{
    for (const TVKAudioRecord &track : Tracks)
        Write(stdout, TrackLine(track.OwnerID, track.AID, track.Artist, track.Title, track.Duration));
}

QString TMarvaneCLI::SaveCaptchaImage(const QByteArray &Image)
{
    // QTemporaryFile replaces the six X with a unique part, and auto-removal is off so the file
    // outlives this object for the user to open.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/marvane-captcha-XXXXXX.png"));
    file.setAutoRemove(false);
    if (!file.open())
        throw ECLIError(QStringLiteral("the captcha image could not be saved in %1").arg(QDir::tempPath()));
    // The path is recorded before writing, so the destructor also removes a file whose write
    // failed.
    FCaptchaFiles << file.fileName();
    if (file.write(Image) != Image.size() || !file.flush())
        throw ECLIError(QStringLiteral("the captcha image could not be saved in %1").arg(QDir::tempPath()));
    return file.fileName();
}

TVKAPIManager &TMarvaneCLI::APIManager()
{
    if (!FAPIManager) {
        // Made on first use with the API version shown, and only the sign-up and user-name
        // commands reach it.
        FAPIManager = std::make_unique<TVKAPIManager>(QStringLiteral("5.37"));
        // A captcha request only sets a flag and wakes Await, which asks the user outside the
        // callback.
        FAPIManager->CaptchaManager().OnCaptchaKeyRequest = [this](TObject *) {
            FCaptchaAsked = true;
            NotifyAPI();
        };
    }
    return *FAPIManager;
}

void TMarvaneCLI::NotifyAPI()
{
    // Quitting the loop makes Await check its condition again; with no loop running it does
    // nothing.
    if (FAPILoop)
        FAPILoop->quit();
}

void TMarvaneCLI::Await(const QString &Service, const std::function<bool()> &Done, int DeadlineMs)
{
    // A deadline of -1 gives a timer that never expires, so no wake-up timer is set and only
    // callbacks end each pass.
    const QDeadlineTimer deadline(DeadlineMs);
    while (!Done()) {
        // A pending captcha is answered before the deadline is checked, and continue checks Done
        // again at once, without waiting.
        if (FCaptchaAsked) {
            FCaptchaAsked = false;
            const TVKAPICaptchaManager &captcha = FAPIManager->CaptchaManager();
            Write(stderr, QStringLiteral("captcha: ") + SaveCaptchaImage(captcha.CaptchaImageStream()));
            const QString key = ReadLine(QStringLiteral("captcha answer"));
            FAPIManager->RequestManager().InputCaptchaKey(captcha.CaptchaSID(), key);
            continue;
        }
        if (deadline.hasExpired())
            throw ECLIError(QStringLiteral("%1 gave no answer in time").arg(Service));
        // A new loop each pass runs until a callback calls NotifyAPI or the rest of the deadline
        // runs out; then Done is checked again.
        QEventLoop loop;
        FAPILoop = &loop;
        if (!deadline.isForever())
            QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        loop.exec();
        FAPILoop = nullptr;
    }
}

void TMarvaneCLI::Signup(const QStringList &Arguments)
{
    QStringList fields = Arguments.mid(1);
    // removeAll drops "--call" wherever it stands: "signup Ann Lee --call PHONE female" leaves the
    // four fields in order.
    const bool byCall = fields.removeAll(QStringLiteral("--call")) > 0;
    if (fields.size() != 4)
        throw ECLIError(UsageText());
    const QString &sexText = fields[3];
    if (sexText != u"female" && sexText != u"male")
        throw ECLIError(QStringLiteral("the sex is female or male, not %1").arg(sexText));
    const QString password = ReadLine(QStringLiteral("password"));

    // The data's state changes, and those of its phone check and code repeat, all wake Await
    // through NotifyAPI.
    TVKAPISignupData &data = APIManager().AuthManager().SignupData();
    TVKAPISignupFormData &form = data.SignupFormData();
    const TNotifyEvent notify = [this](TObject *) { NotifyAPI(); };
    data.OnStateChanged = notify;
    data.PhoneCheckData().OnStateChanged = notify;
    data.RepeatCodeData().OnStateChanged = notify;
    form.FirstName = fields[0];
    form.LastName = fields[1];
    // female is stored as 1 and male as 2.
    form.Sex = sexText == u"female" ? 1 : 2;

    const TVKAPIPhoneCheckData &phoneCheck = data.PhoneCheckData();
    // Setting the phone starts its check; an empty phone ends the wait at once and falls to the
    // default error below.
    form.SetPhone(fields[2]);
    Await(QStringLiteral("the VK API"), [&] { return phoneCheck.State() != mdsInitial || fields[2].isEmpty(); });
    switch (phoneCheck.State()) {
    case mdsPhoneUsed:
        throw ECLIError(QStringLiteral("the phone number is already used: %1").arg(fields[2]));
    case mdsPhoneIncorrect:
        throw ECLIError(QStringLiteral("not a valid phone number: %1").arg(fields[2]));
    case mdsPhoneValid:
        break;
    default:
        throw ECLIError(QStringLiteral("the phone number could not be checked: the sign-up service could not be "
                                       "reached or gave an error"));
    }
    // The password is also given as its confirmation, so PasswordState judges the password alone.
    form.SetPassword(password);
    form.SetPasswordConfirmation(password);
    if (data.PasswordState() != psAcceptable)
        throw ECLIError(QStringLiteral("the password must have 6 characters or more"));

    data.Signup();
    // The sign-up must move the data to the confirm stage; any other stage after loading counts as
    // refused.
    Await(QStringLiteral("the VK API"), [&] { return data.State() != mdsLoading; });
    if (data.Stage() != ssConfirm)
        throw ECLIError(QStringLiteral("sign-up failed: the sign-up service could not be reached or refused it"));
    if (byCall) {
        // Voice is set before RepeatCode, so the new code is asked for by call rather than by
        // message.
        data.ConfirmFormData().Voice = true;
        data.RepeatCode();
        Await(QStringLiteral("the VK API"), [&] { return data.RepeatCodeData().State() != mdsLoading; });
        if (data.RepeatCodeData().State() != mdsLoaded)
            throw ECLIError(QStringLiteral("the code could not be asked for by call"));
    }

    Write(stderr, QStringLiteral("code:"));
    data.ConfirmFormData().SetAuthCode(ReadLine(QStringLiteral("confirmation code")));
    // The code state is checked after Confirm; an empty answer leaves it unfilled and the command
    // stops before waiting.
    data.Confirm();
    if (data.AuthCodeState() != acsFilled)
        throw ECLIError(QStringLiteral("no confirmation code was given"));
    Await(QStringLiteral("the VK API"), [&] { return data.State() != mdsLoading; });
    switch (data.State()) {
    case mdsReady:
        Write(stdout, QStringLiteral("signed up: %1").arg(form.Phone()));
        return;
    case mdsIncorrectAuthCode:
        throw ECLIError(QStringLiteral("the confirmation code is wrong"));
    case mdsIncorrectPassword:
        throw ECLIError(QStringLiteral("the sign-up was refused: sign up again"));
    default:
        throw ECLIError(QStringLiteral("confirmation failed: the sign-up service could not be reached or refused it"));
    }
}

void TMarvaneCLI::PrintUserName(const QString &UserID)
{
    bool ok = false;
    const int id = UserID.toInt(&ok);
    // Only positive identifiers are asked for; "0", "-5" or "abc" stop here.
    if (!ok || id <= 0)
        throw ECLIError(QStringLiteral("not a user identifier: %1").arg(UserID));

    std::optional<QString> name;
    std::optional<QString> failure;
    // The callback writes name or failure and wakes Await, which does not return before one of
    // them is set or the deadline passes.
    APIManager().RequestManager().Add(NewVKOperationID(),
        std::make_unique<TAPIRequestData>(InvokerClass<TVKAPIUsersSelectRequestInvoker>(),
            TVKAPIRequestFactory::ConstructUsersGetRequest(QString::number(id), {}, {}), nullptr, [&](TObject *Sender) {
                const auto &invoker = SenderAs<const TVKAPIUsersSelectRequestInvoker>(Sender);
                const TVKAPIUsersSelectResponseResult *result = invoker.GetAPIResult();
                // The cases are checked in order: a good answer with a user gives the name, a good
                // answer with no user means no such user, then HTTP failure, refused token, API
                // error, and anything else.
                if (invoker.Result().ResultCode == irOK && result && !result->Users.isEmpty())
                    name = result->Users.first().FirstName + u' ' + result->Users.first().LastName;
                else if (invoker.Result().ResultCode == irOK)
                    failure = QStringLiteral("no such user: %1").arg(id);
                else if (invoker.Result().ResultCode == irHTTPFailed)
                    failure = QStringLiteral("the VK API could not be reached: ")
                        + invoker.Result().HTTPRequestResult.ErrorMessage;
                else if (result && result->ResultCode == vkTokenRefused)
                    failure = QStringLiteral("the VK API asks for an access token for user %1").arg(id);
                else if (result && result->ResultCode == vkAPIError)
                    failure = QStringLiteral("the VK API refused: ") + result->APIErrorMessage;
                else
                    failure = QStringLiteral("the VK API's answer could not be used");
                NotifyAPI();
            }));
    Await(QStringLiteral("the VK API"), [&] { return name || failure; });
    if (failure)
        throw ECLIError(*failure);
    Write(stdout, Field(*name));
}

TLastFMAPIRequestManager &TMarvaneCLI::LastFMManager()
{
    if (!FLastFMManager)
        FLastFMManager = std::make_unique<TLastFMAPIRequestManager>();
    return *FLastFMManager;
}

void TMarvaneCLI::AwaitBlocks(std::initializer_list<TMetaDataBlock *> Blocks)
{
    // Each block wakes Await on every state change; the wait ends once no block is loading or
    // still cleared, since a cleared block has not given its result yet.
    for (TMetaDataBlock *block : Blocks)
        block->OnStateChanged = [this](TObject *) { NotifyAPI(); };
    Await(QStringLiteral("Last.fm"), [&] {
        return std::none_of(Blocks.begin(), Blocks.end(),
            [](const TMetaDataBlock *Block) { return Block->State() == mdsLoading || Block->State() == mdsCleared; });
    });
}

void TMarvaneCLI::PrintArtist(const QString &Name)
{
    // The top tracks are looked up on the site, which needs a session.
    RequireSession();
    // The page is built on the session manager as well, since its tracks are matched on the site.
    TArtistData artist(*FManager, LastFMManager());
    artist.SetArtist(Name);
    // The artist and both of its top lists are awaited together before anything is printed.
    AwaitBlocks({&artist, &artist.TopAlbumsData(), &artist.TopTracksData()});
    if (const auto failure = PageFailure(artist.State(), Name))
        throw ECLIError(*failure);

    Write(stdout, QStringLiteral("artist\t") + Field(artist.Artist()));
    if (!artist.Bio().isEmpty())
        Write(stdout, QStringLiteral("bio\t") + Field(artist.Bio()));
    const TSimilarArtistsData &similar = artist.SimilarArtistsData();
    for (int i = 0; i < similar.ActiveItemsCount(); ++i)
        Write(stdout, QStringLiteral("similar\t") + Field(similar.getItem(i).Name));
    const bool albumsShown = PrintAlbums(QStringLiteral("album"), artist.TopAlbumsData());
    const bool tracksShown = PrintMatchedTracks(artist.TopTracksData());
    // Partial output is already written; the message names the top tracks when the albums were
    // shown and the top albums otherwise, including when both failed.
    if (!albumsShown || !tracksShown)
        throw ECLIError(QStringLiteral("the artist's %1 could not be loaded from Last.fm")
                            .arg(albumsShown ? QStringLiteral("top tracks") : QStringLiteral("top albums")));
}

void TMarvaneCLI::PrintAlbum(const QString &Artist, const QString &Title)
{
    RequireSession();
    TAlbumData album(*FManager, LastFMManager());
    album.SetAlbum(Artist, Title);
    // The album is awaited first, and its related albums only after it proved to be found.
    AwaitBlocks({&album});
    if (const auto failure = PageFailure(album.State(), QStringLiteral("%1 by %2").arg(Title, Artist)))
        throw ECLIError(*failure);
    AwaitBlocks({&album.RelatedAlbumsData()});

    Write(stdout, QStringLiteral("album\t%1\t%2").arg(Field(album.Artist()), Field(album.Title())));
    const bool tracksShown = PrintMatchedTracks(album.AlbumTracksData());
    const bool relatedShown = PrintAlbums(QStringLiteral("other album"), album.RelatedAlbumsData());
    if (!tracksShown || !relatedShown)
        throw ECLIError(QStringLiteral("the artist's other albums could not be loaded from Last.fm"));
}

bool TMarvaneCLI::PrintAlbums(const QString &Kind, const TCustomAlbumsData &Albums)
{
    // An empty result counts as shown and prints nothing; any other state is a failure.
    if (Albums.State() != mdsLoaded && Albums.State() != mdsEmptyResult)
        return false;
    for (int i = 0; i < Albums.ActiveItemsCount(); ++i)
        Write(stdout, Kind + u'\t' + Field(Albums.getItem(i).Title));
    return true;
}

bool TMarvaneCLI::PrintMatchedTracks(const TCustomTracksData &Tracks)
{
    // Unlike albums, tracks need mdsLoaded exactly.
    if (Tracks.State() != mdsLoaded)
        return false;
    // Each Last.fm track is matched on the site row by row; a row still pending or searching has
    // no answer yet.
    TVKCompositeAudioData &rows = Tracks.TracksData();
    const auto pending = [&rows](int Index) {
        const auto *row = dynamic_cast<const TCompositeAudioDataItemViewData *>(rows.getTrack(Index));
        return row
            && (row->State == TCompositeAudioDataItemState::cdiPending
                || row->State == TCompositeAudioDataItemState::cdiSearching);
    };
    rows.OnChanged = [this](TObject *, bool) { NotifyAPI(); };
    rows.OnItemChanged = [this](TObject *, int) { NotifyAPI(); };
    // The wait uses the normal deadline and checks every row again on each change.
    Await(QStringLiteral("the site"), [&] {
        for (int i = 0; i < rows.Count(); ++i)
            if (pending(i))
                return false;
        return true;
    });
    // The handlers are detached so the rows no longer wake a loop after this wait.
    rows.OnChanged = nullptr;
    rows.OnItemChanged = nullptr;

    for (int i = 0; i < rows.Count(); ++i) {
        const TCustomAudioTrackViewData *row = rows.getTrack(i);
        // A matched row is a site track and gets a full track line that can be used with the other
        // commands.
        if (const auto *found = dynamic_cast<const TCustomVKAudioTrackViewData *>(row)) {
            Write(stdout,
                QStringLiteral("track\t")
                    + TrackLine(found->OwnerID, found->AID, found->Artist, found->Title, found->Duration));
            continue;
        }
        // Any row that is not a site track is read as a composite row: an error means the look-up
        // failed, any other state means no match.
        const bool failed = static_cast<const TCompositeAudioDataItemViewData *>(row)->State
            == TCompositeAudioDataItemState::cdiError;
        Write(stdout,
            QStringLiteral("track\t%1\t%2\t%3")
                .arg(failed ? QStringLiteral("look-up failed") : QStringLiteral("not found"), Field(row->Artist),
                    Field(row->Title)));
    }
    return true;
}

TLocalAudioData &TMarvaneCLI::LocalAudioData()
{
    if (FLocalAudioData)
        return *FLocalAudioData;
    // On first use an empty table is placed if needed, then the table is opened, with its backup
    // as a fallback.
    PlaceEmptySavedTracks();
    TSavedTracksOpening opening = OpenSavedTracksDB(GetSavedTracksDBPath(), GetSavedTracksBackupDBPath());
    if (!opening.DataSet)
        throw ECLIError(
            (opening.Damaged ? QStringLiteral("the saved tracks are damaged and their backup cannot replace them: ")
                             : QStringLiteral("the saved tracks cannot be opened: "))
            + Field(opening.ErrorMessage));
    // A restore is only reported; the command goes on with the restored tracks.
    if (opening.Restored)
        Write(stderr,
            QStringLiteral("marvane-cli: the saved tracks were damaged and have been restored from their "
                           "backup; the damaged file is kept beside it"));
    // The saved-track set is kept in a member because the local audio data is built on it and must
    // not outlive it.
    FSavedTracks = std::move(opening.DataSet);
    FLocalAudioData = std::make_unique<TLocalAudioData>(*FManager, *FSavedTracks);
    return *FLocalAudioData;
}

void TMarvaneCLI::Download(int OwnerID, int AID)
{
    // The stream address is fetched fresh, after FindTrack has given the track's record.
    RequireSession();
    TVKAudioRecord track = FindTrack(OwnerID, AID);
    track.URL = ReloadAudioURLs(*FManager->CookieManager(), TrackID(OwnerID, AID)).value(0);
    if (track.URL.isEmpty())
        throw ECLIError(QStringLiteral("the site gives no stream for %1").arg(TrackID(OwnerID, AID)));

    TLocalAudioData &downloads = LocalAudioData();
    std::optional<QString> failure;
    // Progress is drawn only when standard error is a terminal, with a carriage return to
    // overwrite the same line.
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    downloads.OnChanged = [this](TObject *, bool) { NotifyAPI(); };
    downloads.OnItemChanged = [this](TObject *, int) { NotifyAPI(); };
    downloads.OnDownloadFailed = [&](TObject *, int, int, const TDownloadFailure &Failure) {
        // The detail is preferred and the reason is used only when the detail is empty.
        failure = Failure.Detail.isEmpty() ? Failure.Reason : Failure.Detail;
        NotifyAPI();
    };
    downloads.OnDownloadNoLogicalDriveError = [&](TObject *) {
        failure = QStringLiteral("the music folder's drive is not there: ")
            + GetInstance<TQelmSettings>()->CurrentMusicFolderPath();
        NotifyAPI();
    };
    downloads.OnItemDownloadPercentChangedEvent = [&](TObject *, int, int) {
        // The event is not tied to this track, so its row is looked up, and progress shows only
        // while that row is still loading rather than saved.
        const int row = downloads.FindTrackByAID(AID, OwnerID);
        if (showProgress && row >= 0 && !downloads.IsSavedTrack(row))
            std::fprintf(stderr, "\r%3d%%", int(downloads.getLoadingTrack(row).DownloadProgressPercent));
    };

    const int rowsBefore = downloads.Count();
    downloads.DownloadTrack(TVKAudioPlaylistItem(track));
    // Any row that is not a saved track is still downloading; the wait ends when none is left or a
    // failure is reported.
    const auto downloading = [&downloads] {
        for (int i = 0; i < downloads.Count(); ++i)
            if (!downloads.IsSavedTrack(i))
                return true;
        return false;
    };
    // The downloader gives up on a server that stalls: no time-out of our own.
    Await(
        QStringLiteral("the download"), [&] { return failure || !downloading(); }, -1);
    if (showProgress)
        std::fputs("\n", stderr);
    if (failure)
        throw ECLIError(QStringLiteral("the download of %1 failed: %2").arg(TrackID(OwnerID, AID), Field(*failure)));
    // If no row was added, the download ended without a saved file.
    if (downloads.Count() == rowsBefore)
        throw ECLIError(QStringLiteral("the download of %1 was not kept").arg(TrackID(OwnerID, AID)));
    // The newest row is the one just saved.
    Write(stdout, Field(downloads.getSavedTrack(0).FilePath));
}

void TMarvaneCLI::PrintSaved()
{
    const TLocalAudioData &downloads = LocalAudioData();
    // Each saved track is printed as a track line with its file path as a last field.
    for (int i = 0; i < downloads.Count(); ++i) {
        const TSavedTrackRecord track = downloads.getSavedTrack(i);
        Write(stdout,
            TrackLine(track.OwnerID, track.AID, track.Artist, track.Title, track.Duration) + u'\t'
                + Field(track.FilePath));
    }
}

void TMarvaneCLI::DeleteSaved(int OwnerID, int AID, TFileRemoval Removal)
{
    TLocalAudioData &downloads = LocalAudioData();
    // FindTrackByAID takes the AID before the owner.
    const int row = downloads.FindTrackByAID(AID, OwnerID);
    if (row < 0)
        throw ECLIError(QStringLiteral("no saved track %1").arg(TrackID(OwnerID, AID)));
    TDeleteResult result = drDone;
    // The library's own Exception type becomes a command error carrying its message.
    try {
        result = downloads.DeleteTrack(downloads.ItemSource(row), Removal);
    } catch (const Exception &error) {
        throw ECLIError(QStringLiteral("the file of %1 could not be deleted: %2")
                            .arg(TrackID(OwnerID, AID), Field(error.Message())));
    }
    // drNoTrash means no trash could take the file and it is still there; only drDone and
    // drNoTrash are told apart here.
    if (result == drNoTrash)
        throw ECLIError(QStringLiteral("the file of %1 could not be moved to the trash, nothing was deleted "
                                       "(--permanently deletes it for good)")
                            .arg(TrackID(OwnerID, AID)));
}
