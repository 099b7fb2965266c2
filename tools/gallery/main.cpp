// marvane-gallery OUTPUT_FOLDER: renders every styled control and composite
// in each of its states, list rows and every animation frame, offscreen, as
// PNG files, and writes the list of them (gallery.txt: file, caption, notes)
// for the index page. Run it with QT_SCALE_FACTOR=2 for the 2x pictures.
#include "localization/TQelmLocalizationUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/StyledControlsUnit.h"
#include "ui/animations/TLoadingAnimationUnit.h"
#include "ui/animations/TVirtualAddTrackAnimationUnit.h"
#include "ui/lists/TKeyScrolledListBoxUnit.h"
#include "ui/tracklists/TLoadingIndicatorUnit.h"
#include "ui/tracklists/TPlaylistListBoxUnit.h"
#include "ui/wrappers/TArtistImageWrapperUnit.h"
#include "ui/wrappers/TLoadingProgressBarWrapperUnit.h"
#include "ui/wrappers/TMetaDataBlockExpanderWrapperUnit.h"
#include "ui/wrappers/TPlayerControlsPanelWrapperUnit.h"
#include "ui/wrappers/TPlaylistControlsPanelWrapperUnit.h"
#include "ui/wrappers/TSearchEditWrapperUnit.h"
#include "ui/wrappers/TTitleLabelWrapperUnit.h"
#include "ui/wrappers/TTooltipUnit.h"

#include "foundation/THierarchicalSingletonUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "tracks/records/QelmTypesUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The output folder, set once from argv[1] in main. Save joins it with each picture's file name,
// and main writes gallery.txt into it.
QString Folder;
// One tab-separated line per saved picture (file, caption, note), kept in the order the pictures
// were saved. main writes these after the sections run, including when an exception stopped them
// partway.
QStringList Entries;
// Counts captions whose size hint is wider than the button. Reporting one does not stop the run.
// At exit, a nonzero count turns exit code 0 into 3, but it never overrides 1 from an exception.
int Problems = 0;
// The time the shape-animation tick timer reads while AnimationFrames runs. Each frame sets it
// directly, so every picture shows a chosen moment instead of wall-clock time.
quint64 Clock = 0;

// The window everything is shown in: a plain dark page.
std::unique_ptr<QWidget> Page(int Width, int Height)
{
    // The page is returned as a unique_ptr. Children created with it as parent are deleted with it
    // when each block's page goes out of scope.
    auto page = std::make_unique<QWidget>();
    // WA_StyledBackground on the next line makes this plain QWidget paint the background that the
    // windowstyle lookup gives it.
    page->setProperty(StyleLookupProperty, QStringLiteral("windowstyle"));
    page->setAttribute(Qt::WA_StyledBackground);
    page->resize(Width, Height);
    page->show();
    // Making the page the active window lets the later setFocus calls (the focus state, focused
    // sliders and the search box) actually give focus inside it.
    QApplication::setActiveWindow(page.get());
    return page;
}

// Flushes pending events, grabs the widget with its children and writes Name.png into Folder. Name
// must be unique within a run: a repeated name overwrites the file and adds a second line to
// gallery.txt. An empty Note leaves the entry ending in a tab.
void Save(QWidget *What, const QString &Name, const QString &Caption, const QString &Note = QString())
{
    // Controls made after their page was shown wait for a show of their own.
    for (auto *child : What->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    // Pending show, polish and layout events run before the grab, so children are painted where
    // their layouts put them.
    QApplication::processEvents();
    const QString file = Name + QStringLiteral(".png");
    // grab renders at the widget's device pixel ratio, so with QT_SCALE_FACTOR=2 the PNG has twice
    // the pixels in each direction.
    What->grab().save(Folder + u'/' + file);
    Entries << file + u'\t' + Caption + u'\t' + Note;
}

// Reports a layout problem on stderr and counts it without throwing, so every remaining picture is
// still produced.
void Problem(const QString &Text)
{
    ++Problems;
    std::fprintf(stderr, "gallery: %s\n", Text.toUtf8().constData());
}

// The order here matches the States table. Buttons and Captions give the i-th button States[i], so
// a strip reads left to right as normal, hover, pressed, toggled, disabled, focus.
enum TState { stNormal, stHover, stPressed, stToggled, stDisabled, stFocus };
const std::pair<TState, const char *> States[] = {{stNormal, "normal"}, {stHover, "hover"}, {stPressed, "pressed"},
    {stToggled, "toggled"}, {stDisabled, "disabled"}, {stFocus, "focus"}};

// Sets every state flag so that only the requested one is on. For example, stPressed leaves the
// button down, not under the mouse, unchecked, enabled and unfocused.
void SetState(QAbstractButton *Button, TState State)
{
    // Hover is faked with the attribute because main parks the real cursor off screen.
    Button->setAttribute(Qt::WA_UnderMouse, State == stHover);
    Button->setDown(State == stPressed);
    // Checkability is only ever added, never removed. It must be set before setChecked, which has
    // no effect on a button that is not checkable.
    Button->setCheckable(Button->isCheckable() || State == stToggled);
    Button->setChecked(State == stToggled);
    Button->setEnabled(State != stDisabled);
    if (State == stFocus)
        Button->setFocus(Qt::TabFocusReason);
    else
        Button->clearFocus();
    // Unpolishing and polishing again makes the style apply its look anew after the flags change.
    Button->style()->unpolish(Button);
    Button->style()->polish(Button);
}

// Every button style in every state, one strip per style.
void Buttons()
{
    // Each lookup name becomes one strip of six tool buttons saved as button-<name>.
    const char *iconStyles[] = {"playButtonstyle", "pauseButtonstyle", "prevButtonstyle", "nextButtonstyle",
        "repeatButtonstyle", "shuffleButtonstyle", "playlistButtonstyle", "volumeButtonstyle", "volumeoffButtonstyle",
        "saveButtonstyle", "savedisabledButtonstyle", "addtrackblueButtonstyle", "addtrackbluedisButtonstyle",
        "playtrackButtonstyle", "pausetrackButtonstyle", "playminiButtonstyle", "pauseminiButtonstyle",
        "downloadButtonstyle", "openfileButtonstyle", "deleteButtonStyle", "addtrackButtonstyle", "deltrackButtonstyle",
        "addedtrackButtonstyle", "settingsButtonstyle", "logoutButtonstyle", "browsebuttonstyle", "expanderButtonstyle",
        "tagcloseButtonstyle"};
    for (const char *style : iconStyles) {
        // Six 44-pixel slots plus the 4-pixel margins on both sides: 6 × 44 + 8 = 272 pixels wide.
        auto page = Page(6 * 44 + 8, 44);
        auto *row = new QHBoxLayout(page.get());
        row->setContentsMargins(4, 4, 4, 4);
        QList<QToolButton *> buttons;
        for (int i = 0; i < 6; ++i) {
            auto *button = new QToolButton(page.get());
            button->setFocusPolicy(Qt::StrongFocus);
            SetStyleLookup(button, QString::fromLatin1(style));
            row->addWidget(button);
            buttons << button;
        }
        page->show();
        // States are applied only after all six buttons exist, so buttons[i] takes States[i].
        for (int i = 0; i < 6; ++i)
            SetState(buttons[i], States[i].first);
        Save(page.get(), QStringLiteral("button-") + QString::fromLatin1(style),
            QString::fromLatin1(style) + QStringLiteral(": normal, hover, pressed, toggled, disabled, focus"));
    }
}

// Text buttons with their captions in both languages, at the widths the
// window gives them.
void Captions(const QString &Language)
{
    struct TCaption
    {
        const char *Style;
        const char *Key;
        // The fixed width each button gets. The check below compares the caption's size hint
        // against it.
        int Width;
        bool Text;
    };
    // Several entries share a style with different keys. The file name joins language, style and
    // key, for example caption-en-enterbuttonstyle-APC_Button_Caption, so the pictures stay
    // distinct.
    const TCaption captions[] = {
        {"mymusicButtonstyle", "MTCB_MyMusicTabButton_Caption", 160, true},
        {"searchButtonstyle", "MTCB_SearchTabButton_Caption", 160, true},
        {"savedTracksbuttonstyle", "MTCB_LocalTabButton_Caption", 160, true},
        {"searchtrackButtonstyle", "SMTB_SearchTrackButton_Caption", 180, true},
        {"searchartistButtonstyle", "SMTB_SearchArtistButton_Caption", 180, true},
        {"searchalbumButtonstyle", "SMTB_SearchAlbumButton_Caption", 180, true},
        {"saveButtonstyle", "SaveTrackButton_Caption", 120, true},
        {"formtabbuttonstyle", "ASTB_AuthorizationTabButton_Caption", 130, true},
        {"formtabbuttonstyle", "ASTB_SignupTabButton_Caption", 130, true},
        {"enterbuttonstyle", "APC_Button_Caption", 180, true},
        {"enterbuttonstyle", "SPC_Button_Caption", 180, true},
        {"enterbuttonstyle", "CMVC_EnterButton_Caption", 180, true},
        {"updatebuttonstyle", "CancelButton_Caption", 130, true},
    };
    for (const auto &c : captions) {
        // Six buttons of Width plus 6 pixels each, plus margins. For Width 160 that is 6 × 166 + 8
        // = 1004 pixels.
        auto page = Page(6 * (c.Width + 6) + 8, 44);
        auto *row = new QHBoxLayout(page.get());
        row->setContentsMargins(4, 4, 4, 4);
        // Reads the global manager that main creates for this language. The text is looked up once
        // and shared by all six buttons.
        const QString text = LocalizationManager->getValue(QString::fromLatin1(c.Key));
        QList<QPushButton *> buttons;
        for (int i = 0; i < 6; ++i) {
            auto *button = new QPushButton(text, page.get());
            SetStyleLookup(button, QString::fromLatin1(c.Style));
            button->setFixedWidth(c.Width);
            row->addWidget(button);
            buttons << button;
        }
        page->show();
        for (int i = 0; i < 6; ++i)
            SetState(buttons[i], States[i].first);
        // Pending events run before the size hint is read, so the measurement is taken from the
        // buttons as they will be grabbed.
        QApplication::processEvents();
        QString note;
        // The caption must fit beside its icon and padding.
        if (buttons[0]->sizeHint().width() > c.Width) {
            // Only the normal-state button is measured, since all six share text and width. The
            // picture is still saved, with the note. A hint of 172 against 160 reports "KEY (ru)
            // needs 172 px of 160".
            note = QStringLiteral("caption does not fit");
            // The two-string arg fills %1 and %2. The following integer args then fill %3 and %4.
            Problem(QStringLiteral("%1 (%2) needs %3 px of %4")
                        .arg(QString::fromLatin1(c.Key), Language)
                        .arg(buttons[0]->sizeHint().width())
                        .arg(c.Width));
        }
        Save(page.get(),
            QStringLiteral("caption-%1-%2-%3").arg(Language, QString::fromLatin1(c.Style), QString::fromLatin1(c.Key)),
            QStringLiteral("%1 \"%2\" (%3, %4 px): all states")
                .arg(QString::fromLatin1(c.Style), text, Language)
                .arg(c.Width),
            note);
    }
}

// An artist-image source that starts no request: it returns id 0, ignores aborts and never calls
// the result callback. The wrapper therefore never receives an image.
class TNoArtistImages : public IArtistImageSource
{
public:
    quint32 StartArtistImageGetter(const QString &, TResultEvent) override { return 0; }
    void AbortArtistImageGetter(quint32) override { }
};

// Each composite lives in its own block, so its page and stack wrapper are gone before the next
// one is built. Pictures whose names lack the Language suffix are written on both passes under the
// same name, so the ru pass's file is the one left.
void Composites(const QString &Language)
{
    {
        auto page = Page(420, 44);
        auto *bar = new QWidget(page.get());
        bar->setGeometry(0, 0, 420, 44);
        SetStyleLookup(bar, QStringLiteral("controlPanelstyle"));
        // The wrapper is declared after the page and so is destroyed before it.
        TPlayerControlsPanelWrapper wrapper(page.get(), bar);
        wrapper.VolumeTrackBar()->setValue(65);
        // The states below build on each other. playerbar-muted still shows pause and repeat on,
        // and playerbar-disabled still shows everything set before it.
        Save(page.get(), QStringLiteral("playerbar-play"), QStringLiteral("Player bar, stopped, volume 65"));
        wrapper.SetPlayPauseButtonState(pbPause);
        wrapper.RepeatButton()->setChecked(true);
        wrapper.VolumeTrackBar()->setFocus();
        Save(page.get(), QStringLiteral("playerbar-pause"),
            QStringLiteral("Player bar, playing, repeat on, volume slider focused"));
        wrapper.SetMuteButtonState(mbMuted);
        wrapper.ShuffleButton()->setChecked(true);
        Save(page.get(), QStringLiteral("playerbar-muted"), QStringLiteral("Player bar, muted, shuffle on"));
        // Disabling the bar also disables every control inside it, giving one picture of the whole
        // panel disabled.
        bar->setEnabled(false);
        Save(page.get(), QStringLiteral("playerbar-disabled"), QStringLiteral("Player bar, disabled"));
    }
    {
        auto page = Page(300, 22);
        auto *line = new QWidget(page.get());
        line->setGeometry(4, 2, 292, 18);
        SetStyleLookup(line, QStringLiteral("titleLabelstyle"));
        TTitleLabelWrapper wrapper(page.get(), true, line);
        // The same line receives short, long, Cyrillic and markup text. The captions name what
        // each picture is meant to show.
        wrapper.SetText(QStringLiteral("Nina Simone"), QStringLiteral("Feeling Good"));
        Save(page.get(), QStringLiteral("title-short"), QStringLiteral("Title line"));
        wrapper.SetText(QStringLiteral("Земфира"), QStringLiteral("Хочешь? (Концертная запись, Лужники 2008)"));
        Save(page.get(), QStringLiteral("title-cropped-title"), QStringLiteral("Title line, long title fitted"));
        wrapper.SetText(
            QStringLiteral("The Orchestra of the Age of Enlightenment and Friends"), QStringLiteral("Symphony"));
        Save(page.get(), QStringLiteral("title-cropped-artist"),
            QStringLiteral("Title line, artist too long: no title"));
        // The strings hold HTML tags and an entity on purpose, so the picture shows how the
        // wrapper renders raw markup.
        wrapper.SetText(QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"a.png\"> &amp;"));
        Save(page.get(), QStringLiteral("title-markup"), QStringLiteral("Title line, markup shown as text"));
    }
    {
        auto page = Page(320, 16);
        auto *bar = new QProgressBar(page.get());
        bar->setGeometry(4, 2, 312, 12);
        SetStyleLookup(bar, QStringLiteral("loadingprogressbarstyle"));
        TLoadingProgressBarWrapper wrapper(page.get(), bar);
        // The first picture is taken straight after the wrapper is built, with nothing set on the
        // bar.
        Save(page.get(), QStringLiteral("seekbar-idle"), QStringLiteral("Seek bar, nothing playing"));
        bar->setEnabled(true);
        bar->setValue(70);
        wrapper.ShowTrackBar();
        // The range is set after ShowTrackBar. A value of 35 in 0–100 places the slider at 35
        // percent, over the 70 percent buffered bar.
        wrapper.TrackBar()->setRange(0, 100);
        wrapper.TrackBar()->setValue(35);
        Save(page.get(), QStringLiteral("seekbar-playing"), QStringLiteral("Seek bar, 70 % buffered, played to 35 %"));
        // Hover is faked here too, because the cursor is parked off screen.
        wrapper.TrackBar()->setAttribute(Qt::WA_UnderMouse, true);
        wrapper.TrackBar()->setFocus();
        Save(page.get(), QStringLiteral("seekbar-focus"), QStringLiteral("Seek bar, slider focused"));
        wrapper.HideTrackBar();
        wrapper.StartLoadingAnimation();
        for (int step = 0; step < 4; ++step) {
            // Instead of waiting on a timer, each frame jumps the loading animation to a fixed
            // time: 0, 225, 450 and 675.
            wrapper.LoadingAnimation()->setCurrentTime(step * 225);
            Save(page.get(), QStringLiteral("seekbar-connecting-%1").arg(step),
                QStringLiteral("Seek bar, connecting, frame %1").arg(step));
        }
        // The animation is stopped before the block ends and the bar and wrapper are destroyed.
        wrapper.StopLoadingAnimation();
    }
    {
        auto page = Page(380, 48);
        auto *panel = new QWidget(page.get());
        panel->setGeometry(0, 0, 380, 48);
        SetStyleLookup(panel, QStringLiteral("playlistcontrolPanelstyle"));
        TPlaylistControlsPanelWrapper wrapper(page.get(), panel, page.get());
        // Title, duration, play state, buffered value (80) and track position (40) are all set so
        // a single picture shows the playing panel.
        wrapper.TitleLabel()->SetText(QStringLiteral("Massive Attack"), QStringLiteral("Teardrop"));
        wrapper.DurationLabel()->setText(QStringLiteral("-03:12"));
        wrapper.SetPlayPauseButtonState(pbPause);
        wrapper.setProgressBarEnabled(true);
        wrapper.setProgressBarValue(80);
        wrapper.setProgressBarTrackBarVisible(true);
        wrapper.setProgressBarTrackBarValue(40);
        Save(page.get(), QStringLiteral("playlistpanel"), QStringLiteral("Playlist pop-up panel, playing"));
    }
    {
        auto page = Page(320, 140);
        auto *expander = new TExpander(page.get());
        expander->setGeometry(4, 4, 312, 132);
        expander->SetText(Language == u"ru" ? QStringLiteral("Биография") : QStringLiteral("Biography"));
        // The label is parented to the expander's content widget, so it is laid out and hidden
        // with that content.
        auto *text = new QLabel(expander->Content());
        // PlainText stops any markup in fetched biography text from being rendered.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setGeometry(8, 6, 296, 80);
        text->setText(QStringLiteral("A calm dark page of text; biographies come from the network and are "
                                     "shown as plain text."));
        TMetaDataBlockExpanderWrapper wrapper(page.get(), expander);
        wrapper.SetMode(mdemNormal);
        Save(page.get(), QStringLiteral("expander-open-") + Language, QStringLiteral("Section, open"));
        wrapper.StartLoadingAnimation();
        Save(page.get(), QStringLiteral("expander-loading-") + Language, QStringLiteral("Section, loading"));
        wrapper.StopLoadingAnimation();
        // The section is collapsed after the loading picture. The error picture that follows is
        // taken with it still collapsed.
        expander->SetIsExpanded(false);
        Save(page.get(), QStringLiteral("expander-closed-") + Language, QStringLiteral("Section, closed"));
        wrapper.SetMode(mdemError);
        Save(page.get(), QStringLiteral("expander-error-") + Language, QStringLiteral("Section, error"));
    }
    {
        auto page = Page(360, 130);
        // The tooltip widget gets no geometry here; wrapper.Show places it next to the given
        // button.
        auto *tooltip = new QWidget(page.get());
        SetStyleLookup(tooltip, QStringLiteral("tooltipstyle"));
        TTooltipControlWrapper wrapper(page.get(), tooltip);
        auto *middle = new QToolButton(page.get());
        SetStyleLookup(middle, QStringLiteral("downloadButtonstyle"));
        // The middle button leaves room above it. The top button ends at x 350 of the 360-pixel
        // page, leaving no room above and little to the right. The captions name the placement
        // expected in each case.
        middle->setGeometry(160, 80, 28, 28);
        auto *top = new QToolButton(page.get());
        SetStyleLookup(top, QStringLiteral("settingsButtonstyle"));
        top->setGeometry(322, 4, 28, 28);
        wrapper.Show(middle, LocalizationManager->getValue(QStringLiteral("ALCI_DownloadButton_Hint")));
        Save(page.get(), QStringLiteral("tooltip-above-") + Language, QStringLiteral("Tooltip above a row button"));
        wrapper.Show(top, LocalizationManager->getValue(QStringLiteral("SaveTrackButton_SavedTrack_Hint")));
        Save(page.get(), QStringLiteral("tooltip-below-") + Language,
            QStringLiteral("Tooltip below a control at the top right, kept inside"));
    }
    {
        auto page = Page(130, 130);
        auto *picture = new QWidget(page.get());
        picture->setGeometry(5, 5, 120, 120);
        SetStyleLookup(picture, QStringLiteral("artistimagestyle"));
        // Declared before the wrapper, so the source outlives the wrapper that holds it.
        TNoArtistImages images;
        TArtistImageWrapper wrapper(page.get(), picture, images);
        Save(page.get(), QStringLiteral("artistpicture-default"), QStringLiteral("Artist picture, default"));
    }
    {
        auto page = Page(300, 40);
        auto *edit = new QLineEdit(page.get());
        edit->setGeometry(6, 6, 288, 28);
        SetStyleLookup(edit, QStringLiteral("searchEditstyle"));
        auto *indicator = new THorizontalLoadingAnimation(page.get());
        // The indicator sits inside the right end of the edit (x 264 to 288 of 6 to 294), over the
        // text area.
        indicator->setGeometry(264, 12, 24, 16);
        TSearchEditWrapper wrapper(page.get(), indicator, edit);
        Save(page.get(), QStringLiteral("search-placeholder-") + Language, QStringLiteral("Search box, empty"));
        wrapper.TaskStarted();
        edit->setText(QStringLiteral("Radiohead"));
        edit->setFocus();
        // A FocusIn with TabFocusReason is also sent straight to the edit, so its focus-in
        // handling has run before the grab.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &in);
        Save(page.get(), QStringLiteral("search-busy-") + Language, QStringLiteral("Search box, searching"));
        wrapper.TaskFinished();
        edit->setEnabled(false);
        Save(page.get(), QStringLiteral("search-disabled-") + Language, QStringLiteral("Search box, disabled"));
    }
    {
        auto page = Page(360, 30);
        auto *border = new QWidget(page.get());
        border->setGeometry(0, 0, 360, 30);
        SetStyleLookup(border, QStringLiteral("windowborderstyle"));
        // Requires the windowborderstyle lookup to give the widget a QLabel child named title. The
        // findChild result is dereferenced directly.
        border->findChild<QLabel *>(QStringLiteral("title"))
            ->setText(LocalizationManager->getValue(QStringLiteral("ProgramTitle")) + QStringLiteral(" 1.2 — user"));
        Save(page.get(), QStringLiteral("windowborder-") + Language, QStringLiteral("Window title bar"));
    }
    {
        auto page = Page(140, 150);
        auto *cover = new QWidget(page.get());
        cover->setGeometry(20, 6, 100, 140);
        SetStyleLookup(cover, QStringLiteral("coverimagePanelstyle"));
        // The cover lookup must provide children named contentimage, text and ErrorIndicatorPanel.
        // The error panel is hidden so that only the default picture and album name show.
        cover->findChild<QLabel *>(QStringLiteral("contentimage"))
            ->setPixmap(StyleBitmap(QStringLiteral("CoverImageDataViewDefaultBitmap")));
        cover->findChild<QLabel *>(QStringLiteral("text"))->setText(QStringLiteral("Mezzanine"));
        cover->findChild<QWidget *>(QStringLiteral("ErrorIndicatorPanel"))->hide();
        Save(page.get(), QStringLiteral("cover-default"), QStringLiteral("Album cover, default picture"));
    }
    {
        auto page = Page(360, 34);
        auto *row = new QHBoxLayout(page.get());
        row->setContentsMargins(4, 4, 4, 4);
        // Each tag's label shows the first six characters of its style name, for example taggen.
        // This requires a QLabel child named text.
        for (const char *style : {"taggenreButtonstyle", "tagartistButtonstyle", "tagalbumButtonstyle"}) {
            auto *tag = new QPushButton(page.get());
            SetStyleLookup(tag, QString::fromLatin1(style));
            tag->findChild<QLabel *>(QStringLiteral("text"))->setText(QString::fromLatin1(style).left(6));
            tag->setFixedSize(100, 24);
            row->addWidget(tag);
        }
        Save(page.get(), QStringLiteral("tags"), QStringLiteral("Navigation tags: genre, artist, album"));
    }
    {
        auto page = Page(200, 40);
        auto *row = new QHBoxLayout(page.get());
        for (const char *style : {"notfoundtrackPanelstyle", "errorindicatorPanelstyle", "FieldStatusOKPanelstyle",
                 "FieldStatusErrorPanelstyle", "VKLogoPanelStyle"}) {
            auto *panel = new QLabel(page.get());
            SetStyleLookup(panel, QString::fromLatin1(style));
            // Every indicator is 16 × 16 except the sign-in mark, which gets 28 × 28.
            panel->setFixedSize(QString::fromLatin1(style) == u"VKLogoPanelStyle" ? QSize(28, 28) : QSize(16, 16));
            row->addWidget(panel);
        }
        Save(page.get(), QStringLiteral("indicators"),
            QStringLiteral("Not found, error, field OK, field error, sign-in mark"));
    }
}

// A 32-pixel track row as the VK and Downloads lists paint it: background
// bitmap, play button, title, duration. (Those lists take their rows from the
// web client and the saved-tracks table; the playlist pop-up below shows the
// real rows.)
class TGalleryRow : public TKeyScrolledListPanel
{
public:
    // The play button and both labels are children of the row panel and are placed by
    // UpdateContent, except the play button, whose geometry is fixed here.
    explicit TGalleryRow(TDynamicListBox *AListBox) :
          TKeyScrolledListPanel(AListBox), FPlay(new TDynamicListButton(this)), FTitle(new TDynamicListLabel(this)),
          FDuration(new TDynamicListLabel(this))
    {
        // A 16-pixel button at y 8 centres in a 32-pixel row: 8 + 16 + 8 = 32.
        FPlay->setGeometry(8, 8, 16, 16);
        FPlay->setFocusPolicy(Qt::NoFocus);
        FDuration->setProperty(StyleLookupProperty, QStringLiteral("durationLabelstyle"));
    }
    // Shared by every row, which picks Titles[Index() % size]. It must be filled before any row
    // updates, because an empty list would make the modulo divide by zero. PlaylistRows also reads
    // it, so ListRows must run first.
    static inline QStringList Titles;
    // Index of the row drawn as playing. It takes precedence over the active row's background.
    static inline int Playing = 1;

    // Picks the background bitmap and button style from the row's index, then lays out the
    // duration at the right and the title in the space left of it.
    void UpdateContent() override
    {
        TKeyScrolledListPanel::UpdateContent();
        const bool playing = Index() == Playing;
        FBackground = StyleBitmap(playing                 ? QStringLiteral("playingitembackgroundbitmap")
                : Index() == ListBox()->ActiveItemIndex() ? QStringLiteral("activeitembackgroundbitmap")
                                                          : QStringLiteral("itembackgroundbitmap"));
        SetStyleLookup(
            FPlay, playing ? QStringLiteral("pausetrackButtonstyle") : QStringLiteral("playtrackButtonstyle"));
        // Non-playing rows show 4: followed by 10 + Index() padded to two characters. Row 3 shows
        // 4:13, and row 39 shows 4:49.
        FDuration->setText(playing ? QStringLiteral("-02:41") : QStringLiteral("4:%1").arg(10 + Index(), 2));
        FDuration->adjustSize();
        // The duration is right-aligned 10 pixels from the edge and centred vertically. It is
        // placed first because the title's width depends on its x.
        FDuration->move(width() - FDuration->width() - 10, (height() - FDuration->height()) / 2);
        // The title starts at x 34 and stops 10 pixels before the duration. If the duration sits
        // at x 360, the title is cropped to 316 pixels.
        FTitle->setText(FTitle->CropText(Titles.value(Index() % Titles.size()), FDuration->x() - 44));
        FTitle->adjustSize();
        FTitle->move(34, (height() - FTitle->height()) / 2);
    }

protected:
    // The background is drawn first, and the base class paints over it.
    void paintEvent(QPaintEvent *Event) override
    {
        QPainter painter(this);
        // The whole bitmap is stretched to the row's rectangle.
        painter.drawPixmap(rect(), FBackground, QRectF(FBackground.rect()).toRect());
        // The painter is ended before the base class paints, because a widget can have only one
        // active painter at a time.
        painter.end();
        TKeyScrolledListPanel::paintEvent(Event);
    }

private:
    TDynamicListButton *FPlay;
    TDynamicListLabel *FTitle;
    TDynamicListLabel *FDuration;
    // Chosen in UpdateContent and drawn in paintEvent.
    QPixmap FBackground;
};

void ListRows()
{
    // With six titles, row 3 gets the long title and row 4 the markup one, matching the caption's
    // active and hovered rows.
    TGalleryRow::Titles = {QStringLiteral("Portishead – Roads"), QStringLiteral("Massive Attack – Teardrop"),
        QStringLiteral("Кино – Звезда по имени Солнце"),
        QStringLiteral("A title far too long for its row, so it ends in an ellipsis, on and on"),
        QStringLiteral("<b>markup</b> & <img src=x> stays text"), QStringLiteral("Björk – Jóga")};
    auto page = Page(420, 200);
    auto *surface = new QWidget(page.get());
    // The surface takes 410 pixels and the scroll bar the last 10 of the 420-pixel page.
    surface->setGeometry(0, 0, 410, 200);
    SetStyleLookup(surface, QStringLiteral("listsurfacestyle"));
    surface->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QScrollBar(Qt::Vertical, page.get());
    bar->setGeometry(410, 0, 10, 200);
    // Rows are created as TGalleryRow panels. The list is declared after the page, so it is
    // destroyed before the page deletes the surface and scroll bar it uses.
    TKeyScrolledListBox list(page.get(), nullptr, PanelClassOf<TGalleryRow>(), bar, surface);
    list.SetItemHeight(32);
    list.Initialize();
    // 40 rows of 32 pixels make 1280 pixels of content over a 200-pixel view, so the scroll bar
    // has a range.
    list.SetData(40);
    list.SetActiveItemIndex(3);
    list.SetMouseInItemIndex(4);
    Save(page.get(), QStringLiteral("list-rows"),
        QStringLiteral("Track rows: playing (1), active (3), hovered (4), long and markup titles"));
    bar->setValue(50);
    Save(page.get(), QStringLiteral("list-rows-scrolled"), QStringLiteral("Track rows scrolled by 50 pixels"));
    // 3 rows of 32 pixels make 96 pixels, less than the 200-pixel view.
    list.SetData(3);
    Save(page.get(), QStringLiteral("list-rows-few"), QStringLiteral("Three rows: scroll bar off"));
}

// The playlist pop-up's own rows over a playlist of site tracks, and the
// download ring's states.
void PlaylistRows()
{
    // The playlist is declared before the list, so it outlives it.
    TAudioPlaylist playlist;
    int duration = 150;
    for (const QString &title : TGalleryRow::Titles) {
        TVKAudioRecord record;
        record.Artist = QStringLiteral("Artist");
        record.Title = title;
        // The duration grows before each assignment, giving 187, 224, 261, 298, 335 and 372 for
        // the six titles.
        record.Duration = duration += 37;
        playlist.Add(std::make_unique<TVKAudioPlaylistItem>(record));
    }
    auto page = Page(420, 120);
    auto *surface = new QWidget(page.get());
    surface->setGeometry(0, 0, 410, 120);
    SetStyleLookup(surface, QStringLiteral("listsurfacestyle"));
    surface->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QScrollBar(Qt::Vertical, page.get());
    bar->setGeometry(410, 0, 10, 120);
    TPlaylistListBox list(page.get(), nullptr, PanelClassOf<TPlaylistListBoxItem>(), bar, surface);
    // Six 24-pixel rows make 144 pixels, more than the 120-pixel view.
    list.SetItemHeight(24);
    list.Initialize();
    list.SetData(&playlist);
    list.SetMouseInItemIndex(2);
    Save(page.get(), QStringLiteral("list-playlist-rows"),
        QStringLiteral("Playlist pop-up rows: hovered (2), long and markup titles"));
    list.SetData(nullptr);

    // Four rings placed 33 pixels apart from x 4 (4, 37, 70, 103) fill the 136-pixel page.
    auto rings = Page(136, 36);
    const int values[] = {0, 37, 99, 100};
    for (int i = 0; i < 4; ++i) {
        auto *ring = new TLoadingIndicator(rings.get());
        ring->move(4 + i * 33, 4);
        ring->SetValue(values[i]);
    }
    Save(rings.get(), QStringLiteral("download-rings"), QStringLiteral("Download ring at 0, 37, 99 and 100 %"));
}

void AnimationFrames()
{
    // The tick timer reads the global Clock through this lambda, so the frame loops below choose
    // the time of each picture.
    TShapeAnimationTickTimer::SetClock([] { return Clock; });
    auto page = Page(60, 32);
    auto *view = new TVirtualShapeAnimationView(page.get());
    // For each animation: attach the shared view, resize the page around it, start from clock 0,
    // then set the clock and tick once per picture.
    const auto frames = [&](TVirtualShapeAnimation &Animation, const QString &Name, const QRect &Geometry, int Count,
                            const QString &Caption) {
        view->setGeometry(Geometry);
        // The page gets the same margin on all sides. QRect(4, 4, 24, 24) gives a 32 × 32 page.
        page->resize(Geometry.width() + 2 * Geometry.x(), Geometry.height() + 2 * Geometry.y());
        Animation.AttachView(view);
        Clock = 0;
        Animation.Start();
        for (int frame = 0; frame < Count; ++frame) {
            // Frame f is taken at round(f × Length / Max()). If Length were 900 and Max 9, frame 3
            // would be taken at 300.
            Clock = quint64(frame * double(Animation.Length) / Animation.Max() + 0.5);
            GetInstance<TShapeAnimationTickTimer>()->Tick();
            // Frame numbers are zero-padded to two digits, for example anim-loader-03. The caption
            // gives the animation's own Value after the tick.
            Save(page.get(), QStringLiteral("%1-%2").arg(Name).arg(frame, 2, 10, QLatin1Char('0')),
                QStringLiteral("%1, frame %2").arg(Caption).arg(Animation.Value()));
        }
        Animation.Stop();
    };
    TVirtualLoadingAnimation loader;
    frames(loader, QStringLiteral("anim-loader"), QRect(4, 4, 24, 24), 10, QStringLiteral("Loader"));
    TVirtualHorizontalLoadingAnimation strip;
    frames(strip, QStringLiteral("anim-strip"), QRect(4, 4, 29, 20), 8, QStringLiteral("Loading strip"));
    TVirtualAddTrackAnimation add;
    // The add-track animation runs through each phase in turn on one view. Each Start begins again
    // from clock 0.
    view->setGeometry(4, 4, 60, 24);
    page->resize(68, 32);
    add.AttachView(view);
    for (auto phase : {apFadingIn, apPending1, apChanging, apPending2, apFadingOut}) {
        add.SetPhase(phase);
        Clock = 0;
        add.Start();
        // A phase whose Max is 1 gets one picture. Other phases get five, taken at 0, L/5, 2L/5,
        // 3L/5 and 4L/5 of Length, truncated to whole units.
        const int steps = add.Max() == 1 ? 1 : 5;
        for (int step = 0; step < steps; ++step) {
            Clock = quint64(step * double(add.Length) / steps);
            GetInstance<TShapeAnimationTickTimer>()->Tick();
            Save(page.get(), QStringLiteral("anim-addtrack-%1-%2").arg(int(phase)).arg(step),
                QStringLiteral("Add to My Music, phase %1, frame %2").arg(int(phase)).arg(add.Value()));
        }
        add.Stop();
    }
    // The clock function set at the start is cleared after the last frame.
    TShapeAnimationTickTimer::SetClock({});
}

void Bitmaps()
{
    const char *names[] = {"itembackgroundbitmap", "activeitembackgroundbitmap", "playingitembackgroundbitmap",
        "flatitembackgroundbitmap", "activeflatitembackgroundbitmap", "playingflatitembackgroundbitmap",
        "miniItembackgroundbitmap", "activeminiItembackgroundbitmap", "playingminiItembackgroundbitmap",
        "downloadcompletedbitmap", "defaultartistimagebitmap", "CoverImageDataViewDefaultBitmap",
        "addtrackbitmapobject", "addedtrackbitmapobject", "VirtualLoadingAnimationSpriteBitmap",
        "HorizontalLoadingAnimationSpriteBitmap"};
    for (const char *name : names) {
        const QPixmap bitmap = StyleBitmap(QString::fromLatin1(name));
        // The size is in device-independent pixels, so at scale factor 2 the page keeps its
        // logical size. A 32 × 32 bitmap gets a 40 × 40 page.
        const QSize size = bitmap.deviceIndependentSize().toSize();
        auto page = Page(size.width() + 8, size.height() + 8);
        auto *label = new QLabel(page.get());
        label->setGeometry(4, 4, size.width(), size.height());
        label->setPixmap(bitmap);
        Save(page.get(), QStringLiteral("bitmap-") + QString::fromLatin1(name), QString::fromLatin1(name));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Exit codes: 2 for missing arguments, 1 for an exception, 3 for layout problems, 0 otherwise.
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: marvane-gallery OUTPUT_FOLDER\n");
        return 2;
    }
    Folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(Folder);
    int result = 0;
    // The pointer stays off the pictures: nothing is hovered unless asked.
    QCursor::setPos(-1000, -1000);
    try {
        // The style must be installed before any page is built, since every section relies on its
        // lookups.
        InstallStyle();
        Buttons();
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("ru")}) {
            // A fresh manager per language. Captions and Composites read the global. It is deleted
            // and nulled before the next language, so nothing keeps using the old one.
            LocalizationManager = new TQelmLocalizationManager();
            LocalizationManager->SelectStartupLocalization(language);
            Captions(language);
            Composites(language);
            delete LocalizationManager;
            LocalizationManager = nullptr;
        }
        // The sections after the language loop run once and do not need the localization manager.
        ListRows();
        PlaylistRows();
        AnimationFrames();
        Bitmaps();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "gallery: %s\n", e.what());
        result = 1;
    }
    QFile list(Folder + QStringLiteral("/gallery.txt"));
    // Truncate replaces any list left by an earlier run in the same folder.
    if (list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream out(&list);
        for (const QString &entry : Entries)
            out << entry << '\n';
    }
    // Singletons such as the tick timer are destroyed here, before the QApplication local goes
    // away at return.
    THierarchicalSingleton::DoDestroy();
    // An exception gives 1 even when problems were counted. Without one, any problem count gives
    // 3.
    return result != 0 ? result : (Problems != 0 ? 3 : 0);
}
