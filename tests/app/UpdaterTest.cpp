// The update check: the update file, the marks, the check against real
// servers on loopback (the stand-in's update host and servers that lie,
// stall or send too much), and what the user is shown.
#include "app/helpers/RemoteHostsUnit.h"
#include "app/shell/TUpdateDialogUnit.h"
#include "app/shell/UpdateCheckUnit.h"
#include "app/updater/UpdaterUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "platform/TRegistryUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "support/TestEnvironment.h"
#include "support/TestHTTPServer.h"
#include "vkweb/VKWebTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Updater;
using TestEnvironment::WaitFor;

namespace {

// The build's own version text, compared with OwnVersion() and also written as a version mark by
// the tests below.
const QString OwnVersionText = QStringLiteral(MARVANE_PROJECT_VERSION);

// Shorthand so that version comparisons stay on one line.
TVersionNumbers Version(const QString &Text)
{
    return ParseVersion(Text);
}

} // namespace

// Each case gives the text, whether ParseUpdateFile should accept it, and the version text
// expected. A leading byte-order mark and spaces around the number are tolerated. Three or five
// parts, a letter, a sign, a part above 65535 or a word before the number all reject the text.
TEST(UpdateFile, OnlyAFourPartNumericFirstLineIsAnUpdateFile)
{
    const struct
    {
        const char *Text;
        bool IsFile;
        const char *Version;
    } cases[] = {
        {"1.3.0.0\r\nline two\r\n", true, "1.3.0.0"},
        {"1.3.0.0", true, "1.3.0.0"},
        {"  2.0.1.7 \r\n", true, "2.0.1.7"},
        {"\xEF\xBB\xBF"
         "1.3.0.0\r\n",
            true, "1.3.0.0"}, // a byte-order mark
        {"65535.0.0.0\r\n", true, "65535.0.0.0"},
        // A captive portal's page, a cut file, text: no update file at all.
        {"<!DOCTYPE html>\r\n<html><body>Sign in</body></html>", false, ""},
        {"", false, ""},
        {"1.3.0\r\n", false, ""},
        {"1.3.0.0.1\r\n", false, ""},
        {"1.3.x.0\r\n", false, ""},
        {"1.-3.0.0\r\n", false, ""},
        {"1.65536.0.0\r\n", false, ""},
        {"version 1.3.0.0\r\n", false, ""},
    };
    // The version is compared only when the text was both expected and found to be a file, so a
    // wrong acceptance is reported once by has_value and nothing is dereferenced.
    for (const auto &c : cases) {
        const std::optional<TUpdateOffer> offer = ParseUpdateFile(QString::fromUtf8(c.Text));
        EXPECT_EQ(offer.has_value(), c.IsFile) << c.Text;
        if (offer && c.IsFile) {
            EXPECT_EQ(offer->VersionText, QLatin1String(c.Version)) << c.Text;
        }
    }
}

// The second line (the download link) is never a feature. Lines from the third on are trimmed and
// split on both CRLF and bare LF. The whitespace-only line ends the list, so "Not one" is left
// out.
TEST(UpdateFile, FeaturesRunFromTheThirdLineToTheFirstEmptyOne)
{
    const std::optional<TUpdateOffer> offer = ParseUpdateFile(QStringLiteral(
        "1.3.0.0\r\nhttps://example.test/x.deb\r\n  First  \r\nВторое — новое\nThird\r\n \r\nNot one\r\n"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->Features,
        QStringList({QStringLiteral("First"), QStringLiteral("Второе — новое"), QStringLiteral("Third")}));
    // A file holding only the version line has an empty feature list, not a list with one empty
    // entry.
    EXPECT_TRUE(ParseUpdateFile(QStringLiteral("1.3.0.0\r\n"))->Features.isEmpty());
}

TEST(UpdateFile, VersionsCompareFromTheMajorNumberDown)
{
    EXPECT_GT(VersionValue(Version(QStringLiteral("1.2.10.0"))), VersionValue(Version(QStringLiteral("1.2.9.5"))));
    EXPECT_GT(
        VersionValue(Version(QStringLiteral("2.0.0.0"))), VersionValue(Version(QStringLiteral("1.65535.65535.65535"))));
    EXPECT_EQ(VersionValue(Version(QStringLiteral("1.2.0.1"))), VersionValue(Version(QStringLiteral("1.2.0.1"))));
    // OwnVersion must print back exactly as the project version text.
    EXPECT_EQ(VersionText(OwnVersion()), OwnVersionText);
}

// Any argument that contains "install", in any letter case, stops the automatic check. "reInstall"
// counts and "instal" does not; the position in the list does not matter.
TEST(UpdateCheckArguments, AnArgumentHoldingInstallInAnyCaseKeepsTheAutomaticCheckAway)
{
    const struct
    {
        QStringList Arguments;
        bool Suppressed;
    } cases[] = {
        {{}, false},
        {{QStringLiteral("-INSTALL")}, true},
        {{QStringLiteral("--foo"), QStringLiteral("reInstall")}, true},
        {{QStringLiteral("--minimized")}, false},
        {{QStringLiteral("instal")}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HasInstallArgument(c.Arguments), c.Suppressed) << c.Arguments.join(u' ').toStdString();
}

// The override variable is emptied for this scope, so the built-in hosts are what is checked.
TEST(UpdateHosts, TheUpdateHostAndItsDownloadPageAreHttpsByDefault)
{
    TScopedEnvironment unset("MARVANE_UPDATE_URL", QString());
    EXPECT_TRUE(GetUpdateURL().startsWith(u"https://"));
    EXPECT_TRUE(DownloadPageURL().startsWith(u"https://"));
    EXPECT_TRUE(DownloadPageURL().endsWith(u"/download/"));
    EXPECT_TRUE(UpdateFileURL().endsWith(u"/updates/30.txt"));
}

namespace {

// Reads and writes the mark value "30" in the user's key directly, so tests can plant marks the
// updater itself never wrote. TearDown destroys the singletons so no state carries over to the
// next test.
class UpdateMarksTest : public ::testing::Test
{
protected:
    void TearDown() override { THierarchicalSingleton::DoDestroy(); }

    void WriteMark(const QString &Value)
    {
        TRegistry registry(TRegistryRoot::CurrentUser);
        // The second argument lets OpenKey create the key when it is missing.
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("software\\Orlentec\\"), true));
        registry.WriteExpandString(QStringLiteral("30"), Value);
    }

    // Returns an empty string when either the key or the value is missing, so "no mark" reads as
    // empty.
    QString ReadMark()
    {
        TRegistry registry(TRegistryRoot::CurrentUser);
        if (!registry.OpenKeyReadOnly(QStringLiteral("software\\Orlentec\\"))
            || !registry.ValueExists(QStringLiteral("30")))
            return {};
        return registry.ReadString(QStringLiteral("30"));
    }

    // The first test expects no mark at all at its start, which these fresh folders provide.
    TTempUserFolders Folders;
    // A fixed day, so the expected mark text never changes from run to run.
    const QDate Today {2026, 12, 10};
};

} // namespace

// With no mark the check is due. After today's mark is stored it waits until the next day. A mark
// for the previous day makes today due again.
TEST_F(UpdateMarksTest, TodaysDayMarkWaitsForTomorrowWhileYesterdaysDoesNot)
{
    EXPECT_EQ(DayMark(Today), QStringLiteral("49162")); // 12 × 4096 + 10
    EXPECT_TRUE(IsAutoCheckDue(Today)) << "no mark at all";
    StoreDayMark(Today);
    EXPECT_EQ(ReadMark(), QStringLiteral("49162"));
    EXPECT_FALSE(IsAutoCheckDue(Today));
    EXPECT_TRUE(IsAutoCheckDue(Today.addDays(1)));
    WriteMark(DayMark(Today.addDays(-1)));
    EXPECT_TRUE(IsAutoCheckDue(Today));
}

// A mark that equals this program's version text blocks the check. Any other version, a longer
// text that begins with ours, or text that is no version at all leaves the check due.
TEST_F(UpdateMarksTest, AnOlderProgramsVersionMarkStillHoldsUntilTheProgramChanges)
{
    WriteMark(OwnVersionText);
    EXPECT_FALSE(IsAutoCheckDue(Today));
    WriteMark(QStringLiteral("1.0.0.0"));
    EXPECT_TRUE(IsAutoCheckDue(Today));
    // A version that merely begins like ours is another version.
    WriteMark(OwnVersionText + u'0');
    EXPECT_TRUE(IsAutoCheckDue(Today));
    WriteMark(QStringLiteral("garbage"));
    EXPECT_TRUE(IsAutoCheckDue(Today));
}

TEST_F(UpdateMarksTest, ASkippedVersionSilencesOnlyItselfAndOlderOnes)
{
    // A bare version line is enough for an offer with no features.
    const TUpdateOffer offered = *ParseUpdateFile(QStringLiteral("1.3.0.0"));
    EXPECT_FALSE(Updater::IsSkipped(offered));
    StoreSkippedVersion(offered.VersionText);
    EXPECT_TRUE(Updater::IsSkipped(offered));
    EXPECT_TRUE(Updater::IsSkipped(*ParseUpdateFile(QStringLiteral("1.2.9.9"))));
    EXPECT_FALSE(Updater::IsSkipped(*ParseUpdateFile(QStringLiteral("1.4.0.0"))));
    // The day mark is a value of its own: skipping leaves the daily check running.
    EXPECT_TRUE(IsAutoCheckDue(Today));
}

// ---- The download against servers that misbehave

TEST(UpdateDownload, AFileLargerThanTheCapFailsWhetherOrNotItsLengthIsAnnounced)
{
    // Exactly the cap, which must still pass.
    const std::string small(MaxUpdateFileSize, 'a');
    const std::string large(MaxUpdateFileSize + 1, 'a');
    TTestHTTPServer announced;
    announced.Answer("/small", 200, "1.3.0.0\r\n" + small.substr(9));
    announced.Answer("/large", 200, large);
    announced.Start();
    // Closed at the end, no length given: only counting stops it.
    TRawTestServer unannounced([&](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        // A length of -1 writes a head with no length, and the close header means only the end of
        // the connection marks the end of the body.
        Connection.Send(TRawTestServer::Head(200, "OK", -1, {"Connection: close"}));
        // Up to 64 chunks of 4096 bytes; the loop stops as soon as Send fails, as it does once the
        // client has hung up.
        for (int i = 0; i < 64 && Connection.Send(std::string(4096, 'b')); ++i) { }
    });

    QString text, error;
    EXPECT_TRUE(DownloadUpdateFile(announced.URL(QStringLiteral("/small")), text, error)) << error.toStdString();
    // The cap includes its own limit: a body of exactly MaxUpdateFileSize characters is kept
    // whole.
    EXPECT_EQ(text.size(), MaxUpdateFileSize);
    for (const QString &url : {announced.URL(QStringLiteral("/large")), unannounced.URL(QStringLiteral("/"))}) {
        text.clear();
        // Both too-large bodies must fail, leave the output text empty and report the same leading
        // error code.
        EXPECT_FALSE(DownloadUpdateFile(url, text, error)) << url.toStdString();
        EXPECT_TRUE(text.isEmpty());
        EXPECT_TRUE(error.startsWith(u"63 ")) << error.toStdString();
    }
}

TEST(UpdateDownload, AStalledOrLyingHostFailsInsteadOfHangingAndOnlyStatus200Counts)
{
    // Announces 100 bytes, sends 9 and then holds the connection open, so only a time-out can end
    // the download.
    TRawTestServer stalled([](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        Connection.Send(TRawTestServer::Head(200, "OK", 100));
        Connection.Send("1.3.0.0\r\n");
        Connection.Stall();
    });
    // Announces 100 bytes but sends only 9 before the handler returns.
    TRawTestServer shortBody([](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        Connection.Send(TRawTestServer::Head(200, "OK", 100) + "1.3.0.0\r\n");
    });
    TTestHTTPServer errors;
    errors.Answer("/missing", 404, "1.3.0.0\r\n");
    errors.Start();

    QString text, error;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(DownloadUpdateFile(stalled.URL(), text, error));
    // The stalled download must give up within the total time-out plus a 2 s margin.
    EXPECT_LT(timer.elapsed(), TotalTimeoutMilliseconds + 2000);
    EXPECT_FALSE(DownloadUpdateFile(shortBody.URL(), text, error));
    // A 404 fails even though its body looks like a valid update file; the error begins with the
    // status.
    EXPECT_FALSE(DownloadUpdateFile(errors.URL(QStringLiteral("/missing")), text, error));
    EXPECT_TRUE(error.startsWith(u"404")) << error.toStdString();
    // Nothing listens on this port, so the connection is refused.
    EXPECT_FALSE(DownloadUpdateFile(QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort()), text, error));
}

// ---- The whole check against the stand-in's update host

namespace {

// Catches what would open in the browser.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to the handler, in the order opened.
    QList<QUrl> URLs;

public Q_SLOTS:
    // Registered by name ("Open") as the desktop URL handler, so it must stay a slot with this
    // signature.
    void Open(const QUrl &URL) { URLs << URL; }
};

// The update host's requests as the stand-in logged them: the times they were answered.
QList<qint64> UpdateFileTimes(const TStandin &Standin)
{
    // Each log line is one JSON object. Only requests to host "update" for the update file are
    // counted, and their time is converted to whole milliseconds so it can be compared with the
    // wall clock below.
    QList<qint64> times;
    for (const QString &line : Standin.LogLines()) {
        const QJsonObject request = QJsonDocument::fromJson(line.toUtf8()).object();
        if (request[u"host"].toString() == u"update" && request[u"path"].toString() == u"/updates/30.txt")
            times << qint64(request[u"time"].toDouble());
    }
    return times;
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Localization must exist before any update window is worded, and it is finalized only
        // after those windows are deleted.
        InitializeLocalizationManager();
        // The download page goes to the test, not a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &FOpened, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &FOpened, "Open");
    }

    void TearDown() override
    {
        // The handlers are removed here because FOpened, the object they point to, is destroyed
        // after TearDown.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Leftover update windows are deleted so the next test's ShownUpdateWindows starts out
        // empty.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName().startsWith(u"Update"))
                delete window;
        FinalizeLocalizationManager();
        THierarchicalSingleton::DoDestroy();
    }

    // A check of the stand-in's answer; its outcome shown as the program shows it.
    TUpdateCheckResult Check(bool Manual)
    {
        // The callback stores the result and then shows it as the program would. The wait gives up
        // after 20 s, and a timed-out check returns a default result.
        std::optional<TUpdateCheckResult> result;
        StartUpdateCheck(Manual, [&](const TUpdateCheckResult &Result) {
            result = Result;
            UpdateCheck::ShowResult(Manual, Result);
        });
        EXPECT_TRUE(WaitFor([&] { return result.has_value(); }, std::chrono::seconds(20)));
        return result.value_or(TUpdateCheckResult {});
    }

    // Returns the first visible top-level window with this exact object name. It returns null when
    // there is none, or when qobject_cast finds the window is not a TWindow.
    template<class TWindow = QWidget> static TWindow *Shown(const QString &Name)
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == Name && window->isVisible())
                return qobject_cast<TWindow *>(window);
        return nullptr;
    }

    // Only visible windows count, so a box that was closed but not deleted is left out.
    static QStringList ShownUpdateWindows()
    {
        QStringList names;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->objectName().startsWith(u"Update"))
                names << window->objectName();
        return names;
    }

    TTempUserFolders Folders;
    TUrlCatcher FOpened;
};

} // namespace

// Each host answer gives its result code and exactly one window. A manual check asks for the
// update file exactly once, whatever the answer.
TEST_F(UpdateCheckTest, AManualCheckShowsWhatEachAnswerOfTheHostMeans)
{
    const struct
    {
        const char *Answer;
        TUpdateCheckResultCode Code;
        const char *Shown;
    } cases[] = {
        {"newer", ucNewerVersion, "UpdateDialog"},
        {"equal", ucNoNewerVersion, "UpdateNoNewVersionsMessage"},
        {"garbage", ucFailed, "UpdateCheckFailedMessage"},
        {"none", ucFailed, "UpdateCheckFailedMessage"},
    };
    for (const auto &c : cases) {
        TStandin standin({QStringLiteral("--update"), QLatin1String(c.Answer)});
        ASSERT_TRUE(standin.IsReady());
        EXPECT_EQ(Check(true).ResultCode, c.Code) << c.Answer;
        EXPECT_EQ(ShownUpdateWindows(), QStringList {QLatin1String(c.Shown)}) << c.Answer;
        EXPECT_EQ(UpdateFileTimes(standin).size(), 1) << c.Answer;
        // Deleted between cases so each case's window list holds only its own window.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName().startsWith(u"Update"))
                delete window;
    }
    // No host at all (the test environment's closed port).
    EXPECT_EQ(Check(true).ResultCode, ucFailed);
    EXPECT_EQ(ShownUpdateWindows(), QStringList {QStringLiteral("UpdateCheckFailedMessage")});
    // The failure box must be a critical-icon message box with the network hint on its second
    // line.
    auto *failed = Shown<QMessageBox>(QStringLiteral("UpdateCheckFailedMessage"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->icon(), QMessageBox::Critical);
    EXPECT_EQ(failed->text(), QStringLiteral("Could not check for a program update\nCheck your network connection"));
}

TEST_F(UpdateCheckTest, TheDialogShowsTheVersionAndFeaturesInTheInterfaceLanguage)
{
    TStandin standin({QStringLiteral("--update"), QStringLiteral("3.1.4.1")});
    ASSERT_TRUE(standin.IsReady());
    const TUpdateCheckResult result = Check(true);
    ASSERT_EQ(result.ResultCode, ucNewerVersion);
    auto *dialog = Shown<TUpdateDialog>(QStringLiteral("UpdateDialog"));
    ASSERT_TRUE(dialog);
    // The dialog opens at its fixed declared size.
    EXPECT_EQ(dialog->size(), QSize(TUpdateDialog::DialogWidth, TUpdateDialog::DialogHeight));
    auto *version = dialog->findChild<QLabel *>(QStringLiteral("UpdateVersionLabel"));
    auto *features = dialog->findChild<QLabel *>(QStringLiteral("UpdateFeaturesLabel"));
    // Two spaces separate the word from the version.
    EXPECT_EQ(version->text(), QStringLiteral("Version  3.1.4.1"));
    // Features are joined with newlines, each one prefixed with a bullet and two spaces; the
    // host's offer gives four lines.
    EXPECT_EQ(features->text().split(u'\n').size(), 4);
    EXPECT_TRUE(features->text().startsWith(QStringLiteral("●  Artist pages")));
    EXPECT_TRUE(features->text().contains(QStringLiteral("●  Album pages list every track and play it from VK\n")));
    EXPECT_TRUE(features->text().contains(QStringLiteral("Faster start — the window opens at once")));

    // The language changes while it is up: it re-words itself.
    for (int i = 0; i < LocalizationManager->GetCount(); ++i)
        if (LocalizationManager->getLocalization(i)->ISOCode() == u"ru")
            LocalizationManager->SetActiveLocalizationIndex(i);
    // The same label objects are re-worded in place once Russian becomes the active localization.
    EXPECT_EQ(version->text(), QStringLiteral("Версия  3.1.4.1"));
    EXPECT_EQ(dialog->SkipCheckBox()->text(), QStringLiteral("пропустить эту версию"));
    EXPECT_EQ(dialog->DownloadPageButton()->text(), QStringLiteral("Перейти на страницу загрузки"));
    EXPECT_EQ(dialog->CancelButton()->text(), QStringLiteral("Отмена"));

    // The download page is the update host's URL plus "/download/", caught by FOpened instead of a
    // browser.
    dialog->DownloadPageButton()->click();
    EXPECT_EQ(FOpened.URLs, QList<QUrl> {QUrl(standin.UpdateURL() + QStringLiteral("/download/"))});
    EXPECT_FALSE(UpdateFileTimes(standin).isEmpty());
}

// An automatic check retries only when no valid update file arrives. A valid file that is not
// newer ends the check after one attempt.
TEST_F(UpdateCheckTest, AutomaticChecksRetryFiveTimesOnlyWhenNoUpdateFileComesBack)
{
    // Waits of 333, 666, 999, 1332 and 1665 ms before the attempts.
    const struct
    {
        const char *Answer;
        TUpdateCheckResultCode Code;
        int Attempts;
    } cases[] = {
        {"garbage", ucFailed, 5},
        {"none", ucFailed, 5},
        {"equal", ucNoNewerVersion, 1},
    };
    for (const auto &c : cases) {
        TStandin standin({QStringLiteral("--update"), QLatin1String(c.Answer)});
        ASSERT_TRUE(standin.IsReady());
        QElapsedTimer timer;
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        timer.start();
        EXPECT_EQ(Check(false).ResultCode, c.Code) << c.Answer;
        // Nothing is shown by an automatic check but an offer.
        EXPECT_TRUE(ShownUpdateWindows().isEmpty()) << c.Answer;
        const QList<qint64> times = UpdateFileTimes(standin);
        ASSERT_EQ(times.size(), c.Attempts) << c.Answer;
        // Even the first attempt waits at least one step.
        EXPECT_GE(times[0] - started, AttemptDelayStep) << c.Answer;
        for (int n = 2; n <= times.size(); ++n) {
            const qint64 gap = times[n - 1] - times[n - 2];
            // The gap before attempt n must be at least n steps (less 5 ms of slack) and less than
            // n steps plus 1 s. For n = 3 the gap lies in [3×step−5, 3×step+1000).
            EXPECT_GE(gap, AttemptDelayStep * n - 5) << c.Answer << " before attempt " << n;
            EXPECT_LT(gap, AttemptDelayStep * n + 1000) << c.Answer << " before attempt " << n;
        }
    }
    // No host: five attempts all the same, then silence.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Check(false).ResultCode, ucFailed);
    // Five attempts wait 1+2+3+4+5 = 15 steps in all before the check can fail.
    EXPECT_GE(timer.elapsed(), AttemptDelayStep * 15);
    EXPECT_TRUE(ShownUpdateWindows().isEmpty());
}

TEST_F(UpdateCheckTest, ASkippedVersionStaysQuietUntilANewerOneIsOffered)
{
    // The day the updater itself uses for its marks.
    const QDate today = TodayUTC();
    {
        TStandin standin({QStringLiteral("--update"), QStringLiteral("9.0.0.0")});
        ASSERT_TRUE(standin.IsReady());
        ASSERT_EQ(Check(false).ResultCode, ucNewerVersion);
        auto *dialog = Shown<TUpdateDialog>(QStringLiteral("UpdateDialog"));
        ASSERT_TRUE(dialog);
        // Ticking the box and then cancelling stores the skip; the cancel opens no page.
        dialog->SkipCheckBox()->setChecked(true);
        dialog->CancelButton()->click();
        EXPECT_TRUE(FOpened.URLs.isEmpty());
        EXPECT_EQ(SkippedVersion(), QStringLiteral("9.0.0.0"));
        // Answering the offer also stores today's day mark.
        EXPECT_FALSE(IsAutoCheckDue(today)) << "dealt with today";
        EXPECT_TRUE(IsAutoCheckDue(today.addDays(1))) << "and checked again tomorrow";

        // Tomorrow: the same version again says nothing, a manual check still shows it.
        EXPECT_EQ(Check(false).ResultCode, ucNewerVersion);
        EXPECT_TRUE(ShownUpdateWindows().isEmpty());
        EXPECT_EQ(Check(true).ResultCode, ucNewerVersion);
        EXPECT_EQ(ShownUpdateWindows(), QStringList {QStringLiteral("UpdateDialog")});
        // Closing without the box ticked leaves the stored skip as it was.
        Shown<TUpdateDialog>(QStringLiteral("UpdateDialog"))->CloseButton()->click();
        EXPECT_EQ(SkippedVersion(), QStringLiteral("9.0.0.0")) << "closed without the box ticked";
    }
    TStandin later({QStringLiteral("--update"), QStringLiteral("9.1.0.0")});
    ASSERT_TRUE(later.IsReady());
    EXPECT_EQ(Check(false).ResultCode, ucNewerVersion);
    EXPECT_EQ(ShownUpdateWindows(), QStringList {QStringLiteral("UpdateDialog")});
}

// Each gate is tried in turn: the setting off, an install argument, and today's day mark each
// return false without starting a check. A previous day's mark with an ordinary argument starts
// one.
TEST_F(UpdateCheckTest, TheAutomaticCheckStartsOnlyWhenDueAllowedAndNotInstalling)
{
    TStandin standin({QStringLiteral("--update"), QStringLiteral("equal")});
    ASSERT_TRUE(standin.IsReady());
    auto *settings = GetInstance<TQelmSettings>();
    settings->SetAutoUpdateCheck(false);
    EXPECT_FALSE(UpdateCheck::StartAutomaticCheck({}));
    settings->SetAutoUpdateCheck(true);
    EXPECT_FALSE(UpdateCheck::StartAutomaticCheck({QStringLiteral("-Install")}));
    StoreDayMark(TodayUTC());
    EXPECT_FALSE(UpdateCheck::StartAutomaticCheck({}));
    StoreDayMark(TodayUTC().addDays(-1));
    EXPECT_TRUE(UpdateCheck::StartAutomaticCheck({QStringLiteral("--minimized")}));
    // Exactly one request, and nothing shown, because "equal" offers no newer version.
    EXPECT_TRUE(WaitFor([&] { return UpdateFileTimes(standin).size() == 1; }, std::chrono::seconds(10)));
    EXPECT_TRUE(ShownUpdateWindows().isEmpty());
}

// The end of a run stops the checks still waiting on a stalled host, at any
// moment (before the first attempt, during one, between attempts): none of
// them posts its outcome, and the next check runs as usual.
TEST_F(UpdateCheckTest, CancelledChecksEndPromptlyAndPostNothing)
{
    // The "stall" answer holds every check open so that cancelling finds it still waiting.
    TStandin stalled({QStringLiteral("--update"), QStringLiteral("stall")});
    ASSERT_TRUE(stalled.IsReady());
    for (const int delay : {0, 100, 500, 1500}) {
        int posted = 0;
        for (const bool manual : {false, true})
            StartUpdateCheck(manual, [&](const TUpdateCheckResult &) { ++posted; });
        QTest::qWait(delay);
        QElapsedTimer timer;
        timer.start();
        CancelUpdateChecks();
        // Well inside the check's own time-outs: the download was aborted.
        EXPECT_LT(timer.elapsed(), 3000) << delay;
        // This leaves time for any callback already queued to run before posted is counted.
        QTest::qWait(100);
        EXPECT_EQ(posted, 0) << delay;
    }
    // A later check on a working host still runs to its end after the cancels.
    TStandin equal({QStringLiteral("--update"), QStringLiteral("equal")});
    ASSERT_TRUE(equal.IsReady());
    EXPECT_EQ(Check(true).ResultCode, ucNoNewerVersion);
}

// An offer the automatic check found leaves the player's window usable; the
// boxes of a check the user asked for hold the other windows until answered.
TEST_F(UpdateCheckTest, OnlyACheckTheUserAskedForHoldsTheOtherWindows)
{
    TStandin standin({QStringLiteral("--update"), QStringLiteral("newer")});
    ASSERT_TRUE(standin.IsReady());
    for (const bool manual : {false, true}) {
        // A fresh window each round, destroyed at the end of the iteration.
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Play"), &window);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_EQ(Check(manual).ResultCode, ucNewerVersion) << manual;
        auto *dialog = Shown<TUpdateDialog>(QStringLiteral("UpdateDialog"));
        ASSERT_TRUE(dialog) << manual;
        // Through the window system, where a modal window holds the others.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        // The click reaches the button only when the dialog is not modal, that is, for the
        // automatic check.
        EXPECT_EQ(clicks, manual ? 0 : 1) << manual;
        EXPECT_EQ(QApplication::activeModalWidget() == dialog, manual) << manual;
        dialog->CancelButton()->click();
        // Waits until the dialog is gone so the next round finds no leftover window.
        ASSERT_TRUE(WaitFor([] { return ShownUpdateWindows().isEmpty(); })) << manual;
    }
}

#include "UpdaterTest.moc"
