// Takes the pictures of the player at work (scripts/screens): the real
// player in this process against the stand-in, driven as a user would by the
// window's object names, each state grabbed from the screen. A step whose
// controls are not there is noted as missing and the rest go on.
//
//   marvane-screens OUT_DIR --lang en|ru --music DIR [--only PREFIXES] [--scene account]
//
// Writes OUT_DIR/NAME.png and OUT_DIR/screens.txt: one line per picture,
// "file<TAB>caption<TAB>note". The stand-in's plain account is signed in
// (its cookie file) with a My Music of 60 tracks, audio at 16,000 bytes a
// second, track 1001_50 broken, and a newer version on its update host
// (scripts/screens starts it so). The scene "account" starts from a fresh
// profile instead: the sign-in, two-step, captcha and sign-up overlays, the
// title with the user, and the tooltips. With --only, only the pictures whose
// names begin with one of the PREFIXES (separated by commas) are taken.
#include "app/application/ApplicationUnit.h"
#include "app/control/TPlayerControllerUnit.h"
#include "app/shell/TMainFormUnit.h"
#include "app/shell/TSettingsFormUnit.h"
#include "app/shell/TUpdateDialogUnit.h"
#include "harness/PlayerHarness.h"
#include "metadata/pages/TAlbumDataUnit.h"
#include "metadata/pages/TArtistDataUnit.h"
#include "metadata/views/TCoverImageDataViewUnit.h"
#include "metadata/views/TMetaDataContentCoverUnit.h"
#include "metadata/views/TMetaDataListViewsUnit.h"
#include "metadata/views/TMetaDataPageViewsUnit.h"
#include "metadata/views/TMetaDataViewsManagerUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "settings/TQelmSettingsUnit.h"
#include "tracks/lists/TLocalAudioDataUnit.h"
#include "tracks/lists/TVKAudioDataUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/StyledControlsUnit.h"
#include "ui/lists/TDynamicListBoxUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using PlayerHarness::Find;
using PlayerHarness::WaitUntil;

namespace {

// Height in pixels that Row assumes for every list row: row N spans N*32 to (N+1)*32 on the scroll
// bar. For example, row 30 spans 960 to 992, so it is off screen whenever the bar's value plus its
// page step is below 992.
constexpr int RowHeight = 32;
// Rows of the stand-in's list (newest first; the tone of row N is N mod 4:
// 3, 7, 12 and 31 seconds): long tracks play and download slowly enough to
// be caught part way.
constexpr int PlayRow = 3;
// Per the tone rule above, 7 mod 4 is 3, the longest tone of 31 seconds. That makes the download
// slow enough for the ring to be grabbed part way. PlayRow 3 gets the same 31-second tone by the
// same rule.
constexpr int DownloadRow = 7;
// The row whose track fails. download-failed clicks its download button and stream-failed plays
// it; stream-failed then expects row 11 (BrokenRow + 1) to take over.
constexpr int BrokenRow = 10;
// A row far down the list, 30 mod 4 = 2 (a 12-second tone). Row must scroll to it, and the pop-up
// then has to centre on it.
constexpr int PopupRow = 30;

// A step could not be taken: what was not there.
struct EMissing
{
    // Text that Shoot puts after "missing: " in the picture's note in screens.txt, such as a
    // widget name or a description of a condition that never came true.
    QString What;
};

// Looks a widget up by object name through Find, which prefers a visible match. A result that is
// not visible therefore means no visible widget of that name exists anywhere. In that case the
// EMissing text gets " (hidden)" so the note tells "absent" from "not shown".
QWidget *Need(const QString &Name)
{
    // Find walks every top-level window and its children; with duplicate names the first visible
    // one wins, otherwise the first one found.
    QWidget *widget = Find(Name);
    if (!widget || !widget->isVisible())
        throw EMissing {Name + (widget ? QStringLiteral(" (hidden)") : QString())};
    return widget;
}

// Polls Done through WaitUntil, which runs the event loop in 10 ms slices, so the player keeps
// working while the script waits. On timeout it throws EMissing with What. Shoot catches that and
// still takes the picture, so a slow step yields a picture with a note instead of stopping the
// run. The default is 20 seconds.
void NeedThat(const QString &What, const std::function<bool()> &Done, std::chrono::milliseconds Deadline = 20s)
{
    if (!WaitUntil(Done, Deadline))
        throw EMissing {What};
}

// Depends on the naming rule "<list>ScrollBar". The result can be null, and every caller checks it
// before use.
QScrollBar *ScrollBarOf(const QString &List)
{
    return Find<QScrollBar>(List + QStringLiteral("ScrollBar"));
}

// The list's rows on screen, top to bottom.
std::vector<TDynamicListPanel *> Rows(const QString &List)
{
    // Need throws when the surface is missing or hidden, so Rows itself throws in that case
    // instead of returning an empty list. HasRows checks the surface first for that reason.
    QWidget *surface = Need(List + QStringLiteral("Surface"));
    std::vector<TDynamicListPanel *> rows;
    // Keeps only panels that are shown and carry an Index of 0 or more; panels with a negative
    // Index are left out of the result.
    for (TDynamicListPanel *panel : surface->findChildren<TDynamicListPanel *>())
        if (panel->isVisible() && panel->Index() >= 0)
            rows.push_back(panel);
    // findChildren gives no screen order, so the panels are sorted by their y. After this, front()
    // is the topmost row, which playlist-popup-queue relies on to see the heading at index 0.
    std::sort(rows.begin(), rows.end(), [](auto *A, auto *B) { return A->y() < B->y(); });
    return rows;
}

bool HasRows(const QString &List)
{
    // Checks visibility before calling Rows so that this predicate returns false rather than
    // throwing while a list is still being built. That makes it safe to poll from WaitUntil and
    // NeedThat.
    QWidget *surface = Find(List + QStringLiteral("Surface"));
    // Rows can only throw here if the surface vanished between the two lookups.
    return surface && surface->isVisible() && !Rows(List).empty();
}

// Row Index of the list, scrolled into view.
TDynamicListPanel *Row(const QString &List, int Index)
{
    // First waits up to 15 seconds for the list to show any row at all, since My Music and search
    // results load asynchronously.
    NeedThat(
        List + QStringLiteral(" rows"), [&] { return HasRows(List); }, 15s);
    // Scrolls only when the row's band is not wholly inside [value, value + pageStep]. The new
    // value puts the row about mid-page. For example, with Index 30, value 0 and pageStep 320, the
    // end 992 is past 320, so the value becomes max(0, 960 - 160) = 800. The row's band 960 to 992
    // then lies inside 800 to 1120.
    if (QScrollBar *bar = ScrollBarOf(List))
        if (Index * RowHeight < bar->value() || (Index + 1) * RowHeight > bar->value() + bar->pageStep())
            bar->setValue(std::max(0, Index * RowHeight - bar->pageStep() / 2));
    // Holds the last visible panel whose Index matches. It stays null until the list has laid out
    // rows for the new scroll position.
    TDynamicListPanel *found = nullptr;
    // Two seconds is enough for the rows at the new position to appear. The label names both the
    // list and the index so a missing note is specific.
    NeedThat(
        QStringLiteral("%1 row %2").arg(List).arg(Index),
        [&] {
            for (TDynamicListPanel *row : Rows(List))
                if (row->Index() == Index)
                    found = row;
            return found != nullptr;
        },
        2s);
    return found;
}

// The row's button of that style ("playtrackButtonstyle"), shown by hovering the row.
QAbstractButton *RowButton(TDynamicListPanel *Row, const QString &StyleLookup)
{
    // Hovers the row a third of the way across and halfway down; the row's buttons show on hover,
    // and only visible ones are accepted below.
    PlayerHarness::Hover(Row, QPoint(Row->width() / 3, Row->height() / 2));
    // Matches on the style lookup name rather than the object name, because each row's buttons are
    // told apart only by their style.
    for (auto *button : Row->findChildren<QAbstractButton *>())
        if (GetStyleLookup(button) == StyleLookup && button->isVisible())
            return button;
    // Reached when no visible button of that style appeared after the hover; the note names both
    // the style and the row's index.
    throw EMissing {QStringLiteral("%1 in row %2").arg(StyleLookup).arg(Row->Index())};
}

// Clicks a tab's button, found through Need so a missing button throws, then waits up to five
// seconds for the tab's item to become visible.
void ShowTab(const QString &Button, const QString &TabItem)
{
    PlayerHarness::Click(Need(Button));
    NeedThat(
        TabItem, [&] { return Find(TabItem) && Find(TabItem)->isVisible(); }, 5s);
}

// How full a control is, in percent: a progress bar's or a slider's value
// against its range.
int PercentOf(const QString &Name)
{
    // Reads the generic "value", "minimum" and "maximum" properties, so any control that exposes
    // them works, whatever its class.
    QWidget *widget = Need(Name);
    const QVariant value = widget->property("value"), minimum = widget->property("minimum"),
                   maximum = widget->property("maximum");
    // A missing property, or a range whose maximum is not above its minimum, counts as missing;
    // the second check also keeps the division below away from zero.
    if (!value.isValid() || !minimum.isValid() || !maximum.isValid() || maximum.toInt() <= minimum.toInt())
        throw EMissing {Name + QStringLiteral(" value")};
    // The integer percentage rounds down. For example, a minimum of 0, a maximum of 248 and a
    // value of 62 give 100 * 62 / 248 = 25.
    return 100 * (value.toInt() - minimum.toInt()) / (maximum.toInt() - minimum.toInt());
}

// A part of a styled control, found by its part name as the style names it.
QWidget *Part(const QString &Control, const QString &PartName)
{
    // findChild searches the whole subtree of the control, so the part can sit at any depth. The
    // control itself must be visible (Need) and so must the part.
    QWidget *part = Need(Control)->findChild<QWidget *>(PartName);
    if (!part || !part->isVisible())
        throw EMissing {Control + u'/' + PartName};
    return part;
}

// A non-throwing test for use inside waiting predicates; Need is its throwing counterpart.
bool Shown(const QString &Name)
{
    // Because Find prefers a visible match, this returns true when any widget of that name is on
    // screen.
    QWidget *widget = Find(Name);
    return widget && widget->isVisible();
}

// The text of the window's note, shown or not.
QString NoteText()
{
    // The note's text lives in its first QLabel child. With no note or no label, this gives an
    // empty string. stream-failed compares the text before and after to tell a new note from the
    // one left over.
    QWidget *note = Find(QStringLiteral("WindowNote"));
    QLabel *text = note ? note->findChild<QLabel *>() : nullptr;
    return text ? text->text() : QString();
}

// The size of the largest download in the folder: a partial file (".part")
// or a finished one.
qint64 LargestDownload(const QString &Folder, bool Finished)
{
    // Stays 0 when the folder is empty, missing, or has no file of the asked kind.
    qint64 largest = 0;
    for (const QFileInfo &file : QDir(Folder).entryInfoList(QDir::Files))
        if (file.fileName().endsWith(QStringLiteral(".part")) != Finished)
            largest = std::max(largest, file.size());
    return largest;
}

// Carries the run's output folder, the music folder, the name filter, the index stream and the
// errors collected from the player. It also holds two flags through which later shots learn
// whether an earlier shot started playback or a download. Run must be called once, from inside the
// application's event loop; each Take method then calls Shoot in a fixed order. Most shots build
// on the window state that the shots before them left behind.
class TShooter
{
public:
    // Splits Only at commas and drops empty parts, so an empty Only leaves FOnly empty and every
    // picture is wanted. "playing,meta-" gives the two prefixes "playing" and "meta-".
    TShooter(const QString &Folder, const QString &MusicFolder, const QString &Only) :
          FFolder(Folder), FMusicFolder(MusicFolder), FOnly(Only.split(u',', Qt::SkipEmptyParts))
    {
    }

    // Runs Step, then grabs the window and every window open over it. A
    // missing part is noted beside the picture.
    void Shoot(const QString &Name, const QString &Caption, const std::function<void()> &Step)
    {
        // An unwanted shot skips its Step as well, along with the Step's side effects. For
        // example, "--only playing-remaining" never runs playing-connecting, so FPlayStarted stays
        // false and that picture is noted "missing: a track started".
        if (!Wanted(Name))
            return;
        QString note;
        try {
            // Only EMissing is caught here; any other exception thrown by a step leaves Shoot.
            Step();
        } catch (const EMissing &missing) {
            // Stops at the first missing thing, so later actions in that step do not run. The
            // picture shows the state reached so far.
            note = QStringLiteral("missing: ") + missing.What;
        }
        // An error the player would show in a message box of its own loop.
        for (const QString &error : std::exchange(FErrors, {}))
            note += (note.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("error shown: ") + error;
        // The grab happens even after a missing step, so every wanted name still gets its line in
        // the index. When the main window is not shown, no file is written and the note says so.
        if (!Grab(FFolder + u'/' + Name + QStringLiteral(".png")))
            note += (note.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("no window to grab");
        // One tab-separated line per picture: the file name, the caption and the note. The note is
        // empty when everything went as planned.
        FIndex << Name << ".png\t" << Caption << '\t' << note << '\n';
        // Progress goes to standard output, flushed at once so a watching script sees each picture
        // as it is taken.
        std::printf("%s: %s\n", qUtf8Printable(Name), note.isEmpty() ? "taken" : qUtf8Printable(note));
        std::fflush(stdout);
    }

    void Run(bool Account)
    {
        // screens.txt is emptied at the start of every run, including runs that use --only.
        QFile index(FFolder + QStringLiteral("/screens.txt"));
        index.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // FIndex writes through this local file, so the flush at the end of Run must come before
        // the file closes as Run returns.
        FIndex.setDevice(&index);
        // Error messages the player would show are only collected, so no message box of the
        // player's own interrupts the script. Shoot adds them to the next picture's note.
        Application::SetExceptionHandler([this](const QString &Message) { FErrors << Message; });
        // Waits up to 20 seconds for the main window; the result is not checked. If the window
        // never shows, each Grab fails and notes "no window to grab".
        WaitUntil(
            [] { return Find(QStringLiteral("MainForm")) && Find(QStringLiteral("MainForm"))->isVisible(); }, 20s);
        if (Account) {
            TakeAccount();
        } else {
            // The stored session signs in and My Music loads.
            WaitUntil([] { return HasRows(QStringLiteral("VKUserAudioListBox")); }, 20s);
            TakeAll();
        }
        FIndex.flush();
        // Installs an empty handler again once the run is over.
        Application::SetExceptionHandler({});
    }

private:
    bool Wanted(const QString &Name) const
    {
        // A name is wanted with no filter, or when it starts with any of the prefixes; for example
        // "meta-" matches all the metadata pages.
        return FOnly.isEmpty()
            || std::any_of(FOnly.begin(), FOnly.end(), [&](const QString &Prefix) { return Name.startsWith(Prefix); });
    }
    // A question runs a loop of its own until it is answered: Ask opens it,
    // the picture is taken inside that loop, and Esc then answers it.
    void ShootQuestion(const QString &Name, const QString &Caption, const std::function<void()> &Ask);
    void TakeAll();
    void TakeSettings();
    void TakeUpdateCheck();
    void TakeAccount();
    void TakeSignup();
    void TakeMetaDataPages();
    void TakeFileDrop();
    bool Grab(const QString &File);

    // What later steps build on: they wait for it only when it began.
    static void Needs(bool Began, const QString &What)
    {
        // Unlike NeedThat this does not wait: a shot whose prerequisite shot never began is noted
        // missing at once, without sitting through a long timeout.
        if (!Began)
            throw EMissing {What};
    }

    // Folder that receives NAME.png and screens.txt.
    QString FFolder;
    // Where the player saves downloads, as main sets it in the settings before the run.
    // LargestDownload and the file drop read it.
    QString FMusicFolder;
    // Name prefixes from --only; when empty, every picture is taken.
    QStringList FOnly;
    QTextStream FIndex;
    // Messages from the player's exception handler since the last picture; Shoot empties the list
    // each time.
    QStringList FErrors;
    // Set by playing-connecting right after the play click, even when the connecting wait later
    // fails; the three playback shots after it check it through Needs.
    bool FPlayStarted = false;
    // Set right after the download click; the close question, downloads-new-on-top and both
    // file-drop shots depend on it.
    bool FDownloadStarted = false;
    // Copies of a finished download under names of their own, for the drop.
    QTemporaryDir FDropFolder;
};

// Returns false when the main window is not shown; otherwise returns what saving the image
// returned.
bool TShooter::Grab(const QString &File)
{
    QWidget *main = Find(QStringLiteral("MainForm"));
    if (!main || !main->isVisible())
        return false;
    // Handles pending events once so that paints already asked for reach the screen before it is
    // read.
    QApplication::processEvents();
    // The main window and what is open over it (the pop-up, a note), from the
    // screen itself.
    QRect area = main->frameGeometry();
    // Takes the union of the frames of every other visible top-level window on the same screen.
    // That way a pop-up or note that reaches past the main window is in the picture whole.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != main && window->screen() == main->screen())
            area |= window->frameGeometry();
    // Clips the area to the screen so the grab never asks for pixels outside it.
    area &= main->screen()->geometry();
    // Window id 0 grabs from the whole screen rather than from one window, so whatever lies over
    // the area appears as it is shown.
    return main->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(File);
}

// Ask opens a modal question, and the player runs a nested event loop until that question is
// answered, so Ask does not return until then. The 50 ms poll timer keeps firing inside that
// nested loop. Once a modal widget exists, it takes the picture, then presses Esc on the widget,
// which ends the loop and lets Ask return.
void TShooter::ShootQuestion(const QString &Name, const QString &Caption, const std::function<void()> &Ask)
{
    if (!Wanted(Name))
        return;
    bool taken = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Any modal widget counts as the question; nothing checks which box it is.
        QWidget *box = QApplication::activeModalWidget();
        // taken guards against a second shot in case the timer fires again before stop takes
        // effect.
        if (!box || taken)
            return;
        taken = true;
        poll.stop();
        // Step only waits 300 ms so the box has painted before the grab.
        Shoot(Name, Caption, [] { PlayerHarness::Pass(300ms); });
        PlayerHarness::PressKey(box, Qt::Key_Escape);
    });
    poll.start();
    QString missing;
    try {
        // Blocks while the question is open. If it throws before any box appears, the poll never
        // fires.
        Ask();
    } catch (const EMissing &error) {
        missing = error.What;
    }
    // Stops the poll so it cannot fire in a later event loop and grab some other modal window
    // under this name.
    poll.stop();
    if (!taken)
        Shoot(Name, Caption, [&] { throw EMissing {missing.isEmpty() ? QStringLiteral("the question") : missing}; });
}

void TShooter::TakeAll()
{
    // Object names of My Music, the search results and the downloads list; the names of their
    // surfaces and scroll bars are built from these.
    const QString myMusic = QStringLiteral("VKUserAudioListBox"), search = QStringLiteral("VKSearchAudioListBox"),
                  downloads = QStringLiteral("LocalAudioListBox");

    Shoot(QStringLiteral("my-music-hover"), QStringLiteral("My Music with a hovered row"), [&] {
        ShowTab(QStringLiteral("UserTabButton"), QStringLiteral("UserAudioTabItem"));
        // Row 2 is scrolled into view and waited for before the hover.
        TDynamicListPanel *row = Row(myMusic, 2);
        PlayerHarness::Hover(row, QPoint(row->width() / 3, row->height() / 2));
        PlayerHarness::Pass(300ms); // the hover's fade
    });

    // Opens the same row's menu from the keyboard instead of the mouse.
    Shoot(QStringLiteral("row-menu"), QStringLiteral("A row's menu, opened from the keyboard with the Menu key"), [&] {
        ShowTab(QStringLiteral("UserTabButton"), QStringLiteral("UserAudioTabItem"));
        // Scrolls to row 2 and waits for the rows; only its side effects are needed here, not the
        // panel.
        Row(myMusic, 2);
        QWidget *surface = Need(myMusic + QStringLiteral("Surface"));
        // Focuses the list's surface so the key events below are handled as keyboard navigation.
        surface->setFocus(Qt::TabFocusReason);
        // Home and then two Downs move the keyboard position from the top of the list down two
        // steps before Menu opens the menu there.
        PlayerHarness::PressKey(surface, Qt::Key_Home);
        PlayerHarness::PressKey(surface, Qt::Key_Down);
        PlayerHarness::PressKey(surface, Qt::Key_Down);
        PlayerHarness::PressKey(surface, Qt::Key_Menu);
        NeedThat(
            QStringLiteral("TrackRowMenu shown"), [] { return Shown(QStringLiteral("TrackRowMenu")); }, 2s);
        // One Down inside the open menu, so the picture shows the menu after a keyboard step.
        PlayerHarness::PressKey(Need(QStringLiteral("TrackRowMenu")), Qt::Key_Down);
    });
    // Closes the menu after the shot, so it cannot cover the shots after it. This runs even when
    // row-menu was filtered out, and then finds nothing to close.
    if (QWidget *menu = Find(QStringLiteral("TrackRowMenu")); menu && menu->isVisible())
        PlayerHarness::PressKey(menu, Qt::Key_Escape);

    Shoot(QStringLiteral("search-typing"), QStringLiteral("Search results while typing"), [&] {
        ShowTab(QStringLiteral("SearchTabButton"), QStringLiteral("SearchAudioTabItem"));
        QWidget *control = Need(QStringLiteral("SearchEditControl"));
        // SearchEditControl may be the line edit itself or hold one. In contrast, typeQuery in
        // TakeMetaDataPages takes only the first case.
        auto *edit = qobject_cast<QLineEdit *>(control) ? control : control->findChild<QLineEdit *>();
        if (!edit)
            throw EMissing {QStringLiteral("the search box's text field")};
        PlayerHarness::Click(edit);
        // Type sends one press and release per character. These letters are not Latin, so they go
        // as Key_unknown carrying their text.
        PlayerHarness::Type(edit, QStringLiteral("Ночн"));
        // Waits, by the default 20 seconds, for any search result row while the query is still
        // being typed.
        NeedThat(QStringLiteral("search results"), [&] { return HasRows(search); });
    });

    Shoot(QStringLiteral("playing-connecting"), QStringLiteral("A playing row: connecting..."), [&] {
        ShowTab(QStringLiteral("UserTabButton"), QStringLiteral("UserAudioTabItem"));
        // Row 3 is scrolled into view, hovered to show its play button, then clicked.
        PlayerHarness::Click(RowButton(Row(myMusic, PlayRow), QStringLiteral("playtrackButtonstyle")));
        // Set straight after the click, before the state is confirmed, so that the shots after
        // this one still try even if the connecting state was missed.
        FPlayStarted = true;
        // The player has to be caught still connecting within five seconds; if it reaches playing
        // first, the picture is noted missing.
        NeedThat(
            QStringLiteral("the player connecting"),
            [] { return AudioPlayer->State() == TAudioPlayerState::psConnecting; }, 5s);
    });

    Shoot(QStringLiteral("playing-remaining"), QStringLiteral("A playing row: the remaining time falling"), [&] {
        Needs(FPlayStarted, QStringLiteral("a track started"));
        // Waits until the player reports a position of at least 3 while playing, so the remaining
        // time has visibly dropped.
        NeedThat(QStringLiteral("the track playing"),
            [] { return AudioPlayer->State() == TAudioPlayerState::psPlaying && AudioPlayer->PlayingPosition() >= 3; });
    });

    Shoot(QStringLiteral("buffer-filling"), QStringLiteral("The buffer bar filling"), [&] {
        Needs(FPlayStarted, QStringLiteral("a track started"));
        NeedThat(
            QStringLiteral("the track playing"), [] { return AudioPlayer->State() == TAudioPlayerState::psPlaying; });
        // A buffer already at 100% would not show it filling. The picture is still taken, but the
        // note records that the bar was full.
        if (PercentOf(QStringLiteral("LoadingProgressBarControl")) >= 100)
            throw EMissing {QStringLiteral("a buffer still filling (already full)")};
    });

    Shoot(QStringLiteral("position-tip"), QStringLiteral("The time under the pointer over the position bar"), [&] {
        Needs(FPlayStarted, QStringLiteral("a track started"));
        // The position slider is a part named "innertrackbar" inside the loading bar control. The
        // cast fails, and the next check throws, if that part is of another class.
        auto *bar = qobject_cast<TStyledTrackBar *>(
            Part(QStringLiteral("LoadingProgressBarControl"), QStringLiteral("innertrackbar")));
        if (!bar)
            throw EMissing {QStringLiteral("the position bar's slider")};
        // Hovers three fifths of the way along the bar, so the tip shows a time well inside the
        // track.
        PlayerHarness::Hover(bar, QPoint(bar->width() * 3 / 5, bar->height() / 2));
        NeedThat(
            QStringLiteral("the time tip"), [bar] { return bar->ValueTip() != nullptr; }, 2s);
    });

    Shoot(QStringLiteral("download-ring"), QStringLiteral("A download ring part way"), [&] {
        // Starts downloading row 7, whose track is 31 seconds long.
        PlayerHarness::Click(RowButton(Row(myMusic, DownloadRow), QStringLiteral("downloadButtonstyle")));
        FDownloadStarted = true;
        // A 31-second track of about 248,000 bytes: a third of it.
        NeedThat(QStringLiteral("a download under way"), [&] { return LargestDownload(FMusicFolder, false) >= 80000; });
        // Scrolls row 7 back into view if it has moved and waits for it, so the ring is in the
        // picture.
        Row(myMusic, DownloadRow);
    });

    // The download from download-ring is meant to be still running when the window is asked to
    // close.
    ShootQuestion(QStringLiteral("close-question"),
        QStringLiteral("Closing the window while a download runs: cancel it, or keep the window open"), [&] {
            Needs(FDownloadStarted, QStringLiteral("a download started"));
            auto *main = Find<TMainForm>(QStringLiteral("MainForm"));
            // Closing with nothing running would end the run.
            if (!main || main->LocalAudioData().DownloadsInProgress() == 0)
                throw EMissing {QStringLiteral("a download still running")};
            // close() makes the player ask its question in a loop of its own; ShootQuestion's poll
            // takes the picture there and answers with Esc.
            main->close();
        });

    Shoot(QStringLiteral("downloads-new-on-top"), QStringLiteral("Downloads with the new track on top, hovered"), [&] {
        Needs(FDownloadStarted, QStringLiteral("a download started"));
        // 240,000 bytes is just under the file's roughly 248,000, and only finished files count,
        // so this waits for the download from download-ring to complete; it allows up to 40
        // seconds.
        NeedThat(
            QStringLiteral("the download finished"), [&] { return LargestDownload(FMusicFolder, true) >= 240000; },
            40s);
        ShowTab(QStringLiteral("LocalTabButton"), QStringLiteral("LocalAudioTabItem"));
        // Row 0 of the downloads list is the newest, where the finished track is expected.
        TDynamicListPanel *row = Row(downloads, 0);
        PlayerHarness::Hover(row, QPoint(row->width() / 3, row->height() / 2));
        PlayerHarness::Pass(300ms);
    });

    Shoot(QStringLiteral("playlist-popup"), QStringLiteral("The playlist pop-up centred on the playing track"), [&] {
        ShowTab(QStringLiteral("UserTabButton"), QStringLiteral("UserAudioTabItem"));
        // Playing row 30 from My Music makes the playlist My Music, so the playlist index equals
        // the row index checked below.
        PlayerHarness::Click(RowButton(Row(myMusic, PopupRow), QStringLiteral("playtrackButtonstyle")));
        NeedThat(QStringLiteral("the track playing"), [] {
            return AudioPlayer->State() == TAudioPlayerState::psPlaying
                && AudioPlayer->CurrentPlaylistIndex() == PopupRow;
        });
        // "playlistbutton" is a part of the player controls panel; clicking it opens the pop-up.
        PlayerHarness::Click(Part(QStringLiteral("PlayerControlsPanel"), QStringLiteral("playlistbutton")));
        NeedThat(
            QStringLiteral("PlaylistPopup shown"),
            [] { return Find(QStringLiteral("PlaylistPopup")) && Find(QStringLiteral("PlaylistPopup"))->isVisible(); },
            5s);
        // The pop-up counts as centred once row 30 is among its visible rows; up to three seconds
        // are allowed.
        NeedThat(
            QStringLiteral("the playing track in the pop-up's list"),
            [] {
                for (TDynamicListPanel *row : Rows(QStringLiteral("AudioPlaylistListBox")))
                    if (row->Index() == PopupRow)
                        return true;
                return false;
            },
            3s);
        PlayerHarness::Pass(300ms); // its opening
    });

    Shoot(QStringLiteral("playlist-popup-queue"),
        QStringLiteral("The playlist pop-up with two tracks queued under their heading, the list after them"), [&] {
            auto *main = Find<TMainForm>(QStringLiteral("MainForm"));
            // Items 1 and 2 of My Music are used below, so at least three tracks are needed, and
            // the pop-up from the shot before must still be open.
            if (!main || !Shown(QStringLiteral("PlaylistPopup")) || main->UserAudioData().Count() < 3)
                throw EMissing {QStringLiteral("the pop-up over My Music")};
            TPlayerController &controller = main->PlayerController();
            // Adds item 2 to the queue with AddToQueue and item 1 with PlayNext, so that two
            // tracks sit under the queue's heading.
            controller.AddToQueue(*main->UserAudioData().Playlist()->getItem(2));
            controller.PlayNext(*main->UserAudioData().Playlist()->getItem(1));
            // Scrolls the pop-up's list to the top so the queue's heading comes into view.
            if (QScrollBar *bar = ScrollBarOf(QStringLiteral("AudioPlaylistListBox")))
                bar->setValue(0);
            NeedThat(
                QStringLiteral("the queue's heading in the pop-up"),
                [] {
                    const auto rows = Rows(QStringLiteral("AudioPlaylistListBox"));
                    // After Rows sorts by y, the heading counts as shown when the topmost visible
                    // row has Index 0.
                    return !rows.empty() && rows.front()->Index() == 0;
                },
                3s);
            PlayerHarness::Pass(300ms);
        });

    Shoot(QStringLiteral("download-failed"), QStringLiteral("A failed download's note"), [&] {
        // Esc closes the pop-up left from the shots before, so the main window's row buttons can
        // be reached.
        if (QWidget *popup = Find(QStringLiteral("PlaylistPopup")); popup && popup->isVisible())
            PlayerHarness::PressKey(popup, Qt::Key_Escape);
        // The queue of the shot before would play ahead of the tracks the next ones start.
        if (auto *main = Find<TMainForm>(QStringLiteral("MainForm")))
            while (main->PlayerController().Queue().Count() > 0)
                main->PlayerController().RemoveFromQueue(0);
        ShowTab(QStringLiteral("UserTabButton"), QStringLiteral("UserAudioTabItem"));
        // Downloading the failing row should bring up the window's note; the default 20 seconds
        // are allowed.
        PlayerHarness::Click(RowButton(Row(myMusic, BrokenRow), QStringLiteral("downloadButtonstyle")));
        NeedThat(QStringLiteral("WindowNote shown"),
            [] { return Find(QStringLiteral("WindowNote")) && Find(QStringLiteral("WindowNote"))->isVisible(); });
    });

    Shoot(QStringLiteral("stream-failed"), QStringLiteral("A stream that breaks off: its note, the next track playing"),
        [&] {
            ShowTab(QStringLiteral("UserTabButton"), QStringLiteral("UserAudioTabItem"));
            // The note left by download-failed may still be showing, so only a change in its text
            // counts as a new note.
            const QString before = NoteText();
            PlayerHarness::Click(RowButton(Row(myMusic, BrokenRow), QStringLiteral("playtrackButtonstyle")));
            NeedThat(QStringLiteral("a new WindowNote"),
                [&] { return Shown(QStringLiteral("WindowNote")) && NoteText() != before; });
            // After the stream breaks off, the player is expected to move on by itself to row 11
            // (BrokenRow + 1) and play it.
            NeedThat(QStringLiteral("the next track playing"), [] {
                return AudioPlayer->State() == TAudioPlayerState::psPlaying
                    && AudioPlayer->CurrentPlaylistIndex() == BrokenRow + 1;
            });
        });

    // The order matters: the metadata pages hide the note left over here, and the file drop copies
    // the download finished in downloads-new-on-top.
    TakeMetaDataPages();
    TakeSettings();
    TakeUpdateCheck();
    TakeFileDrop();
}

// A window of its own (a dialog, a message box) by object name, when shown.
QWidget *ShownWindow(const QString &Name)
{
    // Unlike Find, this looks only at top-level windows and returns null rather than a hidden
    // match, so a dialog counts only while it is shown.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == Name && window->isVisible())
            return window;
    return nullptr;
}

QWidget *NeedWindow(const QString &Name)
{
    // Waits up to ten seconds, then looks the window up again. It could in principle be null if
    // the window closed between the two lookups.
    NeedThat(
        Name + QStringLiteral(" shown"), [&] { return ShownWindow(Name) != nullptr; }, 10s);
    return ShownWindow(Name);
}

// The settings window over the main window: its captions in the run's
// language, the other language chosen (both windows re-worded), the folder
// picker and the folder it gave.
void TShooter::TakeSettings()
{
    // Clicks the title strip's "settings" part only when no settings window is shown, so every
    // shot that calls open reuses an open one. The cast gives null if the window is of another
    // class.
    const auto open = [] {
        if (!ShownWindow(QStringLiteral("SettingsForm")))
            PlayerHarness::Click(Part(QStringLiteral("WindowBorder"), QStringLiteral("settings")));
        return qobject_cast<TSettingsForm *>(NeedWindow(QStringLiteral("SettingsForm")));
    };
    // The custom music folder switched on and its picker open.
    const auto openPicker = [&] {
        TSettingsForm *form = open();
        // The group box's check state turns the custom music folder on. Space on the focused box
        // toggles it, so it is pressed only when the box is off.
        auto *box = form->findChild<QGroupBox *>(QStringLiteral("MusicFolderPathExpander"));
        if (!box->isChecked())
            PlayerHarness::PressKey(box, Qt::Key_Space);
        PlayerHarness::Click(Need(QStringLiteral("BrowseMusicFolderPathButton")));
        // The picker is the form's own MusicFolderDialog, which is null until the browse button
        // creates it; the check covers both null and hidden.
        NeedThat(
            QStringLiteral("MusicFolderDialog shown"),
            [&] { return form->MusicFolderDialog() && form->MusicFolderDialog()->isVisible(); }, 5s);
        return form;
    };
    Shoot(QStringLiteral("settings-window"), QStringLiteral("The settings window"), [&] {
        // Esc closes a playlist pop-up that may still be open from the file-drop-free shots
        // before, so it does not cover the settings window.
        if (QWidget *popup = Find(QStringLiteral("PlaylistPopup")); popup && popup->isVisible())
            PlayerHarness::PressKey(popup, Qt::Key_Escape);
        open();
    });
    Shoot(QStringLiteral("settings-language-switched"),
        QStringLiteral("The other language chosen: both windows re-worded at once"), [&] {
            TSettingsForm *form = open();
            QRadioButton *other = nullptr;
            // Takes the last radio that is not checked; with two languages, that is simply the one
            // not in use.
            for (QRadioButton *radio : form->LocalizationRadioButtons())
                if (!radio->isChecked())
                    other = radio;
            if (!other)
                throw EMissing {QStringLiteral("a second language")};
            PlayerHarness::Click(other);
            NeedThat(
                QStringLiteral("the language switched"), [&] { return other->isChecked(); }, 2s);
        });
    // Cancel puts the run's language back.
    if (QWidget *form = ShownWindow(QStringLiteral("SettingsForm")))
        PlayerHarness::Click(form->findChild<QWidget *>(QStringLiteral("CancelButton")));
    Shoot(QStringLiteral("settings-notices-off"),
        QStringLiteral("The track notices switched off, the default music folder greyed, the version and the last "
                       "check beside Check for updates"),
        [&] {
            TSettingsForm *form = open();
            auto *box = form->findChild<QGroupBox *>(QStringLiteral("MusicFolderPathExpander"));
            // Switching the custom folder off greys the default folder's field; the notices
            // checkbox is then unchecked if it is on.
            if (box->isChecked())
                PlayerHarness::PressKey(box, Qt::Key_Space);
            auto *notices = qobject_cast<QAbstractButton *>(Need(QStringLiteral("TrackNotificationsCheckBox")));
            if (notices->isChecked())
                PlayerHarness::Click(notices);
        });
    // Cancel drops these changes, so the notices and the custom folder go back to how the run set
    // them.
    if (QWidget *form = ShownWindow(QStringLiteral("SettingsForm")))
        PlayerHarness::Click(form->findChild<QWidget *>(QStringLiteral("CancelButton")));
    Shoot(QStringLiteral("settings-folder-refused"), QStringLiteral("A music folder that cannot be written, refused"),
        [&] {
            TSettingsForm *form = openPicker();
            // /proc is chosen as a folder that cannot be written; accept then runs directly on the
            // dialog, and the player must refuse with its message window.
            form->MusicFolderDialog()->selectFile(QStringLiteral("/proc"));
            QMetaObject::invokeMethod(form->MusicFolderDialog(), &QDialog::accept);
            NeedWindow(QStringLiteral("MusicFolderNotWritableMessage"));
            PlayerHarness::Pass(200ms);
        });
    // Closes the refusal and then cancels the form, so the next openPicker starts from a fresh
    // settings window.
    if (QWidget *message = ShownWindow(QStringLiteral("MusicFolderNotWritableMessage")))
        message->close();
    if (QWidget *form = ShownWindow(QStringLiteral("SettingsForm")))
        PlayerHarness::Click(form->findChild<QWidget *>(QStringLiteral("CancelButton")));
    Shoot(QStringLiteral("settings-folder-picker"), QStringLiteral("The music folder's picker"), [&] {
        TSettingsForm *form = openPicker();
        // The run's music folder, chosen in the listing of the folder that holds it.
        const QFileInfo music(FMusicFolder);
        form->MusicFolderDialog()->setDirectory(music.absolutePath());
        // Gives the dialog time to list the folder before the name is typed.
        PlayerHarness::Pass(300ms); // the folder's listing
        // Its name typed into the name box, as a user picks it.
        QWidget *name = form->MusicFolderDialog()->findChild<QWidget *>(QStringLiteral("fileNameEdit"));
        if (!name)
            throw EMissing {QStringLiteral("the folder dialog's name box")};
        // The name is typed key by key, as a user would enter it, and the dialog is left open for
        // the next shot.
        PlayerHarness::Type(name, music.fileName());
    });
    // Builds on the picker left open by settings-folder-picker; when that shot was skipped the
    // dialog is missing and this is noted.
    Shoot(QStringLiteral("settings-folder-picked"), QStringLiteral("The folder the picker gave, stored"), [&] {
        TSettingsForm *form = open();
        QFileDialog *dialog = form->MusicFolderDialog();
        if (!dialog || !dialog->isVisible())
            throw EMissing {QStringLiteral("MusicFolderDialog")};
        // Accepting takes the typed name, which is the run's own music folder, so the stored path
        // stays where downloads are expected.
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
        NeedThat(
            QStringLiteral("the picked folder shown"), [&] { return !dialog->isVisible(); }, 2s);
    });
    // Apply keeps the folder just picked, unlike the Cancel used after the earlier settings shots.
    if (QWidget *form = ShownWindow(QStringLiteral("SettingsForm")))
        PlayerHarness::Click(form->findChild<QWidget *>(QStringLiteral("ApplyButton")));
}

// The settings window's "Check for updates" against the stand-in's update
// host: a newer version offered, the program's own, and no update file.
void TShooter::TakeUpdateCheck()
{
    // The player's update host comes from this variable; each check appends its own path, and the
    // plain host is put back after the three checks.
    const QByteArray host = qgetenv("MARVANE_UPDATE_URL");
    const auto check = [&](const QString &Answer, const QString &Shown) {
        // The host plus the given path becomes the address; for example "/equal" on the host asks
        // for a version equal to the program's own.
        qputenv("MARVANE_UPDATE_URL", host + Answer.toUtf8());
        if (!ShownWindow(QStringLiteral("SettingsForm")))
            PlayerHarness::Click(Part(QStringLiteral("WindowBorder"), QStringLiteral("settings")));
        // Clicks the settings window's update button, opening that window first when it is closed.
        PlayerHarness::Click(
            NeedWindow(QStringLiteral("SettingsForm"))->findChild<QWidget *>(QStringLiteral("UpdateButton")));
        // Waits for the window that this answer should bring, by its object name, then 200 ms for
        // it to paint.
        NeedWindow(Shown);
        PlayerHarness::Pass(200ms);
    };
    const auto close = [](const QString &Name) {
        if (QWidget *window = ShownWindow(Name))
            window->close();
    };
    Shoot(QStringLiteral("update-dialog"), QStringLiteral("Check for updates: a newer version with its features"),
        [&] { check(QStringLiteral("/newer"), QStringLiteral("UpdateDialog")); });
    // Each result window is closed before the next check, so the next NeedWindow cannot match a
    // window left from the check before.
    close(QStringLiteral("UpdateDialog"));
    Shoot(QStringLiteral("update-no-new-versions"), QStringLiteral("Check for updates: nothing newer"),
        [&] { check(QStringLiteral("/equal"), QStringLiteral("UpdateNoNewVersionsMessage")); });
    close(QStringLiteral("UpdateNoNewVersionsMessage"));
    Shoot(QStringLiteral("update-check-failed"), QStringLiteral("Check for updates: no update file came back"),
        [&] { check(QStringLiteral("/garbage"), QStringLiteral("UpdateCheckFailedMessage")); });
    close(QStringLiteral("UpdateCheckFailedMessage"));
    // Restores the variable exactly as it was read at the start.
    qputenv("MARVANE_UPDATE_URL", host);
}

// Audio files from the desktop dragged over the window (its drop highlight),
// then dropped: they play as a list of their own, shown in the pop-up.
void TShooter::TakeFileDrop()
{
    // Closes the settings window so the drag and drop reach the main window alone.
    if (QWidget *settings = ShownWindow(QStringLiteral("SettingsForm")))
        settings->close();
    // Outlives both shots; files() fills it again each time, so either shot works on its own when
    // the other is filtered out.
    QMimeData dragged;
    const auto files = [&] {
        Needs(FDownloadStarted, QStringLiteral("a download started"));
        // Any finished .mp3 download in the music folder serves as the audio for all three copies.
        const QFileInfoList saved = QDir(FMusicFolder).entryInfoList({QStringLiteral("*.mp3")}, QDir::Files);
        if (saved.isEmpty())
            throw EMissing {QStringLiteral("a finished download to copy")};
        QList<QUrl> urls;
        for (const QString &name : {QStringLiteral("Ambient Trio - Morning Light.mp3"),
                 QStringLiteral("Ambient Trio - Slow River.mp3"), QStringLiteral("Field Notes - Rain on Glass.mp3")}) {
            const QString path = FDropFolder.filePath(name);
            // A copy made by the first shot is reused by the second; the temporary folder, and the
            // copies with it, go when the shooter is destroyed.
            if (!QFileInfo::exists(path))
                QFile::copy(saved.front().filePath(), path);
            urls << QUrl::fromLocalFile(path);
        }
        dragged.setUrls(urls);
    };
    const auto main = [] {
        auto *form = Find<TMainForm>(QStringLiteral("MainForm"));
        if (!form)
            throw EMissing {QStringLiteral("MainForm")};
        return form;
    };
    Shoot(QStringLiteral("drop-highlight"), QStringLiteral("Audio files dragged over the window: the drop highlight"),
        [&] {
            files();
            // A drag entering at the centre of the main window, offering a copy with the left
            // button held.
            QDragEnterEvent enter(main()->rect().center(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(main(), &enter);
            NeedThat(
                QStringLiteral("DropHighlight shown"), [] { return Shown(QStringLiteral("DropHighlight")); }, 2s);
        });
    Shoot(QStringLiteral("local-playlist-popup"),
        QStringLiteral("The dropped files playing as a list of their own in the pop-up"), [&] {
            files();
            // Dropping the same three URLs at the same point is expected to start them as a
            // playlist of their own.
            QDropEvent drop(QPointF(main()->rect().center()), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(main(), &drop);
            NeedThat(QStringLiteral("the first dropped file playing"), [] {
                // The first file is playing and the playlist holds exactly the three dropped
                // files.
                return AudioPlayer->State() == TAudioPlayerState::psPlaying && AudioPlayer->CurrentPlaylistIndex() == 0
                    && AudioPlayer->Playlist()->Count() == 3;
            });
            PlayerHarness::Click(Part(QStringLiteral("PlayerControlsPanel"), QStringLiteral("playlistbutton")));
            NeedThat(
                QStringLiteral("PlaylistPopup shown"), [] { return Shown(QStringLiteral("PlaylistPopup")); }, 5s);
            PlayerHarness::Pass(300ms); // its opening
        });
}

// Types into a field of the overlays, replacing what it holds.
void Fill(const QString &Edit, const QString &Text)
{
    // Clicks the field, empties it, then types the text key by key, so the overlay sees the same
    // typing a user makes.
    auto *edit = qobject_cast<QLineEdit *>(Need(Edit));
    PlayerHarness::Click(edit);
    edit->clear();
    PlayerHarness::Type(edit, Text);
}

// The tooltip follows the pointer itself, not the events a hover sends.
void PointAt(QWidget *Control)
{
    // Makes the window active, which the tooltip needs, before the hover events are sent.
    Control->window()->activateWindow();
    PlayerHarness::Hover(Control);
    // Moves the real pointer to the control's centre, because the tooltip reads the pointer's
    // position, not the events' positions.
    QCursor::setPos(Control->mapToGlobal(Control->rect().center()));
    // Gives the tooltip's delay time to pass.
    PlayerHarness::Pass(700ms);
}

void LogIn(const QString &Login, const QString &Password)
{
    // Fills login and password with Fill, then clicks the overlay's button; it does not wait for
    // the answer.
    Fill(QStringLiteral("AuthPanelLoginEdit"), Login);
    Fill(QStringLiteral("AuthPanelPasswordEdit"), Password);
    PlayerHarness::Click(Need(QStringLiteral("AuthPanelButton")));
}

void LogOut()
{
    // Clicks the title's logout button, then waits up to 20 seconds for the login field of the
    // sign-in overlay.
    PlayerHarness::Click(Need(QStringLiteral("logouttitlebutton")));
    NeedThat(QStringLiteral("the sign-in overlay"), [] { return Shown(QStringLiteral("AuthPanelLoginEdit")); });
}

void TShooter::TakeAccount()
{
    // The scroll box around the sign-in and sign-up tabs; it shows while the profile is not signed
    // in.
    const QString overlay = QStringLiteral("AuthSignupTabControlSurfaceScrollBox");
    Shoot(QStringLiteral("account-login"), QStringLiteral("A fresh profile: the login overlay"),
        [&] { NeedThat(QStringLiteral("the sign-in overlay"), [&] { return Shown(overlay); }); });
    Shoot(QStringLiteral("account-login-settings"),
        QStringLiteral("The settings window opened over the sign-in overlay (the language before signing in)"), [&] {
            NeedThat(QStringLiteral("the sign-in overlay"), [&] { return Shown(overlay); });
            PlayerHarness::Click(Part(QStringLiteral("WindowBorder"), QStringLiteral("settings")));
            NeedWindow(QStringLiteral("SettingsForm"));
        });
    if (QWidget *form = ShownWindow(QStringLiteral("SettingsForm")))
        PlayerHarness::Click(form->findChild<QWidget *>(QStringLiteral("CancelButton")));
    Shoot(QStringLiteral("account-password-shown"),
        QStringLiteral("The password shown by its button, and the Caps Lock note under it"), [&] {
            // The password field is filled, then its show button is clicked to reveal the text.
            Fill(QStringLiteral("AuthPanelPasswordEdit"), QStringLiteral("Not-The-Password"));
            PlayerHarness::Click(Need(QStringLiteral("AuthPanelPasswordEditShowButton")));
            // What X11 reports with Caps Lock on: the lock bit on a key.
            QWidget *edit = Need(QStringLiteral("AuthPanelPasswordEdit"));
            // Without a window manager nothing makes the window active.
            QApplication::setActiveWindow(edit->window());
            // The key below goes straight to the field, which holds focus.
            edit->setFocus(Qt::OtherFocusReason);
            // A Shift press with native scan code 0, native key 0 and native modifiers 0x2; the
            // Caps Lock note must appear from that alone.
            QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 0, 0, 0x2);
            QApplication::sendEvent(edit, &shift);
            NeedThat(QStringLiteral("the Caps Lock note"),
                [] { return Shown(QStringLiteral("AuthPanelPasswordCapsLockNote")); });
        });
    // Hides the password again after the shot, if it is still shown, so the login shots after it
    // type into a masked field.
    if (auto *shown = qobject_cast<QAbstractButton *>(Find(QStringLiteral("AuthPanelPasswordEditShowButton")));
        shown && shown->isChecked())
        PlayerHarness::Click(shown);
    Shoot(QStringLiteral("account-wrong-password"), QStringLiteral("A wrong password"), [&] {
        // The account exists but the password is wrong; the overlay's error text is awaited.
        LogIn(QStringLiteral("plain@marvane.test"), QStringLiteral("not-the-password"));
        NeedThat(QStringLiteral("the login error"), [] { return Shown(QStringLiteral("AuthPanelErrorText")); });
    });
    Shoot(QStringLiteral("account-captcha"), QStringLiteral("The captcha account: its picture"), [&] {
        // This account's sign-in asks for a captcha, so its picture must appear.
        LogIn(QStringLiteral("captcha@marvane.test"), QStringLiteral("captcha-pass"));
        NeedThat(QStringLiteral("the captcha overlay"), [] { return Shown(QStringLiteral("CaptchaPanelImage")); });
    });
    Shoot(QStringLiteral("account-signed-in"),
        QStringLiteral("Signed in: the user's name in the title, the logout button after it"), [&] {
            // Answers the captcha left open by the previous shot; signing in should end with the
            // logout button and a filled My Music.
            Fill(QStringLiteral("CaptchaPanelEdit"), QStringLiteral("38516"));
            PlayerHarness::Click(Need(QStringLiteral("CaptchaPanelEnterButton")));
            NeedThat(QStringLiteral("the logout button"), [] { return Shown(QStringLiteral("logouttitlebutton")); });
            NeedThat(QStringLiteral("My Music"), [] { return HasRows(QStringLiteral("VKUserAudioListBox")); });
        });
    Shoot(QStringLiteral("account-tooltip-edge"), QStringLiteral("A tooltip at the window's right edge"), [&] {
        // Need returns the visible "settings" widget, which is the one in the main window's title.
        PointAt(Need(QStringLiteral("settings")));
        NeedThat(
            QStringLiteral("TooltipPanel shown"), [] { return Shown(QStringLiteral("TooltipPanel")); }, 3s);
    });
    Shoot(QStringLiteral("account-tooltip-row"), QStringLiteral("A tooltip over a row's download button"), [&] {
        // The first row of My Music; it is hovered so its buttons show, then the pointer is put on
        // its download button.
        TDynamicListPanel *row = Row(QStringLiteral("VKUserAudioListBox"), 0);
        PlayerHarness::Hover(row, QPoint(row->width() / 3, row->height() / 2));
        PointAt(RowButton(row, QStringLiteral("downloadButtonstyle")));
        NeedThat(
            QStringLiteral("TooltipPanel shown"), [] { return Shown(QStringLiteral("TooltipPanel")); }, 3s);
    });
    // Signing out brings the sign-in overlay back for the two-step account.
    Shoot(QStringLiteral("account-logged-out"), QStringLiteral("After logout: the overlay again"), [&] { LogOut(); });
    Shoot(QStringLiteral("account-two-step"), QStringLiteral("The two-step account: a wrong code"), [&] {
        LogIn(QStringLiteral("twostep@marvane.test"), QStringLiteral("twostep-pass"));
        NeedThat(QStringLiteral("the two-step page"), [] { return Shown(QStringLiteral("AuthVerifyCodeEdit")); });
        // A wrong code first; the next shot types the right one on the same page.
        Fill(QStringLiteral("AuthVerifyCodeEdit"), QStringLiteral("000000"));
        PlayerHarness::Click(Need(QStringLiteral("AuthVerifyButton")));
        NeedThat(QStringLiteral("the code error"), [] { return Shown(QStringLiteral("AuthVerifyErrorText")); });
    });
    Shoot(QStringLiteral("account-two-step-signed-in"), QStringLiteral("The two-step account: the right code"), [&] {
        Fill(QStringLiteral("AuthVerifyCodeEdit"), QStringLiteral("123456"));
        PlayerHarness::Click(Need(QStringLiteral("AuthVerifyButton")));
        NeedThat(QStringLiteral("the logout button"), [] { return Shown(QStringLiteral("logouttitlebutton")); });
    });
    TakeSignup();
}

void TShooter::TakeSignup()
{
    // Builds a predicate for a status label: shown and with text. The returned lambda copies the
    // name's pointer, which points to a string literal, so it stays valid.
    const auto words = [](const char *Panel) {
        return [Panel] {
            QWidget *text = Find(QString::fromLatin1(Panel));
            return text && text->isVisible() && !qobject_cast<QLabel *>(text)->text().isEmpty();
        };
    };
    Shoot(QStringLiteral("signup-marks"),
        QStringLiteral("Sign-up: a used phone, a 5-character password, mismatched passwords"), [&] {
            // Signs out of the two-step account first, since the sign-up tab is on the sign-in
            // overlay.
            LogOut();
            PlayerHarness::Click(Need(QStringLiteral("AuthSignupSignupTabButton")));
            Fill(QStringLiteral("SignupPanelFirstNameEdit"), QStringLiteral("Nina"));
            Fill(QStringLiteral("SignupPanelLastNameEdit"), QStringLiteral("Orlova"));
            Fill(QStringLiteral("SignupPanelPhoneEdit"), QStringLiteral("+79990000001"));
            Fill(QStringLiteral("SignupPanelPasswordEdit"), QStringLiteral("12345"));
            Fill(QStringLiteral("SignupPanelPasswordConfirmationEdit"), QStringLiteral("12346"));
            // Waits for the phone's status text, which comes only once the phone has been checked.
            NeedThat(QStringLiteral("the phone's mark"), words("SignupPanelPhoneStatusText"));
        });
    Shoot(QStringLiteral("signup-marks-ok"), QStringLiteral("Sign-up: every field accepted"), [&] {
        // Replaces each field that was refused with a value meant to be accepted.
        Fill(QStringLiteral("SignupPanelPhoneEdit"), QStringLiteral("+79990004343"));
        Fill(QStringLiteral("SignupPanelPasswordEdit"), QStringLiteral("secret-pass"));
        Fill(QStringLiteral("SignupPanelPasswordConfirmationEdit"), QStringLiteral("secret-pass"));
        NeedThat(QStringLiteral("the phone accepted"), [] {
            auto *text = Find<QLabel>(QStringLiteral("SignupPanelPhoneStatusText"));
            // The status label counts as accepted only when its style lookup is the "ok" style,
            // since text alone is shown for both outcomes.
            return text && text->isVisible() && text->property("styleLookup").toString() == u"fieldstatusoktextstyle";
        });
    });
    Shoot(QStringLiteral("signup-confirm"), QStringLiteral("The confirmation page"), [&] {
        // Submits the accepted form; the confirmation page is recognised by its code field.
        PlayerHarness::Click(Need(QStringLiteral("SignupPanelButton")));
        NeedThat(
            QStringLiteral("the confirmation page"), [] { return Shown(QStringLiteral("ConfirmPanelAuthCodeEdit")); });
    });
    Shoot(QStringLiteral("signup-code-by-call"), QStringLiteral("The code again, by a call"), [&] {
        // Picks a call as the way to repeat the code, then asks for it again.
        PlayerHarness::Click(Need(QStringLiteral("ConfirmPanelRepeatTypeCallRadioButton")));
        PlayerHarness::Click(Need(QStringLiteral("ConfirmPanelRepeatCodeButton")));
        // Counts the request as answered once the repeat button is enabled again.
        NeedThat(QStringLiteral("the request answered"),
            [] { return Find(QStringLiteral("ConfirmPanelRepeatCodeButton"))->isEnabled(); });
    });
    Shoot(
        QStringLiteral("signup-success"), QStringLiteral("The account created: Log In with the phone and a note"), [&] {
            // Enters the confirmation code; success is shown as a note on the sign-in overlay.
            Fill(QStringLiteral("ConfirmPanelAuthCodeEdit"), QStringLiteral("24680"));
            PlayerHarness::Click(Need(QStringLiteral("ConfirmPanelConfirmButton")));
            NeedThat(QStringLiteral("the note of success"), [] { return Shown(QStringLiteral("AuthPanelNoteText")); });
        });
}

// The metadata views of the main window.
TMetaDataViewsManager &MetaDataViews()
{
    // Throws EMissing when there is no main window or it has no metadata views, so each shot below
    // notes that instead of failing.
    auto *window = qobject_cast<TMainForm *>(Find(QStringLiteral("MainForm")));
    if (!window || !window->MetaDataViews())
        throw EMissing {QStringLiteral("the metadata views")};
    return *window->MetaDataViews();
}

// Takes the stand-in's Last.fm service down or brings it back.
void SetLastFMUp(bool Up)
{
    // Posts an empty body to the service's address plus "/standin/up" or "/standin/down" and
    // blocks in a local loop until the reply finishes.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(QNetworkRequest(QUrl(qEnvironmentVariable("MARVANE_LASTFM_URL")
                                            + (Up ? QStringLiteral("/standin/up") : QStringLiteral("/standin/down")))),
        QByteArray());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const bool done = reply->error() == QNetworkReply::NoError;
    // The reply is deleted before the manager on the stack goes away; an error answer throws
    // EMissing.
    delete reply;
    if (!done)
        throw EMissing {QStringLiteral("the stand-in's Last.fm switch")};
}

void TShooter::TakeMetaDataPages()
{
    // Sets the text in one go, without key events. Unlike search-typing, this requires
    // SearchEditControl to be a line edit itself.
    const auto typeQuery = [](const QString &Text) {
        auto *edit = qobject_cast<QLineEdit *>(Need(QStringLiteral("SearchEditControl")));
        if (!edit)
            throw EMissing {QStringLiteral("the search box's text field")};
        edit->setText(Text);
    };
    const QString artistResults = QStringLiteral("ArtistSearchTabItemListBox");

    Shoot(QStringLiteral("meta-empty-query"), QStringLiteral("Artist search without a query"), [&] {
        // The failed download's note would cover the pages.
        if (QWidget *note = Find(QStringLiteral("WindowNote")))
            note->hide();
        ShowTab(QStringLiteral("SearchTabButton"), QStringLiteral("SearchAudioTabItem"));
        // An empty query, then the artist search button, should show the artist tab with nothing
        // searched yet.
        typeQuery(QString());
        PlayerHarness::Click(Need(QStringLiteral("SearchArtistButton")));
        NeedThat(QStringLiteral("ArtistSearchTabItem"),
            [] { return Find(QStringLiteral("ArtistSearchTabItem"))->isVisible(); });
    });

    Shoot(QStringLiteral("meta-artist-results"), QStringLiteral("Artist results with their pictures"), [&] {
        // A one-letter query, so the artist search returns results with their pictures.
        typeQuery(QStringLiteral("о"));
        NeedThat(QStringLiteral("artist results"), [] { return MetaDataViews().ArtistSearchData().IsComplete(); });
    });

    Shoot(QStringLiteral("meta-artist-page"),
        QStringLiteral("An artist page: biography, picture, top albums, top tracks (one not found), similar artists"),
        [&] {
            // Opens the first artist found; the page counts as loaded when its picture is no
            // longer loading and its albums, similar artists and matched top tracks are all in.
            PlayerHarness::Click(Rows(artistResults).at(0));
            TArtistData &artist = MetaDataViews().ArtistData();
            NeedThat(QStringLiteral("the artist page loaded"), [&] {
                return artist.State() == mdsLoaded && artist.ImageData().State() != mdsLoading
                    && artist.TopAlbumsData().IsComplete() && artist.SimilarArtistsData().IsComplete()
                    && artist.TopTracksData().IsMatched();
            });
        });

    Shoot(QStringLiteral("meta-artist-sections"),
        QStringLiteral("The artist page scrolled: top tracks, one not found, and similar artists"), [&] {
            // Scrolls the artist page to its end, where the top tracks and similar artists sit.
            QScrollArea *page = MetaDataViews().ArtistDataView()->ContentScrollBox();
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        });

    Shoot(QStringLiteral("meta-album-page"), QStringLiteral("An album page: its listing and the artist's other albums"),
        [&] {
            // The second: the stand-in's "Best" album, with a listing of several tracks.
            const auto &albums = MetaDataViews().ArtistDataView()->TopAlbumsView()->Items();
            // At least two top albums are needed, and the second one's control must be visible.
            if (albums.size() < 2 || !albums[1]->Control()->isVisible())
                throw EMissing {QStringLiteral("a second top album")};
            QWidget *bestAlbum = albums[1]->Control();
            PlayerHarness::Click(bestAlbum);
            TAlbumData &album = MetaDataViews().AlbumData();
            // The album's cover counts as done once it is not loading, whether it arrived or
            // failed.
            NeedThat(QStringLiteral("the album page loaded"), [&] {
                return album.State() == mdsLoaded && album.CoverImageData().State() != mdsLoading
                    && album.RelatedAlbumsData().IsComplete() && album.AlbumTracksData().IsMatched();
            });
        });

    Shoot(QStringLiteral("meta-album-sections"), QStringLiteral("The album page scrolled: its other albums"), [&] {
        QScrollArea *page = MetaDataViews().AlbumDataView()->ContentScrollBox();
        // Scrolls the album page to its end, where the other albums are.
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    });

    Shoot(QStringLiteral("meta-history"),
        QStringLiteral("Back from the album to its artist, where it was scrolled: Back and Forward both lit"), [&] {
            // Back returns from the album to the artist page, where it was scrolled, so the next
            // shots work on that page.
            MetaDataViews().Back();
            NeedThat(QStringLiteral("the artist page"), [] { return MetaDataViews().ActiveTab() == atArtist; });
        });

    Shoot(QStringLiteral("meta-focused-picture"), QStringLiteral("A top album reached by the keyboard"), [&] {
        const auto &albums = MetaDataViews().ArtistDataView()->TopAlbumsView()->Items();
        if (albums.size() < 2 || !albums[1]->Control()->isVisible())
            throw EMissing {QStringLiteral("a second top album")};
        // Brings the second album into view, then focuses it with a tab reason so it shows as
        // reached by the keyboard.
        MetaDataViews().ArtistDataView()->ContentScrollBox()->ensureWidgetVisible(albums[1]->Control());
        albums[1]->Control()->setFocus(Qt::TabFocusReason);
    });

    Shoot(QStringLiteral("meta-bio-folded"), QStringLiteral("A long biography folded to a few lines, with More"), [&] {
        // The stand-in's second artist writes at length.
        MetaDataViews().SetArtist(QStringLiteral("Полярная Станция"));
        NeedThat(QStringLiteral("the biography folded"), [] {
            TArtistDataView &page = *MetaDataViews().ArtistDataView();
            // The page must be loaded and its fold button shown, which happens only when the
            // biography is long enough to fold.
            return MetaDataViews().ArtistData().State() == mdsLoaded && page.BioFoldButton()->isVisible();
        });
        // Scrolls to the top so the folded biography is in the picture.
        MetaDataViews().ArtistDataView()->ContentScrollBox()->verticalScrollBar()->setValue(0);
    });

    Shoot(QStringLiteral("meta-bio-unfolded"), QStringLiteral("The long biography unfolded, with Less"),
        [&] { PlayerHarness::Click(MetaDataViews().ArtistDataView()->BioFoldButton()); });

    Shoot(QStringLiteral("meta-request-failed"),
        QStringLiteral("An artist page when Last.fm is down: Retry on the veil and on each section"), [&] {
            // The service is taken down before asking for an artist not loaded before, so the
            // requests fail rather than coming from what is already held.
            SetLastFMUp(false);
            MetaDataViews().SetArtist(QStringLiteral("Стеклянный Город"));
            // Every section of the page has failed too.
            NeedThat(QStringLiteral("the page failed"), [] {
                TArtistData &artist = MetaDataViews().ArtistData();
                return artist.State() == mdsRequestFailed && artist.TopAlbumsData().State() == mdsRequestFailed
                    && artist.TopTracksData().State() == mdsRequestFailed;
            });
        });

    Shoot(QStringLiteral("meta-retried"), QStringLiteral("Retry pressed once Last.fm is back"), [&] {
        // Brings the service back, then presses the page veil's Retry button; the whole page and
        // its sections must load.
        SetLastFMUp(true);
        PlayerHarness::Click(MetaDataViews().ArtistDataView()->ContentCover()->RetryButton());
        TArtistData &artist = MetaDataViews().ArtistData();
        NeedThat(QStringLiteral("the page loaded"), [&] {
            return artist.State() == mdsLoaded && artist.TopAlbumsData().IsComplete()
                && artist.TopTracksData().IsMatched();
        });
    });
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    // Decodes each argument from the local 8-bit encoding.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The output folder is the first argument after the program's name; it is empty when none is
    // given.
    const QString folder = arguments.value(1);
    // Flags are found by position anywhere in the list, and each takes the next argument as its
    // value; a flag given last has an empty value.
    const int lang = arguments.indexOf(QStringLiteral("--lang")), music = arguments.indexOf(QStringLiteral("--music"));
    const int only = arguments.indexOf(QStringLiteral("--only"));
    if (folder.isEmpty() || lang < 0 || music < 0) {
        std::fprintf(
            stderr, "usage: marvane-screens OUT_DIR --lang en|ru --music DIR [--only PREFIXES] [--scene account]\n");
        // Exits with code 2, after the usage line, when the folder, --lang or --music is missing.
        return 2;
    }
    // Creates the output folder and any parents it needs.
    QDir().mkpath(folder);
    // Before the texts are chosen: the language, and downloads into a folder of this run.
    auto *settings = GetInstance<TQelmSettings>();
    settings->SetLang(arguments.value(lang + 1));
    settings->SetCustomMusicFolderFlag(true);
    // Stored as an absolute path with a trailing slash.
    settings->SetCustomMusicFolderPath(QDir(arguments.value(music + 1)).absolutePath() + u'/');
    // The shooter keeps the music folder as given on the command line; with no --only, its filter
    // is empty and every picture is taken.
    TShooter shooter(folder, arguments.value(music + 1), only < 0 ? QString() : arguments.value(only + 1));
    const int exitCode = PlayerHarness::Run(argc, argv, {}, [&] {
        // Without --scene, indexOf gives -1, so arguments.value(0), the program's own name, is
        // compared. That never equals "account", so the main scene is taken.
        shooter.Run(arguments.value(arguments.indexOf(QStringLiteral("--scene")) + 1) == u"account");
        // Quitting once the script returns ends the player's loop inside RunPlayer, and Run then
        // gives back its exit code.
        QCoreApplication::quit();
    });
    return exitCode;
}
