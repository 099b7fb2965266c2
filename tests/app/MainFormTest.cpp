// The main window over the real clients, the stand-in and the player with a
// null sink, offscreen.
#include "app/application/ApplicationUnit.h"
#include "app/control/TPlayerControllerUnit.h"
#include "app/desktop/TDesktopIntegrationUnit.h"
#include "app/globals/TGlobalObjectsUnit.h"
#include "app/helpers/TQelmPathManagerUnit.h"
#include "app/helpers/TVersionInfoUnit.h"
#include "app/helpers/TextUtilsUnit.h"
#include "app/shell/ProgramUnit.h"
#include "app/shell/TDropHighlightUnit.h"
#include "app/shell/TMainFormTooltipUnit.h"
#include "app/shell/TMainFormUnit.h"
#include "app/shell/TPlaylistPopupUnit.h"
#include "app/shell/TSettingsFormUnit.h"
#include "app/shell/TUpdateDialogUnit.h"
#include "app/shell/TWindowNoteUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "foundation/TThreadedObjectsManagerUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "metadata/pages/TAlbumsDataUnit.h"
#include "metadata/pages/TArtistDataUnit.h"
#include "metadata/pages/TArtistsDataUnit.h"
#include "metadata/views/TLastFMSearchListBoxUnit.h"
#include "metadata/views/TMetaDataListViewsUnit.h"
#include "metadata/views/TMetaDataNavigateTagsUnit.h"
#include "metadata/views/TMetaDataPageViewsUnit.h"
#include "metadata/views/TMetaDataViewsManagerUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "playback/TLocalFilesUnit.h"
#include "playback/TPlaybackOrderUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestHTTPServer.h"
#include "tracks/lists/TLocalAudioDataUnit.h"
#include "tracks/lists/TVKAudioDataUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/StyledControlsUnit.h"
#include "ui/animations/TLoadingAnimationUnit.h"
#include "ui/animations/TVirtualAddTrackAnimationUnit.h"
#include "ui/auth/TAuthOverlayUnit.h"
#include "ui/auth/TAuthSignupPanelUnit.h"
#include "ui/auth/TCaptchaManagerViewUnit.h"
#include "ui/auth/TCaptchaPanelUnit.h"
#include "ui/auth/TFieldStatusIndicatorWrapperUnit.h"
#include "ui/auth/TPlaceholderEditWrapperUnit.h"
#include "ui/auth/TShowPasswordToggleUnit.h"
#include "ui/auth/TVKAPISignupDataViewUnit.h"
#include "ui/auth/TVKEmulationAuthManagerViewUnit.h"
#include "ui/tracklists/TLocalAudioListBoxUnit.h"
#include "ui/tracklists/TPlaylistListBoxUnit.h"
#include "ui/tracklists/TVKAudioListBoxUnit.h"
#include "ui/wrappers/TArtistImageWrapperUnit.h"
#include "ui/wrappers/TLoadingProgressBarWrapperUnit.h"
#include "ui/wrappers/TPlayerBarUnit.h"
#include "ui/wrappers/TPlayerControlsPanelWrapperUnit.h"
#include "ui/wrappers/TPlaylistControlsPanelWrapperUnit.h"
#include "ui/wrappers/TSearchEditWrapperUnit.h"
#include "ui/wrappers/TTitleLabelWrapperUnit.h"
#include "ui/wrappers/TTooltipUnit.h"
#include "vkapi/TVKAPIManagerUnit.h"
#include "vkapi/TVKAPIRequestFactoryUnit.h"
#include "vkapi/TVKAPIRequestInvokerUnit.h"
#include "vkapi/TVKAPIRequestManagerUnit.h"
#include "vkweb/TVKEmulationAuthManagerUnit.h"
#include "vkweb/TVKEmulationManagerUnit.h"
#include "vkweb/VKWebTestSupport.h"

#include "ui_TMainForm.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using TestEnvironment::WaitFor;

namespace {

// The account TStandin knows. TUserWithSession signs in with it, and some tests type it into the
// form.
const QString Login = QStringLiteral("plain@marvane.test");
const QString Password = QStringLiteral("plain-pass");
// Open waits for exactly this many rows before a signed-in test goes on.
constexpr int MyMusicSize = 40; // the stand-in's list of that account

// A user with the table the install step leaves and, when asked, the cookie
// file of a sign-in (as marvane-cli login writes it), with the stand-in up.
class TUserWithSession
{
public:
    // StandinOptions: more of the stand-in's command-line options.
    explicit TUserWithSession(bool SignedIn = true, const QStringList &StandinOptions = {}) :
          Standin(std::make_unique<TStandin>(StandinOptions))
    {
        // Without a ready server the user is left unsigned and SignedInOK stays false; Open's
        // assertion reports that.
        if (!Standin->IsReady())
            return;
        // The saved-tracks table is copied from the empty one named by MARVANE_EMPTY_DB, into the
        // data folder made first.
        QDir().mkpath(GetProgramDataFolderPath());
        QFile::copy(QStringLiteral(MARVANE_EMPTY_DB), GetSavedTracksDBPath());
        // Made readable and writable by the owner, whatever permissions the copy kept.
        QFile(GetSavedTracksDBPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A signed-out user stops here, with no cookie file.
        if (!SignedIn)
            return;
        // The globals and manager exist only for this sign-in. The cookie file they leave behind
        // is what the window's own manager loads at its start.
        TGlobalObjects globals;
        TVKEmulationManager manager;
        bool signedIn = false;
        // The success event sets the flag that WaitFor polls.
        manager.AuthManager().OnAuthSuccessList().Add([&signedIn](TObject *) { signedIn = true; });
        manager.AuthManager().Login(Login, Password);
        // True only if the sign-in succeeded and StoreCookies wrote the file. StoreCookies reports
        // a write failure through its return value.
        SignedInOK = WaitFor([&] { return signedIn; }) && manager.StoreCookies();
        // Waits for the sign-in's threaded objects to end before the manager and globals are
        // destroyed.
        WaitFor([] { return ThreadedObjectsManager->Count() == 0; });
    }

    // Declared first, so the folders exist before the server and the data paths are used, and are
    // destroyed last.
    TTempUserFolders Folders;
    // Tests reset this to take the site down, or replace it with a new server that knows no
    // session.
    std::unique_ptr<TStandin> Standin;
    bool SignedInOK = false;
};

// Reads every message box as it shows, and closes it.
class TBoxReader : public QObject
{
public:
    // Filters the events of every object for as long as the reader lives.
    TBoxReader() { qApp->installEventFilter(this); }
    ~TBoxReader() override { qApp->removeEventFilter(this); }

    QList<std::pair<Qt::TextFormat, QString>> Boxes;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Only a QMessageBox's Show event is used; the box's text format and text are kept.
        if (auto *box = qobject_cast<QMessageBox *>(Watched); box && Event->type() == QEvent::Show) {
            Boxes.append({box->textFormat(), box->text()});
            // Rejected from a zero-delay timer, which fires inside the box's own loop, so exec()
            // returns as if the box was cancelled.
            QTimer::singleShot(0, box, &QMessageBox::reject);
        }
        // The event is passed on, never swallowed.
        return QObject::eventFilter(Watched, Event);
    }
};

QString TrashedFile(const QString &Name)
{
    // Where the desktop trash keeps a trashed file, under XDG_DATA_HOME.
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/") + Name;
}

void SelectLanguage(const QString &ISOCode)
{
    // Activates the localization with this ISO code. If none matches, nothing changes.
    for (int i = 0; i < LocalizationManager->GetCount(); ++i)
        if (LocalizationManager->getLocalization(i)->ISOCode() == ISOCode)
            LocalizationManager->SetActiveLocalizationIndex(i);
}

// The window as the program makes it, for a test.
class MainFormTest : public ::testing::Test
{
protected:
    // The style is installed once for the whole suite.
    static void SetUpTestSuite() { InstallStyle(); }

    void Open(bool SignedIn = true, const QStringList &StandinOptions = {})
    {
        // A new user for each test. SignedInOK must equal what was asked, so a failed sign-in
        // stops the test here.
        User = std::make_unique<TUserWithSession>(SignedIn, StandinOptions);
        ASSERT_EQ(User->SignedInOK, SignedIn);
        // Localization comes before the globals and the window, which read texts as they are
        // built. TearDown finalizes it last.
        InitializeLocalizationManager();
        Globals = std::make_unique<TGlobalObjects>();
        Form = THandleCreateExceptionForm::CreateForm<TMainForm>();
        // Every confirmation is recorded in Questions and answered with Answer, so no modal box
        // opens.
        Form->ConfirmProc = [this](const QString &Question) {
            Questions << Question;
            return Answer;
        };
        Form->show();
        // Made active so that keys reach the window and the window counts as active.
        QApplication::setActiveWindow(Form.get());
        if (SignedIn) {
            // A signed-in start is ready only once My Music holds the whole list.
            ASSERT_TRUE(WaitFor([&] { return Form->UserAudioData().Count() == MyMusicSize; }));
        }
    }

    // A start with a stored session that does not sign in: the site is down
    // (no stand-in), or SiteUp, a new stand-in that never saw the session.
    void OpenWithStaleSession(bool SiteUp)
    {
        // The cookie file is stored against a first server, which is then destroyed.
        User = std::make_unique<TUserWithSession>(true);
        ASSERT_TRUE(User->SignedInOK);
        User->Standin.reset();
        if (SiteUp) {
            // The new server has never seen the stored session.
            User->Standin = std::make_unique<TStandin>();
            ASSERT_TRUE(User->Standin->IsReady());
        }
        InitializeLocalizationManager();
        Globals = std::make_unique<TGlobalObjects>();
        Form = THandleCreateExceptionForm::CreateForm<TMainForm>();
        // No wait here; the tests wait for the overlay instead.
        Form->show();
    }

    void TearDown() override
    {
        // Only when a window was opened. The globals go before the window, and localization is
        // finalized last.
        if (Form) {
            // Whatever a test left running: the end asks nothing.
            Form->CloseWithoutAsking();
            Globals.reset();
            Form.reset();
            FinalizeLocalizationManager();
        }
        // The settings keep what they read: the next test has a user of its own.
        THierarchicalSingleton::DoDestroy();
    }

    // The pooled row that shows Index of List, or null when it is out of view.
    template<class TRow> TRow *Row(TDynamicListBox *List, int Index)
    {
        // Rows are pooled panels that are reused as the list scrolls. A panel counts only if it
        // shows Index and is visible.
        for (TDynamicListPanel *panel : List->ActualItems())
            if (panel->Index() == Index && panel->isVisible())
                return qobject_cast<TRow *>(panel);
        return nullptr;
    }

    bool WaitForState(TAudioPlayerState State)
    {
        // Waits up to 15 seconds for the player to reach State.
        return WaitFor([State] { return AudioPlayer->State() == State; }, std::chrono::seconds(15));
    }

    // The first My Music row of the longest tone, long enough to seek in.
    int LongTrack() const
    {
        // The first track of at least 30 seconds, or -1 when no track is that long.
        for (int i = 0; i < Form->UserAudioData().Count(); ++i)
            if (Form->UserAudioData().getTrack(i)->Duration >= 30)
                return i;
        return -1;
    }

    bool PlayLongTrack()
    {
        Form->VKUserAudioListBox()->PlayItem(LongTrack());
        return WaitForState(TAudioPlayerState::psPlaying);
    }

    // The long track paused once Seconds of it played: a position that holds still.
    bool PauseLongTrackAfter(int Seconds)
    {
        // Fails as soon as the track does not play or never reaches Seconds.
        if (!PlayLongTrack() || !WaitFor([Seconds] { return AudioPlayer->PlayingPosition() >= Seconds; }))
            return false;
        AudioPlayer->Pause();
        return WaitForState(TAudioPlayerState::psPaused);
    }

    void PressKeys(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        // Keys go to the focused widget, as the system would send them, or to the window when
        // nothing has focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : Form.get();
        QTest::keyClick(target, Key, Modifiers);
    }

    // Turns the mouse wheel over Target by Steps notches, up when positive.
    static void Wheel(QWidget *Target, int Steps)
    {
        // One notch is 120 eighths of a degree, so Steps notches give 120 times Steps. The event
        // is placed at the target's centre, in local and in global coordinates.
        QWheelEvent event(QPointF(Target->rect().center()), Target->mapToGlobal(QPointF(Target->rect().center())),
            QPoint(), QPoint(0, 120 * Steps), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Target, &event);
    }

    // The pointer's event at At in Target, as the window system sends it.
    static void Mouse(QWidget *Target, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons)
    {
        // The global position is derived from At, so the control sees a consistent event.
        QMouseEvent event(Type, QPointF(At), Target->mapToGlobal(QPointF(At)), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(Target, &event);
    }

    // Where the knob's centre stands at Share of the bar: the knob stays
    // whole inside it, so its centre runs from half a knob in at either end.
    static int KnobCentreAt(const TStyledTrackBar *Bar, double Share)
    {
        const int knob = Bar->findChild<QWidget *>(QStringLiteral("hthumb"))->width();
        // Worked example: a bar 300 pixels wide with a 20-pixel knob gives 10 + round(0.25 × 280)
        // = 80 at a quarter, 10 at 0 and 290 at 1.
        return knob / 2 + qRound(Share * (Bar->width() - knob));
    }

    const Ui::TMainFormLayout &Layout() const { return Form->Layout(); }
    TAuthSignupPanel &Panel() const { return Form->AuthOverlay().Panel(); }

    // Types into the edit as the user would, replacing what it holds.
    static void Type(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        // Select All followed by Delete empties the field through key events, so the edit's
        // handlers see every change as typing.
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }

    // The captcha overlay when it is made and shown; asking does not make it.
    TCaptchaPanel *ShownCaptcha() const
    {
        auto *captcha = Form->findChild<TCaptchaPanel *>();
        // findChild may return a hidden panel; only a visible one counts.
        return captcha && captcha->isVisible() ? captcha : nullptr;
    }

    bool WaitForOverlay(bool Shown)
    {
        return WaitFor([&] { return Form->AuthOverlay().IsShown() == Shown; });
    }

    void LogIn(const QString &ALogin, const QString &APassword)
    {
        Type(Panel().LoginEdit, ALogin);
        Type(Panel().PasswordEdit, APassword);
        // Return in the password field submits the form.
        QTest::keyClick(Panel().PasswordEdit, Qt::Key_Return);
    }

    // The requests the stand-in served on one of its hosts.
    int Requests(const char *Host, const char *Path = "") const
    {
        // Counts the lines of TStandin's log whose JSON names Host and which contain Path. With
        // the default empty Path, every line of the host counts.
        int count = 0;
        for (const QString &line : User->Standin->LogLines())
            if (line.contains(QStringLiteral("\"host\":\"%1\"").arg(QLatin1String(Host)))
                && line.contains(QLatin1String(Path)))
                ++count;
        return count;
    }

    // Members are destroyed after TearDown in reverse order, so the user's server and folders
    // outlive the window.
    std::unique_ptr<TUserWithSession> User;
    std::unique_ptr<TGlobalObjects> Globals;
    std::unique_ptr<TMainForm> Form;
    QStringList Questions;
    // What ConfirmProc answers. The false default means a test keeps everything unless it says
    // otherwise.
    bool Answer = false;
};

} // namespace

TEST_F(MainFormTest, WithoutASessionTheWindowOpensOnTheLoginPage)
{
    // There is no cookie file, so the stored-session check has nothing to sign in with.
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    EXPECT_EQ(Panel().TabControl->currentWidget(), Panel().AuthTabControl);
    EXPECT_EQ(Panel().AuthTabControl->currentIndex(), TVKEmulationAuthManagerView::LoginTabIndex);
    EXPECT_TRUE(Panel().LoginEdit->hasFocus());
    EXPECT_TRUE(Panel().AuthTabButton->isChecked());
    EXPECT_FALSE(Panel().SignupTabButton->isChecked());
    // The panel covers the central widget exactly.
    EXPECT_EQ(Panel().geometry(), Form->centralWidget()->rect()) << "over the whole window";
    EXPECT_EQ(Layout().MainTabControl->currentWidget(), Layout().UserAudioTabItem);
    // My Music stays empty while signed out.
    EXPECT_EQ(Form->UserAudioData().Count(), 0);
    // Signed out, the title is the program's caption and version only, with no " | " part.
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Marvane Player ") + GetProgramVersionString());
}

TEST_F(MainFormTest, ASignedInStartListsMyMusicAndNamesTheUser)
{
    Open();
    EXPECT_FALSE(Form->AuthOverlay().IsShown());
    // " | " and the user's name join the title once the name has been fetched.
    EXPECT_TRUE(WaitFor([&] { return Form->windowTitle().contains(QStringLiteral(" | ")); }))
        << Form->windowTitle().toStdString();
    auto *row = Row<TVKAudioListBoxItem>(Form->VKUserAudioListBox(), 0);
    ASSERT_NE(row, nullptr);
    // Each row reads "Artist - Title".
    EXPECT_EQ(row->TitleLabel->text(),
        Form->UserAudioData().getTrack(0)->Artist + QStringLiteral(" - ") + Form->UserAudioData().getTrack(0)->Title);
    // My Music asked once: a second load would also wait out the queue's
    // pause before the list shows (the search's page comes after both).
    ASSERT_TRUE(WaitFor([&] { return Form->SearchAudioData().Count() > 0; }));
    // Exactly one load_silent request in the log means My Music was loaded once.
    EXPECT_EQ(User->Standin->LogLines().filter(QStringLiteral("\"act\":\"load_silent\"")).size(), 1);
}

// The main bar starts the visible tab's list; the pop-up's button only
// pauses and resumes.
TEST_F(MainFormTest, MainPlayStartsTheVisibleListWhileThePopupsPlayOnlyResumes)
{
    Open();
    // The pop-up's button starts nothing from a stop; the 50 ms give a start time to show.
    Form->PlaylistControls()->PlayPauseButton()->click();
    QTest::qWait(50);
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped);

    // The main bar's button starts the visible tab, My Music, from its first track.
    Form->PlayerControls()->PlayPauseButton()->click();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    EXPECT_TRUE(AudioPlayer->CurrentPlaylistItem()->EqualsTo(Form->UserAudioData().GetPlaylistItemByTrackIndex(0)));
    // Both bars show Pause while the track plays.
    EXPECT_EQ(Form->PlayerControls()->PlayPauseButtonState(), pbPause);
    EXPECT_EQ(Form->PlaylistControls()->PlayPauseButtonState(), pbPause);

    // The pop-up's button pauses and then resumes the same track.
    Form->PlaylistControls()->PlayPauseButton()->click();
    EXPECT_TRUE(WaitForState(TAudioPlayerState::psPaused));
    EXPECT_EQ(Form->PlayerControls()->PlayPauseButtonState(), pbPlay);
    Form->PlaylistControls()->PlayPauseButton()->click();
    EXPECT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
}

// The next track after an end leaves My Music where the user scrolled it;
// a track the user asks for from the player's buttons is brought into view.
TEST_F(MainFormTest, MyMusicFollowsTheTracksTheUserStartsButNotTheNextOneAfterAnEnd)
{
    Open();
    const TVKUserAudioData &music = Form->UserAudioData();
    int shortTrack = -1;
    // Looks for a track of at most 3 seconds that has two playable tracks after it, so the list
    // moves on by itself within the wait.
    for (int i = 0; i + 2 < music.Count() && shortTrack < 0; ++i)
        if (music.getTrack(i)->Duration <= 3 && music.GetPlaylistItemByTrackIndex(i + 1)
            && music.GetPlaylistItemByTrackIndex(i + 2))
            shortTrack = i;
    ASSERT_GE(shortTrack, 0);
    TVKUserAudioListBox *list = Form->VKUserAudioListBox();
    QScrollBar *bar = list->ScrollBar();
    // 20 seconds cover the short track's end and the next track's connection.
    const auto playing = [&](int Index) {
        return WaitFor(
            [&] {
                return AudioPlayer->State() == TAudioPlayerState::psPlaying
                    && AudioPlayer->CurrentPlaylistItem()->EqualsTo(music.GetPlaylistItemByTrackIndex(Index));
            },
            std::chrono::seconds(20));
    };
    list->PlayItem(shortTrack);
    ASSERT_TRUE(playing(shortTrack));
    // Away from the playing rows.
    const int away = shortTrack < music.Count() / 2 ? bar->maximum() : 0;
    bar->setValue(away);
    // The next row must be out of view; otherwise following it would not move the scroll bar.
    ASSERT_EQ(Row<TVKAudioListBoxItem>(list, shortTrack + 1), nullptr);
    ASSERT_TRUE(playing(shortTrack + 1));
    // The track that followed by itself left the scroll bar where it was.
    EXPECT_EQ(bar->value(), away);

    // Next asked for from the player's buttons scrolls the list until the new row is visible.
    Form->PlayerControls()->NextButton()->click();
    ASSERT_TRUE(playing(shortTrack + 2));
    EXPECT_NE(Row<TVKAudioListBoxItem>(list, shortTrack + 2), nullptr);
}

// The window's own moves of the seek slider follow the player and never seek;
// a drag seeks once, where it was let go.
// The playing track's artist is a link to the artist's page; Play there plays
// the page's tracks.
TEST_F(MainFormTest, ThePlayingArtistOpensItsPageWhoseTracksMainPlayPlays)
{
    Open();
    Form->PlayerControls()->PlayPauseButton()->click();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    const QString artist = Form->TitleLabel()->Artist();
    ASSERT_FALSE(artist.isEmpty());
    // A click on the title's artist opens the artist search mode on the artist tab.
    QTest::mouseClick(Form->TitleLabel()->ArtistText(), Qt::LeftButton);
    TMetaDataViewsManager &views = *Form->MetaDataViews();
    EXPECT_EQ(views.Mode(), mmArtistSearch);
    EXPECT_EQ(views.ActiveTab(), atArtist);
    EXPECT_EQ(views.ArtistData().Artist(), artist);
    // The stack of pages shows the search tab, its metadata page and the artist page.
    EXPECT_EQ(Layout().MainTabControl->currentWidget(), Layout().SearchAudioTabItem);
    EXPECT_EQ(Layout().SearchTabControl->currentWidget(), Layout().MetaSearchTabItem);
    EXPECT_EQ(Layout().MetaDataTabControl->currentWidget(), Layout().ArtistPageTabItem);
    // The page has a playlist only once its top tracks have been matched; this can take up to 20
    // seconds.
    ASSERT_TRUE(WaitFor([&] { return views.CurrentPagePlaylist() && views.CurrentPagePlaylist()->Count() > 0; },
        std::chrono::seconds(20)));

    // Stopped, the main Play starts the page's list, now the visible one, from its first item.
    AudioPlayer->Stop();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psStopped));
    Form->PlayerControls()->PlayPauseButton()->click();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    EXPECT_TRUE(AudioPlayer->CurrentPlaylistItem()->EqualsTo(views.CurrentPagePlaylist()->getItem(0)));
}

// The artist and album views are made as they first show, not with the
// window: the artist search makes its list alone, and a result opens the
// artist page in the language chosen before it was made, with the Tab order
// of the views made with the window (the tags, the page, Back).
TEST_F(MainFormTest, TheArtistAndAlbumViewsAreMadeAsTheyFirstShow)
{
    Open();
    TMetaDataViewsManager &views = *Form->MetaDataViews();
    using TNames = std::vector<std::string>;
    // Lists what has been built: each of the four pages that has children, and each view class
    // found anywhere in the window.
    const auto made = [&] {
        TNames names;
        for (const QWidget *page : {Layout().ArtistSearchTabItem, Layout().AlbumSearchTabItem,
                 Layout().ArtistPageTabItem, Layout().AlbumPageTabItem})
            if (!page->children().isEmpty())
                names.push_back(page->objectName().toStdString());
        const std::pair<const char *, bool> parts[] = {
            {"artist results", !Form->findChildren<TLastFMArtistSearchListBox *>().isEmpty()},
            {"album results", !Form->findChildren<TLastFMAlbumSearchListBox *>().isEmpty()},
            {"artist page", !Form->findChildren<TArtistDataView *>().isEmpty()},
            {"album page", !Form->findChildren<TAlbumDataView *>().isEmpty()},
            {"tags", !Form->findChildren<TMetaDataNavigateTagsPanelWrapper *>().isEmpty()},
            {"history", Form->findChild<QWidget *>(QStringLiteral("MetaDataBackButton")) != nullptr},
        };
        for (const auto &[name, exists] : parts)
            if (exists)
                names.push_back(name);
        return names;
    };
    // Opening the window builds none of them.
    EXPECT_EQ(made(), TNames());
    // The track search and the search tab's list ask nothing of them.
    Layout().SearchTabButton->click();
    EXPECT_EQ(Form->VisiblePlaylist(), Form->SearchAudioData().Playlist());
    EXPECT_EQ(views.CurrentPagePlaylist(), nullptr);
    SelectLanguage(QStringLiteral("ru"));
    // A language switch builds nothing.
    EXPECT_EQ(made(), TNames());

    // An artist of the stand-in's Last.fm.
    Layout().SearchEditControl->setText(QString::fromUtf8("Огни"));
    Layout().SearchArtistButton->click();
    // The artist search builds its page, its results, the tags panel and the back button, but
    // neither the artist page nor any album view.
    EXPECT_EQ(made(), TNames({"ArtistSearchTabItem", "artist results", "tags", "history"}));
    TLastFMArtistSearchListBox &results = *views.ArtistSearchListBox();
    ASSERT_TRUE(WaitFor([&] { return views.ArtistSearchData().State() == mdsLoaded && results.ItemsCount() > 0; }));
    // Pending events run, so the scroll box and its first row are laid out before the visibility
    // checks.
    QApplication::processEvents();
    EXPECT_TRUE(results.ScrollBox()->isVisible());
    ASSERT_FALSE(results.ActualItems().empty());
    EXPECT_TRUE(results.ActualItems().front()->isVisible());

    results.ScrollBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(results.ScrollBox(), Qt::Key_Down);
    // Down and then Return open the active result's artist page.
    QTest::keyClick(results.ScrollBox(), Qt::Key_Return);
    EXPECT_EQ(views.ActiveTab(), atArtist);
    // The artist page now exists; its captions are checked below.
    EXPECT_EQ(made(),
        TNames({"ArtistSearchTabItem", "ArtistPageTabItem", "artist results", "artist page", "tags", "history"}));
    ASSERT_TRUE(WaitFor([&] { return views.ArtistData().State() == mdsLoaded; }, std::chrono::seconds(20)));
    QApplication::processEvents();
    TArtistDataView &page = *views.ArtistDataView();
    EXPECT_TRUE(page.TitleLabel()->isVisible());
    EXPECT_EQ(page.TitleLabel()->text(), views.ArtistData().Artist());
    QStringList sections;
    for (const TExpander *section : Layout().ArtistPageTabItem->findChildren<TExpander *>())
        sections << section->Text();
    const QString topTracks = LocalizationManager->getValue(QStringLiteral("MDV_ArtistTopTracksExpander_Caption"));
    // The caption is the Russian text, not the English "TOP 5 Tracks", so the page was built in
    // the language chosen before.
    EXPECT_NE(topTracks, QStringLiteral("TOP 5 Tracks")) << "the Russian text";
    // One of the page's sections shows that caption.
    EXPECT_TRUE(sections.contains(topTracks)) << sections.join(u',').toStdString();
    QToolButton *back = views.BackButton();
    ASSERT_TRUE(back->isVisible() && back->isEnabled());
    // Back is named in the active language.
    EXPECT_EQ(back->accessibleName(), LocalizationManager->getValue(QStringLiteral("NTH_Back")));

    QWidget *tag = views.NavigateTagsPanel()->ArtistTag()->Control();
    tag->setFocus(Qt::TabFocusReason);
    // Tab from the artist tag goes into the page.
    QTest::keyClick(tag, Qt::Key_Tab);
    EXPECT_TRUE(Layout().ArtistPageTabItem->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->objectName().toStdString();
    back->setFocus(Qt::TabFocusReason);
    // Shift+Tab from Back goes into the page as well, so the page sits between the tags and Back
    // in the focus order.
    QTest::keyClick(back, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(Layout().ArtistPageTabItem->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->objectName().toStdString();

    // Back to the results; the album views are still not made.
    QTest::keyClick(back, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(views.ActiveTab(), atArtistSearch);
    EXPECT_EQ(Layout().MetaDataTabControl->currentWidget(), Layout().ArtistSearchTabItem);
    // The album views are still not built.
    EXPECT_EQ(made(),
        TNames({"ArtistSearchTabItem", "ArtistPageTabItem", "artist results", "artist page", "tags", "history"}));
}

// The artist page's tracks show the same animation as the other lists while
// they are looked up on the site.
TEST_F(MainFormTest, TheArtistPagesTracksAnimateWhileTheyAreLookedUp)
{
    Open();
    TMetaDataViewsManager &views = *Form->MetaDataViews();
    // The artist of My Music's first track.
    views.SetArtist(Form->UserAudioData().getTrack(0)->Artist);
    const TVKCompositeAudioData &tracks = views.ArtistData().TopTracksData().TracksData();
    bool animated = false;
    // Each poll looks for any track in the searching state with a loading animation. animated
    // stays true once seen, so even a short search counts.
    const bool matched = WaitFor(
        [&] {
            for (int i = 0; i < tracks.Count(); ++i)
                if (const auto *item = dynamic_cast<const TCompositeAudioDataItemViewData *>(tracks.getTrack(i)))
                    animated = animated
                        || (item->State == TCompositeAudioDataItemState::cdiSearching && item->LoadingAnimationID != 0);
            return views.ArtistData().TopTracksData().IsMatched();
        },
        std::chrono::seconds(20));
    // The top tracks are matched within 20 seconds.
    ASSERT_TRUE(matched);
    EXPECT_TRUE(animated);
}

TEST_F(MainFormTest, ProgramMovesOfThePositionSliderNeverSeekWhileADragSeeksOnce)
{
    Open();
    ASSERT_TRUE(PlayLongTrack());
    TStyledTrackBar *slider = Form->LoadingProgressBarWrapper()->TrackBar();
    ASSERT_TRUE(WaitFor([] { return AudioPlayer->PlayingPosition() >= 2; }));
    // While playing, the slider's value equals the player's position.
    EXPECT_EQ(slider->value(), AudioPlayer->PlayingPosition()) << "the slider follows the player";

    AudioPlayer->Pause();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPaused));
    // Ten seconds before the track's end.
    const int target = AudioPlayer->CurrentPlaylistItem()->Duration - 10;
    slider->setSliderDown(true);
    // With the slider held down, the knob walks one step at a time to the target, as a drag would.
    for (int position = slider->value(); position <= target; ++position)
        slider->setSliderPosition(position);
    // The track was paused at about 2 seconds, so anything above 3 would mean a seek happened
    // during the drag.
    EXPECT_LE(AudioPlayer->PlayingPosition(), 3) << "no seek while dragged";
    slider->setSliderDown(false);
    // On release there is one seek, to exactly where the knob stands.
    EXPECT_EQ(AudioPlayer->PlayingPosition(), target) << "one seek where the knob was let go";

    // Position updates move the knob without seeking back.
    AudioPlayer->Resume();
    // Position updates move the knob forward; they do not seek it back.
    ASSERT_TRUE(WaitFor([&] { return AudioPlayer->PlayingPosition() > target; }));
    EXPECT_EQ(slider->value(), AudioPlayer->PlayingPosition());
}

// A click on either position bar seeks to the point clicked, not a page
// toward it: the knob's centre at a share of the bar, and the bar's very
// ends, give that share of the track.
TEST_F(MainFormTest, AClickOnEitherPositionBarSeeksWhereItLands)
{
    Open();
    // Paused after a second, so the position stays still between clicks.
    ASSERT_TRUE(PauseLongTrackAfter(1));
    const int duration = AudioPlayer->CurrentPlaylistItem()->Duration;
    // Opening the pop-up makes its bar visible and clickable.
    Form->PlayerControls()->PlaylistButton()->click();
    ASSERT_TRUE(Form->PlaylistPopup()->isVisible());
    const std::pair<const char *, TStyledTrackBar *> bars[]
        = {{"the main bar", Form->LoadingProgressBarWrapper()->TrackBar()},
            {"the pop-up's bar", Form->PlaylistControls()->LoadingProgressBar()->TrackBar()}};
    // For each click: the x on the bar, and the share of the track it should seek to.
    const struct
    {
        const char *Name;
        std::function<int(const TStyledTrackBar *)> X;
        double Share;
    } clicks[] = {
        {"25 %", [](const TStyledTrackBar *Bar) { return KnobCentreAt(Bar, 0.25); }, 0.25},
        {"100 %", [](const TStyledTrackBar *Bar) { return KnobCentreAt(Bar, 1); }, 1},
        {"0 %", [](const TStyledTrackBar *Bar) { return KnobCentreAt(Bar, 0); }, 0},
        {"the right edge", [](const TStyledTrackBar *Bar) { return Bar->width() - 1; }, 1},
        {"the left edge", [](const TStyledTrackBar *) { return 0; }, 0},
    };
    for (const auto &[barName, bar] : bars)
        for (const auto &click : clicks) {
            ASSERT_TRUE(bar->isVisible()) << barName;
            // Half-way down the bar, at the click's x.
            const QPoint at(click.X(bar), bar->height() / 2);
            Mouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            Mouse(bar, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            // Within half a second of share times duration. For a 31-second track, a quarter is
            // 7.75 s, so only position 8 passes.
            EXPECT_NEAR(AudioPlayer->PlayingPosition(), click.Share * duration, 0.5) << barName << ", " << click.Name;
            // After the seek, the bar's value is the player's new position.
            EXPECT_EQ(bar->value(), AudioPlayer->PlayingPosition()) << barName << ", " << click.Name;
        }
}

// Over the position bar a tip reads the time under the pointer, as the
// bar's other times read; a drag shows the knob's time and seeks once, where
// the knob is let go.
TEST_F(MainFormTest, ThePositionBarsTipReadsTheTimeAndADragSeeksOnceOnRelease)
{
    Open();
    ASSERT_TRUE(PlayLongTrack());
    AudioPlayer->Pause();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPaused));
    // The times below are worked out for 31 seconds.
    ASSERT_EQ(AudioPlayer->CurrentPlaylistItem()->Duration, 31) << "the stand-in's longest tone";
    TStyledTrackBar *bar = Form->LoadingProgressBarWrapper()->TrackBar();
    const int middle = bar->height() / 2;
    // A quarter of 31 s is 7.75 s, which reads 00:08. The right edge reads the whole length,
    // 00:31.
    const struct
    {
        const char *Name;
        int X;
        const char *Text;
    } hovers[] = {
        {"the left edge", 0, "00:00"},
        {"25 %", KnobCentreAt(bar, 0.25), "00:08"},
        {"the right edge", bar->width() - 1, "00:31"},
    };
    for (const auto &hover : hovers) {
        Mouse(bar, QEvent::MouseMove, QPoint(hover.X, middle), Qt::NoButton, Qt::NoButton);
        // The tip shows while the pointer moves over the bar.
        ASSERT_NE(bar->ValueTip(), nullptr) << hover.Name;
        EXPECT_EQ(bar->ValueTip()->text(), QString::fromLatin1(hover.Text)) << hover.Name;
        // The tip sits above the bar: its bottom is no lower than the bar's top.
        EXPECT_LE(bar->ValueTip()->geometry().bottom(), bar->mapToGlobal(QPoint(0, 0)).y())
            << hover.Name << ": over the bar";
        // The tip is centred on the pointer, within a pixel.
        EXPECT_NEAR(bar->ValueTip()->geometry().center().x(), bar->mapToGlobal(QPoint(hover.X, 0)).x(), 1)
            << hover.Name << ": at the pointer";
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    // A Leave event takes the tip away.
    EXPECT_EQ(bar->ValueTip(), nullptr) << "gone with the pointer";

    // Counts the player's seek changes. TFollower removes the handler when it goes out of scope,
    // early returns included.
    int seeks = 0;
    struct TFollower
    {
        std::uint64_t Token;
        ~TFollower() { AudioPlayer->OnChange.Remove(Token); }
    } follower {AudioPlayer->OnChange.Add([&seeks](TObject *, TAudioPlayerChange Change) {
        if (Change == TAudioPlayerChange::pcSeek)
            ++seeks;
    })};
    const int before = AudioPlayer->PlayingPosition();
    // Pressed at a quarter, then dragged through a half to three quarters.
    Mouse(bar, QEvent::MouseButtonPress, QPoint(KnobCentreAt(bar, 0.25), middle), Qt::LeftButton, Qt::LeftButton);
    Mouse(bar, QEvent::MouseMove, QPoint(KnobCentreAt(bar, 0.5), middle), Qt::NoButton, Qt::LeftButton);
    Mouse(bar, QEvent::MouseMove, QPoint(KnobCentreAt(bar, 0.75), middle), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(seeks, 0) << "nothing while dragged";
    EXPECT_EQ(AudioPlayer->PlayingPosition(), before);
    ASSERT_NE(bar->ValueTip(), nullptr) << "the knob's time while dragged";
    // While dragging, the tip shows the knob's time: 0.75 × 31 = 23.25, read as 00:23.
    EXPECT_EQ(bar->ValueTip()->text(), QStringLiteral("00:23"));
    Mouse(bar, QEvent::MouseButtonRelease, QPoint(KnobCentreAt(bar, 0.75), middle), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(seeks, 1);
    // One seek on release, to 23 seconds.
    EXPECT_EQ(AudioPlayer->PlayingPosition(), 23);
}

TEST_F(MainFormTest, TheVolumeIsStoredWhenTheDragEndsAndSurvivesARestart)
{
    Open();
    auto *settings = GetInstance<TQelmSettings>();
    TStyledTrackBar *slider = Form->PlayerControls()->VolumeTrackBar();
    const double stored = settings->Volume();
    slider->setSliderDown(true);
    // The drag sets the player's volume at once, 30 becoming 0.30, while the settings still hold
    // the old value.
    slider->setSliderPosition(30);
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), 0.30f) << "the player follows the drag";
    EXPECT_EQ(settings->Volume(), stored) << "nothing written while dragged";
    slider->setSliderDown(false);
    // The release stores it.
    EXPECT_EQ(settings->Volume(), 30.0);

    Form->PlayerControls()->MuteButton()->click();
    EXPECT_TRUE(AudioPlayer->MuteFlag());
    // A restart: the window is closed and the globals and window are rebuilt from what was stored.
    Form->close();
    Globals.reset();
    Form.reset();
    Globals = std::make_unique<TGlobalObjects>();
    Form = THandleCreateExceptionForm::CreateForm<TMainForm>();
    // The mute survived the restart.
    EXPECT_EQ(Form->PlayerControls()->MuteButtonState(), mbMuted);
    EXPECT_TRUE(AudioPlayer->MuteFlag());
    // Unmuted, the slider and the player are back at the stored 30.
    Form->PlayerControls()->MuteButton()->click();
    EXPECT_EQ(Form->PlayerControls()->VolumeTrackBar()->value(), 30);
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), 0.30f);
}

// A restart takes the session up where it was left, in My Music (once it has
// loaded after the sign-in) and in the downloads: the track waits paused at its
// position, shown in both bars, with repeat and shuffle as they were.
TEST_F(MainFormTest, TheSessionIsTakenUpPausedAfterARestart)
{
    Open();
    const int longTrack = LongTrack();
    ASSERT_GE(longTrack, 0);
    // Row 0 is downloaded first so that the downloads tab has a track to play.
    Row<TVKAudioListBoxItem>(Form->VKUserAudioListBox(), 0)->DownloadButton->click();
    // The download has finished once its row is a saved track.
    ASSERT_TRUE(WaitFor([&] { return Form->LocalAudioData().Count() == 1 && Form->LocalAudioData().IsSavedTrack(0); }));
    struct TCase
    {
        const char *Name;
        std::function<void()> Play;
        std::function<const TCustomPlaylistItem *()> Track;
        int Position;
        bool Repeat;
        bool Shuffle;
    };
    // For each case: how to play, the track expected after the restart, a position, and the repeat
    // and shuffle states.
    const TCase cases[] = {
        {"My Music", [&] { Form->VKUserAudioListBox()->PlayItem(longTrack); },
            [&] { return Form->UserAudioData().GetPlaylistItemByTrackIndex(longTrack); }, 12, true, true},
        {"the downloads", [&] { Form->LocalAudioListBox()->PlayItem(0); },
            [&] { return Form->LocalAudioData().getPlaylistItem(0); }, 2, false, true},
    };
    for (const TCase &c : cases) {
        c.Play();
        ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying)) << c.Name;
        // A button is clicked only when its state differs, so each case leaves exactly the states
        // it asks for.
        if (Form->PlayerControls()->RepeatButton()->isChecked() != c.Repeat)
            Form->PlayerControls()->RepeatButton()->click();
        if (Form->PlayerControls()->ShuffleButton()->isChecked() != c.Shuffle)
            Form->PlayerControls()->ShuffleButton()->click();
        // The position is set, then the bar's button pauses.
        AudioPlayer->SetPlayingPosition(c.Position);
        Form->PlayerControls()->PlayPauseButton()->click();
        ASSERT_EQ(AudioPlayer->State(), TAudioPlayerState::psPaused) << c.Name;

        Form->close();
        Globals.reset();
        Form.reset();
        Globals = std::make_unique<TGlobalObjects>();
        // A fresh window over fresh globals, as at a start of the program.
        Form = THandleCreateExceptionForm::CreateForm<TMainForm>();
        Form->show();
        // The paused track is taken up once My Music has loaded.
        ASSERT_TRUE(WaitFor([&] { return Form->UserAudioData().Count() == MyMusicSize; })) << c.Name;
        // A channel means the track has been opened again; this may take up to 15 seconds.
        ASSERT_TRUE(WaitFor([] { return AudioPlayer->Channel() != 0; }, std::chrono::seconds(15))) << c.Name;
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPaused) << c.Name;
        const TCustomPlaylistItem *track = c.Track();
        ASSERT_NE(track, nullptr) << c.Name;
        EXPECT_TRUE(AudioPlayer->CurrentPlaylistItem()->EqualsTo(track)) << c.Name;
        EXPECT_EQ(AudioPlayer->PlayingPosition(), c.Position) << c.Name;
        // Both bars show Play over the paused track.
        EXPECT_EQ(Form->PlayerControls()->PlayPauseButtonState(), pbPlay) << c.Name;
        EXPECT_EQ(Form->PlaylistControls()->PlayPauseButtonState(), pbPlay) << c.Name;
        EXPECT_EQ(Form->TitleLabel()->Title(), track->Title) << c.Name;
        EXPECT_EQ(Form->PlaylistControls()->TitleLabel()->Title(), track->Title) << c.Name;
        // Both sliders and both time labels show the stored position.
        EXPECT_EQ(Form->LoadingProgressBarWrapper()->TrackBar()->value(), c.Position) << c.Name;
        EXPECT_EQ(Form->PlaylistControls()->LoadingProgressBar()->TrackBar()->value(), c.Position) << c.Name;
        EXPECT_EQ(Layout().DurationLabel->text(), SecondsToTimeString(c.Position)) << c.Name;
        EXPECT_EQ(Form->PlaylistControls()->DurationLabel()->text(), SecondsToTimeString(c.Position)) << c.Name;
        EXPECT_EQ(Form->PlayerControls()->RepeatButton()->isChecked(), c.Repeat) << c.Name;
        EXPECT_EQ(Form->PlayerControls()->ShuffleButton()->isChecked(), c.Shuffle) << c.Name;
        // The shuffle reached the player's playback order, not only the button.
        EXPECT_EQ(AudioPlayer->PlaybackOrder()->IsShuffle(), c.Shuffle) << c.Name;
        // The restart asked no question.
        EXPECT_TRUE(Questions.isEmpty()) << c.Name;
    }

    // A track deleted meanwhile is skipped quietly: the window starts stopped.
    const QString file = Form->LocalAudioData().getSavedTrack(0).FilePath;
    Form->close();
    Globals.reset();
    Form.reset();
    ASSERT_TRUE(QFile::remove(file));
    Globals = std::make_unique<TGlobalObjects>();
    Form = THandleCreateExceptionForm::CreateForm<TMainForm>();
    Form->show();
    ASSERT_TRUE(WaitFor([&] { return Form->UserAudioData().Count() == MyMusicSize; }));
    // The window starts stopped and shows no note: the missing file is passed over silently.
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped);
    EXPECT_EQ(Form->PlayerControls()->PlayPauseButtonState(), pbPlay);
    EXPECT_FALSE(Form->Note()->isVisible()) << Form->Note()->Text().toStdString();
}

// Both bars' buffer animations end with the track, whatever ended it, and at
// a whole buffer even when no part of it was seen before.
TEST_F(MainFormTest, TheBufferAnimationsEndWithTheTrackAndAtAWholeBuffer)
{
    Open();
    // Whether the main bar's and the pop-up's buffer animations are running, as a pair.
    const auto running = [this] {
        const QAbstractAnimation *main = Form->LoadingProgressBarWrapper()->LoadingAnimation();
        const QAbstractAnimation *popup = Form->PlaylistControls()->LoadingProgressBar()->LoadingAnimation();
        return std::make_pair(main && main->state() == QAbstractAnimation::Running,
            popup && popup->state() == QAbstractAnimation::Running);
    };
    struct TEnd
    {
        const char *Name;
        std::function<void()> Raise;
    };
    // Each event is raised directly on the player's handlers, as if the player had sent it.
    const TEnd ends[] = {
        {"stop", [] { AudioPlayer->OnStop(AudioPlayer); }},
        {"connection error", [] { AudioPlayer->OnConnectionError(AudioPlayer); }},
        {"a local file", [] { AudioPlayer->OnStartPlayingLocalFile(AudioPlayer); }},
        {"a whole buffer", [] { AudioPlayer->OnDownloadProgress(AudioPlayer, 100); }},
    };
    for (const TEnd &end : ends) {
        // Each round starts from a stop, and 20 % of the buffer starts both animations.
        AudioPlayer->OnStop(AudioPlayer);
        AudioPlayer->OnDownloadProgress(AudioPlayer, 20);
        EXPECT_EQ(running(), std::make_pair(true, true)) << end.Name;
        end.Raise();
        // Both animations stop, whichever event ended the track.
        EXPECT_EQ(running(), std::make_pair(false, false)) << "still running after " << end.Name;
    }
    AudioPlayer->OnStop(AudioPlayer);
    // From a stop, a buffer that is whole at once never starts them.
    AudioPlayer->OnDownloadProgress(AudioPlayer, 100);
    EXPECT_EQ(running(), std::make_pair(false, false)) << "a buffer whole at once";
}

// The main bar and the pop-up's bar show the same of the player after each
// of its events: the play/pause symbol and its name, the position, the seek
// slider, the buffer and its animation, the title.
TEST_F(MainFormTest, BothBarsFollowThePlayersEventsAlike)
{
    Open();
    // Paused after 2 seconds, so position events do not move under the checks.
    ASSERT_TRUE(PauseLongTrackAfter(2));
    const TCustomPlaylistItem &item = *AudioPlayer->CurrentPlaylistItem();
    const int position = AudioPlayer->PlayingPosition();
    struct TBarView
    {
        TPlayPauseButtonState State;
        QString PlayPauseName, PositionText;
        bool SliderShown;
        int Slider, Duration;
        bool BufferEnabled;
        int Buffer;
        bool Animated;
        QString Artist, Title;
        bool operator==(const TBarView &) const = default;
    };
    // Reads one bar's play/pause state and name, position text, slider, buffer, animation and
    // title.
    const auto viewOf = [](TPlayPauseButtonState State, const QAbstractButton *PlayPause, const QLabel *Position,
                            const TLoadingProgressBarWrapper *Bar, const TTitleLabelWrapper *Label) {
        const QAbstractAnimation *animation = Bar->LoadingAnimation();
        return TBarView {State, PlayPause->accessibleName(), Position->text(), !Bar->TrackBar()->isHidden(),
            Bar->TrackBar()->value(), Bar->TrackBar()->maximum(), Bar->ProgressBar()->isEnabled(),
            Bar->ProgressBar()->value(), animation && animation->state() == QAbstractAnimation::Running,
            Label->Artist(), Label->Title()};
    };
    const auto mainBar = [&] {
        return viewOf(Form->PlayerControls()->PlayPauseButtonState(), Form->PlayerControls()->PlayPauseButton(),
            Layout().DurationLabel, Form->LoadingProgressBarWrapper(), Form->TitleLabel());
    };
    const auto popupBar = [&] {
        const TPlaylistControlsPanelWrapper *popup = Form->PlaylistControls();
        return viewOf(popup->PlayPauseButtonState(), popup->PlayPauseButton(), popup->DurationLabel(),
            popup->LoadingProgressBar(), popup->TitleLabel());
    };
    // The texts the expected views use: Play's name, 00:00 and the paused position.
    const QString play = LocalizationManager->getValue(QStringLiteral("PC_PlayButton_Caption"));
    const QString zero = SecondsToTimeString(0);
    const QString at = SecondsToTimeString(position);
    struct TStep
    {
        const char *Name;
        std::function<void()> Raise;
        TBarView Expected;
    };
    const TStep steps[] = {
        {"stop", [] { AudioPlayer->OnStop(AudioPlayer); },
            {pbPlay, play, QString(), false, 0, item.Duration, false, 0, false, QString(), QString()}},
        // The player stays paused under these raised events: a start shows its
        // own state, as a track taken up paused from the last session does.
        {"connection start", [] { AudioPlayer->OnConnectionStart(AudioPlayer); },
            {pbPlay, play, zero, true, 0, item.Duration, true, 0, false, item.Artist, item.Title}},
        // The first part starts the animation, which fills the bar.
        {"part of the buffer", [] { AudioPlayer->OnDownloadProgress(AudioPlayer, 40); },
            {pbPlay, play, zero, true, 0, item.Duration, true, 100, true, item.Artist, item.Title}},
        {"more of the buffer", [] { AudioPlayer->OnDownloadProgress(AudioPlayer, 60); },
            {pbPlay, play, zero, true, 0, item.Duration, true, 60, true, item.Artist, item.Title}},
        {"position", [] { AudioPlayer->OnPlayingPositionChange(AudioPlayer); },
            {pbPlay, play, at, true, position, item.Duration, true, 60, true, item.Artist, item.Title}},
        {"pause", [] { AudioPlayer->OnPause(AudioPlayer); },
            {pbPlay, play, at, true, position, item.Duration, true, 60, true, item.Artist, item.Title}},
        {"whole buffer", [] { AudioPlayer->OnDownloadProgress(AudioPlayer, 100); },
            {pbPlay, play, at, true, position, item.Duration, true, 100, false, item.Artist, item.Title}},
        {"a local file", [] { AudioPlayer->OnStartPlayingLocalFile(AudioPlayer); },
            {pbPlay, play, zero, true, 0, item.Duration, true, 100, false, item.Artist, item.Title}},
        {"stop again", [] { AudioPlayer->OnStop(AudioPlayer); },
            {pbPlay, play, QString(), false, 0, item.Duration, false, 0, false, QString(), QString()}},
    };
    for (const TStep &step : steps) {
        // Each step's failures carry the step's name.
        SCOPED_TRACE(step.Name);
        // The step's event is raised, then both bars are read and each is compared with the same
        // expected view.
        step.Raise();
        const TBarView main = mainBar();
        // Compared as a whole; the message prints the fields that differ most often.
        EXPECT_TRUE(main == step.Expected) << "main bar: " << main.PositionText.toStdString() << ' ' << main.Slider
                                           << ' ' << main.Buffer << ' ' << main.Artist.toStdString();
        const TBarView popup = popupBar();
        EXPECT_TRUE(popup == step.Expected) << "pop-up bar: " << popup.PositionText.toStdString() << ' ' << popup.Slider
                                            << ' ' << popup.Buffer << ' ' << popup.Artist.toStdString();
    }
    // Only the main bar has the artist picture, and it names the paused item's artist.
    EXPECT_EQ(Form->ArtistImage()->Artist(), item.Artist) << "the main bar's picture";
}

// What only the main bar has, volume, mute, repeat and shuffle, it takes
// through its own controls; the pop-up's bar takes nothing of them.
TEST_F(MainFormTest, OnlyTheMainBarTakesVolumeMuteRepeatAndShuffle)
{
    Open();
    TPlayerControlsPanelWrapper &controls = *Form->PlayerControls();
    // Bars built over the window's own controls, used only for their calls.
    TMainPlayerBar main({controls, *Form->LoadingProgressBarWrapper(), *Form->TitleLabel(), *Layout().DurationLabel,
        *Form->ArtistImage()});
    TPopupPlayerBar popup(*Form->PlaylistControls());
    // Each setting is asked of the pop-up's bar first, then of the main bar.
    for (IPlayerBar *bar : {static_cast<IPlayerBar *>(&popup), static_cast<IPlayerBar *>(&main)}) {
        bar->SetVolume(30);
        bar->SetRepeat(true);
        bar->SetShuffle(true);
        bar->SetMuted(true);
    }
    // The mute, repeat and shuffle are set on the main bar's controls.
    EXPECT_EQ(controls.MuteButtonState(), mbMuted);
    EXPECT_TRUE(AudioPlayer->MuteFlag());
    EXPECT_TRUE(controls.RepeatButton()->isChecked());
    EXPECT_TRUE(controls.ShuffleButton()->isChecked());
    main.SetMuted(false);
    // Unmuted, the volume set through the main bar, 30, is what the slider and the player have.
    EXPECT_EQ(controls.VolumeTrackBar()->value(), 30);
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), 0.30f);
}

TEST_F(MainFormTest, TheKeyboardDrivesThePlayer)
{
    Open();
    const int row = LongTrack();
    // Enter plays the active row of the focused list.
    Layout().VKUserAudioListBoxSurface->setFocus();
    Form->VKUserAudioListBox()->SetActiveItemIndex(row);
    PressKeys(Qt::Key_Return);
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying)) << "Enter plays the active row";
    EXPECT_TRUE(AudioPlayer->CurrentPlaylistItem()->EqualsTo(Form->UserAudioData().GetPlaylistItemByTrackIndex(row)));
    ASSERT_TRUE(WaitFor([] { return AudioPlayer->PlayingPosition() >= 1; }));

    // Space pauses, and with the track paused the position holds still for the seek checks.
    PressKeys(Qt::Key_Space);
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPaused)) << "Space pauses";
    const int position = AudioPlayer->PlayingPosition();
    PressKeys(Qt::Key_Right);
    // Right seeks SeekStep seconds forward and Left the same distance back.
    EXPECT_EQ(AudioPlayer->PlayingPosition(), position + TMainForm::SeekStep);
    PressKeys(Qt::Key_Left);
    EXPECT_EQ(AudioPlayer->PlayingPosition(), position);
    PressKeys(Qt::Key_Space);
    EXPECT_TRUE(WaitForState(TAudioPlayerState::psPlaying)) << "Space resumes";

    // Ctrl+Right goes to the list's next track.
    PressKeys(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([this, row] {
        return AudioPlayer->CurrentPlaylistItem()
            && AudioPlayer->CurrentPlaylistItem()->EqualsTo(Form->UserAudioData().GetPlaylistItemByTrackIndex(row + 1));
    })) << "Ctrl+Right: the next track";

    const int volume = Form->PlayerControls()->VolumeTrackBar()->value();
    PressKeys(Qt::Key_Down, Qt::ControlModifier);
    // Ctrl+Down and Ctrl+Up step the volume by VolumeStep.
    EXPECT_EQ(Form->PlayerControls()->VolumeTrackBar()->value(), volume - TMainForm::VolumeStep);
    PressKeys(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Form->PlayerControls()->VolumeTrackBar()->value(), volume);

    PressKeys(Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F focuses the search box.
    EXPECT_EQ(QApplication::focusWidget(), Layout().SearchEditControl) << "Ctrl+F";
    PressKeys(Qt::Key_Space);
    // In the search box Space types a space instead of pausing the player.
    EXPECT_EQ(Layout().SearchEditControl->text(), QStringLiteral(" ")) << "Space types in the search box";
    EXPECT_NE(AudioPlayer->State(), TAudioPlayerState::psPaused);

    Form->PlayerControls()->PlaylistButton()->click();
    ASSERT_TRUE(Form->PlaylistPopup()->isVisible());
    // Esc, pressed while the pop-up has the focus, closes it and unchecks its button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Form->PlaylistPopup()->isVisible()) << "Esc closes the pop-up";
    EXPECT_FALSE(Form->PlayerControls()->PlaylistButton()->isChecked());
}

// The pop-up's controls are not polished ahead of the window's first frame
// but when it first opens, and then have their looks and icons.
TEST_F(MainFormTest, ThePopupsControlsArePolishedWhenItFirstOpens)
{
    Open();
    // Pending events run, as they would before the first frame.
    QCoreApplication::processEvents();
    const QList<QToolButton *> buttons = Form->PlaylistPopup()->findChildren<QToolButton *>();
    ASSERT_FALSE(buttons.isEmpty());
    // None of the pop-up's tool buttons is polished yet.
    for (const QToolButton *button : buttons)
        EXPECT_FALSE(button->testAttribute(Qt::WA_WState_Polished)) << button->objectName().toStdString();
    Form->PlayerControls()->PlaylistButton()->click();
    ASSERT_TRUE(Form->PlaylistPopup()->isVisible());
    for (const QToolButton *button : buttons) {
        EXPECT_TRUE(button->testAttribute(Qt::WA_WState_Polished)) << button->objectName().toStdString();
        // A button with a style lookup has its icon once it has been polished.
        if (!GetStyleLookup(button).isEmpty()) {
            EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        }
    }
}

// The search box in the window: Down goes into the search's results, Esc
// empties the box but leaves an open pop-up its own Esc.
TEST_F(MainFormTest, TheSearchBoxKeysReachTheResultsAndClearIt)
{
    Open();
    // The default search holds results, so Down has somewhere to go.
    ASSERT_TRUE(WaitFor([&] { return Form->SearchAudioData().Count() > 0; }));
    PressKeys(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), Layout().SearchEditControl);
    PressKeys(Qt::Key_Down);
    // Down moves from the search box into the results, with the first row active.
    EXPECT_EQ(QApplication::focusWidget(), Form->VKSearchAudioListBox()->ScrollBox());
    EXPECT_EQ(Form->VKSearchAudioListBox()->ActiveItemIndex(), 0);

    QTest::mouseClick(Layout().SearchArtistButton, Qt::LeftButton);
    PressKeys(Qt::Key_F, Qt::ControlModifier);
    PressKeys(Qt::Key_Down);
    // In artist mode with no artists listed, Down leaves the focus in the box.
    EXPECT_EQ(QApplication::focusWidget(), Layout().SearchEditControl) << "no artists listed: nothing to go to";
    QTest::mouseClick(Layout().SearchTrackButton, Qt::LeftButton);

    Layout().SearchEditControl->setText(QStringLiteral("query"));
    Form->PlayerControls()->PlaylistButton()->click();
    ASSERT_TRUE(Form->PlaylistPopup()->isVisible());
    // Esc in the box while the pop-up is open leaves the box's text alone.
    QTest::keyClick(Layout().SearchEditControl, Qt::Key_Escape);
    EXPECT_EQ(Layout().SearchEditControl->text(), QStringLiteral("query")) << "the pop-up is open";
    Form->PlaylistPopup()->hide();
    QTest::keyClick(Layout().SearchEditControl, Qt::Key_Escape);
    // With the pop-up hidden, Esc empties the box.
    EXPECT_TRUE(Layout().SearchEditControl->text().isEmpty());
}

// A step up while muted unmutes at the volume from before the mute; the
// keys' and the wheel's steps are stored once they stop, not on every step.
TEST_F(MainFormTest, VolumeStepsUnmuteWhereTheUserWasAndAreStoredOnceTheyStop)
{
    Open();
    auto *settings = GetInstance<TQelmSettings>();
    TStyledTrackBar *slider = Form->PlayerControls()->VolumeTrackBar();
    slider->setValue(60);
    // Waits until the settings hold 60, whether the store comes at once or later.
    ASSERT_TRUE(WaitFor([&] { return settings->Volume() == 60.0; }));
    Form->PlayerControls()->MuteButton()->click();
    ASSERT_TRUE(AudioPlayer->MuteFlag());
    // Ctrl+Up while muted unmutes at the volume from before the mute, 60, without a step.
    PressKeys(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FALSE(AudioPlayer->MuteFlag());
    EXPECT_EQ(Form->PlayerControls()->MuteButtonState(), mbNotMuted);
    EXPECT_EQ(slider->value(), 60);
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), 0.60f);
    Form->PlayerControls()->MuteButton()->click();
    PressKeys(Qt::Key_Down, Qt::ControlModifier);
    // Ctrl+Down while muted keeps the mute.
    EXPECT_TRUE(AudioPlayer->MuteFlag()) << "a step down keeps it muted";
    Form->PlayerControls()->MuteButton()->click();
    EXPECT_EQ(slider->value(), 60);

    struct TBurst
    {
        const char *Name;
        std::function<void()> Step;
    };
    const TBurst bursts[] = {
        {"Ctrl+Down", [this] { PressKeys(Qt::Key_Down, Qt::ControlModifier); }},
        {"Ctrl+Up", [this] { PressKeys(Qt::Key_Up, Qt::ControlModifier); }},
        {"wheel down", [&] { Wheel(slider, -1); }},
    };
    for (const TBurst &burst : bursts) {
        const double stored = settings->Volume();
        // Four steps in a row each move the slider, and the stored value stays the same at every
        // step.
        for (int i = 0; i < 4; ++i) {
            const int before = slider->value();
            burst.Step();
            EXPECT_NE(slider->value(), before) << burst.Name;
            EXPECT_EQ(settings->Volume(), stored) << burst.Name << ": written at step " << i;
        }
        // Once the steps stop, the store catches up with the slider's last value.
        EXPECT_TRUE(WaitFor([&] { return settings->Volume() == double(slider->value()); })) << burst.Name;
    }
    // A step whose store was still waiting is kept when the window closes.
    PressKeys(Qt::Key_Down, Qt::ControlModifier);
    const int last = slider->value();
    Form->close();
    EXPECT_EQ(settings->Volume(), double(last));
}

// A pause while the track connects, from the bar, the row or Space, holds
// the track when it arrives; the same control lets it play.
TEST_F(MainFormTest, APauseWhileTheTrackConnectsHoldsItWhenItArrives)
{
    // Slow enough that the track is still connecting when the pause comes.
    Open(true, {QStringLiteral("--audio-rate"), QStringLiteral("3000")});
    // My Music's tab is shown so that its row 0 is on screen.
    Layout().UserTabButton->click();
    // The play button of My Music's row 0, or null when that row is out of view.
    const auto rowButton = [this] {
        auto *row = Row<TVKAudioListBoxItem>(Form->VKUserAudioListBox(), 0);
        return row ? row->PlayButton : nullptr;
    };
    struct TControl
    {
        const char *Name;
        std::function<void()> Press;
    };
    const TControl controls[] = {
        {"the bar's button", [this] { Form->PlayerControls()->PlayPauseButton()->click(); }},
        {"the row's button", [&] { rowButton()->click(); }},
        {"Space",
            [this] {
                Layout().VKUserAudioListBoxSurface->setFocus();
                PressKeys(Qt::Key_Space);
            }},
    };
    for (const TControl &control : controls) {
        // Each round starts from a stop.
        AudioPlayer->Stop();
        ASSERT_NE(rowButton(), nullptr);
        rowButton()->click();
        // The row's button starts the track, which is still connecting when the control is
        // pressed.
        ASSERT_TRUE(WaitForState(TAudioPlayerState::psConnecting)) << control.Name;
        control.Press();
        // The pause takes effect at once, before the track arrives.
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPaused) << control.Name;
        EXPECT_EQ(Form->PlayerControls()->PlayPauseButtonState(), pbPlay) << control.Name;
        // A channel means the track has arrived; the wait may take up to 15 seconds.
        ASSERT_TRUE(WaitFor([] { return AudioPlayer->Channel() != 0; }, std::chrono::seconds(15))) << control.Name;
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPaused) << control.Name << ": it arrived and waits";
        EXPECT_EQ(Form->PlayerControls()->PlayPauseButtonState(), pbPlay) << control.Name;
        // The same control now starts the waiting track.
        control.Press();
        EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPlaying) << control.Name;
        EXPECT_EQ(Form->PlayerControls()->PlayPauseButtonState(), pbPause) << control.Name;
    }
}

// A broken stream is said in a note that names the track, and the list goes
// on; the third failure in a row stops it and says so.
TEST_F(MainFormTest, ABrokenStreamIsSaidAndTheListGoesOnUntilThreeInARow)
{
    // My Music's first three tracks break off half way; the rest play, as
    // fast as they decode.
    TScopedEnvironment sink("MARVANE_AUDIO_SINK", QStringLiteral("fakesink sync=false"));
    QStringList broken;
    // Passes two arguments for each of the three IDs, counting down from MyMusicSize.
    for (int aid = MyMusicSize; aid > MyMusicSize - 3; --aid)
        broken << QStringLiteral("--broken-track") << QStringLiteral("1001_%1").arg(aid);
    Open(true, broken);
    // A row's text as its note names it: "Artist - Title".
    const auto name = [this](int Row) {
        return Form->UserAudioData().getTrack(Row)->Artist + QStringLiteral(" - ")
            + Form->UserAudioData().getTrack(Row)->Title;
    };
    QStringList notes;
    // Whenever the player reports a change with a failed item, the follower records the note shown
    // at that moment, or an empty text when no note shows.
    struct TFollower
    {
        std::uint64_t Token;
        ~TFollower() { AudioPlayer->OnChange.Remove(Token); }
    } follower {AudioPlayer->OnChange.Add([&](TObject *, TAudioPlayerChange) {
        // Told right after the window's handler of the failure.
        if (AudioPlayer->FailedPlaylistItem())
            notes << (Form->Note()->isVisible() ? Form->Note()->Text() : QString());
    })};
    // The words that say playback stopped.
    const QString stopped = LocalizationManager->getValue(QStringLiteral("MF_PlaybackStopped_Note"));

    // Starting at row 1 meets two broken tracks, rows 1 and 2, before a playable one.
    Form->VKUserAudioListBox()->PlayItem(1);
    ASSERT_TRUE(WaitFor([&] { return notes.size() >= 2; }));
    ASSERT_TRUE(WaitFor([&] {
        const TCustomPlaylistItem *item = AudioPlayer->CurrentPlaylistItem();
        return item && !item->EqualsTo(Form->UserAudioData().GetPlaylistItemByTrackIndex(2));
    })) << "it goes on past the broken ones";
    AudioPlayer->Stop();
    EXPECT_TRUE(notes[0].contains(name(1))) << notes[0].toStdString();
    EXPECT_TRUE(notes[1].contains(name(2))) << notes[1].toStdString();
    // Two failures in a row do not stop the list.
    EXPECT_FALSE(notes.join(u'\n').contains(stopped));

    notes.clear();
    Form->VKUserAudioListBox()->PlayItem(0);
    // From row 0 there are three failures in a row.
    ASSERT_TRUE(WaitFor([&] { return notes.size() >= 3; }));
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped);
    // The player stops and asks for no fourth track.
    EXPECT_EQ(AudioPlayer->RequestedPlaylistItem(), nullptr) << "the fourth is not asked for";
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(notes[row].contains(name(row))) << notes[row].toStdString();
    EXPECT_FALSE(notes[1].contains(stopped));
    // Only the third note says that playback stopped.
    EXPECT_TRUE(notes[2].contains(stopped)) << notes[2].toStdString();
    EXPECT_EQ(Form->PlayerControls()->PlayPauseButtonState(), pbPlay);
}

TEST_F(MainFormTest, ControlsWithoutTextCarryNamesInTheActiveLanguage)
{
    Open();
    // Controls that show an icon or a slider instead of text.
    const QList<QWidget *> named = {Form->PlayerControls()->PlayPauseButton(), Form->PlayerControls()->NextButton(),
        Form->PlayerControls()->PrevButton(), Form->PlayerControls()->MuteButton(),
        Form->PlayerControls()->VolumeTrackBar(), Form->LoadingProgressBarWrapper()->TrackBar(),
        Layout().AddToMyMusicButton, Layout().SearchEditControl, Form->PlaylistControls()->PlayPauseButton(),
        Form->PlaylistControls()->PrevButton(), Form->PlaylistControls()->NextButton(),
        Form->PlaylistControls()->LoadingProgressBar()->TrackBar()};
    QStringList english;
    for (QWidget *control : named) {
        // Each of them has an accessible name.
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        english << control->accessibleName();
    }
    SelectLanguage(QStringLiteral("ru"));
    for (int i = 0; i < named.size(); ++i)
        EXPECT_NE(named[i]->accessibleName(), english[i]) << named[i]->objectName().toStdString();
    EXPECT_EQ(Layout().UserTabButton->text(), QStringLiteral("Мои аудиозаписи"));
    // English again for the checks after this.
    SelectLanguage(QStringLiteral("en"));
}

// The sheet names a control class beside a lookup only where every control
// given that lookup is of that class: any other would lose its look.
TEST_F(MainFormTest, EveryControlWithALookupIsOfTheClassTheSheetNamesForIt)
{
    Open();
    // Matches selectors of the form Class[styleLookup="name"], capturing the class and the lookup.
    const QRegularExpression typed(QStringLiteral("(\\w+)\\[styleLookup=\"(\\w+)\"\\]"));
    QMultiHash<QString, QString> classes;
    for (const QRegularExpressionMatch &match : typed.globalMatch(qApp->styleSheet()))
        classes.insert(match.captured(2), match.captured(1));
    ASSERT_FALSE(classes.isEmpty());
    // The settings form and an update dialog add their controls to the check.
    auto settings = THandleCreateExceptionForm::CreateForm<TSettingsForm>();
    TUpdateDialog update(QStringLiteral("9.9"), {QStringLiteral("feature")});
    // The account overlays, made only when needed, among them.
    Form->AuthOverlay().Panel();
    Form->AuthOverlay().CaptchaPanel();
    // The artist and album views are made as they first show: all of them, here.
    TMetaDataViewsManager &views = *Form->MetaDataViews();
    views.ArtistSearchListBox();
    views.AlbumSearchListBox();
    views.ArtistDataView();
    views.AlbumDataView();
    views.NavigateTagsPanel();
    // Every widget of the window, the settings form and the dialog is checked.
    QList<QWidget *> controls = Form->findChildren<QWidget *>();
    controls += settings->findChildren<QWidget *>();
    controls += update.findChildren<QWidget *>();
    QSet<QString> seen;
    for (QWidget *control : controls) {
        const QString lookup = GetStyleLookup(control);
        for (const QString &className : classes.values(lookup)) {
            seen.insert(lookup);
            // A control with a lookup must inherit each class the sheet pairs with that lookup.
            EXPECT_TRUE(control->inherits(qPrintable(className)))
                << control->objectName().toStdString() << " (" << control->metaObject()->className() << ") has "
                << lookup.toStdString() << ", which the sheet gives to " << className.toStdString();
        }
    }
    // The window's buttons, labels, bars and sections all among them.
    for (const char *lookup : {"playButtonstyle", "artisttextstyle", "tracktextstyle", "loadingprogressbarstyle",
             "volumetrackbarstyle", "expanderstyle", "settingsexpanderstyle", "updatedialogheadingstyle"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(lookup))) << lookup;
}

// A failed download leaves the buttons and rows as before it started and
// says what failed, without stopping the user.
TEST_F(MainFormTest, AFailedDownloadRestoresTheButtonAndRowsAndSaysWhatFailed)
{
    Open();
    Form->PlayerControls()->PlayPauseButton()->click();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    const auto *track = Form->UserAudioData().getTrack(0);
    const QString name = track->Artist + QStringLiteral(" - ") + track->Title;
    // The save button's ordinary look before the download.
    EXPECT_EQ(GetStyleLookup(Layout().SaveButton), QStringLiteral("saveButtonstyle"));

    // The download fails before its first byte: the server has stopped.
    User->Standin.reset();
    // The server is gone, so the save's first request fails.
    Layout().SaveButton->click();
    // The note shows within 20 seconds and names the track.
    ASSERT_TRUE(WaitFor([&] { return Form->Note()->isVisible(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(Form->Note()->Text().contains(name)) << Form->Note()->Text().toStdString();
    EXPECT_EQ(Form->LocalAudioData().Count(), 0);
    // The save button and the row's download button are usable as before.
    EXPECT_EQ(GetStyleLookup(Layout().SaveButton), QStringLiteral("saveButtonstyle"));
    auto *row = Row<TVKAudioListBoxItem>(Form->VKUserAudioListBox(), 0);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->DownloadButton->isVisible() && row->DownloadButton->isEnabled());

    // The reason comes as a key of the texts, the system's own words after it.
    const auto *vkTrack = Form->VKUserAudioListBox()->VKTrack(0);
    // The reason is a text key, optionally followed by the system's detail.
    const TDownloadFailure failures[] = {{QStringLiteral("EM_TrackNotFoundVK"), 0, {}},
        {QStringLiteral("EM_DownloadFailed"), 0, QStringLiteral("Connection refused")}};
    for (const TDownloadFailure &failure : failures) {
        // Each failure is raised directly, as the downloads would report it.
        Form->LocalAudioData().OnDownloadFailed(nullptr, vkTrack->AID, vkTrack->OwnerID, failure);
        const QString note = Form->Note()->Text();
        // The note carries the key's text in the active language, and the detail when there is
        // one.
        EXPECT_TRUE(note.contains(LocalizationManager->getValue(failure.Reason))) << note.toStdString();
        EXPECT_TRUE(note.contains(failure.Detail)) << note.toStdString();
    }
}

// A download asked for on an artist's page names its track when it fails.
TEST_F(MainFormTest, AFailedDownloadFromAnArtistsPageNamesItsTrack)
{
    Open();
    // The track search holds nothing, so only the page knows the track.
    Form->SearchAudioData().SetSearchString(QStringLiteral("nothing by this name"));
    ASSERT_TRUE(WaitFor([&] { return Form->SearchAudioData().Count() == 0; }));
    TMetaDataViewsManager &views = *Form->MetaDataViews();
    views.SetArtist(Form->UserAudioData().getTrack(0)->Artist);
    const TCustomTracksData &top = views.ArtistData().TopTracksData();
    // The page's top tracks are matched within 20 seconds.
    ASSERT_TRUE(WaitFor([&] { return top.IsMatched(); }, std::chrono::seconds(20)));
    const TVKCompositeAudioData &tracks = top.TracksData();
    const TVKAudioTrackViewData *found = nullptr;
    // The first of the page's tracks that was found on the site and is not in My Music.
    for (int i = 0; i < tracks.Count() && !found; ++i)
        if (const auto *track = dynamic_cast<const TVKAudioTrackViewData *>(tracks.getTrack(i));
            track && Form->UserAudioData().IndexByAID(track->OwnerID, track->AID) < 0)
            found = track;
    ASSERT_NE(found, nullptr) << "a track of the page that My Music does not hold";
    // Failed as a download of that track would fail.
    Form->LocalAudioData().OnDownloadFailed(nullptr, found->AID, found->OwnerID,
        TDownloadFailure {QStringLiteral("EM_DownloadFailed"), 0, QStringLiteral("Connection refused")});
    EXPECT_TRUE(Form->Note()->Text().contains(found->Artist + QStringLiteral(" - ") + found->Title))
        << Form->Note()->Text().toStdString();
}

// One click on a row's delete button destroys nothing: a download goes to
// the trash, a My Music track only when the user says so.
TEST_F(MainFormTest, DeletingADownloadTrashesItAndMyMusicAsksFirst)
{
    Open();
    Answer = false;
    // Asked with Answer false: the question names the track's title.
    Form->VKUserAudioListBox()->OnDeleteFromMyMusic(0);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains(Form->UserAudioData().getTrack(0)->Title));
    QTest::qWait(200);
    // After 200 ms nothing is gone.
    EXPECT_EQ(Form->UserAudioData().Count(), MyMusicSize) << "kept when the user says no";

    Row<TVKAudioListBoxItem>(Form->VKUserAudioListBox(), 0)->DownloadButton->click();
    ASSERT_TRUE(WaitFor([&] { return Form->LocalAudioData().Count() == 1 && Form->LocalAudioData().IsSavedTrack(0); }));
    const QString file = Form->LocalAudioData().getSavedTrack(0).FilePath;
    // A download's delete asks nothing, removes the row and the file, and puts the file in the
    // trash.
    Form->LocalAudioListBox()->OnDeleteTrack(0);
    EXPECT_EQ(Form->LocalAudioData().Count(), 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(TrashedFile(QFileInfo(file).fileName()))) << "in the trash";
}

// A delete asks about a track while the rows may move under the question
// (the site's answer to an earlier delete or to an add, a download that
// starts, fails or is cancelled): the track asked about goes, and only it.
TEST_F(MainFormTest, AConfirmedDeleteRemovesTheTrackItAskedAbout)
{
    Open();
    TVKUserAudioData &mine = Form->UserAudioData();
    using TTrackID = std::pair<int, int>; // owner, AID
    const auto mineRow = [&](int Row) {
        const TVKAudioTrackViewData *track = Form->VKUserAudioListBox()->VKTrack(Row);
        return TTrackID(track->OwnerID, track->AID);
    };
    const auto inMine = [&](TTrackID Track) { return mine.IndexByAID(Track.first, Track.second) >= 0; };
    std::function<bool()> whileAsked;
    bool answeredInTime = false;
    // Runs whileAsked while the question is open, so the rows move under it. answeredInTime
    // records whether the change came during the question.
    Form->ConfirmProc = [&](const QString &Question) {
        Questions << Question;
        answeredInTime = whileAsked();
        return true;
    };

    const struct
    {
        const char *Name;
        std::function<void()> Before;
        std::function<bool()> WhileAsked;
    } myMusicCases[] = {
        {"an earlier delete is answered",
            [&] {
                // The track in row 0 before its delete.
                const TTrackID first = mineRow(0);
                // The first question is answered at once.
                whileAsked = [] { return true; };
                Form->VKUserAudioListBox()->OnDeleteFromMyMusic(0);
                // The next question waits until row 0's track has gone, so the site's answer to
                // the first delete comes while the second question is open.
                whileAsked = [&, first] { return WaitFor([&] { return !inMine(first); }); };
            },
            {}},
        {"an add is answered",
            [&] {
                const int count = mine.Count();
                // An add from the search, answered while the next question is open.
                Form->SearchAudioData().AddToMyMusic(0);
                whileAsked = [&, count] { return WaitFor([&] { return mine.Count() == count + 1; }); };
            },
            {}},
    };
    for (const auto &c : myMusicCases) {
        c.Before();
        // The track asked about and its neighbours, noted before the question.
        const TTrackID asked = mineRow(2);
        const TTrackID above = mineRow(1);
        const TTrackID below = mineRow(3);
        // Asks about row 2 while the rows above it change.
        Form->VKUserAudioListBox()->OnDeleteFromMyMusic(2);
        EXPECT_TRUE(answeredInTime) << c.Name;
        // The track asked about goes.
        EXPECT_TRUE(WaitFor([&] { return !inMine(asked); })) << c.Name << ": the track asked about goes";
        QTest::qWait(300);
        // 300 ms later both of its neighbours are still there.
        EXPECT_TRUE(inMine(above) && inMine(below)) << c.Name << ": its neighbours stay";
    }

    // Downloads: without a trash the question is whether to delete for good.
    const QString trash
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    QDir().mkpath(QFileInfo(trash).path());
    // A plain file at the trash's path, so no trash can be used there and a delete asks whether to
    // delete for good.
    QFile(trash).open(QIODevice::WriteOnly);
    TLocalAudioData &downloads = Form->LocalAudioData();
    const auto item = [&](int Row) {
        return TVKAudioPlaylistItem(static_cast<const TCloneable &>(*mine.GetPlaylistItemByTrackIndex(Row)));
    };
    // True when the track is a row of the downloads that is saved.
    const auto saved = [&](const TVKAudioPlaylistItem &Track) {
        const int row = downloads.FindTrackByAID(Track.AID, Track.OwnerID);
        return row >= 0 && downloads.IsSavedTrack(row);
    };
    std::atomic<bool> release {false};
    // Paths starting with /fails wait for release, at most 3000 × 10 ms = 30 s, then answer 404.
    // Any other path sends 300000 of the announced 1000000 bytes and stalls.
    TRawTestServer server([&release](const TRecordedRequest &Request, TRawTestServer::TConnection &Connection) {
        if (Request.Target.find("/fails") == 0) {
            // Bounded: a test that ends early must not hold the server up.
            for (int i = 0; i < 3000 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Connection.Send(TRawTestServer::Head(404, "Not Found", 0));
            return;
        }
        Connection.Send(TRawTestServer::Head(200, "OK", 1000000) + std::string(300000, 'x'));
        Connection.Stall();
    });
    const struct
    {
        const char *Name;
        const char *Elsewhere; // a download running before the question, or none
        int Asked; // the row asked about
        std::function<bool(const TVKAudioPlaylistItem &Other)> WhileAsked;
    } downloadCases[] = {
        {"a download starts", nullptr, 0,
            [&](const TVKAudioPlaylistItem &Other) {
                const int count = downloads.Count();
                downloads.DownloadTrack(Other);
                return WaitFor([&] { return downloads.Count() == count + 1; });
            }},
        {"a download fails", "/fails", 1,
            [&](const TVKAudioPlaylistItem &) {
                const int count = downloads.Count();
                release = true;
                return WaitFor([&] { return downloads.Count() == count - 1; });
            }},
        {"a download is cancelled", "/stalls", 1,
            [&](const TVKAudioPlaylistItem &) {
                const int count = downloads.Count();
                EXPECT_EQ(downloads.DeleteTrack(downloads.ItemSource(0), frMoveToTrash), drDone);
                return WaitFor([&] { return downloads.Count() == count - 1; });
            }},
    };
    // Tracks from row 10 on, three for each case, so no case reuses a track.
    int next = 10;
    for (const auto &c : downloadCases) {
        const TVKAudioPlaylistItem older = item(next), newer = item(next + 1);
        TVKAudioPlaylistItem other = item(next + 2);
        next += 3;
        downloads.DownloadTrack(older);
        // The older track is saved first, then the newer one.
        ASSERT_TRUE(WaitFor([&] { return saved(older); }, std::chrono::seconds(20))) << c.Name;
        downloads.DownloadTrack(newer);
        ASSERT_TRUE(WaitFor([&] { return saved(newer); }, std::chrono::seconds(20))) << c.Name;
        // A download that runs before the question takes row 0, so in those cases the newer saved
        // track is row 1.
        if (c.Elsewhere) {
            other.URL = server.URL(QString::fromLatin1(c.Elsewhere));
            downloads.DownloadTrack(other);
        }
        // The row asked about is the newer saved track.
        ASSERT_EQ(downloads.getSavedTrack(c.Asked).AID, newer.AID) << c.Name;
        const QString file = downloads.getSavedTrack(c.Asked).FilePath;
        // This case's change to the rows runs while the question is open.
        whileAsked = [&] { return c.WhileAsked(other); };
        Questions.clear();
        Form->LocalAudioListBox()->OnDeleteTrack(c.Asked);
        // Exactly one question for the delete.
        ASSERT_EQ(Questions.size(), 1) << c.Name;
        EXPECT_TRUE(answeredInTime) << c.Name;
        // The track asked about goes, along with its file, and the older saved track stays.
        EXPECT_EQ(downloads.FindTrackByAID(newer.AID, newer.OwnerID), -1) << c.Name << ": the track asked about goes";
        EXPECT_FALSE(QFile::exists(file)) << c.Name;
        EXPECT_TRUE(saved(older)) << c.Name << ": the other saved track stays";
        // In the first case the download started during the question finishes.
        if (!c.Elsewhere) {
            EXPECT_TRUE(WaitFor([&] { return saved(other); }, std::chrono::seconds(20)))
                << c.Name << ": the download that started goes on";
        }
    }
    // The plain file at the trash's path is removed.
    QFile::remove(trash);
}

namespace {

// Takes the folders the program asks the desktop to show.
class TFolderCatcher : public QObject
{
    Q_OBJECT
public:
    // While this lives, file URLs given to QDesktopServices::openUrl come to Open instead of the
    // desktop.
    TFolderCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TFolderCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QStringList Folders;

public Q_SLOTS:
    void Open(const QUrl &Url) { Folders << Url.toLocalFile(); }
};

// Reaches row Index of List with the arrows and opens its menu with the
// Menu key, or with Shift+F10.
QMenu *OpenByKeys(TQelmListBox *List, int Index, bool ShiftF10 = false)
{
    QWidget *surface = List->ScrollBox();
    surface->setFocus(Qt::TabFocusReason);
    // Home goes to the first row.
    QTest::keyClick(surface, Qt::Key_Home);
    // Down to the row; the keys pass over the pop-up's headings.
    while (List->ActiveItemIndex() < Index) {
        const int before = List->ActiveItemIndex();
        QTest::keyClick(surface, Qt::Key_Down);
        if (List->ActiveItemIndex() == before)
            break;
    }
    // Null when the row could not be reached.
    if (List->ActiveItemIndex() != Index)
        return nullptr;
    // Shift+F10 or the Menu key, as asked.
    QTest::keyClick(surface, ShiftF10 ? Qt::Key_F10 : Qt::Key_Menu, ShiftF10 ? Qt::ShiftModifier : Qt::NoModifier);
    QMenu *menu = List->RowMenu();
    // Null unless the row's menu is visible.
    return menu && menu->isVisible() ? menu : nullptr;
}

// Goes down the menu with the arrows to the action of Key and presses Enter.
bool Choose(QMenu *Menu, const char *Key)
{
    const QString text = LocalizationManager->getValue(QLatin1String(Key));
    // One press more than there are actions, so every action is met once wherever the menu starts.
    for (int i = 0; i <= Menu->actions().size(); ++i) {
        QTest::keyClick(Menu, Qt::Key_Down);
        if (Menu->activeAction() && Menu->activeAction()->text() == text) {
            QTest::keyClick(Menu, Qt::Key_Return);
            // Success means Return chose the action and the menu closed.
            return !Menu->isVisible();
        }
    }
    // When no action matches, Esc closes the menu and the call fails.
    QTest::keyClick(Menu, Qt::Key_Escape);
    return false;
}

// The row menus driven by the keyboard alone.
class RowMenuTest : public MainFormTest
{
protected:
    static QStringList Texts(const QMenu *Menu)
    {
        QStringList texts;
        // Visible actions only, separators left out.
        for (const QAction *action : Menu->actions())
            if (!action->isSeparator() && action->isVisible())
                texts << action->text();
        return texts;
    }

public:
    // Each list of its kind, shown.
    TQelmListBox *MyMusic()
    {
        Layout().UserTabButton->click();
        return Form->VKUserAudioListBox();
    }
    TQelmListBox *Search()
    {
        Layout().SearchTabButton->click();
        Layout().SearchTrackButton->click();
        return Form->VKSearchAudioListBox();
    }
    TQelmListBox *Downloads()
    {
        Layout().LocalTabButton->click();
        return Form->LocalAudioListBox();
    }
    TQelmListBox *Popup()
    {
        // Opened only when hidden, because a click on the button while the pop-up is open would
        // close it.
        if (!Form->PlaylistPopup()->isVisible())
            Form->PlayerControls()->PlaylistButton()->click();
        return Form->AudioPlaylistListBox();
    }
    TQelmListBox *ArtistPage()
    {
        Layout().SearchTabButton->click();
        // The artist page's tracks list, once the page exists.
        return Form->MetaDataViews()->ArtistDataView()->TopTracksDataView()->TracksListBox();
    }

protected:
    // Waits up to 20 seconds for the item's track to be a saved row of the downloads.
    bool Saved(const TCustomPlaylistItem &Item) const
    {
        const auto &track = dynamic_cast<const TCustomVKAudioPlaylistItem &>(Item);
        return WaitFor(
            [&] {
                const int row = Form->LocalAudioData().FindTrackByAID(track.AID, track.OwnerID);
                return row >= 0 && Form->LocalAudioData().IsSavedTrack(row);
            },
            std::chrono::seconds(20));
    }

    // The row of the artist page's N-th track found on the site and not in My Music, or -1.
    int PageTrack(int N) const
    {
        // Counts down N over rows that are site tracks and not in My Music, returning the matching
        // row.
        const TVKCompositeAudioData &tracks = Form->MetaDataViews()->ArtistData().TopTracksData().TracksData();
        for (int i = 0; i < tracks.Count(); ++i)
            if (dynamic_cast<const TVKAudioTrackViewData *>(tracks.getTrack(i)) && !tracks.IsTrackAddedToMyMusic(i)
                && N-- == 0)
                return i;
        return -1;
    }

    bool ShowsArtistPage(const QString &Artist) const
    {
        TMetaDataViewsManager &views = *Form->MetaDataViews();
        // True when the artist page of Artist shows, under the search tab.
        return views.ActiveTab() == atArtist && views.ArtistData().Artist() == Artist
            && Layout().MainTabControl->currentWidget() == Layout().SearchAudioTabItem
            && Layout().MetaDataTabControl->currentWidget() == Layout().ArtistPageTabItem;
    }
};

} // namespace

// Every action of every row kind's menu, reached by the keyboard alone: the
// list's row, the Menu key or Shift+F10, the arrows and Enter. The menu
// holds what applies to the row as it stands, and each action does what
// the row's button does.
TEST_F(RowMenuTest, EveryActionOfEveryRowKindWorksFromTheKeyboard)
{
    Open();
    TFolderCatcher folders;
    // A search with at least three results.
    Form->SearchAudioData().SetSearchString(QStringLiteral("город"));
    ASSERT_TRUE(WaitFor([&] { return Form->SearchAudioData().Count() >= 3; }));
    // The first result that My Music does not hold.
    int notMine = -1;
    for (int i = 0; i < Form->SearchAudioData().Count() && notMine < 0; ++i)
        if (!Form->SearchAudioData().IsTrackAddedToMyMusic(i))
            notMine = i;
    ASSERT_GE(notMine, 0);

    using TList = TQelmListBox *(RowMenuTest::*)();
    // The row's artist, its copied text and a copy of its playlist item, taken before the menu
    // runs.
    struct TTarget
    {
        QString Artist;
        QString Text;
        std::shared_ptr<TCustomPlaylistItem> Item;
    };
    TTarget target;
    int targetRow = -1;
    const auto playing = [&] {
        return WaitFor([&] {
            return AudioPlayer->State() == TAudioPlayerState::psPlaying
                && AudioPlayer->CurrentPlaylistItem()->EqualsTo(target.Item.get());
        });
    };
    const auto copied = [&] { return QGuiApplication::clipboard()->text() == target.Text; };
    const auto opened = [&] { return ShowsArtistPage(target.Artist); };
    const auto saved = [&] { return Saved(*target.Item); };
    // The player's queue of tracks to play next.
    const TAudioPlaylist &queue = Form->PlayerController().Queue();
    // first and last check where the target landed in the queue.
    const auto first = [&] { return queue.Count() > 0 && queue.getItem(0)->EqualsTo(target.Item.get()); };
    const auto last
        = [&] { return queue.Count() > 0 && queue.getItem(queue.Count() - 1)->EqualsTo(target.Item.get()); };
    const struct
    {
        const char *Kind;
        TList List;
        int Row;
        // What the menu holds, in order: the row's own actions first.
        std::vector<const char *> Menu;
        const char *Action;
        std::function<bool()> Done;
    } cases[] = {
        {"My Music", &RowMenuTest::MyMusic, 2,
            {"ALCI_PlayButton_Hint", "ALCI_DownloadButton_Hint", "ALCI_DeleteFromMyMusicButton_Hint",
                "ALCI_PlayNextMenuItem_Caption", "ALCI_AddToQueueMenuItem_Caption", "ALCI_OpenArtistMenuItem_Caption",
                "ALCI_CopyMenuItem_Caption"},
            "ALCI_PlayButton_Hint", playing},
        {"My Music, playing", &RowMenuTest::MyMusic, 2,
            {"ALCI_PauseButton_Hint", "ALCI_DownloadButton_Hint", "ALCI_DeleteFromMyMusicButton_Hint",
                "ALCI_PlayNextMenuItem_Caption", "ALCI_AddToQueueMenuItem_Caption", "ALCI_OpenArtistMenuItem_Caption",
                "ALCI_CopyMenuItem_Caption"},
            "ALCI_PauseButton_Hint", [this] { return WaitForState(TAudioPlayerState::psPaused); }},
        {"My Music", &RowMenuTest::MyMusic, 4, {}, "ALCI_DownloadButton_Hint", saved},
        {"My Music, downloaded", &RowMenuTest::MyMusic, 4,
            {"ALCI_PlayButton_Hint", "ALCI_DeleteFromMyMusicButton_Hint", "ALCI_PlayNextMenuItem_Caption",
                "ALCI_AddToQueueMenuItem_Caption", "ALCI_OpenArtistMenuItem_Caption", "ALCI_CopyMenuItem_Caption"},
            "ALCI_CopyMenuItem_Caption", copied},
        {"search", &RowMenuTest::Search, notMine,
            {"ALCI_PlayButton_Hint", "ALCI_DownloadButton_Hint", "ALCI_AddToMyMusicButton_Hint",
                "ALCI_PlayNextMenuItem_Caption", "ALCI_AddToQueueMenuItem_Caption", "ALCI_OpenArtistMenuItem_Caption",
                "ALCI_CopyMenuItem_Caption"},
            "ALCI_AddToMyMusicButton_Hint",
            [&] { return WaitFor([&] { return Form->SearchAudioData().IsTrackAddedToMyMusic(notMine); }); }},
        {"search, added", &RowMenuTest::Search, notMine,
            {"ALCI_PlayButton_Hint", "ALCI_DownloadButton_Hint", "ALCI_PlayNextMenuItem_Caption",
                "ALCI_AddToQueueMenuItem_Caption", "ALCI_OpenArtistMenuItem_Caption", "ALCI_CopyMenuItem_Caption"},
            "ALCI_DownloadButton_Hint", saved},
        {"search", &RowMenuTest::Search, notMine, {}, "ALCI_PlayButton_Hint", playing},
        {"search", &RowMenuTest::Search, notMine, {}, "ALCI_CopyMenuItem_Caption", copied},
        {"pop-up", &RowMenuTest::Popup, 1,
            {"ALCI_PlayButton_Hint", "ALCI_PlayNextMenuItem_Caption", "ALCI_AddToQueueMenuItem_Caption",
                "ALCI_OpenArtistMenuItem_Caption", "ALCI_CopyMenuItem_Caption"},
            "ALCI_PlayButton_Hint", playing},
        {"pop-up", &RowMenuTest::Popup, 2, {}, "ALCI_CopyMenuItem_Caption", copied},
        {"pop-up", &RowMenuTest::Popup, 2, {}, "ALCI_OpenArtistMenuItem_Caption", opened},
        // Row 0 is the newest download, from the search; row 1 is My Music's.
        {"Downloads", &RowMenuTest::Downloads, 0,
            {"ALCI_PlayButton_Hint", "ALCI_ExploreButton_Hint_Windows", "ALCI_DeleteButton_Hint",
                "ALCI_PlayNextMenuItem_Caption", "ALCI_AddToQueueMenuItem_Caption", "ALCI_OpenArtistMenuItem_Caption",
                "ALCI_CopyMenuItem_Caption"},
            "ALCI_PlayButton_Hint", playing},
        {"Downloads, playing", &RowMenuTest::Downloads, 0,
            {"ALCI_PauseButton_Hint", "ALCI_ExploreButton_Hint_Windows", "ALCI_PlayNextMenuItem_Caption",
                "ALCI_AddToQueueMenuItem_Caption", "ALCI_OpenArtistMenuItem_Caption", "ALCI_CopyMenuItem_Caption"},
            "ALCI_ExploreButton_Hint_Windows",
            [&] {
                // The folder shown is the folder of the playing download.
                return folders.Folders
                    == QStringList {QFileInfo(Form->LocalAudioData().getSavedTrack(0).FilePath).absolutePath()};
            }},
        {"Downloads", &RowMenuTest::Downloads, 1, {}, "ALCI_CopyMenuItem_Caption", copied},
        {"Downloads", &RowMenuTest::Downloads, 1, {}, "ALCI_DeleteButton_Hint",
            [&] {
                // Deleting row 1 leaves one download and takes the target's track out.
                return Form->LocalAudioData().Count() == 1
                    && Form->LocalAudioData().FindTrackByAID(
                           dynamic_cast<const TCustomVKAudioPlaylistItem &>(*target.Item).AID,
                           dynamic_cast<const TCustomVKAudioPlaylistItem &>(*target.Item).OwnerID)
                    < 0;
            }},
        // The artist's page, from My Music: the stand-in's Last.fm answers.
        {"My Music", &RowMenuTest::MyMusic, 6, {}, "ALCI_OpenArtistMenuItem_Caption",
            [&] {
                // The page opens and its top tracks are matched.
                return opened()
                    && WaitFor([&] { return Form->MetaDataViews()->ArtistData().TopTracksData().IsMatched(); },
                        std::chrono::seconds(20));
            }},
        {"artist page", &RowMenuTest::ArtistPage, 0,
            {"ALCI_PlayButton_Hint", "ALCI_DownloadButton_Hint", "ALCI_AddToMyMusicButton_Hint",
                "ALCI_PlayNextMenuItem_Caption", "ALCI_AddToQueueMenuItem_Caption", "ALCI_OpenArtistMenuItem_Caption",
                "ALCI_CopyMenuItem_Caption"},
            "ALCI_PlayButton_Hint", playing},
        {"artist page", &RowMenuTest::ArtistPage, 1, {}, "ALCI_DownloadButton_Hint", saved},
        {"artist page", &RowMenuTest::ArtistPage, 1, {}, "ALCI_CopyMenuItem_Caption", copied},
        {"artist page", &RowMenuTest::ArtistPage, 2, {}, "ALCI_AddToMyMusicButton_Hint",
            [&] {
                // The added track's row on the page counts as in My Music.
                return WaitFor([&] {
                    return Form->MetaDataViews()->ArtistData().TopTracksData().TracksData().IsTrackAddedToMyMusic(
                        targetRow);
                });
            }},
        // The queue last: its tracks would play as the others end.
        {"My Music", &RowMenuTest::MyMusic, 5, {}, "ALCI_AddToQueueMenuItem_Caption", last},
        {"My Music", &RowMenuTest::MyMusic, 7, {}, "ALCI_PlayNextMenuItem_Caption", first},
        {"search", &RowMenuTest::Search, notMine, {}, "ALCI_PlayNextMenuItem_Caption", first},
        {"search", &RowMenuTest::Search, notMine, {}, "ALCI_AddToQueueMenuItem_Caption", last},
        {"pop-up", &RowMenuTest::Popup, 3, {}, "ALCI_PlayNextMenuItem_Caption", first},
        {"pop-up", &RowMenuTest::Popup, 3, {}, "ALCI_AddToQueueMenuItem_Caption", last},
        {"Downloads", &RowMenuTest::Downloads, 0, {}, "ALCI_PlayNextMenuItem_Caption", first},
        {"Downloads", &RowMenuTest::Downloads, 0, {}, "ALCI_AddToQueueMenuItem_Caption", last},
        {"artist page", &RowMenuTest::ArtistPage, 1, {}, "ALCI_PlayNextMenuItem_Caption", first},
        {"artist page", &RowMenuTest::ArtistPage, 1, {}, "ALCI_AddToQueueMenuItem_Caption", last},
    };
    // Starts false and flips before each case, so the keys alternate and the first case uses
    // Shift+F10.
    bool shiftF10 = false;
    for (const auto &c : cases) {
        // The pop-up is hidden unless the case is about its list.
        if (c.List != &RowMenuTest::Popup)
            Form->PlaylistPopup()->hide();
        // The case's list getter, called as a member of this fixture.
        TQelmListBox *list = (this->*c.List)();
        ASSERT_TRUE(WaitFor([&] { return list->ItemsCount() > c.Row; })) << c.Kind;
        // On the artist page, the case's number picks the N-th site track that is not in My Music.
        const int row = c.List == &RowMenuTest::ArtistPage ? PageTrack(c.Row) : c.Row;
        ASSERT_GE(row, 0) << c.Kind << ": a track of the site " << c.Row;
        targetRow = row;
        // The row's track is noted before the action, which may move the rows.
        const TRowTrack track = list->RowTrack(row);
        target = {track.Artist, track.Artist + QStringLiteral(" - ") + track.Title, nullptr};
        // Rows without a playlist item leave Item empty.
        if (const TCustomPlaylistItem *item = list->RowPlaylistItem(row))
            target.Item = CloneOf(*item);
        // Both keys open it, in turn.
        shiftF10 = !shiftF10;
        QMenu *menu = OpenByKeys(list, row, shiftF10);
        ASSERT_TRUE(menu) << c.Kind << ", row " << row;
        // An empty Menu means the menu's contents are not checked in this case.
        if (!c.Menu.empty()) {
            QStringList expected;
            for (const char *key : c.Menu)
                expected << LocalizationManager->getValue(QLatin1String(key));
            EXPECT_EQ(Texts(menu), expected) << c.Kind;
        }
        // The action is chosen by the arrows and Enter, then its effect is checked.
        ASSERT_TRUE(Choose(menu, c.Action)) << c.Kind << ": " << c.Action;
        EXPECT_TRUE(c.Done()) << c.Kind << ": " << c.Action;
    }
}

// The first page of all, an artist's opened from a My Music row's menu, is
// made as it opens: it shows the artist, and its track rows have the
// window's commands in their menus.
TEST_F(RowMenuTest, AnArtistPageOpenedFirstFromAMyMusicRowsMenuShowsItsArtist)
{
    Open();
    // No artist page exists yet.
    EXPECT_TRUE(Form->findChildren<TArtistDataView *>().isEmpty());
    TQelmListBox *mine = MyMusic();
    const QString artist = mine->RowTrack(6).Artist;
    // Row 6's menu opens by the keyboard.
    QMenu *menu = OpenByKeys(mine, 6);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(Choose(menu, "ALCI_OpenArtistMenuItem_Caption"));
    // The page shows the row's artist.
    EXPECT_TRUE(ShowsArtistPage(artist));
    TMetaDataViewsManager &views = *Form->MetaDataViews();
    ASSERT_TRUE(WaitFor([&] { return views.ArtistData().State() == mdsLoaded; }, std::chrono::seconds(20)));
    QApplication::processEvents();
    EXPECT_TRUE(views.ArtistDataView()->TitleLabel()->isVisible());
    // Once loaded, the title names the artist.
    EXPECT_EQ(views.ArtistDataView()->TitleLabel()->text(), artist);
    ASSERT_TRUE(WaitFor([&] { return views.ArtistData().TopTracksData().IsMatched(); }, std::chrono::seconds(20)));
    TQelmListBox *tracks = ArtistPage();
    // A site track of the page that is not in My Music.
    const int row = PageTrack(0);
    ASSERT_GE(row, 0);
    menu = OpenByKeys(tracks, row);
    ASSERT_TRUE(menu);
    // Its menu has the window's Play Next command.
    EXPECT_TRUE(Texts(menu).contains(LocalizationManager->getValue(QStringLiteral("ALCI_PlayNextMenuItem_Caption"))));
    // Esc closes the menu without choosing.
    QTest::keyClick(menu, Qt::Key_Escape);
}

// Delete on the active row asks about that row's track as its button does:
// Cancel keeps it, Yes removes it and only it. Ctrl+C copies the row, and a
// right click opens the menu of the row clicked.
TEST_F(RowMenuTest, DeleteAsksAboutTheActiveRowAndCtrlCCopiesIt)
{
    Open();
    TVKUserAudioListBox *mine = Form->VKUserAudioListBox();
    Layout().UserTabButton->click();
    const auto idOf = [&](int Row) {
        const TVKAudioTrackViewData *track = mine->VKTrack(Row);
        return std::pair(track->OwnerID, track->AID);
    };
    const auto inMine
        = [&](std::pair<int, int> Track) { return Form->UserAudioData().IndexByAID(Track.first, Track.second) >= 0; };
    // The row asked about, and its neighbours above and below.
    const std::pair<int, int> asked = idOf(3), above = idOf(2), below = idOf(4);
    const QString title = Form->UserAudioData().getTrack(3)->Title;

    // Opening and closing the menu makes row 3 the active row.
    ASSERT_TRUE(OpenByKeys(mine, 3));
    QTest::keyClick(mine->RowMenu(), Qt::Key_Escape);
    Answer = false;
    // Delete, answered Cancel, asks one question about row 3's title.
    QTest::keyClick(mine->ScrollBox(), Qt::Key_Delete);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains(title));
    QTest::qWait(300);
    // 300 ms later the track is still in My Music.
    EXPECT_TRUE(inMine(asked)) << "Cancel keeps it";
    Answer = true;
    // Answered Yes, the track goes.
    QTest::keyClick(mine->ScrollBox(), Qt::Key_Delete);
    ASSERT_EQ(Questions.size(), 2);
    EXPECT_TRUE(Questions[1].contains(title));
    EXPECT_TRUE(WaitFor([&] { return !inMine(asked); }));
    QTest::qWait(300);
    // Its neighbours stay.
    EXPECT_TRUE(inMine(above) && inMine(below)) << "its neighbours stay";

    const TRowTrack second = mine->RowTrack(1);
    mine->ScrollBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(mine->ScrollBox(), Qt::Key_Home);
    // Home then Down makes row 1 active, and Ctrl+C copies it as "Artist - Title".
    QTest::keyClick(mine->ScrollBox(), Qt::Key_Down);
    QTest::keyClick(mine->ScrollBox(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), second.Artist + QStringLiteral(" - ") + second.Title);

    TVKAudioListBoxItem *row = Row<TVKAudioListBoxItem>(mine, 5);
    ASSERT_TRUE(row);
    // A right click on row 5's panel makes that row active and opens its menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(40, 10), row->mapToGlobal(QPoint(40, 10)));
    QApplication::sendEvent(row, &click);
    ASSERT_TRUE(mine->RowMenu() && mine->RowMenu()->isVisible());
    EXPECT_EQ(mine->ActiveItemIndex(), 5) << "the row clicked";
    EXPECT_TRUE(Choose(mine->RowMenu(), "ALCI_CopyMenuItem_Caption"));
    const TRowTrack fifth = mine->RowTrack(5);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), fifth.Artist + QStringLiteral(" - ") + fifth.Title);
    // The right click plays nothing.
    EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psStopped) << "a right click plays nothing";

    // Downloads without a trash: the question is whether to delete for good.
    const QString trash
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    QDir().mkpath(QFileInfo(trash).path());
    // A plain file at the trash's path, so a delete asks whether to delete for good.
    QFile(trash).open(QIODevice::WriteOnly);
    TLocalAudioData &downloads = Form->LocalAudioData();
    for (int i : {7, 8}) {
        // Rows 7 and 8 are downloaded one after the other; each new download takes row 0.
        downloads.DownloadTrack(TVKAudioPlaylistItem(
            static_cast<const TCloneable &>(*Form->UserAudioData().GetPlaylistItemByTrackIndex(i))));
        ASSERT_TRUE(WaitFor([&] { return downloads.Count() == (i == 7 ? 1 : 2) && downloads.IsSavedTrack(0); },
            std::chrono::seconds(20)));
    }
    Layout().LocalTabButton->click();
    TLocalAudioListBox *local = Form->LocalAudioListBox();
    // Row 1 is the first download, row 0 the second.
    const QString file = downloads.getSavedTrack(1).FilePath, other = downloads.getSavedTrack(0).FilePath;
    const QString saved = downloads.getSavedTrack(1).Title;
    Questions.clear();
    Answer = false;
    ASSERT_TRUE(OpenByKeys(local, 1));
    QTest::keyClick(local->RowMenu(), Qt::Key_Escape);
    // Delete, answered Cancel, leaves the file.
    QTest::keyClick(local->ScrollBox(), Qt::Key_Delete);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains(saved));
    EXPECT_TRUE(QFile::exists(file)) << "Cancel keeps it";
    Answer = true;
    // Answered Yes, the file goes and the other download stays.
    QTest::keyClick(local->ScrollBox(), Qt::Key_Delete);
    ASSERT_EQ(Questions.size(), 2);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(other)) << "the other download stays";
    EXPECT_EQ(downloads.Count(), 1);
    QFile::remove(trash);
}

// Titles come from the site: a question or an error that quotes one shows it
// as it is, never as rich text whose links would open a browser.
TEST_F(MainFormTest, BoxesShowTheSitesTextAsPlainText)
{
    Open();
    // Without ConfirmProc the window's own boxes show, and TBoxReader reads and rejects each one.
    Form->ConfirmProc = nullptr;
    // Titles with markup, a link and an entity that must show as typed.
    const QString titles[] = {QStringLiteral("<a href=\"https://example.com/\">link</a>"),
        QStringLiteral("<b>bold</b>"), QStringLiteral("&lt;b&gt; as typed")};
    for (const QString &title : titles) {
        // The title is set on the track the question quotes.
        Form->UserAudioData().getTrack(0)->Title = title;
        TBoxReader question;
        Form->VKUserAudioListBox()->OnDeleteFromMyMusic(0);
        ASSERT_EQ(question.Boxes.size(), 1);
        // The question's box is plain text and shows the title unchanged.
        EXPECT_EQ(question.Boxes[0].first, Qt::PlainText) << title.toStdString();
        EXPECT_TRUE(question.Boxes[0].second.contains(title)) << question.Boxes[0].second.toStdString();

        // Without the handler, HandleException shows its box. The previous handler is saved and
        // restored around the call.
        const auto saved = Application::SetExceptionHandler({});
        TBoxReader error;
        Application::HandleException(Exception(QStringLiteral("The server said: ") + title));
        Application::SetExceptionHandler(saved);
        ASSERT_EQ(error.Boxes.size(), 1);
        EXPECT_EQ(error.Boxes[0].first, Qt::PlainText) << title.toStdString();
        // The error box ends with the title as given.
        EXPECT_TRUE(error.Boxes[0].second.endsWith(title)) << error.Boxes[0].second.toStdString();
    }
    // Every question was rejected, so My Music is whole.
    EXPECT_EQ(Form->UserAudioData().Count(), MyMusicSize) << "every question was cancelled";
}

// A music folder on a drive that is not there is said in the window's note,
// never in a modal box inside the request queue's callback.
TEST_F(MainFormTest, AMissingDriveIsSaidInTheNote)
{
    Open();
    GetInstance<TQelmSettings>()->SetCustomMusicFolderFlag(true);
    // A music folder on a path that does not exist.
    GetInstance<TQelmSettings>()->SetCustomMusicFolderPath(QStringLiteral("/marvane-unplugged-drive/Music"));
    TBoxReader boxes;
    // Without a URL the track is looked up first: the drive is checked in
    // the look-up's answer.
    TVKAudioPlaylistItem track(static_cast<const TCloneable &>(*Form->UserAudioData().GetPlaylistItemByTrackIndex(0)));
    // Without a URL the track is looked up first, and the drive is checked in the look-up's
    // answer.
    track.URL.clear();
    Form->LocalAudioData().DownloadTrack(track);
    ASSERT_TRUE(WaitFor([&] { return Form->Note()->isVisible() || !boxes.Boxes.isEmpty(); }));
    // The answer produced no box.
    EXPECT_TRUE(boxes.Boxes.isEmpty());
    // The note names the missing folder.
    EXPECT_TRUE(Form->Note()->Text().contains(QStringLiteral("/marvane-unplugged-drive")))
        << Form->Note()->Text().toStdString();
    EXPECT_EQ(Form->LocalAudioData().Count(), 0);
}

// A finished download that the table cannot record (here its journal cannot
// be made; a read-only, full or busy file fails the same way) keeps its file
// and leaves the rows whole: the note says so once, and the rows of the
// playing track paint without an error.
TEST_F(MainFormTest, ADownloadTheTableCannotRecordLeavesTheViewsWhole)
{
    Open();
    // Records any error shown while it lives.
    TShownErrors errors;
    ASSERT_TRUE(PlayLongTrack());
    const auto *playing = dynamic_cast<const TVKAudioPlaylistItem *>(AudioPlayer->CurrentPlaylistItem());
    ASSERT_NE(playing, nullptr);
    // A directory at the table's journal path, so the table cannot record the download.
    ASSERT_TRUE(QDir().mkpath(GetSavedTracksDBPath() + QStringLiteral("-journal")));
    // The save starts a download of the playing track.
    Layout().SaveButton->click();
    ASSERT_TRUE(WaitFor([&] { return Form->Note()->isVisible(); }, std::chrono::seconds(20)));
    // The note says the download was not recorded.
    EXPECT_TRUE(Form->Note()->Text().contains(LocalizationManager->getValue(QStringLiteral("EM_DownloadNotRecorded"))))
        << Form->Note()->Text().toStdString();
    // No row was made for it.
    EXPECT_EQ(Form->LocalAudioData().Count(), 0);
    EXPECT_EQ(Form->LocalAudioData().FindTrackByAID(playing->AID, playing->OwnerID), -1);
    const QStringList files = QDir(GetInstance<TQelmSettings>()->CurrentMusicFolderPath()).entryList(QDir::Files);
    // The downloaded file stays in the music folder.
    EXPECT_EQ(files.size(), 1) << "the file stays: " << files.join(u',').toStdString();
    // The save button's look is back to ordinary.
    EXPECT_EQ(GetStyleLookup(Layout().SaveButton), QStringLiteral("saveButtonstyle"));
    // The rows paint again and again, as the position moves, without an error.
    const int position = AudioPlayer->PlayingPosition();
    ASSERT_TRUE(WaitFor([&] { return AudioPlayer->PlayingPosition() >= position + 2; }));
    // After two seconds of position changes, both lists are repainted.
    Form->VKUserAudioListBox()->RepaintActualItems();
    Form->LocalAudioListBox()->RepaintActualItems();
    QTest::qWait(50);
    // No error was shown during the repaints.
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join(u'\n').toStdString();
    // The journal's directory is removed, so the table works again.
    QDir(GetSavedTracksDBPath() + QStringLiteral("-journal")).removeRecursively();
}

// The row of an artist page that played loses its playing look when the
// player stops.
TEST_F(MainFormTest, AStopRepaintsTheArtistPagesTrackRows)
{
    Open();
    Form->PlayerControls()->PlayPauseButton()->click();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    // A click on the playing track's artist opens the artist page.
    QTest::mouseClick(Form->TitleLabel()->ArtistText(), Qt::LeftButton);
    TMetaDataViewsManager &views = *Form->MetaDataViews();
    ASSERT_TRUE(WaitFor([&] { return views.CurrentPagePlaylist() && views.CurrentPagePlaylist()->Count() > 0; },
        std::chrono::seconds(20)));
    AudioPlayer->Stop();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psStopped));
    // Play from a stop plays the page's list, so one of the page's rows is playing.
    Form->PlayerControls()->PlayPauseButton()->click();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    TDynamicListBox *rows = views.ArtistDataView()->TopTracksDataView()->TracksListBox();
    // Counts visible rows of the page that paint as playing.
    const auto playingRows = [rows] {
        int count = 0;
        for (TDynamicListPanel *panel : rows->ActualItems())
            if (auto *row = qobject_cast<TQelmListBoxItem *>(panel); row && row->isVisible() && row->PaintedAsPlaying())
                ++count;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return playingRows() == 1; }));
    AudioPlayer->Stop();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psStopped));
    QTest::qWait(50);
    // After the stop and a short wait, no row paints as playing.
    EXPECT_EQ(playingRows(), 0);
}

// Download and Add for the playing track: grey and truly disabled while
// there is nothing to do, whatever repaints them; usable again once the
// track's file is deleted.
TEST_F(MainFormTest, TheTrackButtonsFollowWhatTheTrackHasAndAreDisabledWhenGrey)
{
    Open();
    // With nothing playing, Save and Add are disabled.
    EXPECT_FALSE(Layout().SaveButton->isEnabled());
    EXPECT_FALSE(Layout().AddToMyMusicButton->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Form->SearchAudioData().Count() > 0; }));
    int row = -1;
    // A search track owned by another user that My Music does not hold, so both buttons have
    // something to do.
    for (int i = 0; i < Form->SearchAudioData().Count() && row < 0; ++i)
        if (const auto *track = Form->VKSearchAudioListBox()->VKTrack(i); track
            && track->OwnerID != Form->VKEmulationManager().UserID()
            && Form->UserAudioData().IndexByAID(track->OwnerID, track->AID) < 0)
            row = i;
    ASSERT_GE(row, 0);
    Form->VKSearchAudioListBox()->PlayItem(row);
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    const auto *playing = dynamic_cast<const TVKAudioPlaylistItem *>(AudioPlayer->CurrentPlaylistItem());
    ASSERT_NE(playing, nullptr);
    EXPECT_TRUE(Layout().SaveButton->isEnabled());
    EXPECT_TRUE(Layout().AddToMyMusicButton->isEnabled());

    // Grey means disabled and showing the disabled lookup.
    const auto addIsGrey = [&] {
        return !Layout().AddToMyMusicButton->isEnabled()
            && GetStyleLookup(Layout().AddToMyMusicButton) == u"addtrackbluedisButtonstyle";
    };
    Layout().AddToMyMusicButton->click();
    ASSERT_TRUE(WaitFor(addIsGrey));
    // A language switch repaints the button, which must stay grey.
    SelectLanguage(QStringLiteral("ru"));
    EXPECT_TRUE(addIsGrey()) << "after a language switch";
    SelectLanguage(QStringLiteral("en"));
    // A failed download's event repaints the buttons too.
    Form->LocalAudioData().OnDownloadFailed(
        nullptr, playing->AID, playing->OwnerID, {QStringLiteral("EM_DownloadFailed"), 0, {}});
    EXPECT_TRUE(addIsGrey()) << "after a failed download";

    Layout().SaveButton->click();
    ASSERT_TRUE(WaitFor([&] { return Form->LocalAudioData().Count() == 1 && Form->LocalAudioData().IsSavedTrack(0); },
        std::chrono::seconds(20)));
    // Saved, the save button is disabled and grey.
    EXPECT_FALSE(Layout().SaveButton->isEnabled());
    EXPECT_EQ(GetStyleLookup(Layout().SaveButton), QStringLiteral("savedisabledButtonstyle"));
    // Deleting the download makes Save usable again.
    Form->LocalAudioListBox()->OnDeleteTrack(0);
    EXPECT_EQ(Form->LocalAudioData().Count(), 0);
    EXPECT_TRUE(Layout().SaveButton->isEnabled());
    EXPECT_EQ(GetStyleLookup(Layout().SaveButton), QStringLiteral("saveButtonstyle"));
}

// A download that breaks off is said in the user's language, with how much
// had arrived; the transfer library's own words come after it at most.
TEST_F(MainFormTest, ABrokenDownloadIsSaidInTheUsersLanguage)
{
    Open();
    TRawTestServer server([](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        // Announces 3000000 bytes, sends 1258291 of them and closes the connection. 1258291 bytes
        // is the 1.2 MB the note gives.
        Connection.Send(TRawTestServer::Head(200, "OK", 3000000) + std::string(1258291, 'x'));
    });
    TVKAudioPlaylistItem track(static_cast<const TCloneable &>(*Form->UserAudioData().GetPlaylistItemByTrackIndex(0)));
    track.URL = server.URL(QStringLiteral("/track.mp3"));
    const struct
    {
        const char *Language;
        QString Words;
    } cases[] = {
        {"en", QStringLiteral("The connection broke off after 1.2 MB.")},
        {"ru", QStringLiteral("Соединение оборвалось после 1,2 МБ.")},
    };
    for (const auto &c : cases) {
        // Each language in turn, with the note hidden first.
        SelectLanguage(QString::fromLatin1(c.Language));
        Form->Note()->hide();
        Form->LocalAudioData().DownloadTrack(track);
        ASSERT_TRUE(WaitFor([&] { return Form->Note()->isVisible(); }, std::chrono::seconds(20))) << c.Language;
        const QString note = Form->Note()->Text();
        // The note names the track.
        EXPECT_TRUE(note.contains(track.Title)) << note.toStdString();
        const qsizetype words = note.indexOf(c.Words);
        EXPECT_GE(words, 0) << note.toStdString();
        const qsizetype raw = note.indexOf(QStringLiteral("18 "));
        // Any "18 " in the note must come after the localized words.
        EXPECT_TRUE(raw < 0 || raw > words) << "the library's words only after ours: " << note.toStdString();
    }
    // English again.
    SelectLanguage(QStringLiteral("en"));
}

TEST_F(MainFormTest, SizePositionAndTheLastTabAreRemembered)
{
    Open();
    // A size 200 by 100 larger than the default.
    Form->resize(TMainForm::DefaultClientWidth + 200, TMainForm::DefaultClientHeight + 100);
    // The downloads tab is the last one shown before the close.
    Layout().LocalTabButton->click();
    Form->close();
    Globals.reset();
    Form.reset();
    Globals = std::make_unique<TGlobalObjects>();
    Form = THandleCreateExceptionForm::CreateForm<TMainForm>();
    Form->show();
    // The new window has the stored size and tab.
    EXPECT_EQ(Form->size(), QSize(TMainForm::DefaultClientWidth + 200, TMainForm::DefaultClientHeight + 100));
    EXPECT_EQ(Layout().MainTabControl->currentWidget(), Layout().LocalAudioTabItem);
    EXPECT_TRUE(Layout().LocalTabButton->isChecked());
}

// The player bar keeps the height it asks for at the window's first size,
// whatever the page below shows: the lists give way, not the bar.
TEST_F(MainFormTest, ThePlayerBarKeepsItsHeightOnEveryPage)
{
    Open();
    // The bar is whole when its height equals its size hint.
    const auto barWhole = [&] { return Layout().TopArea->height() == Layout().TopArea->sizeHint().height(); };
    for (QAbstractButton *tab : {Layout().UserTabButton, Layout().SearchTabButton, Layout().LocalTabButton}) {
        tab->click();
        // Each tab leaves the bar whole.
        EXPECT_TRUE(WaitFor(barWhole)) << tab->objectName().toStdString();
    }
    Layout().UserTabButton->click();
    Form->PlayerControls()->PlayPauseButton()->click();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    // The artist page and its tags load under the search tab.
    QTest::mouseClick(Form->TitleLabel()->ArtistText(), Qt::LeftButton);
    TMetaDataViewsManager &views = *Form->MetaDataViews();
    ASSERT_TRUE(WaitFor([&] { return views.CurrentPagePlaylist() && views.CurrentPagePlaylist()->Count() > 0; },
        std::chrono::seconds(20)));
    EXPECT_TRUE(WaitFor(barWhole)) << "with the artist page and its tags";
    // The window keeps its default height, so the lists gave way.
    EXPECT_EQ(Form->height(), TMainForm::DefaultClientHeight);
}

// Each tab's button shows its page and its pointer under itself alone, its
// list is the one the main bar's Play starts, and its caption and least
// widths follow the language.
TEST_F(MainFormTest, EachTabShowsItsPageAndPointerAndPlaysItsList)
{
    Open();
    struct TCase
    {
        QAbstractButton *Button;
        QWidget *Page;
        const char *Pointer;
        const TAudioPlaylist *Playlist;
        const char *CaptionKey;
        int RussianWidth, EnglishWidth;
    };
    // For each tab: its button, page, pointer, playlist, caption key and minimum widths in Russian
    // and English.
    const TCase tabs[] = {
        {Layout().UserTabButton, Layout().UserAudioTabItem, "UserTabPointer", Form->UserAudioData().Playlist(),
            "MTCB_MyMusicTabButton_Caption", 117, 90},
        {Layout().SearchTabButton, Layout().SearchAudioTabItem, "SearchTabPointer", Form->SearchAudioData().Playlist(),
            "MTCB_SearchTabButton_Caption", 82, 82},
        {Layout().LocalTabButton, Layout().LocalAudioTabItem, "LocalTabPointer", &Form->LocalAudioData().Playlist(),
            "MTCB_LocalTabButton_Caption", 91, 110},
    };
    for (const TCase &tab : tabs) {
        SCOPED_TRACE(tab.Pointer);
        // A click on the tab shows its page and makes its list the visible one.
        QTest::mouseClick(tab.Button, Qt::LeftButton);
        EXPECT_EQ(Layout().MainTabControl->currentWidget(), tab.Page);
        EXPECT_EQ(Form->VisiblePlaylist(), tab.Playlist);
        for (const TCase &other : tabs) {
            auto *pointer = Layout().TabStrip->findChild<QWidget *>(QLatin1String(other.Pointer));
            ASSERT_TRUE(pointer);
            // Only this tab's button is checked, and only its pointer shows.
            EXPECT_EQ(other.Button->isChecked(), &other == &tab) << other.Pointer;
            EXPECT_EQ(pointer->isVisible(), &other == &tab) << other.Pointer;
            // Each pointer is centred under its own button, within a pixel.
            EXPECT_NEAR(pointer->geometry().center().x(), other.Button->geometry().center().x(), 1) << other.Pointer;
        }
    }
    for (const auto &[language, russian] : {std::pair {"ru", true}, std::pair {"en", false}}) {
        SelectLanguage(QLatin1String(language));
        for (const TCase &tab : tabs) {
            SCOPED_TRACE(tab.Pointer);
            EXPECT_EQ(tab.Button->text(), LocalizationManager->getValue(QLatin1String(tab.CaptionKey)));
            // Each tab's minimum width follows the language.
            EXPECT_EQ(tab.Button->minimumWidth(), russian ? tab.RussianWidth : tab.EnglishWidth) << language;
        }
    }
}

// The tab remembered when the window closed opens again; an index beyond the
// tabs opens the last one, and one below them the first.
TEST_F(MainFormTest, TheRememberedTabOpensAgainWithinTheTabs)
{
    // Signed out, so nothing waits for My Music.
    Open(false);
    struct TCase
    {
        int Stored;
        QWidget *Ui::TMainFormLayout::*Page;
    };
    // Stored values, with the page each should open: 7 is beyond the tabs and opens the last, -3
    // is below them and opens the first.
    const TCase cases[] = {{1, &Ui::TMainFormLayout::SearchAudioTabItem}, {2, &Ui::TMainFormLayout::LocalAudioTabItem},
        {7, &Ui::TMainFormLayout::LocalAudioTabItem}, {-3, &Ui::TMainFormLayout::UserAudioTabItem},
        {0, &Ui::TMainFormLayout::UserAudioTabItem}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Stored);
        // The close stores its own tab first, so the value set after it is the one the new window
        // reads.
        Form->close();
        GetInstance<TQelmSettings>()->SetMainTab(c.Stored);
        Globals.reset();
        Form.reset();
        Globals = std::make_unique<TGlobalObjects>();
        Form = THandleCreateExceptionForm::CreateForm<TMainForm>();
        EXPECT_EQ(Layout().MainTabControl->currentWidget(), Layout().*c.Page);
    }
}

// Sign in through the cookie file, play, download, find the download on top
// of Downloads, play it from the file, delete it into the trash and exit 0:
// the program body with its real window.
// The web sign-in's events as the overlay shows them: a wrong password, the
// right one, the title with the name and the logout button after it, a logout
// back to the form with the password gone, and the next user's two-step check
// with a wrong and then the right code, whose own list then loads.
TEST_F(MainFormTest, TheOverlaySignsInLogsOutAndSignsTheNextUserInWithACode)
{
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    // The text the login errors show in.
    QLabel *errorText = Panel().LoginErrorText;

    // A wrong password shows the incorrect-password error, with neither a spinner nor a retry.
    LogIn(Login, QStringLiteral("wrong"));
    ASSERT_TRUE(WaitFor([&] { return Panel().LoginErrorLayout->isVisible(); }));
    EXPECT_EQ(errorText->text(), LocalizationManager->getValue(QStringLiteral("EM_IncorrectPassword")));
    EXPECT_FALSE(Panel().LoginAniIndicator->isVisible());
    EXPECT_FALSE(Panel().RetryButton->isVisible());

    LogIn(Login, Password);
    // The spinner shows while the sign-in runs.
    EXPECT_TRUE(Panel().LoginAniIndicator->isVisible()) << "busy while the sign-in runs";
    ASSERT_TRUE(WaitForOverlay(false));
    // Once signed in, My Music loads its full list.
    ASSERT_TRUE(WaitFor([&] { return Form->UserAudioData().Count() == MyMusicSize; }));
    // The title ends with the user's name once it has been fetched.
    ASSERT_TRUE(WaitFor([&] { return Form->windowTitle().endsWith(QStringLiteral("Ivan Petrov")); }))
        << Form->windowTitle().toStdString();
    auto *title = Layout().WindowBorder->findChild<QLabel *>(QStringLiteral("title"));
    // The header's title label and logout button, found by object name.
    auto *logout = Layout().WindowBorder->findChild<QAbstractButton *>(QStringLiteral("logouttitlebutton"));
    ASSERT_TRUE(title && logout);
    EXPECT_EQ(title->text(), Form->windowTitle());
    EXPECT_TRUE(logout->isVisible());
    // Once the strip is laid out again for the longer caption and the button.
    EXPECT_TRUE(WaitFor([&] {
        // The logout button sits within 12 pixels to the right of the caption.
        return logout->x() >= title->geometry().right() && logout->x() <= title->geometry().right() + 12;
    })) << "right after the caption: "
        << logout->x() << " against " << title->geometry().right();
    // The caption is only as wide as its text.
    EXPECT_LE(title->width(), title->sizeHint().width()) << "the caption as wide as its text, not the strip";

    // The logout brings the form back, with the login kept and the password cleared.
    logout->click();
    ASSERT_TRUE(WaitForOverlay(true));
    EXPECT_TRUE(Panel().PasswordEdit->text().isEmpty());
    EXPECT_EQ(Panel().LoginEdit->text(), Login) << "the login is kept for the next sign-in";
    EXPECT_FALSE(logout->isVisible());
    EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral(" | ")));
    // My Music is emptied and the title loses the user.
    EXPECT_EQ(Form->UserAudioData().Count(), 0);

    // The two-step account opens the code page with the focus in the code field.
    LogIn(QStringLiteral("twostep@marvane.test"), QStringLiteral("twostep-pass"));
    ASSERT_TRUE(
        WaitFor([&] { return Panel().AuthTabControl->currentIndex() == TVKEmulationAuthManagerView::VerifyTabIndex; }));
    EXPECT_TRUE(Panel().VerifyCodeEdit->hasFocus());
    QTest::keyClick(Panel().VerifyCodeEdit, Qt::Key_Return);
    // Return with an empty code sends nothing, so no spinner shows.
    EXPECT_FALSE(Panel().VerifyAniIndicator->isVisible()) << "an empty code is not sent";
    Type(Panel().VerifyCodeEdit, QStringLiteral("000000"));
    QTest::keyClick(Panel().VerifyCodeEdit, Qt::Key_Return);
    // A wrong code shows the incorrect-code error.
    ASSERT_TRUE(WaitFor([&] { return Panel().VerifyErrorLayout->isVisible(); }));
    EXPECT_EQ(Panel().VerifyErrorText->text(), LocalizationManager->getValue(QStringLiteral("EM_IncorrectAuthCode")));
    Type(Panel().VerifyCodeEdit, QStringLiteral("123456"));
    // The right code, sent by the button, signs this user in.
    Panel().VerifyButton->click();
    ASSERT_TRUE(WaitForOverlay(false));
    // This user's own list has 6 rows.
    EXPECT_TRUE(WaitFor([&] { return Form->UserAudioData().Count() == 6; })) << "the next user's own list";
    EXPECT_TRUE(WaitFor([&] { return Form->windowTitle().endsWith(QStringLiteral("Oleg Sokolov")); }));
}

// Enter in an empty password sends nothing; a placeholder goes with the focus
// and comes back when its field is left empty; every field is named by its
// placeholder and the Tab key walks the form in reading order.
TEST_F(MainFormTest, TheFormsKeepThePlaceholderEnterAndTabRules)
{
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    TVKEmulationAuthManagerView &view = Form->AuthOverlay().EmulationAuthView();
    Type(Panel().LoginEdit, Login);
    Panel().PasswordEdit->setFocus();
    // Return with the password empty sends nothing.
    QTest::keyClick(Panel().PasswordEdit, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The login host was not asked.
    EXPECT_EQ(Requests("login"), 0) << "an empty password is not sent";
    EXPECT_FALSE(Panel().LoginAniIndicator->isVisible());

    // The focused field hides its placeholder.
    EXPECT_FALSE(view.PasswordEdit().IsPlaceholderShown()) << "focused";
    Panel().LoginEdit->setFocus();
    // Left empty, the field shows its placeholder again.
    EXPECT_TRUE(view.PasswordEdit().IsPlaceholderShown()) << "left empty";
    // A field that holds text shows no placeholder.
    EXPECT_FALSE(view.LoginEdit().IsPlaceholderShown()) << "holds text";

    Panel().SignupTabButton->click();
    EXPECT_EQ(Panel().TabControl->currentWidget(), Panel().SignupDataViewTabControl);
    // Each password's show button right after it.
    const QList<QWidget *> order = {Panel().FirstNameEdit, Panel().LastNameEdit, Panel().PhoneEdit,
        Panel().SignupPasswordEdit, Panel().SignupPasswordShowToggle->Button(), Panel().PasswordConfirmationEdit,
        Panel().PasswordConfirmationShowToggle->Button(), Panel().SexMaleRadioButton, Panel().SignupButton};
    // Every line edit must have an accessible name.
    for (QWidget *field : order)
        EXPECT_FALSE(field->accessibleName().isEmpty() && qobject_cast<QLineEdit *>(field))
            << field->objectName().toStdString();
    // The phone field is named by its placeholder.
    EXPECT_EQ(Panel().PhoneEdit->accessibleName(),
        LocalizationManager->getValue(QStringLiteral("SPC_PhoneEdit_Placeholder")));
    // Tab from the first field visits the rest in reading order, each show button right after its
    // password.
    order.front()->setFocus();
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
    }
    Panel().AuthTabButton->click();
    // From the Log In tab button, Tab reaches the login, password, show button and Log In button
    // in turn.
    Panel().AuthTabButton->setFocus();
    // The tabs are one group: Tab reaches the chosen one, the arrows the other.
    for (QWidget *field : {static_cast<QWidget *>(Panel().LoginEdit), static_cast<QWidget *>(Panel().PasswordEdit),
             static_cast<QWidget *>(Panel().PasswordShowToggle->Button()),
             static_cast<QWidget *>(Panel().LoginButton)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), field)
            << field->objectName().toStdString() << " " << QApplication::focusWidget()->objectName().toStdString();
    }
    // The next Tab stays in the panel or the header; nothing under the overlay takes the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(Panel().isAncestorOf(QApplication::focusWidget())
        || Layout().WindowBorder->isAncestorOf(QApplication::focusWidget()))
        << "nothing under the overlay takes the focus: " << QApplication::focusWidget()->objectName().toStdString();
}

// The captcha account: its picture on the captcha overlay, left with Esc,
// asked again and answered, then signed in.
TEST_F(MainFormTest, ACaptchaOfTheSignInIsAnsweredOnTheCaptchaOverlay)
{
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    // The captcha account's sign-in asks for a captcha.
    LogIn(QStringLiteral("captcha@marvane.test"), QStringLiteral("captcha-pass"));
    ASSERT_TRUE(WaitFor([&] { return ShownCaptcha(); }));
    TCaptchaPanel &captcha = Form->AuthOverlay().CaptchaPanel();
    // The captcha was asked by the web sign-in.
    EXPECT_EQ(Form->AuthOverlay().CaptchaView().Asker(), TCaptchaManagerView::caVKEmulation);
    EXPECT_EQ(captcha.CaptchaImage->pixmap().size(), QSize(130, 50));
    // The frame is one pixel wider than the 130 by 50 picture on each side.
    EXPECT_EQ(captcha.CaptchaImageBorderRectangle->size(), QSize(132, 52));
    // The focus goes to the answer field.
    EXPECT_TRUE(captcha.CaptchaEdit->hasFocus());
    // Esc leaves it unanswered: the form is ready for another try.
    QTest::keyClick(captcha.CaptchaEdit, Qt::Key_Escape);
    // Esc hides the captcha without an answer and leaves the form ready.
    EXPECT_FALSE(captcha.isVisible());
    EXPECT_FALSE(Panel().LoginAniIndicator->isVisible());
    EXPECT_TRUE(Form->AuthOverlay().IsShown());
    // Log In asks again, and the captcha shows again.
    Panel().LoginButton->click();
    ASSERT_TRUE(WaitFor([&] { return captcha.isVisible(); }));
    QTest::keyClicks(captcha.CaptchaEdit, QStringLiteral("38516"));
    // The answer, sent by Return, hides the captcha and signs in.
    QTest::keyClick(captcha.CaptchaEdit, Qt::Key_Return);
    EXPECT_FALSE(captcha.isVisible());
    ASSERT_TRUE(WaitForOverlay(false));
    // The title ends with that account's name.
    EXPECT_TRUE(WaitFor([&] { return Form->windowTitle().endsWith(QString::fromUtf8("Анна Смирнова")); }));
}

// Log In and Verify post a filled form once: a click on an empty field
// warns it, a second click while the post runs adds nothing, an empty
// captcha answer is not sent; the password goes from the form once the
// sign-in has done its work.
TEST_F(MainFormTest, TheSignInPostsAFilledFormOnceAndForgetsThePassword)
{
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    TVKEmulationAuthManagerView &view = Form->AuthOverlay().EmulationAuthView();
    // For each case: the login, the password, and the field that must warn.
    const struct
    {
        const char *Login;
        const char *Password;
        TPlaceholderEditWrapper *Warned;
    } empty[] = {{"", "plain-pass", &view.LoginEdit()}, {"plain@marvane.test", "", &view.PasswordEdit()}};
    for (const auto &c : empty) {
        Type(Panel().LoginEdit, QString::fromUtf8(c.Login));
        Type(Panel().PasswordEdit, QString::fromUtf8(c.Password));
        const int warnings = c.Warned->WarningCount();
        // Log In with one field empty warns that field once and sends nothing.
        Panel().LoginButton->click();
        EXPECT_EQ(c.Warned->WarningCount(), warnings + 1) << c.Login;
        EXPECT_FALSE(Panel().LoginAniIndicator->isVisible()) << c.Login;
    }
    // Nothing reached the login host.
    EXPECT_EQ(Requests("login"), 0);

    // The captcha account: its captcha answered empty stays up and sends nothing.
    Type(Panel().LoginEdit, QStringLiteral("captcha@marvane.test"));
    Type(Panel().PasswordEdit, QStringLiteral("captcha-pass"));
    // Two clicks and a Return while the post runs.
    Panel().LoginButton->click();
    Panel().LoginButton->click();
    QTest::keyClick(Panel().PasswordEdit, Qt::Key_Return);
    TCaptchaPanel &captcha = Form->AuthOverlay().CaptchaPanel();
    ASSERT_TRUE(WaitFor([&] { return captcha.isVisible(); }));
    // One post went for the three presses.
    EXPECT_EQ(Requests("login"), 1) << "one post for three presses";
    // An empty answer, by button and by Return, leaves the captcha up and warns twice.
    captcha.EnterButton->click();
    QTest::keyClick(captcha.CaptchaEdit, Qt::Key_Return);
    EXPECT_TRUE(captcha.isVisible());
    EXPECT_EQ(Form->AuthOverlay().CaptchaView().CaptchaEdit().WarningCount(), 2);
    QTest::keyClicks(captcha.CaptchaEdit, QStringLiteral("38516"));
    // The answer goes once, by button.
    captcha.EnterButton->click();
    ASSERT_TRUE(WaitForOverlay(false));
    // Two posts: the first login and the answered one.
    EXPECT_EQ(Requests("login"), 2) << "the answer, once";
    // Once signed in, the password field is empty.
    EXPECT_TRUE(Panel().PasswordEdit->text().isEmpty()) << "signed in: the password is gone";

    // The two-step account: an empty code warns, a filled one goes once.
    Layout().WindowBorder->findChild<QAbstractButton *>(QStringLiteral("logouttitlebutton"))->click();
    ASSERT_TRUE(WaitForOverlay(true));
    LogIn(QStringLiteral("twostep@marvane.test"), QStringLiteral("twostep-pass"));
    ASSERT_TRUE(
        WaitFor([&] { return Panel().AuthTabControl->currentIndex() == TVKEmulationAuthManagerView::VerifyTabIndex; }));
    // An empty code warns and sends nothing.
    Panel().VerifyButton->click();
    EXPECT_EQ(view.VerifyCodeEdit().WarningCount(), 1);
    EXPECT_FALSE(Panel().VerifyAniIndicator->isVisible());
    Type(Panel().VerifyCodeEdit, QStringLiteral("123456"));
    // Two clicks with a filled code.
    Panel().VerifyButton->click();
    Panel().VerifyButton->click();
    ASSERT_TRUE(WaitForOverlay(false));
    // The code check was posted once.
    EXPECT_EQ(Requests("web", "a_authcheck_code"), 1);
    // The password was cleared after this sign-in too.
    EXPECT_TRUE(Panel().PasswordEdit->text().isEmpty());
}

// A captcha asked while the other client's is shown takes the overlay; the
// client that asked first is told its captcha will not be answered, so its
// request ends (the VK API's) or its form is ready again (the sign-in's).
TEST_F(MainFormTest, ASecondCaptchaReleasesTheFirstOnesAsker)
{
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    TCaptchaPanel &captcha = Form->AuthOverlay().CaptchaPanel();
    const TCaptchaManagerView &captchaView = Form->AuthOverlay().CaptchaView();
    // Set by the VK API request's result callback.
    bool apiAnswered = false;
    const auto askAPI = [&] {
        apiAnswered = false;
        // A user request that makes the VK API ask for a captcha, with a callback that notes the
        // answer.
        Form->VKAPIManager().RequestManager().Add(NewVKOperationID(),
            std::make_unique<TAPIRequestData>(InvokerClass<TVKAPIUsersSelectRequestInvoker>(),
                TVKAPIRequestFactory::ConstructUsersGetRequest(QStringLiteral("1014"), {}, {}), nullptr,
                [&](TObject *) { apiAnswered = true; }));
    };
    const auto askSignIn = [&] {
        // The captcha account's sign-in, which asks for a captcha.
        Type(Panel().LoginEdit, QStringLiteral("captcha@marvane.test"));
        Type(Panel().PasswordEdit, QStringLiteral("captcha-pass"));
        Panel().LoginButton->click();
    };

    // The sign-in's first, then the VK API's.
    askSignIn();
    // The sign-in's captcha shows first.
    ASSERT_TRUE(WaitFor([&] { return captchaView.Asker() == TCaptchaManagerView::caVKEmulation; }));
    askAPI();
    // The VK API's captcha then takes the overlay.
    ASSERT_TRUE(WaitFor([&] { return captchaView.Asker() == TCaptchaManagerView::caVKAPI; }));
    EXPECT_TRUE(captcha.isVisible());
    // The sign-in was released, so its spinner is gone.
    EXPECT_FALSE(Panel().LoginAniIndicator->isVisible()) << "the sign-in waits no more";
    QTest::keyClick(captcha.CaptchaEdit, Qt::Key_Escape);
    // Esc leaves the VK API's captcha unanswered, which ends its request.
    EXPECT_TRUE(WaitFor([&] { return apiAnswered; }));

    // The VK API's first, then the sign-in's.
    askAPI();
    ASSERT_TRUE(WaitFor([&] { return captchaView.Asker() == TCaptchaManagerView::caVKAPI; }));
    askSignIn();
    // The sign-in's captcha takes the overlay from the VK API.
    ASSERT_TRUE(WaitFor([&] { return captchaView.Asker() == TCaptchaManagerView::caVKEmulation; }));
    // The VK API's request ended.
    EXPECT_TRUE(WaitFor([&] { return apiAnswered; })) << "the VK API's request ended";
    QTest::keyClicks(captcha.CaptchaEdit, QStringLiteral("38516"));
    QTest::keyClick(captcha.CaptchaEdit, Qt::Key_Return);
    // The answer signs in.
    EXPECT_TRUE(WaitForOverlay(false));
}

// A captcha the VK API asks for (here by a user-name request) is answered to
// the VK API: the name comes, and no login is posted with its answer. Signed
// in, it makes the captcha's overlay alone.
TEST_F(MainFormTest, ACaptchaOfTheVKAPIIsAnsweredToTheVKAPIOnly)
{
    Open();
    // The login posts made by the start's own sign-in.
    const int logins = Requests("login");
    // Asking for this user's name makes the VK API ask for a captcha.
    Form->VKAPIManager().RequestUserName(1014);
    ASSERT_TRUE(WaitFor([&] { return ShownCaptcha(); }));
    // The captcha alone is built, not the sign-in form.
    EXPECT_TRUE(Form->findChildren<TAuthSignupPanel *>().isEmpty()) << "no sign-in form for a captcha";
    TCaptchaPanel &captcha = Form->AuthOverlay().CaptchaPanel();
    EXPECT_EQ(Form->AuthOverlay().CaptchaView().Asker(), TCaptchaManagerView::caVKAPI);
    QTest::keyClicks(captcha.CaptchaEdit, QStringLiteral("38516"));
    captcha.EnterButton->click();
    // The answer reaches the VK API, and the name comes.
    EXPECT_TRUE(WaitFor([&] { return Form->VKAPIManager().UserName() == QStringLiteral("Captcha Keeper"); }))
        << Form->VKAPIManager().UserName().toStdString();
    // No login was posted with the answer.
    EXPECT_EQ(Requests("login"), logins) << "the answer went into the web sign-in";
    // The overlay is gone again.
    EXPECT_FALSE(Form->AuthOverlay().IsShown());
}

// The stored session cannot be checked (the site is down at the start): the
// login page with the reason and a retry, not an empty player.
TEST_F(MainFormTest, AFailedCheckOfTheStoredSessionOffersARetry)
{
    // The site is down at the start.
    OpenWithStaleSession(false);
    ASSERT_TRUE(WaitForOverlay(true));
    EXPECT_EQ(Panel().AuthTabControl->currentIndex(), TVKEmulationAuthManagerView::LoginTabIndex);
    // The login page shows the reason and a retry button.
    EXPECT_TRUE(Panel().LoginErrorLayout->isVisible());
    EXPECT_EQ(
        Panel().LoginErrorText->text(), LocalizationManager->getValue(QStringLiteral("APC_SessionCheckFailed_Text")));
    ASSERT_TRUE(Panel().RetryButton->isVisible());

    // The site is back (elsewhere, so the old session is unknown there): the
    // retry checks again and asks for the password.
    User->Standin = std::make_unique<TStandin>();
    ASSERT_TRUE(User->Standin->IsReady());
    // The retry hides the error and asks the site's /feed.
    Panel().RetryButton->click();
    EXPECT_FALSE(Panel().LoginErrorLayout->isVisible());
    EXPECT_TRUE(WaitFor([&] { return Requests("web", "/feed") > 0; }));
    EXPECT_TRUE(WaitFor([&] { return !Panel().LoginAniIndicator->isVisible(); }));
    // The new server does not know the session, so the form stays with no error.
    EXPECT_TRUE(Form->AuthOverlay().IsShown());
    EXPECT_FALSE(Panel().LoginErrorLayout->isVisible());
}

// A stored session the site does not know: the form is made and shown as at
// a first start, and signs in.
TEST_F(MainFormTest, ARefusedStoredSessionShowsTheFormThatSignsIn)
{
    // The site is up but has never seen the session.
    OpenWithStaleSession(true);
    ASSERT_TRUE(WaitForOverlay(true));
    EXPECT_EQ(Panel().TabControl->currentWidget(), Panel().AuthTabControl);
    EXPECT_EQ(Panel().AuthTabControl->currentIndex(), TVKEmulationAuthManagerView::LoginTabIndex);
    // The form shows as at a first start, with the focus on the login field.
    EXPECT_TRUE(Panel().LoginEdit->hasFocus());
    EXPECT_FALSE(Panel().LoginErrorLayout->isVisible());
    EXPECT_FALSE(Panel().LoginAniIndicator->isVisible());
    EXPECT_EQ(Panel().geometry(), Form->centralWidget()->rect()) << "over the whole window";
    // The window under the form is disabled.
    EXPECT_FALSE(Layout().MainTabControl->isEnabled()) << "the window under the form is out of reach";
    const QObjectList layers = Form->centralWidget()->children();
    // The note is later among the central widget's children, so it stays in front.
    EXPECT_GT(layers.indexOf(Form->Note()), layers.indexOf(&Panel())) << "the note stays in front";

    // The sign-in enables the window and loads My Music.
    LogIn(Login, Password);
    ASSERT_TRUE(WaitForOverlay(false));
    EXPECT_TRUE(Layout().MainTabControl->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return Form->UserAudioData().Count() == MyMusicSize; }));
}

// Signed in from the stored session, no account overlay is made; a language
// chosen meanwhile is the one they show when a captcha and then a logout
// make them.
TEST_F(MainFormTest, SignedInTheOverlaysAreMadeWhenNeededInTheLanguageThen)
{
    Open();
    // The whole start through: the user's name came too.
    ASSERT_TRUE(WaitFor([&] { return Form->windowTitle().contains(QStringLiteral(" | ")); }));
    EXPECT_FALSE(Form->AuthOverlay().IsShown());
    // Signed in from the stored session, no overlay panel exists.
    EXPECT_TRUE(Form->findChildren<TAuthSignupPanel *>().isEmpty());
    EXPECT_TRUE(Form->findChildren<TCaptchaPanel *>().isEmpty());

    SelectLanguage(QStringLiteral("ru"));
    // A language switch builds no overlay.
    EXPECT_TRUE(Form->findChildren<TAuthSignupPanel *>().isEmpty()) << "a language makes nothing";
    EXPECT_TRUE(Form->findChildren<TCaptchaPanel *>().isEmpty());
    const auto text = [](const char *Key) { return LocalizationManager->getValue(QString::fromLatin1(Key)); };

    // A VK API captcha builds the captcha panel, in the language chosen before.
    Form->VKAPIManager().RequestUserName(1014);
    ASSERT_TRUE(WaitFor([&] { return ShownCaptcha(); }));
    EXPECT_EQ(ShownCaptcha()->EnterButton->text(), text("CMVC_EnterButton_Caption"));
    // The Russian caption, not the English one.
    EXPECT_NE(ShownCaptcha()->EnterButton->text(), QStringLiteral("Input"));
    EXPECT_EQ(ShownCaptcha()->CaptchaEdit->accessibleName(), text("CMVC_CaptchaEdit_Placeholder"));
    // Esc leaves the captcha.
    QTest::keyClick(ShownCaptcha()->CaptchaEdit, Qt::Key_Escape);

    Layout().WindowBorder->findChild<QAbstractButton *>(QStringLiteral("logouttitlebutton"))->click();
    // Made by the logout, before the check of the emptied session shows it.
    auto *made = Form->findChild<TAuthSignupPanel *>();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isHidden());
    const QObjectList layers = Form->centralWidget()->children();
    // The note is later among the children than the new form.
    EXPECT_GT(layers.indexOf(Form->Note()), layers.indexOf(made)) << "the note stays in front";
    ASSERT_TRUE(WaitForOverlay(true));
    EXPECT_EQ(Panel().AuthTabButton->text(), QString::fromUtf8("Вход"));
    EXPECT_EQ(Panel().LoginEdit->accessibleName(), text("APC_LoginEdit_Placeholder"));
    // The form is built with the Russian widths.
    EXPECT_EQ(Panel().FirstNameEdit->width(), TAuthSignupPanel::RussianWidths.FirstNameEdit);
    SelectLanguage(QStringLiteral("en"));
    // The switch back to English retranslates the built form.
    EXPECT_EQ(Panel().AuthTabButton->text(), QStringLiteral("Log In"));
}

// The marks of the sign-up fields with their words; a form sent empty warns
// once for each refused field and sends nothing.
TEST_F(MainFormTest, TheSignupMarksSayTheirStatusInWordsAndRefusedFieldsWarnOnce)
{
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    Panel().SignupTabButton->click();
    TVKAPISignupDataView &view = Form->AuthOverlay().SignupView();
    const auto text = [](const char *Key) { return LocalizationManager->getValue(QString::fromLatin1(Key)); };

    // Sign Up with everything empty warns the phone and both passwords once each, but not the
    // first name.
    Panel().SignupButton->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.PhoneEdit().WarningCount(), 1);
    EXPECT_EQ(view.PasswordEdit().WarningCount(), 1);
    EXPECT_EQ(view.PasswordConfirmationEdit().WarningCount(), 1);
    EXPECT_EQ(view.FirstNameEdit().WarningCount(), 0);
    // No sign-up was sent.
    EXPECT_EQ(Requests("relay", "auth.signup"), 0);

    Type(Panel().SignupPasswordEdit, QStringLiteral("12345"));
    EXPECT_EQ(view.PasswordFieldStatusIndicator().Status(), fsError);
    // Five characters are too short; "%d" in the text becomes 6, the least length.
    EXPECT_EQ(view.PasswordFieldStatusIndicator().Words(),
        text("EM_PasswordTooShort").replace(QStringLiteral("%d"), QStringLiteral("6")));
    EXPECT_EQ(
        Panel().PasswordStatusPanel->property(HintProperty).toString(), view.PasswordFieldStatusIndicator().Words());
    EXPECT_TRUE(Panel().PasswordStatusPanel->toolTip().isEmpty()) << "one tooltip, the window's";
    // A sixth character makes the password OK.
    QTest::keyClicks(Panel().SignupPasswordEdit, QStringLiteral("6"));
    EXPECT_EQ(view.PasswordFieldStatusIndicator().Status(), fsOK);
    EXPECT_EQ(view.PasswordFieldStatusIndicator().Words(), text("SPC_FieldStatusOK_Text"));

    // A confirmation that differs from the password is an error.
    Type(Panel().PasswordConfirmationEdit, QStringLiteral("123457"));
    EXPECT_EQ(view.PConfirmationFieldStatusIndicator().Status(), fsError);
    EXPECT_EQ(view.PConfirmationFieldStatusIndicator().Words(), text("EM_InvalidPasswordConfirmation"));

    // A phone that the server reports as used.
    Type(Panel().PhoneEdit, QStringLiteral("+79990000001"));
    EXPECT_TRUE(WaitFor([&] { return view.PhoneFieldStatusIndicator().Words() == text("EM_UsedPhone"); }))
        << view.PhoneFieldStatusIndicator().Words().toStdString();
    EXPECT_EQ(view.PhoneFieldStatusIndicator().Status(), fsError);
    // The phone's status text shows.
    EXPECT_TRUE(Panel().PhoneStatusText->isVisible());
}

// A new account: the confirmation page, a code again by call, then the Log
// In page with the phone filled in and a note of success.
TEST_F(MainFormTest, ASuccessfulSignupLeadsToTheLoginPageWithThePhone)
{
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    Panel().SignupTabButton->click();
    const QString phone = QStringLiteral("+79990004242");
    Type(Panel().FirstNameEdit, QStringLiteral("Nina"));
    Type(Panel().LastNameEdit, QStringLiteral("Orlova"));
    Type(Panel().PhoneEdit, phone);
    Type(Panel().SignupPasswordEdit, QStringLiteral("secret-pass"));
    Type(Panel().PasswordConfirmationEdit, QStringLiteral("secret-pass"));
    TVKAPISignupDataView &view = Form->AuthOverlay().SignupView();
    // The phone is confirmed usable before the sign-up.
    ASSERT_TRUE(WaitFor([&] { return view.PhoneFieldStatusIndicator().Status() == fsOK; }));
    // Return in the confirmation field sends the sign-up, which opens the confirmation page.
    QTest::keyClick(Panel().PasswordConfirmationEdit, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Panel().SignupDataViewTabControl->currentIndex() == 1; }));
    // The code field starts empty.
    EXPECT_TRUE(Panel().AuthCodeEdit->text().isEmpty());

    Panel().RepeatTypeCallRadioButton->click();
    // A repeated code by call sends a second sign-up and enables the button again.
    Panel().RepeatCodeButton->click();
    EXPECT_TRUE(
        WaitFor([&] { return Requests("relay", "auth.signup") == 2 && Panel().RepeatCodeButton->isEnabled(); }));
    // The repeat shows no error.
    EXPECT_FALSE(Panel().ConfirmErrorLayout->isVisible());

    Type(Panel().AuthCodeEdit, QStringLiteral("11111"));
    // A wrong code shows the confirmation error.
    Panel().ConfirmButton->click();
    ASSERT_TRUE(WaitFor([&] { return Panel().ConfirmErrorLayout->isVisible(); }));
    Type(Panel().AuthCodeEdit, QStringLiteral("24680"));
    // The accepted code, sent by Return, leads to Log In.
    QTest::keyClick(Panel().AuthCodeEdit, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Panel().TabControl->currentWidget() == Panel().AuthTabControl; }));
    // The login field holds the phone, and the focus is on the password.
    EXPECT_EQ(Panel().LoginEdit->text(), phone);
    EXPECT_TRUE(Panel().PasswordEdit->hasFocus());
    EXPECT_TRUE(Panel().LoginNoteText->isVisible());
    // A note of success shows.
    EXPECT_EQ(Panel().LoginNoteText->text(), LocalizationManager->getValue(QStringLiteral("APC_SignedUp_Note")));
    EXPECT_TRUE(Panel().AuthTabButton->isChecked());
}

// Every way back to an empty sign-up form (a new sign-up from the
// confirmation page, a confirmation refused for another password, an account
// made) leaves the confirmation unjudged: the password alone, or nothing,
// sends nothing and the confirmation field warns.
TEST_F(MainFormTest, AnEmptiedSignupFormNeverTakesAnUnconfirmedPassword)
{
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    TVKAPISignupDataView &view = Form->AuthOverlay().SignupView();
    enum TWayBack { wbNewSignup, wbOtherPassword, wbAccountCreated };
    // Types a code and presses Confirm.
    const auto confirm = [&](const char *Code) {
        Type(Panel().AuthCodeEdit, QString::fromLatin1(Code));
        Panel().ConfirmButton->click();
    };
    // A new phone for each round, so no round uses a number taken before.
    int phone = 300;
    for (const TWayBack way : {wbNewSignup, wbOtherPassword, wbAccountCreated})
        for (const bool passwordTyped : {true, false}) {
            SCOPED_TRACE(testing::Message() << "way " << way << ", password typed " << passwordTyped);
            Panel().SignupTabButton->click();
            Type(Panel().FirstNameEdit, QStringLiteral("Nina"));
            Type(Panel().LastNameEdit, QStringLiteral("Orlova"));
            // The phone for this round.
            Type(Panel().PhoneEdit, QStringLiteral("+79990000%1").arg(phone++));
            Type(Panel().SignupPasswordEdit, QStringLiteral("secret-pass"));
            Type(Panel().PasswordConfirmationEdit, QStringLiteral("secret-pass"));
            ASSERT_TRUE(WaitFor([&] { return view.PhoneFieldStatusIndicator().Status() == fsOK; }));
            // A filled sign-up opens the confirmation page.
            Panel().SignupButton->click();
            ASSERT_TRUE(WaitFor([&] { return Panel().SignupDataViewTabControl->currentIndex() == 1; }));
            switch (way) {
            case wbNewSignup:
                // A new sign-up from the confirmation page.
                Panel().NewSignupLabel->click();
                break;
            case wbOtherPassword:
                // The relay refuses a confirmation whose password is not the sign-up's.
                Panel().SignupPasswordEdit->setText(QStringLiteral("other-pass"));
                confirm("24680");
                ASSERT_TRUE(WaitFor([&] { return Panel().SignupErrorLayout->isVisible(); }));
                break;
            case wbAccountCreated:
                // The account is made, then the sign-up tab opens again.
                confirm("24680");
                ASSERT_TRUE(WaitFor([&] { return Panel().TabControl->currentWidget() == Panel().AuthTabControl; }));
                Panel().SignupTabButton->click();
                break;
            }
            // Back on an empty sign-up form.
            ASSERT_EQ(Panel().SignupDataViewTabControl->currentIndex(), 0);
            EXPECT_TRUE(Panel().SignupPasswordEdit->text().isEmpty());
            EXPECT_TRUE(Panel().PasswordConfirmationEdit->text().isEmpty());
            // In half of the rounds, a new password is typed without a confirmation.
            if (passwordTyped)
                Type(Panel().SignupPasswordEdit, QStringLiteral("fresh-pass"));
            const int signups = Requests("relay", "auth.signup");
            const int warnings = view.PasswordConfirmationEdit().WarningCount();
            Panel().SignupButton->click();
            QCoreApplication::processEvents();
            // Sign Up warns the confirmation field once.
            EXPECT_EQ(view.PasswordConfirmationEdit().WarningCount(), warnings + 1);
            EXPECT_EQ(Panel().SignupDataViewTabControl->currentIndex(), 0);
            EXPECT_FALSE(Panel().SignupAniIndicator->isVisible()) << "a sign-up was sent";
            // Nothing was sent.
            EXPECT_EQ(Requests("relay", "auth.signup"), signups);
        }
}

// The overlays' captions, the tabs' least widths and the form's widths follow the language.
TEST_F(MainFormTest, TheOverlaysAndTabWidthsFollowTheLanguage)
{
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    SelectLanguage(QStringLiteral("ru"));
    // Russian widths, caption and field names on the form.
    EXPECT_EQ(Panel().FirstNameEdit->width(), TAuthSignupPanel::RussianWidths.FirstNameEdit);
    EXPECT_EQ(Panel().AuthTabButton->text(), QString::fromUtf8("Вход"));
    EXPECT_EQ(Panel().LoginEdit->accessibleName(),
        LocalizationManager->getValue(QStringLiteral("APC_LoginEdit_Placeholder")));
    // The tab and the search buttons get their Russian minimum widths.
    EXPECT_EQ(Layout().UserTabButton->minimumWidth(), 117);
    EXPECT_EQ(Layout().SearchTabButtonsRectangle->minimumWidth(), 160);
    EXPECT_GE(Layout().UserTabButton->width(), 117);
    SelectLanguage(QStringLiteral("en"));
    // In English the widths change back.
    EXPECT_EQ(Layout().UserTabButton->minimumWidth(), 90);
    EXPECT_EQ(Layout().SearchTabButtonsRectangle->minimumWidth(), 140);
    EXPECT_EQ(Panel().FirstNameEdit->width(), TAuthSignupPanel::EnglishWidths.FirstNameEdit);
    EXPECT_EQ(Panel().AuthTabButton->text(), QStringLiteral("Log In"));
    // The captcha panel, built here, has the English caption.
    EXPECT_EQ(Form->AuthOverlay().CaptchaPanel().EnterButton->text(), QStringLiteral("Input"));
}

// The tooltip's text over each kind of control, its distance, and its place
// inside the window over controls at the window's edges.
TEST_F(MainFormTest, TooltipsSayWhatTheControlsDoAndStayInsideTheWindow)
{
    Open();
    TMainFormTooltip &tooltip = Form->Tooltip();
    // The header's settings button, found by object name.
    auto *settings = Layout().WindowBorder->findChild<QWidget *>(QStringLiteral("settings"));
    auto *row = Row<TVKAudioListBoxItem>(Form->VKUserAudioListBox(), 0);
    ASSERT_TRUE(settings && row);
    struct TCase
    {
        QWidget *Control;
        const char *Key;
        int Offset;
    };
    // For each idle control: the tooltip's text key and its vertical distance.
    const TCase idle[] = {
        {Layout().SaveButton, "SaveTrackButton_SaveTrack_Hint", 2},
        {Layout().AddToMyMusicButton, "AddToMyMusicButton_AddTrack_Hint", 2},
        {Form->PlayerControls()->PlaylistButton(), "PC_CurrentPlaylistButton_Caption", 3},
        {Form->PlayerControls()->RepeatButton(), "PC_RepeatButton_Caption", 2},
        {Form->PlayerControls()->ShuffleButton(), "PC_ShuffleButton_Caption", 2},
        {settings, "MF_SettingsButton_Caption", 2},
        {row->DownloadButton, "ALCI_DownloadButton_Hint", 2},
        {Layout().SearchEditControl, "", 2},
    };
    for (const TCase &c : idle) {
        int offset = -1;
        // KeyFor gives the key and sets the distance.
        EXPECT_EQ(tooltip.KeyFor(c.Control, offset), QLatin1String(c.Key)) << c.Key;
        EXPECT_EQ(offset, c.Offset) << c.Key;
    }
    // A track being added shows its animation where the button was.
    TVirtualShapeAnimationView adding(Form.get());
    TVirtualAddTrackAnimation animation;
    animation.AttachView(&adding);
    int animationOffset = 0;
    EXPECT_EQ(tooltip.KeyFor(&adding, animationOffset), QStringLiteral("ALCI_AddedToMyMusicButton_Hint"));
    // A row itself has no key.
    EXPECT_EQ(tooltip.KeyFor(row, animationOffset), QString());
    // A track of My Music plays: it is in My Music already.
    ASSERT_TRUE(PlayLongTrack());
    int offset = 0;
    // While a My Music track plays, Add says the track is added and Save still offers to save.
    EXPECT_EQ(
        tooltip.KeyFor(Layout().AddToMyMusicButton, offset), QStringLiteral("AddToMyMusicButton_AddedTrack_Hint"));
    EXPECT_EQ(tooltip.KeyFor(Layout().SaveButton, offset), QStringLiteral("SaveTrackButton_SaveTrack_Hint"));

    const QRect window = Form->rect();
    // A long text over controls near the window's edges.
    for (QWidget *control : {settings, static_cast<QWidget *>(row->DownloadButton),
             static_cast<QWidget *>(Form->PlayerControls()->PlaylistButton())}) {
        tooltip.TooltipControl().Show(control, QStringLiteral("A text long enough to reach past an edge"));
        const QRect shown = tooltip.TooltipControl().Control()->geometry();
        // The tooltip stays inside the window.
        EXPECT_TRUE(window.contains(shown)) << control->objectName().toStdString();
    }
    tooltip.TooltipControl().Show(settings, QStringLiteral("Settings"));
    // With no room above the header, the tooltip shows below the button.
    EXPECT_GT(tooltip.TooltipControl().Control()->y(), settings->mapTo(Form.get(), QPoint()).y())
        << "no room above the header: below it";
    QTest::mouseClick(Layout().SearchTabButton, Qt::LeftButton);
    // A click puts the tooltip away.
    EXPECT_FALSE(tooltip.TooltipControl().IsVisible()) << "a click puts it away";
}

// Resting the pointer on a control shows the text the window gives it, at
// that control's distance.
TEST_F(MainFormTest, TheTooltipShowsTheWindowsTextOverThePointedControl)
{
    Open();
    TTooltip &tooltip = Form->Tooltip().Tooltip();
    TTooltipControlWrapper &shown = Form->Tooltip().TooltipControl();
    struct TCase
    {
        QWidget *Control;
        const char *Key;
        int Offset;
    };
    const TCase cases[] = {
        {Form->PlayerControls()->RepeatButton(), "PC_RepeatButton_Caption", 2},
        {Form->PlayerControls()->PlaylistButton(), "PC_CurrentPlaylistButton_Caption", 3},
        {Layout().SaveButton, "SaveTrackButton_SaveTrack_Hint", 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Key);
        // The pointer is placed at the control's centre.
        QCursor::setPos(c.Control->mapToGlobal(c.Control->rect().center()));
        // Two ticks of the tooltip's timer find the pointed control and show its text.
        tooltip.Tick();
        tooltip.Tick();
        ASSERT_EQ(tooltip.PointedControl(), c.Control);
        EXPECT_TRUE(shown.IsVisible());
        EXPECT_EQ(shown.Text()->text(), LocalizationManager->getValue(QLatin1String(c.Key)));
        // The tooltip sits at the control's distance.
        EXPECT_EQ(shown.VerticalOffset, c.Offset);
    }
}

// The title the desktop shows, as Qt's platform windows make it: the
// application's display name, when one is set, is added unless the title
// ends with it.
QString DesktopTitle(const QString &Title)
{
    const QString name = QGuiApplication::applicationDisplayName();
    // For a title "X" and a display name "Y" that differs from the application name, the desktop
    // shows "X — Y".
    if (name == QCoreApplication::applicationName() || Title.endsWith(name))
        return Title;
    return Title + QString::fromUtf8(" \u2014 ") + name;
}

// The program's name once in the desktop's title, signed in or not.
TEST_F(MainFormTest, TheWindowTitleNamesTheProgramOnce)
{
    // The program's names are set as at a real start.
    SetUpApplication();
    Open();
    ASSERT_TRUE(WaitFor([&] { return Form->windowTitle().contains(QStringLiteral(" | ")); }));
    const QString title = DesktopTitle(Form->windowTitle());
    // The program's name appears once in the desktop's title.
    EXPECT_EQ(title.count(QStringLiteral("Marvane Player")), 1) << title.toStdString();
    // The title ends with the user's name.
    EXPECT_TRUE(title.endsWith(QStringLiteral("Ivan Petrov"))) << title.toStdString();
}

// Over the sign-in overlay the header strip takes a real click at its
// settings button, routed to whatever is under that point of the window.
TEST_F(MainFormTest, TheSettingsButtonTakesClicksOverTheSignInOverlay)
{
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    auto *settings = Layout().WindowBorder->findChild<QAbstractButton *>(QStringLiteral("settings"));
    ASSERT_TRUE(settings);
    QWidget window;
    // SettingsForm is pointed at a plain widget, which shows only if the click arrives.
    Form->SettingsForm = &window;
    const QPoint centre = settings->mapTo(Form.get(), settings->rect().center());
    // The widget at the button's centre, over the overlay.
    QWidget *under = Form->childAt(centre);
    ASSERT_TRUE(under);
    EXPECT_TRUE(under == settings || settings->isAncestorOf(under)) << under->objectName().toStdString();
    // A real click at that point, in the found widget's coordinates.
    QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(Form.get(), centre));
    EXPECT_TRUE(window.isVisible());
    Form->SettingsForm = nullptr;
}

// Signed in, the logout button is there at once; a user name that fails
// at first (the API host blips twice) is asked again until it comes.
TEST_F(MainFormTest, SignedInTheLogoutIsThereAtOnceAndAFailedNameIsAskedAgain)
{
    // The API host fails the user name twice.
    Open(true, {QStringLiteral("--failing-user-names"), QStringLiteral("2")});
    auto *logout = Layout().WindowBorder->findChild<QAbstractButton *>(QStringLiteral("logouttitlebutton"));
    ASSERT_TRUE(logout);
    // The logout button shows before the name comes.
    EXPECT_TRUE(logout->isVisible());
    EXPECT_TRUE(
        WaitFor([&] { return Form->windowTitle().endsWith(QStringLiteral("Ivan Petrov")); }, std::chrono::seconds(20)))
        << Form->windowTitle().toStdString();
    // Two failed requests and the third that succeeded.
    EXPECT_EQ(Requests("api", "users.get"), 3);
    EXPECT_TRUE(logout->isVisible());
}

// Every switch and every kind of row works from a screen reader, through
// Qt's accessibility interfaces: the main tabs are page tabs of a tab list,
// the search modes and the sign-in's tabs an exclusive group of choices, and
// each row offers a default action (a track plays, a result opens).
TEST_F(MainFormTest, EveryControlWorksFromAScreenReader)
{
    // As with a screen reader running: interfaces are made as the widgets are.
    struct TActive
    {
        // Accessibility is active, so interfaces are built with the widgets.
        TActive() { QAccessible::setActive(true); }
        ~TActive() { QAccessible::setActive(false); }
    } active;
    Open(false);
    ASSERT_TRUE(WaitForOverlay(true));
    struct TCase
    {
        const char *Name;
        std::function<QWidget *()> Control;
        QAccessible::Role Role;
        std::function<bool()> Done;
    };
    // Checks the control's role (a page tab must sit under a page-tab list), presses its default
    // action and waits for its effect.
    const auto press = [](const TCase &c) {
        SCOPED_TRACE(c.Name);
        QWidget *control = c.Control();
        ASSERT_TRUE(control);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->role(), c.Role);
        if (c.Role == QAccessible::PageTab) {
            ASSERT_TRUE(accessible->parent());
            EXPECT_EQ(accessible->parent()->role(), QAccessible::PageTabList);
        }
        QAccessibleActionInterface *actions = accessible->actionInterface();
        ASSERT_TRUE(actions);
        ASSERT_FALSE(actions->actionNames().isEmpty());
        // The first action is press, the default action.
        EXPECT_EQ(actions->actionNames().first(), QAccessibleActionInterface::pressAction()) << "the default action";
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(WaitFor(c.Done, std::chrono::seconds(15)));
        // Tabs and choices are checked once pressed.
        if (c.Role == QAccessible::PageTab || c.Role == QAccessible::RadioButton) {
            EXPECT_TRUE(accessible->state().checked);
        }
    };

    const TCase signedOut[] = {
        {"Sign Up", [&] { return Panel().SignupTabButton; }, QAccessible::RadioButton,
            [&] { return Panel().TabControl->currentWidget() == Panel().SignupDataViewTabControl; }},
        {"Log In", [&] { return Panel().AuthTabButton; }, QAccessible::RadioButton,
            [&] { return Panel().TabControl->currentWidget() == Panel().AuthTabControl; }},
    };
    for (const TCase &c : signedOut)
        press(c);

    // Signed in for the rest.
    LogIn(Login, Password);
    ASSERT_TRUE(WaitForOverlay(false));
    ASSERT_TRUE(WaitFor([&] { return Form->UserAudioData().Count() == MyMusicSize; }));
    // Row 1 downloaded, so the downloads list has a row.
    Row<TVKAudioListBoxItem>(Form->VKUserAudioListBox(), 1)->DownloadButton->click();
    ASSERT_TRUE(WaitFor([&] { return Form->LocalAudioData().Count() == 1 && Form->LocalAudioData().IsSavedTrack(0); }));
    TMetaDataViewsManager &views = *Form->MetaDataViews();
    // True when Page is the main stack's current page.
    const auto page
        = [&](QWidget *Page) { return [&, Page] { return Layout().MainTabControl->currentWidget() == Page; }; };
    // The list's first pooled row, or null while the list has none.
    const auto firstRow = [](TDynamicListBox *List) {
        return [List]() -> QWidget * { return List->ActualItems().empty() ? nullptr : List->ActualItems().front(); };
    };
    const TCase signedIn[] = {
        {"Search tab", [&] { return Layout().SearchTabButton; }, QAccessible::PageTab,
            page(Layout().SearchAudioTabItem)},
        {"Downloads tab", [&] { return Layout().LocalTabButton; }, QAccessible::PageTab,
            page(Layout().LocalAudioTabItem)},
        {"Downloads row", firstRow(Form->LocalAudioListBox()), QAccessible::ListItem,
            [&] { return Form->LocalAudioListBox()->IsPlayingItem(0); }},
        {"My Music tab", [&] { return Layout().UserTabButton; }, QAccessible::PageTab, page(Layout().UserAudioTabItem)},
        {"My Music row", firstRow(Form->VKUserAudioListBox()), QAccessible::ListItem,
            [&] { return Form->VKUserAudioListBox()->IsPlayingItem(0); }},
        {"Search tab again", [&] { return Layout().SearchTabButton; }, QAccessible::PageTab,
            page(Layout().SearchAudioTabItem)},
        {"Artist search", [&] { return Layout().SearchArtistButton; }, QAccessible::RadioButton,
            [&] {
                return views.Mode() == mmArtistSearch && views.ArtistSearchData().State() == mdsLoaded
                    && views.ArtistSearchListBox()->ItemsCount() > 0;
            }},
        {"Artist result", firstRow(views.ArtistSearchListBox()), QAccessible::ListItem,
            [&] { return views.ActiveTab() == atArtist; }},
        {"Album search", [&] { return Layout().SearchAlbumButton; }, QAccessible::RadioButton,
            [&] {
                return views.Mode() == mmAlbumSearch && views.AlbumSearchData().State() == mdsLoaded
                    && views.AlbumSearchListBox()->ItemsCount() > 0;
            }},
        {"Album result", firstRow(views.AlbumSearchListBox()), QAccessible::ListItem,
            [&] { return views.ActiveTab() == atAlbum; }},
        {"Track search", [&] { return Layout().SearchTrackButton; }, QAccessible::RadioButton,
            [&] { return Layout().SearchTabControl->currentWidget() == Layout().TrackSearchTabItem; }},
    };
    // An artist of the stand-in's Last.fm, in its albums' titles too.
    Layout().SearchEditControl->setText(QString::fromUtf8("Огни"));
    for (const TCase &c : signedIn)
        press(c);
}

// A style applied again builds the header's parts anew: the window finds the
// new ones at once, with no clock of its own.
TEST_F(MainFormTest, TheHeaderPartsAreFoundAgainWhenTheStyleIsApplied)
{
    Open();
    ASSERT_TRUE(WaitFor([&] { return Form->windowTitle().contains(QStringLiteral(" | ")); }));
    QPointer<QAbstractButton> old
        = Layout().WindowBorder->findChild<QAbstractButton *>(QStringLiteral("logouttitlebutton"));
    // Applying the style again builds the header's parts anew.
    ApplyStyle(Layout().WindowBorder);
    // Deleted objects go now, so the old logout button's pointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    auto *title = Layout().WindowBorder->findChild<QLabel *>(QStringLiteral("title"));
    auto *logout = Layout().WindowBorder->findChild<QAbstractButton *>(QStringLiteral("logouttitlebutton"));
    ASSERT_TRUE(title && logout);
    // The new title and logout button are found and filled in at once.
    EXPECT_EQ(title->text(), Form->windowTitle());
    EXPECT_TRUE(logout->isVisible());
    EXPECT_FALSE(logout->accessibleName().isEmpty());
    // The new logout works.
    logout->click();
    EXPECT_TRUE(WaitForOverlay(true));
}

// The window's title names the playing track, paused too and in either
// language, for the taskbar and the window switchers; stopped, it is the
// program's caption again. The header strip keeps the program's caption.
TEST_F(MainFormTest, TheWindowTitleNamesThePlayingTrack)
{
    Open();
    auto *strip = Layout().WindowBorder->findChild<QLabel *>(QStringLiteral("title"));
    ASSERT_TRUE(strip);
    // The program's caption with the signed-in user, in the active language.
    const auto program = [] {
        return LocalizationManager->getValue(QStringLiteral("ProgramTitle")) + u' ' + GetProgramVersionString()
            + QStringLiteral(" | ") + LocalizationManager->getValue(QStringLiteral("LoggedAs_String"))
            + QStringLiteral(" Ivan Petrov");
    };
    // Before playing, the title is the program's caption.
    ASSERT_TRUE(WaitFor([&] { return Form->windowTitle() == program(); })) << Form->windowTitle().toStdString();
    ASSERT_TRUE(PlayLongTrack());
    const TCustomPlaylistItem *item = AudioPlayer->CurrentPlaylistItem();
    // "Artist - Title" of the playing track.
    const QString track = item->Artist + QStringLiteral(" - ") + item->Title;
    const struct
    {
        const char *Name;
        std::function<void()> Step;
        bool NamesTheTrack;
    } steps[] = {
        {"playing", [] {}, true},
        {"paused",
            [this] {
                AudioPlayer->Pause();
                ASSERT_TRUE(WaitForState(TAudioPlayerState::psPaused));
            },
            true},
        {"in Russian", [] { SelectLanguage(QStringLiteral("ru")); }, true},
        {"stopped",
            [this] {
                AudioPlayer->Stop();
                ASSERT_TRUE(WaitForState(TAudioPlayerState::psStopped));
            },
            false},
        {"in English again", [] { SelectLanguage(QStringLiteral("en")); }, false},
    };
    for (const auto &step : steps) {
        step.Step();
        // The window's title names the track or shows the caption, as the step expects.
        EXPECT_EQ(Form->windowTitle(), step.NamesTheTrack ? track : program()) << step.Name;
        // The header strip always shows the caption.
        EXPECT_EQ(strip->text(), program()) << step.Name;
    }
}

// Closing the window while downloads run asks first, saying how many: the
// answer to keep it open leaves it open with the downloads going on; the one
// to cancel them ends them with their partial files and closes it.
TEST_F(MainFormTest, ClosingWithDownloadsRunningAsksWhetherToCancelThem)
{
    Open();
    std::atomic<int> answering = 0;
    // Each connection gets 300000 of the 1000000 announced bytes and stalls; answering counts the
    // connections served.
    TRawTestServer server([&answering](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        Connection.Send(TRawTestServer::Head(200, "OK", 1000000) + std::string(300000, 'x'));
        ++answering;
        Connection.Stall();
    });
    TLocalAudioData &downloads = Form->LocalAudioData();
    const QString music = GetInstance<TQelmSettings>()->CurrentMusicFolderPath();
    // The number of .part files in the music folder.
    const auto partialFiles = [&] { return QDir(music).entryList({QStringLiteral("*.part")}, QDir::Files).size(); };
    for (int row = 0; row < 2; ++row) {
        TVKAudioPlaylistItem track(
            static_cast<const TCloneable &>(*Form->UserAudioData().GetPlaylistItemByTrackIndex(row)));
        track.URL = server.URL(QStringLiteral("/track%1.mp3").arg(row));
        // Two downloads from this server.
        downloads.DownloadTrack(track);
    }
    // Both are running and each has its partial file.
    ASSERT_TRUE(WaitFor([&] { return answering == 2 && partialFiles() == 2; }));
    // The question text with "%s" replaced by 2.
    const QString question = LocalizationManager->getValue(QStringLiteral("MF_CloseWithDownloads_Confirm"))
                                 .replace(QStringLiteral("%s"), QStringLiteral("2"));
    const struct
    {
        const char *Name;
        bool Cancel;
    } answers[] = {{"keep the window open", false}, {"cancel the downloads", true}};
    for (const auto &answer : answers) {
        Questions.clear();
        Answer = answer.Cancel;
        // close() returns whether the window closed: false when kept open, true when the downloads
        // are cancelled.
        EXPECT_EQ(Form->close(), answer.Cancel) << answer.Name;
        // One question each time, naming the count.
        EXPECT_EQ(Questions, QStringList {question}) << answer.Name;
        EXPECT_EQ(Form->isVisible(), !answer.Cancel) << answer.Name;
        if (!answer.Cancel) {
            // Kept open, both downloads go on with their partial files.
            EXPECT_EQ(downloads.DownloadsInProgress(), 2) << answer.Name << ": they go on";
            EXPECT_EQ(downloads.Count(), 2) << answer.Name;
            EXPECT_EQ(partialFiles(), 2) << answer.Name;
        } else {
            // Cancelled, the rows and partial files go.
            EXPECT_TRUE(WaitFor([&] { return downloads.Count() == 0 && partialFiles() == 0; }))
                << answer.Name << ": " << downloads.Count() << " rows, " << partialFiles() << " partial files";
            EXPECT_EQ(downloads.DownloadsInProgress(), 0) << answer.Name;
        }
    }
}

// The question is a box with two plain answers, keeping the window open the
// default; Esc keeps it open. Once nothing runs, closing asks nothing.
TEST_F(MainFormTest, TheCloseQuestionsEscKeepsTheWindowAndNoDownloadsAskNothing)
{
    Open();
    // Without ConfirmProc the window's own box shows.
    Form->ConfirmProc = nullptr;
    // The server stalls, so the download keeps running.
    TRawTestServer server([](const TRecordedRequest &, TRawTestServer::TConnection &Connection) {
        Connection.Send(TRawTestServer::Head(200, "OK", 1000000) + std::string(300000, 'x'));
        Connection.Stall();
    });
    struct TBox
    {
        QString Text;
        QStringList Buttons;
        QString Default;
    };
    QList<TBox> boxes;
    class TEscapePresser : public QObject
    {
    public:
        // Records each box's text, buttons and default, then presses Esc from a zero-delay timer
        // inside the box's own loop.
        explicit TEscapePresser(QList<TBox> &Boxes) : FBoxes(Boxes) { qApp->installEventFilter(this); }
        ~TEscapePresser() override { qApp->removeEventFilter(this); }

    protected:
        bool eventFilter(QObject *Watched, QEvent *Event) override
        {
            if (auto *box = qobject_cast<QMessageBox *>(Watched); box && Event->type() == QEvent::Show) {
                TBox seen {box->text(), {}, box->defaultButton() ? box->defaultButton()->text() : QString()};
                for (QAbstractButton *button : box->buttons())
                    seen.Buttons << button->text();
                FBoxes << seen;
                QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Escape); });
            }
            return QObject::eventFilter(Watched, Event);
        }

    private:
        QList<TBox> &FBoxes;
    } presser(boxes);

    TVKAudioPlaylistItem track(static_cast<const TCloneable &>(*Form->UserAudioData().GetPlaylistItemByTrackIndex(0)));
    track.URL = server.URL(QStringLiteral("/track.mp3"));
    Form->LocalAudioData().DownloadTrack(track);
    // One download in progress.
    ASSERT_EQ(Form->LocalAudioData().DownloadsInProgress(), 1);
    // Esc keeps the window open, so close() returns false.
    EXPECT_FALSE(Form->close());
    ASSERT_EQ(boxes.size(), 1);
    // The question names the count, 1.
    EXPECT_TRUE(boxes[0].Text.contains(u'1')) << boxes[0].Text.toStdString();
    const QString keep = LocalizationManager->getValue(QStringLiteral("MF_KeepOpenButton_Caption"));
    QStringList buttons = boxes[0].Buttons;
    buttons.sort();
    QStringList expected = {LocalizationManager->getValue(QStringLiteral("MF_CancelDownloadsButton_Caption")), keep};
    expected.sort();
    // Two answers, compared without regard to order.
    EXPECT_EQ(buttons, expected);
    // Keep Open is the default.
    EXPECT_EQ(boxes[0].Default, keep);
    EXPECT_TRUE(Form->isVisible()) << "Esc keeps the window open";
    EXPECT_EQ(Form->LocalAudioData().DownloadsInProgress(), 1) << "and the download going";

    // With the download cancelled, nothing runs.
    Form->LocalAudioData().CancelDownloads();
    ASSERT_TRUE(WaitFor([&] { return Form->LocalAudioData().Count() == 0; }));
    // The close asks nothing and succeeds.
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(boxes.size(), 1) << "nothing runs: nothing asked";
    EXPECT_FALSE(Form->isVisible());
}

// A logout whose cookie file can be neither rewritten nor removed says so
// over the form it returns to.
TEST_F(MainFormTest, ALogoutThatCannotForgetTheSessionSaysSoOverTheForm)
{
    Open();
    ASSERT_TRUE(WaitFor([&] { return Form->windowTitle().contains(QStringLiteral(" | ")); }));
    // The cookie file is removed and a non-empty directory put at its path, so it can be neither
    // replaced nor removed.
    ASSERT_TRUE(QFile::remove(GetCookiesFilePath()));
    ASSERT_TRUE(QDir().mkpath(GetCookiesFilePath() + QStringLiteral("/in-the-way")));
    // The logout cannot forget the session.
    Layout().WindowBorder->findChild<QAbstractButton *>(QStringLiteral("logouttitlebutton"))->click();
    ASSERT_TRUE(WaitForOverlay(true));
    EXPECT_TRUE(Form->Note()->isVisible());
    // The note starts with the localized text before its "%s".
    EXPECT_TRUE(Form->Note()->Text().startsWith(
        LocalizationManager->getValue(QStringLiteral("MF_LogoutNotStored_Note")).section(QStringLiteral("%s"), 0, 0)))
        << Form->Note()->Text().toStdString();
    const QObjectList layers = Form->centralWidget()->children();
    // The note is later among the central widget's children, so it shows over the form.
    EXPECT_GT(layers.indexOf(Form->Note()), layers.indexOf(&Panel())) << "the note is read over the form";
    // The directory is removed.
    QDir(GetCookiesFilePath()).removeRecursively();
}

namespace {

// A tree of files to hand to the window: tones, and whatever else is named.
class TFileTree
{
public:
    // Paths under a temporary folder that goes with the tree.
    QString Path(const QString &Relative) const { return FRoot.path() + u'/' + Relative; }
    QUrl Url(const QString &Relative) const { return QUrl::fromLocalFile(Path(Relative)); }
    void Tone(const QString &Relative) const { Place(Relative, Tone()); }
    // Writes Bytes at Relative, making its folders first.
    void Place(const QString &Relative, const QByteArray &Bytes) const
    {
        QDir().mkpath(QFileInfo(Path(Relative)).path());
        QFile file(Path(Relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }

private:
    static QByteArray Tone()
    {
        // The tone file named by MARVANE_APP_TONE, or nothing if it cannot be read.
        QFile file(QStringLiteral(MARVANE_APP_TONE));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FRoot;
};

QStringList PlayerFiles()
{
    QStringList files;
    // The file paths of the player's list, local-file items only.
    for (int i = 0; i < AudioPlayer->Playlist()->Count(); ++i)
        if (const auto *item = dynamic_cast<const TLocalFilePlaylistItem *>(AudioPlayer->Playlist()->getItem(i)))
            files << item->FilePath;
    return files;
}

} // namespace

// Files and folders dropped on the window play as a list of their own, the
// folders walked in path order; what is no audio is counted in one note.
TEST_F(MainFormTest, DroppedFilesAndFoldersPlayTheirAudioFilesInOrder)
{
    Open(false);
    TFileTree tree;
    // A tree with audio in various case and depth, other files, a broken file, unusual names and
    // an empty folder.
    tree.Tone(QStringLiteral("one/Some Artist - Some Title.mp3"));
    tree.Tone(QStringLiteral("tree/b.mp3"));
    tree.Tone(QStringLiteral("tree/sub/deeper/c.ogg"));
    tree.Tone(QStringLiteral("tree/sub/a.mp3"));
    tree.Tone(QStringLiteral("tree/a.MP3"));
    tree.Tone(QStringLiteral("mixed/song.mp3"));
    tree.Place(QStringLiteral("mixed/notes.txt"), "not music");
    tree.Place(QStringLiteral("mixed/sub/cover.jpg"), "not music either");
    // 4000 bytes that are not audio, ending in .mp3.
    tree.Place(QStringLiteral("broken/1.mp3"), QByteArray(4000, 'x'));
    tree.Tone(QStringLiteral("broken/2.mp3"));
    tree.Tone(QStringLiteral("names/Группа - Песня с пробелами.mp3"));
    tree.Tone(QStringLiteral("names/50% #1 & more.mp3"));
    QDir().mkpath(tree.Path(QStringLiteral("empty/sub")));

    // The note text for skipped files, with the count.
    const QString skipped = QStringLiteral("Files left out as not audio: %1.");
    const struct
    {
        const char *Name;
        QList<QUrl> Dropped;
        QStringList Plays; // in order, relative
        int Playing; // the index playing after the drop, -1 for none
        QString Note; // empty: no note
    } cases[] = {
        {"one file", {tree.Url(QStringLiteral("one/Some Artist - Some Title.mp3"))},
            {QStringLiteral("one/Some Artist - Some Title.mp3")}, 0, QString()},
        {"a folder with sub-folders", {tree.Url(QStringLiteral("tree"))},
            {QStringLiteral("tree/a.MP3"), QStringLiteral("tree/b.mp3"), QStringLiteral("tree/sub/a.mp3"),
                QStringLiteral("tree/sub/deeper/c.ogg")},
            0, QString()},
        {"audio and other files", {tree.Url(QStringLiteral("mixed"))}, {QStringLiteral("mixed/song.mp3")}, 0,
            skipped.arg(2)},
        // The broken file is said, and the list goes on to the next one.
        {"a broken MP3 first", {tree.Url(QStringLiteral("broken"))},
            {QStringLiteral("broken/1.mp3"), QStringLiteral("broken/2.mp3")}, 1,
            QStringLiteral("Could not play broken - 1: the connection failed or broke off.")},
        {"a URL list with spaces and other letters, and a web address",
            {QUrl::fromEncoded(tree.Url(QStringLiteral("names/Группа - Песня с пробелами.mp3")).toEncoded()),
                QUrl::fromEncoded(tree.Url(QStringLiteral("names/50% #1 & more.mp3")).toEncoded()),
                QUrl(QStringLiteral("https://example.com/song.mp3")), tree.Url(QStringLiteral("missing.mp3"))},
            {QStringLiteral("names/Группа - Песня с пробелами.mp3"), QStringLiteral("names/50% #1 & more.mp3")}, 0,
            skipped.arg(2)},
        {"an empty folder", {tree.Url(QStringLiteral("empty"))}, {}, -1,
            QStringLiteral("Nothing to play: there are no audio files here.")},
    };
    for (const auto &c : cases) {
        // Each case from a stop, with any note hidden.
        SCOPED_TRACE(c.Name);
        AudioPlayer->Stop();
        Form->Note()->hide();
        const QStringList before = PlayerFiles();
        QMimeData data;
        data.setUrls(c.Dropped);
        // The drag enters and is accepted, then the drop follows.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &drop);

        QStringList expected;
        for (const QString &file : c.Plays)
            expected << tree.Path(file);
        // When nothing plays, the player's list is left as before.
        EXPECT_EQ(PlayerFiles(), expected.isEmpty() ? before : expected);
        // The index now playing, or -1 for none.
        EXPECT_EQ(AudioPlayer->CurrentPlaylistIndex(), c.Playing);
        EXPECT_EQ(AudioPlayer->State(), c.Playing < 0 ? TAudioPlayerState::psStopped : TAudioPlayerState::psPlaying);
        // The pop-up lists the same number of rows as the player's list.
        EXPECT_EQ(Form->AudioPlaylistListBox()->GetItemsCount(), AudioPlayer->Playlist()->Count())
            << "the pop-up shows the list";
        // The note shown, or empty text when none shows.
        EXPECT_EQ(Form->Note()->isVisible() ? Form->Note()->Text() : QString(), c.Note);
    }
    const auto *first = AudioPlayer->Playlist()->getItem(0);
    // The list left by the last case with files has the file with the unusual name first, split
    // into artist and title at " - ".
    EXPECT_EQ(first->Artist, QStringLiteral("Группа"));
    EXPECT_EQ(first->Title, QStringLiteral("Песня с пробелами"));

    // Nothing of the local disk in the drag: the window takes no part in it.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/song.mp3"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &enter);
    // A drag with only a web address is not accepted.
    EXPECT_FALSE(enter.isAccepted());
}

// While something plays, a drop with Shift held, or on the playlist pop-up,
// adds its files to the play queue, which the pop-up shows and Next plays;
// a plain drop, or any drop on a stop, plays them.
TEST_F(MainFormTest, AShiftDropOrADropOnThePopupQueuesWhileSomethingPlays)
{
    Open(false);
    TFileTree tree;
    tree.Tone(QStringLiteral("playing/1.mp3"));
    tree.Tone(QStringLiteral("dropped/a.mp3"));
    tree.Tone(QStringLiteral("dropped/b.mp3"));
    // The folder that plays before the drop, and the folder dropped.
    const QList<QUrl> playing {tree.Url(QStringLiteral("playing"))};
    const QList<QUrl> dropped {tree.Url(QStringLiteral("dropped"))};
    // A drag enter that must be accepted, then a drop, both with Modifiers.
    const auto drop = [](QWidget *Target, const QList<QUrl> &Urls, Qt::KeyboardModifiers Modifiers) {
        QMimeData data;
        data.setUrls(Urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Modifiers);
        QApplication::sendEvent(Target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Modifiers);
        QApplication::sendEvent(Target, &event);
    };
    TPlayerController &controller = Form->PlayerController();
    const struct
    {
        const char *Name;
        bool Playing;
        bool OnPopup;
        Qt::KeyboardModifiers Modifiers;
        bool Queues;
    } cases[] = {
        {"Shift on the window while playing", true, false, Qt::ShiftModifier, true},
        {"on the pop-up while playing", true, true, Qt::NoModifier, true},
        {"on the window while playing", true, false, Qt::NoModifier, false},
        {"Shift on the window at a stop", false, false, Qt::ShiftModifier, false},
        {"on the pop-up at a stop", false, true, Qt::NoModifier, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        AudioPlayer->Stop();
        // The queue is emptied before each case.
        while (controller.Queue().Count() > 0)
            controller.RemoveFromQueue(0);
        if (c.Playing) {
            // Cases that need playback start the playing folder first.
            Form->PlayFiles(playing);
            ASSERT_TRUE(WaitFor([] { return AudioPlayer->State() == TAudioPlayerState::psPlaying; }));
        }
        Form->Note()->hide();
        // Dropped on the pop-up or on the window.
        drop(c.OnPopup ? static_cast<QWidget *>(Form->PlaylistPopup()) : Form.get(), dropped, c.Modifiers);
        // Queued cases add both files; the others queue nothing.
        EXPECT_EQ(controller.Queue().Count(), c.Queues ? 2 : 0);
        // When queued, the player's list is unchanged; otherwise the dropped files are the list.
        EXPECT_EQ(PlayerFiles(),
            c.Queues ? QStringList {tree.Path(QStringLiteral("playing/1.mp3"))}
                     : QStringList(
                         {tree.Path(QStringLiteral("dropped/a.mp3")), tree.Path(QStringLiteral("dropped/b.mp3"))}));
        // Queuing says how many files were queued.
        EXPECT_EQ(Form->Note()->isVisible() ? Form->Note()->Text() : QString(),
            c.Queues ? QStringLiteral("Added to the queue: 2.") : QString());
        // With two queued, the pop-up holds four rows beyond the player's list.
        EXPECT_EQ(Form->AudioPlaylistListBox()->GetItemsCount(), AudioPlayer->Playlist()->Count() + (c.Queues ? 4 : 0))
            << "the pop-up shows the queue under its heading";
        if (c.Queues) {
            // Next plays the first queued file and leaves one in the queue.
            controller.Next();
            EXPECT_TRUE(WaitFor([&] {
                const auto *item = dynamic_cast<const TLocalFilePlaylistItem *>(AudioPlayer->CurrentPlaylistItem());
                return item && item->FilePath == tree.Path(QStringLiteral("dropped/a.mp3"));
            }));
            EXPECT_EQ(controller.Queue().Count(), 1);
        }
    }
}

// Files dragged over the window light it up, to say a drop plays them; the
// light goes when the drag leaves or drops, and never comes for a drag with
// nothing on this computer.
TEST_F(MainFormTest, ADragOfFilesOverTheWindowShowsTheDropHighlightUntilItLeavesOrDrops)
{
    Open(false);
    TFileTree tree;
    tree.Tone(QStringLiteral("a.mp3"));
    QWidget *highlight = Form->DropHighlight();
    ASSERT_NE(highlight, nullptr);
    QMimeData files, web;
    files.setUrls({tree.Url(QStringLiteral("a.mp3"))});
    web.setUrls({QUrl(QStringLiteral("https://example.com/song.mp3"))});
    const auto enter = [this](QMimeData &Data) {
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &event);
    };
    // The window's picture before any drag.
    const QImage plain = Form->grab().toImage();

    // A web address lights nothing.
    enter(web);
    EXPECT_FALSE(highlight->isVisible());
    enter(files);
    ASSERT_TRUE(highlight->isVisible());
    // The highlight covers its parent.
    EXPECT_EQ(highlight->geometry(), highlight->parentWidget()->rect()) << "over the whole window";
    // The window looks different while lit.
    EXPECT_NE(Form->grab().toImage(), plain) << "nothing seen";
    QDragLeaveEvent leave;
    // Leave takes the highlight away.
    QApplication::sendEvent(Form.get(), &leave);
    EXPECT_FALSE(highlight->isVisible());

    enter(files);
    ASSERT_TRUE(highlight->isVisible());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // A drop takes it away too, and plays the file.
    QApplication::sendEvent(Form.get(), &drop);
    EXPECT_FALSE(highlight->isVisible());
    EXPECT_EQ(PlayerFiles(), QStringList {tree.Path(QStringLiteral("a.mp3"))});
}

// The playing track's title drags out as its file when the track is one on
// this computer (saved, played from the downloads or from My Music, or
// opened); a streamed track, a stopped player or a file gone since drag
// nothing, and a short move is no drag.
TEST_F(MainFormTest, ThePlayingTracksTitleDragsOutAsItsFile)
{
    Open();
    // Row 0 downloaded, so a saved track exists.
    Row<TVKAudioListBoxItem>(Form->VKUserAudioListBox(), 0)->DownloadButton->click();
    ASSERT_TRUE(WaitFor([&] { return Form->LocalAudioData().Count() == 1 && Form->LocalAudioData().IsSavedTrack(0); }));
    const QString saved = Form->LocalAudioData().getSavedTrack(0).FilePath;
    TFileTree tree;
    tree.Tone(QStringLiteral("Группа - Песня.mp3"));
    tree.Tone(QStringLiteral("gone.mp3"));
    const QString opened = tree.Path(QStringLiteral("Группа - Песня.mp3"));
    // The system's distance for starting a drag.
    const int distance = QApplication::startDragDistance();
    // Plays and, once playing, pauses.
    const auto pausedOn = [&](const std::function<void()> &Play) {
        return [&, Play] {
            Play();
            if (WaitForState(TAudioPlayerState::psPlaying))
                AudioPlayer->Pause();
        };
    };
    const struct
    {
        const char *Name;
        std::function<void()> Play;
        int Move;
        QString Dragged; // empty: no drag
    } cases[] = {
        {"a saved track from the downloads", pausedOn([&] { Form->LocalAudioListBox()->PlayItem(0); }), distance,
            saved},
        {"the saved track from My Music", pausedOn([&] { Form->VKUserAudioListBox()->PlayItem(0); }), distance, saved},
        {"a streamed track", pausedOn([&] { Form->VKUserAudioListBox()->PlayItem(LongTrack()); }), distance, QString()},
        {"an opened file", pausedOn([&] { Form->PlayFiles({QUrl::fromLocalFile(opened)}); }), distance, opened},
        {"a short move", pausedOn([&] { Form->PlayFiles({QUrl::fromLocalFile(opened)}); }), distance - 1, QString()},
        {"a file gone since", pausedOn([&] {
             Form->PlayFiles({tree.Url(QStringLiteral("gone.mp3"))});
             QFile::remove(tree.Path(QStringLiteral("gone.mp3")));
         }),
            distance, QString()},
        {"a stopped player", [] { AudioPlayer->Stop(); }, distance, QString()},
    };
    // A long track exists past row 0, so the streamed case is not the saved track.
    ASSERT_GT(LongTrack(), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Play();
        QLabel *title = Form->TitleLabel()->TitleText();
        ASSERT_NE(title, nullptr);
        // Four pixels in, half-way down the title.
        const QPointF from(4, title->height() / 2);
        const auto send = [title](QEvent::Type Type, QPointF At, Qt::MouseButtons Buttons) {
            QMouseEvent event(Type, At, title->mapToGlobal(At),
                Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons, Qt::NoModifier);
            QApplication::sendEvent(title, &event);
        };
        // A drag runs until the drop; here nobody drops.
        QTimer::singleShot(0, [] { QDrag::cancel(); });
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPointF(c.Move, 0), Qt::LeftButton);
        // The drag objects the move made are the title's children; they are counted before the
        // release.
        const QList<QDrag *> drags = title->findChildren<QDrag *>();
        send(QEvent::MouseButtonRelease, from + QPointF(c.Move, 0), Qt::NoButton);
        // One drag for a local file, none otherwise.
        ASSERT_EQ(drags.size(), c.Dragged.isEmpty() ? 0 : 1);
        if (!c.Dragged.isEmpty()) {
            const QMimeData *data = drags.front()->mimeData();
            // The drag carries the file's URL, its uri-list and its path as text.
            EXPECT_EQ(data->urls(), QList<QUrl> {QUrl::fromLocalFile(c.Dragged)});
            EXPECT_TRUE(
                data->data(QStringLiteral("text/uri-list")).startsWith(QUrl::fromLocalFile(c.Dragged).toEncoded()));
            EXPECT_EQ(data->text(), c.Dragged);
        }
        // Pending events run before the next case.
        QTest::qWait(20);
    }
}

TEST(MainFormEndToEnd, PlayDownloadPlayOfflineDeleteAndExit)
{
    // A fresh profile: the user signs in through the overlay.
    TUserWithSession user(false);
    ASSERT_TRUE(user.Standin->IsReady());
    QStringList steps;
    QString trashed;
    // A zero-delay timer runs the steps inside the program's own event loop once RunPlayer starts
    // it.
    QTimer::singleShot(0, [&] {
        TMainForm *form = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *main = qobject_cast<TMainForm *>(window))
                form = main;
        // Records a step's name only if it succeeded.
        const auto step = [&](const char *Name, bool Done) {
            if (Done)
                steps << QString::fromLatin1(Name);
            return Done;
        };
        // Returns at the first failed step, so the list of steps shows how far it got.
        const auto run = [&] {
            if (!step("window", form != nullptr))
                return;
            TAuthOverlay &overlay = form->AuthOverlay();
            // No stored session, so the overlay shows.
            if (!step("overlay", WaitFor([&] { return overlay.IsShown(); })))
                return;
            QTest::keyClicks(overlay.Panel().LoginEdit, Login);
            QTest::keyClicks(overlay.Panel().PasswordEdit, Password);
            // The typed account signs in by the button.
            overlay.Panel().LoginButton->click();
            if (!step("signed in", WaitFor([&] { return !overlay.IsShown(); })))
                return;
            if (!step("my music", WaitFor([&] { return form->UserAudioData().Count() == MyMusicSize; })))
                return;
            form->Layout().UserTabButton->click();
            TVKAudioListBoxItem *row = nullptr;
            for (TDynamicListPanel *panel : form->VKUserAudioListBox()->ActualItems())
                if (panel->Index() == 0)
                    row = qobject_cast<TVKAudioListBoxItem *>(panel);
            if (!step("row", row != nullptr))
                return;
            // Row 0's play button.
            row->PlayButton->click();
            if (!step("playing", WaitFor([] { return AudioPlayer->State() == TAudioPlayerState::psPlaying; })))
                return;
            // Saves the playing track.
            form->Layout().SaveButton->click();
            if (!step("downloaded",
                    WaitFor(
                        [&] { return form->LocalAudioData().Count() == 1 && form->LocalAudioData().IsSavedTrack(0); },
                        std::chrono::seconds(20))))
                return;
            form->Layout().LocalTabButton->click();
            // The top row of the downloads must be the new file.
            auto *local = qobject_cast<TLocalAudioListBoxItem *>(form->LocalAudioListBox()->ActualItems().front());
            if (!step("on top of downloads",
                    local && local->isVisible() && local->TitleLabel->text().contains(row->TitleLabel->text())))
                return;
            local->PlayButton->click();
            // Played from the file, as a local item.
            if (!step("playing offline", WaitFor([] {
                    return AudioPlayer->State() == TAudioPlayerState::psPlaying
                        && dynamic_cast<const TLocalVKAudioPlaylistItem *>(AudioPlayer->CurrentPlaylistItem());
                })))
                return;
            AudioPlayer->Stop();
            const QString file = form->LocalAudioData().getSavedTrack(0).FilePath;
            // Row 0 is marked as under the mouse before its delete button is clicked.
            form->LocalAudioListBox()->SetMouseInItemIndex(0);
            local->DeleteButton->click();
            // The file's name, to look for in the trash after the run.
            trashed = QFileInfo(file).fileName();
            step("deleted", form->LocalAudioData().Count() == 0 && !QFile::exists(file));
        };
        run();
        // Closed even after a failure, so RunPlayer returns.
        if (form)
            form->close();
    });
    InitializeLocalizationManager();
    // The program ends with code 0.
    EXPECT_EQ(RunPlayer(), 0);
    FinalizeLocalizationManager();
    // Every step succeeded, in order.
    EXPECT_EQ(steps.join(u','),
        QStringLiteral("window,overlay,signed in,my music,row,playing,downloaded,on top of downloads,"
                       "playing offline,deleted"));
    EXPECT_TRUE(QFile::exists(TrashedFile(trashed))) << "the deleted file is in the trash";
}

// Two short tracks queued by their rows' menus play ahead of the list, one
// after the other; the program started again finds the second paused where
// it was left.
TEST(MainFormEndToEnd, QueueTwoByTheMenuPlayThemThroughAndFindTheLastAfterARestart)
{
    TUserWithSession user(true);
    ASSERT_TRUE(user.SignedInOK);
    // The program's main window, or null.
    const auto mainForm = [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *main = qobject_cast<TMainForm *>(window))
                return main;
        return static_cast<TMainForm *>(nullptr);
    };
    // Playing Track now.
    const auto playing = [](const TCustomPlaylistItem *Track) {
        return AudioPlayer->State() == TAudioPlayerState::psPlaying && AudioPlayer->CurrentPlaylistItem()
            && AudioPlayer->CurrentPlaylistItem()->EqualsTo(Track);
    };
    QStringList steps;
    const auto step = [&](const char *Name, bool Done) {
        if (Done)
            steps << QString::fromLatin1(Name);
        return Done;
    };
    QString lastTitle;
    int lastPosition = -1;
    QTimer::singleShot(0, [&] {
        TMainForm *form = mainForm();
        const auto run = [&] {
            if (!step("my music", form && WaitFor([&] { return form->UserAudioData().Count() == MyMusicSize; })))
                return;
            QApplication::setActiveWindow(form);
            form->Layout().UserTabButton->click();
            // Two tracks short enough to end by themselves, after the first row.
            std::vector<int> shortRows;
            // Two tracks of at most 4 seconds after row 0.
            for (int i = 1; i < form->UserAudioData().Count() && shortRows.size() < 2; ++i)
                if (form->UserAudioData().getTrack(i)->Duration <= 4)
                    shortRows.push_back(i);
            if (!step("short tracks", shortRows.size() == 2))
                return;
            TQelmListBox *list = form->VKUserAudioListBox();
            // Row 0 plays before the tracks are queued.
            list->PlayItem(0);
            if (!step("playing", WaitFor([] { return AudioPlayer->State() == TAudioPlayerState::psPlaying; })))
                return;
            for (const int row : shortRows) {
                // Each track is queued through its row's menu.
                QMenu *menu = OpenByKeys(list, row);
                if (!step("menu", menu && Choose(menu, "ALCI_AddToQueueMenuItem_Caption")))
                    return;
            }
            if (!step("queued", form->PlayerController().Queue().Count() == 2))
                return;
            const TCustomPlaylistItem *first = form->UserAudioData().GetPlaylistItemByTrackIndex(shortRows[0]);
            const TCustomPlaylistItem *second = form->UserAudioData().GetPlaylistItemByTrackIndex(shortRows[1]);
            // Next plays the first queued track.
            form->PlayerControls()->NextButton()->click();
            if (!step("first queued", WaitFor([&] { return playing(first); }, std::chrono::seconds(15))))
                return;
            // The second queued track follows when the first ends by itself.
            if (!step(
                    "second after the first's end", WaitFor([&] { return playing(second); }, std::chrono::seconds(20))))
                return;
            if (!step("a second in", WaitFor([] { return AudioPlayer->PlayingPosition() >= 1; })))
                return;
            // Paused a second in; the title and position are kept for the restart.
            form->PlayerControls()->PlayPauseButton()->click();
            if (!step("paused", AudioPlayer->State() == TAudioPlayerState::psPaused))
                return;
            lastTitle = second->Title;
            lastPosition = AudioPlayer->PlayingPosition();
            // The queue is empty after both played.
            step("queue played", form->PlayerController().Queue().Count() == 0);
        };
        run();
        if (form)
            form->close();
    });
    InitializeLocalizationManager();
    EXPECT_EQ(RunPlayer(), 0);
    EXPECT_EQ(steps.join(u','),
        QStringLiteral("my music,short tracks,playing,menu,menu,queued,first queued,second after the first's end,"
                       "a second in,paused,queue played"));

    steps.clear();
    // The program started again.
    QTimer::singleShot(0, [&] {
        TMainForm *form = mainForm();
        if (step("my music again", form && WaitFor([&] { return form->UserAudioData().Count() == MyMusicSize; }))
            && step("taken up", WaitFor([] { return AudioPlayer->Channel() != 0; }, std::chrono::seconds(15)))) {
            // Paused at the same track and position, shown in the title.
            EXPECT_EQ(AudioPlayer->State(), TAudioPlayerState::psPaused);
            EXPECT_EQ(AudioPlayer->CurrentPlaylistItem()->Title, lastTitle);
            EXPECT_EQ(AudioPlayer->PlayingPosition(), lastPosition);
            EXPECT_EQ(form->TitleLabel()->Title(), lastTitle);
        }
        if (form)
            form->close();
    });
    EXPECT_EQ(RunPlayer(), 0);
    FinalizeLocalizationManager();
    // Both steps of the second run succeeded.
    EXPECT_EQ(steps.join(u','), QStringLiteral("my music again,taken up"));
}

namespace {

// The bus name, object path and player interface of the media-controls standard.
const QString MprisService = QStringLiteral("org.mpris.MediaPlayer2.marvane");
const QString MprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString MprisPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A notification server that keeps what it is asked to show.
class TNotificationServer : public QDBusVirtualObject
{
public:
    struct TNotice
    {
        uint ReplacesID;
        QString Summary;
        QString Body;
        QString ImagePath;
    };

    QString introspect(const QString &) const override { return {}; }
    // Only Notify is answered.
    bool handleMessage(const QDBusMessage &Message, const QDBusConnection &Connection) override
    {
        if (Message.member() != QLatin1String("Notify"))
            return false;
        const QVariantList arguments = Message.arguments();
        // Argument 6 holds the hints, from which the image path is read.
        const auto hints = qdbus_cast<QVariantMap>(arguments.value(6));
        // Arguments 1, 3 and 4 are replaces_id, summary and body.
        Notices.push_back({arguments.value(1).toUInt(), arguments.value(3).toString(), arguments.value(4).toString(),
            hints.value(QStringLiteral("image-path")).toString()});
        // The reply is the notice's ID, its place in the list counting from 1.
        Connection.send(Message.createReply(QVariant::fromValue(uint(Notices.size()))));
        return true;
    }

    std::vector<TNotice> Notices;
};

// The window with the desktop integration, on a session bus of the test's own.
class MediaControlsTest : public MainFormTest
{
protected:
    void OpenOnBus()
    {
        // Errors are read from the daemon's output.
        TChildProcess::TOptions quiet;
        quiet.ReadErrors = true;
        // A private session bus that prints its address.
        ASSERT_TRUE(Daemon.Start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, quiet));
        // Waits for a whole line of address.
        ASSERT_TRUE(Daemon.WaitFor([this] { return Daemon.Output().contains('\n'); }, std::chrono::seconds(10)));
        Address = QString::fromUtf8(Daemon.Output().trimmed());
        // Settings an earlier test left cached (its last tab) would choose what Play starts.
        THierarchicalSingleton::DoDestroy();
        // The notice server gets its own connection, its object and its name.
        ASSERT_TRUE(Connect(QStringLiteral("notices"))
                        .registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &Notifications));
        ASSERT_TRUE(
            Connect(QStringLiteral("notices")).registerService(QStringLiteral("org.freedesktop.Notifications")));
        Open();
        // The desktop integration on its own connection; Raise counts in Raised.
        Desktop = std::make_unique<TDesktopIntegration>(Connect(QStringLiteral("player")), *Form,
            Form->PlayerController(), *Form->ArtistImage(), [this] { ++Raised; });
        // The player took its bus name.
        ASSERT_TRUE(Desktop->IsMediaPlayerRegistered());
    }

    void TearDown() override
    {
        // The integration goes first, then the named connections, then the window.
        Desktop.reset();
        for (const QString &name : Connections)
            QDBusConnection::disconnectFromBus(name);
        MainFormTest::TearDown();
    }

    QDBusConnection Connect(const QString &Name)
    {
        // Named connections are remembered for TearDown. connectToBus with a name already in use
        // returns that connection.
        Connections << Name;
        return QDBusConnection::connectToBus(Address, Name);
    }

    // A call from another client, the loop served meanwhile: the player answers on it.
    QDBusMessage Call(const QString &Interface, const QString &Method, const QVariantList &Arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(MprisService, MprisPath, Interface, Method);
        call.setArguments(Arguments);
        // Asynchronous, with the loop served while waiting, because the player answers in the same
        // process.
        QDBusPendingCall pending = Connect(QStringLiteral("client")).asyncCall(call);
        WaitFor([&] { return pending.isFinished(); });
        return pending.reply();
    }

    QVariant Property(const QString &Name, const QString &Interface = MprisPlayer)
    {
        const QDBusMessage reply
            = Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {Interface, Name});
        // The reply to Properties.Get is one variant wrapped in a QDBusVariant.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // The metadata map the player reports.
    QVariantMap Metadata() { return qdbus_cast<QVariantMap>(Property(QStringLiteral("Metadata"))); }

    // playerctl run to its end against the player, on the test's bus.
    QString Playerctl(const QStringList &Arguments)
    {
        TChildProcess playerctl;
        // Reports "(did not end)" when playerctl does not end.
        if (!StartPlayerctl(playerctl, Arguments) || !WaitFor([&] { return playerctl.HasEnded(); }))
            return QStringLiteral("(did not end)");
        return QString::fromUtf8(playerctl.Output()).trimmed();
    }

    bool StartPlayerctl(TChildProcess &Process, const QStringList &Arguments)
    {
        TChildProcess::TOptions options;
        // playerctl reaches this bus through the environment and picks the player by name.
        options.Environment << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + Address;
        return Process.Start(QStandardPaths::findExecutable(QStringLiteral("playerctl")),
            QStringList {QStringLiteral("--player=marvane")} + Arguments, options);
    }

    TChildProcess Daemon;
    QString Address;
    QStringList Connections;
    TNotificationServer Notifications;
    std::unique_ptr<TDesktopIntegration> Desktop;
    int Raised = 0;
};

} // namespace

TEST_F(MediaControlsTest, PlayPauseNextMetadataAndStatusFollowThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    EXPECT_EQ(Property(QStringLiteral("Identity"), QStringLiteral("org.mpris.MediaPlayer2")).toString(),
        QStringLiteral("Marvane Player"));
    EXPECT_EQ(Property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    // NoTrack is the standard's track ID for no track.
    EXPECT_EQ(Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
        QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

    Call(MprisPlayer, QStringLiteral("PlayPause"));
    // From a stop, PlayPause starts the visible list.
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying)) << "from a stop it starts the list in view";
    const TCustomPlaylistItem *first = Form->UserAudioData().GetPlaylistItemByTrackIndex(0);
    EXPECT_TRUE(AudioPlayer->CurrentPlaylistItem()->EqualsTo(first));
    EXPECT_EQ(Property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    QVariantMap metadata = Metadata();
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), first->Title);
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(), QStringList {first->Artist});
    // The length in microseconds.
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), qlonglong(first->Duration) * 1000000);
    // The track ID carries its index.
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
        QStringLiteral("/org/marvane/Player/Track/0"));
    // The window's picture of the artist, as a file the desktop can read.
    ASSERT_TRUE(WaitFor([&] { return Metadata().contains(QStringLiteral("mpris:artUrl")); }));
    const QUrl art(Metadata().value(QStringLiteral("mpris:artUrl")).toString());
    // The art URL is a readable local image.
    EXPECT_FALSE(QImage(art.toLocalFile()).isNull()) << art.toString().toStdString();

    // Next plays the second track, and the metadata follows.
    Call(MprisPlayer, QStringLiteral("Next"));
    const TCustomPlaylistItem *second = Form->UserAudioData().GetPlaylistItemByTrackIndex(1);
    ASSERT_TRUE(WaitFor([&] {
        return AudioPlayer->State() == TAudioPlayerState::psPlaying
            && AudioPlayer->CurrentPlaylistItem()->EqualsTo(second);
    }));
    EXPECT_EQ(Metadata().value(QStringLiteral("xesam:title")).toString(), second->Title);

    // PlayPause pauses, and the window shows it.
    Call(MprisPlayer, QStringLiteral("PlayPause"));
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPaused));
    EXPECT_EQ(Property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    EXPECT_EQ(Form->PlayerControls()->PlayPauseButtonState(), pbPlay) << "the window shows the pause";

    // The volume goes through the window's slider, and is stored as a drag of it is.
    Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        {MprisPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.25))});
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), 0.25f);
    EXPECT_EQ(Form->PlayerControls()->VolumeTrackBar()->value(), 25);
    EXPECT_TRUE(WaitFor([] { return GetInstance<TQelmSettings>()->Volume() == 25.0; }));
    EXPECT_DOUBLE_EQ(Property(QStringLiteral("Volume")).toDouble(), 0.25);
    // Muted, the desktop still reads the volume the user set, to step from it.
    Form->PlayerControls()->MuteButton()->click();
    EXPECT_DOUBLE_EQ(Property(QStringLiteral("Volume")).toDouble(), 0.25);
    Form->PlayerControls()->MuteButton()->click();

    // Raise calls the callback once.
    Call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"));
    EXPECT_EQ(Raised, 1);

    // Seeks: to a place of the playing track, by an offset, and never to a place of another track.
    ASSERT_TRUE(PlayLongTrack());
    AudioPlayer->Pause();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPaused));
    const QVariant track = Metadata().value(QStringLiteral("mpris:trackid"));
    // 20000000 microseconds is 20 s.
    Call(MprisPlayer, QStringLiteral("SetPosition"), {track, qlonglong(20000000)});
    EXPECT_EQ(AudioPlayer->PlayingPosition(), 20);
    // -5 s from 20 gives 15.
    Call(MprisPlayer, QStringLiteral("Seek"), {qlonglong(-5000000)});
    EXPECT_EQ(AudioPlayer->PlayingPosition(), 15);
    // A SetPosition for another track's ID is ignored.
    Call(MprisPlayer, QStringLiteral("SetPosition"),
        {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/marvane/Player/Track/999"))), qlonglong(3000000)});
    EXPECT_EQ(AudioPlayer->PlayingPosition(), 15) << "a place of another track";
    // The position property reads 15 s in microseconds.
    EXPECT_EQ(Property(QStringLiteral("Position")).toLongLong(), 15000000);
    // Stop stops the player and the status follows.
    Call(MprisPlayer, QStringLiteral("Stop"));
    EXPECT_TRUE(WaitForState(TAudioPlayerState::psStopped));
    EXPECT_EQ(Property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
}

// playerctl, a real client, drives the player, and its "--follow" sees each
// change as the player announces it.
TEST_F(MediaControlsTest, PlayerctlDrivesThePlayerAndFollowsItsChanges)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    TChildProcess follower;
    // A follower that prints each status change.
    ASSERT_TRUE(StartPlayerctl(follower, {QStringLiteral("--follow"), QStringLiteral("status")}));
    // The first status is Stopped.
    ASSERT_TRUE(WaitFor([&] { return follower.HasEnded() || follower.Output().contains("Stopped"); }));

    // play starts the list.
    Playerctl({QStringLiteral("play")});
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    const TCustomPlaylistItem *first = Form->UserAudioData().GetPlaylistItemByTrackIndex(0);
    EXPECT_EQ(
        Playerctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("{{artist}} - {{title}}")}),
        first->Artist + QStringLiteral(" - ") + first->Title);
    EXPECT_EQ(Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));

    // next moves to the second track.
    Playerctl({QStringLiteral("next")});
    const TCustomPlaylistItem *second = Form->UserAudioData().GetPlaylistItemByTrackIndex(1);
    ASSERT_TRUE(WaitFor(
        [&] { return AudioPlayer->CurrentPlaylistItem() && AudioPlayer->CurrentPlaylistItem()->EqualsTo(second); }));
    // While a track connects the button waits; the pause is asked of a playing one.
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    // play-pause pauses, and the follower prints Paused after Playing.
    Playerctl({QStringLiteral("play-pause")});
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPaused));
    EXPECT_TRUE(WaitFor([&] { return follower.HasEnded() || follower.Output().contains("Paused"); }));
    const QString followed = QString::fromUtf8(follower.Output());
    // The follower's first line is Stopped.
    EXPECT_EQ(followed.split(u'\n', Qt::SkipEmptyParts).first(), QStringLiteral("Stopped"));
    EXPECT_LT(followed.indexOf(QStringLiteral("Playing")), followed.indexOf(QStringLiteral("Paused")))
        << followed.toStdString();

    // volume 0.4 sets the slider to 40.
    Playerctl({QStringLiteral("volume"), QStringLiteral("0.4")});
    EXPECT_EQ(Form->PlayerControls()->VolumeTrackBar()->value(), 40);
    Playerctl({QStringLiteral("stop")});
    EXPECT_TRUE(WaitForState(TAudioPlayerState::psStopped));
}

// The desktop's Next plays the queue first, its metadata naming the queued
// track, then the list goes on from where it was.
TEST_F(MediaControlsTest, PlayerctlNextPlaysTheQueueFirst)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    Playerctl({QStringLiteral("play")});
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    const TCustomPlaylistItem *queued = Form->UserAudioData().GetPlaylistItemByTrackIndex(3);
    // Track 3 is queued while track 0 plays.
    Form->PlayerController().AddToQueue(*queued);
    const TCustomPlaylistItem *second = Form->UserAudioData().GetPlaylistItemByTrackIndex(1);
    // Next plays the queued track, then the list's second.
    for (const TCustomPlaylistItem *next : {queued, second}) {
        Playerctl({QStringLiteral("next")});
        ASSERT_TRUE(WaitFor([&] {
            return AudioPlayer->CurrentPlaylistItem() && AudioPlayer->CurrentPlaylistItem()->EqualsTo(next);
        })) << next->Title.toStdString();
        ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
        EXPECT_EQ(Playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                      QStringLiteral("{{artist}} - {{title}}")}),
            next->Artist + QStringLiteral(" - ") + next->Title);
    }
    // The queue was used up.
    EXPECT_EQ(Form->PlayerController().Queue().Count(), 0);
}

// Before anything played there is no list, yet a queued track is one Next away.
TEST_F(MediaControlsTest, ATrackQueuedOnAStopLetsTheDesktopGoNext)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    // Before anything plays there is nothing to go to.
    EXPECT_FALSE(Property(QStringLiteral("CanGoNext")).toBool());
    const TCustomPlaylistItem *queued = Form->UserAudioData().GetPlaylistItemByTrackIndex(3);
    Form->PlayerController().AddToQueue(*queued);
    // A queued track makes Next possible.
    EXPECT_TRUE(Property(QStringLiteral("CanGoNext")).toBool());
    // Next plays the queued track.
    Playerctl({QStringLiteral("next")});
    EXPECT_TRUE(WaitFor([&] {
        return AudioPlayer->State() == TAudioPlayerState::psPlaying
            && AudioPlayer->CurrentPlaylistItem()->EqualsTo(queued);
    }));
}

// The same intents from the window's controls and from the desktop's media
// controls give the player the same calls: it ends in the same states, and
// the same values are stored.
TEST_F(MediaControlsTest, TheWindowAndTheDesktopAskThePlayerAlike)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    using enum TAudioPlayerState;
    TPlayerControlsPanelWrapper &bar = *Form->PlayerControls();
    // Sets the volume over the bus.
    const auto setVolume = [this](double Value) {
        Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
            {MprisPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(Value))});
    };
    struct TIntent
    {
        const char *Name;
        std::function<void()> FromWindow;
        std::function<void()> FromDesktop;
        TAudioPlayerState State;
        int Index; // the track that plays then, started, not only asked for
    };
    // A call of Method on the player's interface.
    const auto call = [this](const char *Method, const QVariantList &Arguments = {}) {
        return [this, Method, Arguments] { Call(MprisPlayer, QString::fromLatin1(Method), Arguments); };
    };
    const auto click = [](QAbstractButton *Button) { return [Button] { Button->click(); }; };
    // Each intent: the window's control, the desktop's call, and the state and index it should
    // reach.
    const TIntent intents[] = {
        {"play from a stop", click(bar.PlayPauseButton()), call("PlayPause"), psPlaying, 0},
        {"next", click(bar.NextButton()), call("Next"), psPlaying, 1},
        {"previous", click(bar.PrevButton()), call("Previous"), psPlaying, 0},
        {"pause", click(bar.PlayPauseButton()), call("Pause"), psPaused, 0},
        {"seek back", [this] { PressKeys(Qt::Key_Left); }, call("Seek", {qlonglong(-5000000)}), psPaused, 0},
        {"resume", click(bar.PlayPauseButton()), call("Play"), psPlaying, 0},
        {"volume step", [this] { PressKeys(Qt::Key_Down, Qt::ControlModifier); }, [&] { setVolume(0.45); }, psPlaying,
            0},
        {"volume to the top", [&] { bar.VolumeTrackBar()->setValue(100); }, [&] { setVolume(1.5); }, psPlaying, 0},
    };
    TPlayerController &controller = Form->PlayerController();
    const auto pass = [&](bool FromWindow) {
        QStringList states;
        for (const TIntent &intent : intents) {
            (FromWindow ? intent.FromWindow : intent.FromDesktop)();
            // Waits for the state and index, with no track still being asked for.
            if (!WaitFor([&] {
                    return AudioPlayer->State() == intent.State && !AudioPlayer->RequestedPlaylistItem()
                        && AudioPlayer->CurrentPlaylistIndex() == intent.Index;
                }))
                return states << QStringLiteral("%1: never reached").arg(QLatin1String(intent.Name));
            // A step's store waits for the steps to stop.
            WaitFor([&] { return !controller.findChild<QTimer *>()->isActive(); });
            auto *settings = GetInstance<TQelmSettings>();
            // Records index, position when paused, volume, mute and stored values.
            states << QStringLiteral("%1: #%2 at %3, volume %4%5, stored %6%7")
                          .arg(QLatin1String(intent.Name))
                          .arg(AudioPlayer->CurrentPlaylistIndex())
                          .arg(intent.State == psPaused ? AudioPlayer->PlayingPosition() : -1)
                          .arg(qRound(AudioPlayer->Volume() * 100))
                          .arg(AudioPlayer->MuteFlag() ? QStringLiteral(" muted") : QString())
                          .arg(settings->Volume())
                          .arg(settings->MuteFlag() ? QStringLiteral(" muted") : QString());
        }
        return states;
    };
    Layout().VKUserAudioListBoxSurface->setFocus();
    const QStringList fromWindow = pass(true);
    AudioPlayer->Stop();
    // Between the passes the volume is set to 50 and stored, so both passes start alike.
    controller.SetVolume(50);
    controller.StorePendingVolume();
    const QStringList fromDesktop = pass(false);
    // Both passes end in the same states and stored values, so the desktop's 1.5 was capped to the
    // window's 100.
    EXPECT_EQ(fromWindow.join(u'\n').toStdString(), fromDesktop.join(u'\n').toStdString());
    // The first step starts at row 0 with volume 50 stored.
    EXPECT_TRUE(fromWindow.value(0).startsWith(QStringLiteral("play from a stop: #0 at -1, volume 50, stored 50")))
        << fromWindow.value(0).toStdString();
    // The step down stores 45 on both sides.
    EXPECT_TRUE(fromWindow.value(6).endsWith(QStringLiteral("volume 45, stored 45")))
        << fromWindow.value(6).toStdString();
}

// The window's bar follows what the desktop or any other caller changes
// through the controller, and hands nothing back: the volume and the mute,
// repeat and shuffle.
TEST_F(MediaControlsTest, TheWindowsBarFollowsAChangeMadeElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    TPlayerController &controller = Form->PlayerController();
    TPlayerControlsPanelWrapper &bar = *Form->PlayerControls();
    TStyledTrackBar *slider = bar.VolumeTrackBar();
    auto *settings = GetInstance<TQelmSettings>();
    // Muted, the slider rests at 0.
    bar.MuteButton()->click();
    ASSERT_TRUE(controller.Muted());
    EXPECT_EQ(slider->value(), 0) << "muted, the slider rests at 0";
    // The desktop's volume of 0.3 unmutes at 30.
    Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        {MprisPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.3))});
    EXPECT_EQ(bar.MuteButtonState(), mbNotMuted) << "the desktop's volume unmutes";
    EXPECT_EQ(slider->value(), 30);
    EXPECT_FALSE(AudioPlayer->MuteFlag());
    EXPECT_FALSE(settings->MuteFlag());

    // The wheel over the muted slider unmutes at the level it turns to.
    bar.MuteButton()->click();
    // One wheel notch up over the muted slider unmutes at a level between 0 and 30.
    Wheel(slider, 1);
    EXPECT_EQ(bar.MuteButtonState(), mbNotMuted);
    EXPECT_GT(slider->value(), 0);
    EXPECT_LT(slider->value(), 30);
    // The controller and the player follow the slider.
    EXPECT_EQ(controller.Volume(), slider->value());
    EXPECT_FLOAT_EQ(AudioPlayer->Volume(), float(slider->value()) / 100);

    // Repeat and shuffle set on the controller check the buttons.
    controller.SetRepeat(true);
    controller.SetShuffle(true);
    EXPECT_TRUE(bar.RepeatButton()->isChecked());
    EXPECT_TRUE(bar.ShuffleButton()->isChecked());
    // The buttons turn both off in the player.
    bar.RepeatButton()->click();
    bar.ShuffleButton()->click();
    EXPECT_FALSE(AudioPlayer->PlaybackOrder()->IsRepeat());
    EXPECT_FALSE(AudioPlayer->PlaybackOrder()->IsShuffle());
    EXPECT_FALSE(bar.RepeatButton()->isChecked());
    EXPECT_FALSE(controller.Shuffle());
}

// playerctl's loop and shuffle drive the window's buttons and the
// controller, and read what the buttons set; each change is announced. The
// player's repeat replays the track and its list always wraps around: there
// is no "None", which turns the repeat off.
TEST_F(MediaControlsTest, LoopAndShuffleFollowTheWindowsButtonsBothWays)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    TPlayerControlsPanelWrapper &bar = *Form->PlayerControls();
    TPlayerController &controller = Form->PlayerController();
    TChildProcess loopFollower;
    TChildProcess shuffleFollower;
    // Two followers, one for the loop and one for the shuffle.
    ASSERT_TRUE(StartPlayerctl(loopFollower, {QStringLiteral("--follow"), QStringLiteral("loop")}));
    ASSERT_TRUE(StartPlayerctl(shuffleFollower, {QStringLiteral("--follow"), QStringLiteral("shuffle")}));
    // What a follower printed so far, each change once however often it was said.
    const auto changes = [](TChildProcess &Follower) {
        // Reads what the follower has printed so far.
        Follower.HasEnded();
        QStringList seen;
        for (const QString &line : QString::fromUtf8(Follower.Output()).split(u'\n', Qt::SkipEmptyParts))
            if (seen.isEmpty() || seen.last() != line)
                seen << line;
        return seen;
    };
    // Both followers have printed their first value.
    ASSERT_TRUE(WaitFor([&] { return !changes(loopFollower).isEmpty() && !changes(shuffleFollower).isEmpty(); }));
    const auto playerctl = [this](const char *Command, const char *Value) {
        return [this, Command, Value] { Playerctl({QLatin1String(Command), QLatin1String(Value)}); };
    };
    const auto click = [](QAbstractButton *Button) { return [Button] { Button->click(); }; };
    struct TStep
    {
        const char *Name;
        std::function<void()> Do;
        bool Repeat;
        bool Shuffle;
    };
    const TStep steps[] = {
        {"loop Track", playerctl("loop", "Track"), true, false},
        {"loop None", playerctl("loop", "None"), false, false},
        {"repeat button", click(bar.RepeatButton()), true, false},
        {"loop Playlist", playerctl("loop", "Playlist"), false, false},
        {"a loop the protocol lacks",
            [this] {
                Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {MprisPlayer, QStringLiteral("LoopStatus"),
                        QVariant::fromValue(QDBusVariant(QStringLiteral("Sometimes")))});
            },
            false, false},
        {"shuffle On", playerctl("shuffle", "On"), false, true},
        {"shuffle button", click(bar.ShuffleButton()), false, false},
        {"shuffle button again", click(bar.ShuffleButton()), false, true},
        {"repeat button again", click(bar.RepeatButton()), true, true},
        {"shuffle Off", playerctl("shuffle", "Off"), true, false},
    };
    // After each step the buttons, the controller and playerctl agree.
    for (const TStep &step : steps) {
        step.Do();
        EXPECT_EQ(bar.RepeatButton()->isChecked(), step.Repeat) << step.Name;
        EXPECT_EQ(controller.Repeat(), step.Repeat) << step.Name;
        EXPECT_EQ(bar.ShuffleButton()->isChecked(), step.Shuffle) << step.Name;
        EXPECT_EQ(controller.Shuffle(), step.Shuffle) << step.Name;
        // Repeat reads Track; otherwise Playlist.
        EXPECT_EQ(
            Playerctl({QStringLiteral("loop")}), step.Repeat ? QStringLiteral("Track") : QStringLiteral("Playlist"))
            << step.Name;
        EXPECT_EQ(Playerctl({QStringLiteral("shuffle")}), step.Shuffle ? QStringLiteral("On") : QStringLiteral("Off"))
            << step.Name;
    }
    // Loop: Playlist at the start, then Track, Playlist, Track, Playlist (the unknown value
    // changes nothing) and Track, 6 values in all. Shuffle: Off, On, Off, On, Off, 5 values.
    EXPECT_TRUE(WaitFor([&] { return changes(loopFollower).size() == 6 && changes(shuffleFollower).size() == 5; }));
    EXPECT_EQ(changes(loopFollower).join(u','), QStringLiteral("Playlist,Track,Playlist,Track,Playlist,Track"));
    EXPECT_EQ(changes(shuffleFollower).join(u','), QStringLiteral("Off,On,Off,On,Off"));
}

// Quit closes the window as the user would.
TEST_F(MediaControlsTest, QuitClosesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    // The player allows Quit.
    EXPECT_TRUE(Property(QStringLiteral("CanQuit"), QStringLiteral("org.mpris.MediaPlayer2")).toBool());
    Call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
    // Quit hides the window.
    EXPECT_TRUE(WaitFor([this] { return !Form->isVisible(); }));
}

// Hears the player's Seeked signal on the bus.
class TSeekedListener : public QObject
{
    Q_OBJECT
public:
    QList<qlonglong> Positions;

public Q_SLOTS:
    // Each Seeked signal's position, in microseconds.
    void Seeked(qlonglong Position) { Positions << Position; }
};

// Every seek of the window, by its keys or its bar, is told to the desktop.
TEST_F(MediaControlsTest, SeekedFollowsTheWindowsSeeks)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    TSeekedListener listener;
    // The client's connection hears the player's Seeked signal.
    ASSERT_TRUE(Connect(QStringLiteral("client"))
                    .connect(MprisService, MprisPath, MprisPlayer, QStringLiteral("Seeked"), &listener,
                        SLOT(Seeked(qlonglong))));
    ASSERT_TRUE(PlayLongTrack());
    AudioPlayer->Pause();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPaused));
    const qlonglong position = AudioPlayer->PlayingPosition();
    Layout().VKUserAudioListBoxSurface->setFocus();
    // Right, Right and Left from the paused position, then a drag of the bar to 20.
    PressKeys(Qt::Key_Right);
    PressKeys(Qt::Key_Right);
    PressKeys(Qt::Key_Left);
    TStyledTrackBar *slider = Form->LoadingProgressBarWrapper()->TrackBar();
    slider->setSliderDown(true);
    slider->setSliderPosition(20);
    slider->setSliderDown(false);
    // Every seek in microseconds: position plus one step, plus two steps, plus one step, then
    // 20000000.
    const QList<qlonglong> expected = {(position + TMainForm::SeekStep) * 1000000,
        (position + 2 * TMainForm::SeekStep) * 1000000, (position + TMainForm::SeekStep) * 1000000, 20000000};
    EXPECT_TRUE(WaitFor([&] { return listener.Positions.size() >= expected.size(); }));
    // One signal for each seek, in order.
    EXPECT_EQ(listener.Positions, expected);
}

// A notice names each new track while the window is not active, then gets
// the artist's picture; none while the window is active or once turned off.
TEST_F(MediaControlsTest, ANoticeNamesEachNewTrackWhileTheWindowIsNotActive)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    ASSERT_TRUE(Form->isActiveWindow());
    Form->PlayerControls()->PlayPauseButton()->click();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    // While the window is active, no notice within 200 ms.
    QTest::qWait(200);
    EXPECT_TRUE(Notifications.Notices.empty()) << "the window is active";

    Form->clearFocus();
    // With no active window, the next track brings a notice.
    QApplication::setActiveWindow(nullptr);
    ASSERT_FALSE(Form->isActiveWindow());
    AudioPlayer->Next();
    const TCustomPlaylistItem *second = Form->UserAudioData().GetPlaylistItemByTrackIndex(1);
    ASSERT_TRUE(WaitFor([&] { return !Notifications.Notices.empty(); }));
    // The title is the summary and the escaped artist is the body.
    EXPECT_EQ(Notifications.Notices[0].Summary, second->Title);
    EXPECT_EQ(Notifications.Notices[0].Body, second->Artist.toHtmlEscaped());
    // The first notice replaces nothing.
    EXPECT_EQ(Notifications.Notices[0].ReplacesID, 0u);
    // One notice a track: its connection and its start make no second one.
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    // A notice without a picture is followed by one that replaces notice 1 and adds it.
    if (Notifications.Notices[0].ImagePath.isEmpty()) {
        ASSERT_TRUE(WaitFor([&] { return Notifications.Notices.size() == 2; })) << "the picture follows";
        EXPECT_EQ(Notifications.Notices[1].ReplacesID, 1u);
        EXPECT_EQ(Notifications.Notices[1].Summary, second->Title);
    }
    // The last notice's image is readable.
    EXPECT_FALSE(QImage(QUrl(Notifications.Notices.back().ImagePath).toLocalFile()).isNull());
    // The next track's notice takes the place of this one: they never pile up.
    const std::size_t secondNotices = Notifications.Notices.size();
    AudioPlayer->Next();
    ASSERT_TRUE(WaitFor([&] { return Notifications.Notices.size() > secondNotices; }));
    EXPECT_EQ(
        Notifications.Notices[secondNotices].Summary, Form->UserAudioData().GetPlaylistItemByTrackIndex(2)->Title);
    // The next notice replaces the last one by its ID, which equals the count.
    EXPECT_EQ(Notifications.Notices[secondNotices].ReplacesID, uint(secondNotices));
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    QTest::qWait(200);
    const std::size_t shown = Notifications.Notices.size();

    // With notices turned off, the next track adds none.
    GetInstance<TQelmSettings>()->SetTrackNotificationsFlag(false);
    AudioPlayer->Next();
    ASSERT_TRUE(
        WaitFor([&] { return AudioPlayer->CurrentPlaylistItem() && AudioPlayer->CurrentPlaylistIndex() == 3; }));
    QTest::qWait(200);
    EXPECT_EQ(Notifications.Notices.size(), shown) << "turned off";
}

// A session bus that stops answering (its daemon hung) holds up the player's
// end by no more than a short wait, not the bus library's 25 s.
TEST_F(MediaControlsTest, AHungBusDoesNotHoldUpTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    // The daemon stops answering.
    Daemon.Signal(SIGSTOP);
    QElapsedTimer ending;
    ending.start();
    // The integration's end does not wait out the bus.
    Desktop.reset();
    const qint64 took = ending.elapsed();
    // The daemon resumes.
    Daemon.Signal(SIGCONT);
    // Under 5 seconds.
    EXPECT_LT(took, 5000);
}

// The desktop may hand the player a file to play; nothing else is opened.
TEST_F(MediaControlsTest, OpenUriPlaysAFileAndRefusesOtherSchemes)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnBus());
    // Files the desktop hands over play through the window.
    Desktop->SetFilePlayer([this](const QList<QUrl> &Files) { Form->PlayFiles(Files); });
    const QString root = QStringLiteral("org.mpris.MediaPlayer2");
    // Only file URIs are offered.
    EXPECT_EQ(
        Property(QStringLiteral("SupportedUriSchemes"), root).toStringList(), QStringList {QStringLiteral("file")});
    // The MIME types are the local files' audio types.
    EXPECT_EQ(Property(QStringLiteral("SupportedMimeTypes"), root).toStringList(), LocalFiles::AudioMimeTypes());

    QTemporaryDir folder;
    // A copy of the tone under an unusual name.
    const QString file = folder.filePath(QStringLiteral("Группа - с пробелом.mp3"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARVANE_APP_TONE), file));
    const QDBusMessage opened
        = Call(MprisPlayer, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    ASSERT_EQ(AudioPlayer->Playlist()->Count(), 1);
    const auto *item = dynamic_cast<const TLocalFilePlaylistItem *>(AudioPlayer->Playlist()->getItem(0));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->FilePath, file);

    for (const char *uri : {"https://example.com/song.mp3", "not a uri"}) {
        const QDBusMessage refused = Call(MprisPlayer, QStringLiteral("OpenUri"), {QString::fromUtf8(uri)});
        // A web address or text that is no URI is refused with NotSupported.
        EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage) << uri;
        EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported")) << uri;
    }
    // The list that played stays.
    ASSERT_EQ(AudioPlayer->Playlist()->Count(), 1) << "the list played stays";
}

// Without a session bus the window plays on and nothing is said.
TEST_F(MainFormTest, WithoutASessionBusTheDesktopIntegrationStaysSilent)
{
    Open();
    // A connection to no bus.
    const TDesktopIntegration desktop(
        QDBusConnection(QStringLiteral("no bus")), *Form, Form->PlayerController(), *Form->ArtistImage(), [] {});
    // Nothing registered, and nothing said.
    EXPECT_FALSE(desktop.IsMediaPlayerRegistered());
    Form->PlayerControls()->PlayPauseButton()->click();
    ASSERT_TRUE(WaitForState(TAudioPlayerState::psPlaying));
    AudioPlayer->Next();
    // The player plays and moves on.
    EXPECT_TRUE(WaitFor([] { return AudioPlayer->CurrentPlaylistIndex() == 1; }));
}

#include "MainFormTest.moc"
