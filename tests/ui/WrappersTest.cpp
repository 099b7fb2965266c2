// The control wrappers on real styled controls, offscreen: their state rules,
// the tooltip's placement and the exact texts of missing parts.
#include "ui/StyledControlsUnit.h"
#include "ui/animations/TLoadingAnimationUnit.h"
#include "ui/lists/TKeyScrolledListBoxUnit.h"
#include "ui/wrappers/TArtistImageWrapperUnit.h"
#include "ui/wrappers/TLoadingProgressBarWrapperUnit.h"
#include "ui/wrappers/TMetaDataBlockExpanderWrapperUnit.h"
#include "ui/wrappers/TPlayerControlsPanelWrapperUnit.h"
#include "ui/wrappers/TPlaylistControlsPanelWrapperUnit.h"
#include "ui/wrappers/TSearchEditWrapperUnit.h"
#include "ui/wrappers/TTitleLabelWrapperUnit.h"
#include "ui/wrappers/TTooltipUnit.h"

#include "localization/TQelmLocalizationUnit.h"
#include "support/TestEnvironment.h"

#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Builds real styled controls on one offscreen form and drives the wrappers that bind to their
// named parts, checking each wrapper's state rules only through its public accessors, events and
// thrown errors. Make and Styled create a control and set its style lookup, and that lookup
// decides which parts a wrapper can find. SearchBoxTest and TooltipTest are fixtures that fix the
// geometry in SetUp before each test runs. Most tests are tables of cases, and each row is named
// through SCOPED_TRACE or the case text so a failing row can be identified. ExpectError compares a
// wrapper's Exception message character for character.
template<class TControl = QWidget> TControl *Make(QWidget *Form, const QString &Lookup)
{
    // The control is parented to Form, so Qt deletes it along with the form and no test needs to
    // delete it.
    auto *control = new TControl(Form);
    // The lookup is set after construction; every wrapper below is built only after this, once the
    // control already carries its parts.
    SetStyleLookup(control, Lookup);
    return control;
}

// All controls a test creates hang off Form, which is destroyed with the fixture after each test.
class WrappersTest : public TStyledTest
{
protected:
    // Parent of every control and of most wrappers. As a base-class member it is destroyed after
    // every member a derived fixture adds.
    QWidget Form;

    // Shorthand for Make on the fixture's form; TControl defaults to a plain QWidget.
    template<class TControl = QWidget> TControl *Styled(const QString &Lookup) { return Make<TControl>(&Form, Lookup); }

    // Runs Action and requires it to throw Exception with exactly Text. Returning normally is a
    // test failure, and exceptions of other types are not caught here.
    static void ExpectError(const std::function<void()> &Action, const QString &Text)
    {
        try {
            Action();
            // Reached only when Action returns without throwing.
            ADD_FAILURE() << "no error, expected " << Text.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), Text);
        }
    }
};

TEST_F(WrappersTest, MutingParksTheVolumeAndUnmutingBringsItBack)
{
    // controlPanelstyle gives the bar the parts that TPlayerControlsPanelWrapper binds at
    // construction.
    auto *bar = Styled(QStringLiteral("controlPanelstyle"));
    TPlayerControlsPanelWrapper wrapper(&Form, bar);
    int volumeEvents = 0, muteEvents = 0;
    // Checks that the sender is the slider itself and not the wrapper.
    wrapper.OnVolumeTrackBarChange = [&](QObject *Sender) {
        EXPECT_EQ(Sender, wrapper.VolumeTrackBar());
        ++volumeEvents;
    };
    wrapper.OnMuteButtonStateChange = [&](QObject *Sender) {
        EXPECT_EQ(Sender, wrapper.MuteButton());
        ++muteEvents;
    };
    // A value set from code counts as one volume change.
    wrapper.VolumeTrackBar()->setValue(70);
    EXPECT_EQ(volumeEvents, 1);

    // Muting drops the slider to 0 and swaps the button's lookup, yet volumeEvents stays at 1.
    wrapper.MuteButton()->click();
    EXPECT_EQ(wrapper.MuteButtonState(), mbMuted);
    EXPECT_EQ(wrapper.VolumeTrackBar()->value(), 0);
    EXPECT_EQ(GetStyleLookup(wrapper.MuteButton()), QStringLiteral("volumeoffButtonstyle"));
    EXPECT_EQ(volumeEvents, 1) << "muting is not a volume change";
    // Unmuting puts back the parked 70, and the button returns to volumeButtonstyle.
    wrapper.MuteButton()->click();
    EXPECT_EQ(wrapper.MuteButtonState(), mbNotMuted);
    EXPECT_EQ(wrapper.VolumeTrackBar()->value(), 70);
    EXPECT_EQ(GetStyleLookup(wrapper.MuteButton()), QStringLiteral("volumeButtonstyle"));
    EXPECT_EQ(muteEvents, 2);
    EXPECT_EQ(volumeEvents, 1);

    // Moving the slider while muted unmutes and keeps the new volume.
    wrapper.SetMuteButtonState(mbMuted);
    // Muted from code, the slider is moved to 40. The wrapper unmutes and keeps 40 rather than the
    // parked 70. muteEvents goes from 2 to 4: one event for SetMuteButtonState and one for the
    // automatic unmute. volumeEvents goes to 2 because of the 40.
    wrapper.VolumeTrackBar()->setValue(40);
    EXPECT_EQ(wrapper.MuteButtonState(), mbNotMuted);
    EXPECT_EQ(wrapper.VolumeTrackBar()->value(), 40);
    EXPECT_EQ(volumeEvents, 2);
    EXPECT_EQ(muteEvents, 4);
}

TEST_F(WrappersTest, PlayerBarButtonsAndTheVolumeOverlay)
{
    auto *bar = Styled(QStringLiteral("controlPanelstyle"));
    // The bar is sized and shown so the overlay gets real widths from the layout.
    bar->resize(400, 36);
    Form.resize(400, 36);
    Form.show();
    TPlayerControlsPanelWrapper wrapper(&Form, bar);
    wrapper.SetPlayPauseButtonState(pbPause);
    EXPECT_EQ(GetStyleLookup(wrapper.PlayPauseButton()), QStringLiteral("pauseButtonstyle"));
    wrapper.SetPlayPauseButtonState(pbPlay);
    EXPECT_EQ(GetStyleLookup(wrapper.PlayPauseButton()), QStringLiteral("playButtonstyle"));
    // The three toggle buttons must be checkable and never take keyboard focus.
    for (auto *button : {wrapper.RepeatButton(), wrapper.ShuffleButton(), wrapper.PlaylistButton()}) {
        EXPECT_TRUE(button->isCheckable());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    // On a 400 px bar, the filled overlay at volume 100 must be more than 40 px wider than at
    // volume 0.
    wrapper.VolumeTrackBar()->setValue(0);
    const int low = wrapper.VolumeTrackBarOverlay()->width();
    wrapper.VolumeTrackBar()->setValue(100);
    EXPECT_GT(wrapper.VolumeTrackBarOverlay()->width(), low + 40) << "the filled part follows the knob";
}

TEST_F(WrappersTest, TheBusyIndicatorBridgesShortGaps)
{
    // The placeholder text comes from the localization manager, so the manager is set up first and
    // torn down at the end.
    InitializeLocalizationManager();
    auto *edit = Styled<QLineEdit>(QStringLiteral("searchEditstyle"));
    THorizontalLoadingAnimation indicator(&Form);
    TSearchEditWrapper wrapper(&Form, &indicator, edit);
    EXPECT_EQ(wrapper.PlaceHolder()->text(), LocalizationManager->getValue(QStringLiteral("SearchEdit_Placeholder")));
    EXPECT_FALSE(wrapper.IsIndicatorOn());

    // Each TaskStarted counts one task. The indicator lights with the first one.
    wrapper.TaskStarted();
    EXPECT_TRUE(wrapper.IsIndicatorOn());
    wrapper.TaskFinished();
    // The count is back to 0, but the indicator does not go off at once.
    EXPECT_TRUE(wrapper.IsIndicatorOn()) << "stays on for the gap";
    // Two starts and one finish: the count goes 1, 2, 1, and the indicator stays on.
    wrapper.TaskStarted();
    wrapper.TaskStarted();
    wrapper.TaskFinished();
    EXPECT_TRUE(wrapper.IsIndicatorOn());
    // Back to 0, and the indicator is still on straight after the last finish.
    wrapper.TaskFinished();
    EXPECT_TRUE(wrapper.IsIndicatorOn());
    // Polls until the delayed switch-off happens. The test fails if WaitFor gives up first.
    EXPECT_TRUE(TestEnvironment::WaitFor([&] { return !wrapper.IsIndicatorOn(); }));
    EXPECT_TRUE(indicator.isHidden());
    // One finish more than starts leaves TasksCount at 0.
    wrapper.TaskFinished();
    EXPECT_EQ(wrapper.TasksCount(), 0) << "an extra finish does not go below zero";
    FinalizeLocalizationManager();
}

TEST_F(WrappersTest, ThePlaceholderLeavesWhileTheBoxIsInUse)
{
    InitializeLocalizationManager();
    auto *edit = Styled<QLineEdit>(QStringLiteral("searchEditstyle"));
    auto *other = new QLineEdit(&Form);
    Form.show();
    THorizontalLoadingAnimation indicator(&Form);
    TSearchEditWrapper wrapper(&Form, &indicator, edit);
    EXPECT_FALSE(wrapper.PlaceHolder()->isHidden());
    // The FocusIn event is sent by hand so the wrapper sees the Tab reason whether or not the form
    // is the active window.
    edit->setFocus(Qt::TabFocusReason);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &in);
    EXPECT_TRUE(wrapper.PlaceHolder()->isHidden()) << "reached with the keyboard";
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Leaving an empty box brings the placeholder back.
    QApplication::sendEvent(edit, &out);
    EXPECT_FALSE(wrapper.PlaceHolder()->isHidden());
    // A mouse click hides the placeholder just as keyboard focus does.
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(wrapper.PlaceHolder()->isHidden());
    // With text in the box, a later FocusOut leaves the placeholder hidden.
    edit->setText(QStringLiteral("query"));
    QApplication::sendEvent(edit, &out);
    EXPECT_TRUE(wrapper.PlaceHolder()->isHidden()) << "text stays without the placeholder over it";
    delete other;
    FinalizeLocalizationManager();
}

// The search box's own keys and its clear button, with and without a pop-up
// over the window, and the way down into the results.
class SearchBoxTest : public WrappersTest
{
protected:
    // Fixed geometry puts the edit above the results surface and its scroll bar, all inside the
    // 400 by 300 form.
    void SetUp() override
    {
        InitializeLocalizationManager();
        Form.resize(400, 300);
        Edit->setGeometry(10, 10, 300, 30);
        Surface->setGeometry(10, 50, 300, 200);
        Bar->setGeometry(310, 50, 16, 200);
        Indicator.resize(24, 16);
        // The wrapper takes the fixture's indicator and edit, which the member initializers have
        // already built.
        Wrapper = std::make_unique<TSearchEditWrapper>(&Form, &Indicator, Edit);
        // The results list drives Surface and Bar, which belong to Form. Rows are 32 px high, set
        // before Initialize.
        Results = std::make_unique<TKeyScrolledListBox>(
            nullptr, nullptr, PanelClassOf<TKeyScrolledListPanel>(), Bar, Surface);
        Results->SetItemHeight(32);
        Results->Initialize();
        Form.show();
        // At once: waiting would run what earlier tests left for later.
        QApplication::setActiveWindow(&Form);
        // The edit takes focus only after its window has been made active.
        Edit->setFocus(Qt::OtherFocusReason);
    }
    void TearDown() override
    {
        // Both objects are released before the localization manager is finalized.
        Results.reset();
        Wrapper.reset();
        FinalizeLocalizationManager();
    }

    // Members are initialized in declaration order, so Edit exists before Indicator takes it as
    // parent.
    QLineEdit *Edit = Make<QLineEdit>(&Form, QStringLiteral("searchEditstyle"));
    QWidget *Surface = new QWidget(&Form);
    QScrollBar *Bar = new QScrollBar(Qt::Vertical, &Form);
    // This is a value member with Edit as its Qt parent. It is destroyed before the base's Form,
    // so Qt detaches it from Edit first and no widget is deleted twice.
    THorizontalLoadingAnimation Indicator {Edit};
    std::unique_ptr<TSearchEditWrapper> Wrapper;
    std::unique_ptr<TKeyScrolledListBox> Results;
};

TEST_F(SearchBoxTest, TheClearButtonAndEscEmptyTheBoxUnlessAPopupIsOpen)
{
    struct TCase
    {
        const char *Name;
        bool PopupOpen;
        bool ByButton;
        bool Cleared;
    };
    // Only the Esc row with a pop-up open must leave the text in place.
    const TCase cases[] = {
        {"the clear button", false, true, true},
        {"Esc", false, false, true},
        {"Esc with a pop-up open", true, false, false},
    };
    QToolButton *clear = Wrapper->ClearButton();
    // The clear button's accessible name is the localized caption, and it must not be empty.
    EXPECT_EQ(clear->accessibleName(), LocalizationManager->getValue(QStringLiteral("SearchEdit_ClearButton_Caption")));
    EXPECT_FALSE(clear->accessibleName().isEmpty());
    // The focus policy must include Tab, so keyboard users can reach the button.
    EXPECT_NE(clear->focusPolicy() & Qt::TabFocus, 0) << "reachable by Tab";
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Typing text makes the clear button visible again for each row.
        Edit->setText(QStringLiteral("query"));
        EXPECT_TRUE(clear->isVisible());
        std::unique_ptr<QWidget> popup;
        if (c.PopupOpen) {
            // A Qt::Popup child of the form. The ASSERT makes sure it really became the active
            // pop-up, otherwise the row would test nothing.
            popup = std::make_unique<QWidget>(&Form, Qt::Popup);
            popup->show();
            ASSERT_EQ(QApplication::activePopupWidget(), popup.get());
        }
        // The key goes straight to the edit, so with a pop-up open the edit still receives Esc and
        // must ignore it.
        if (c.ByButton)
            QTest::mouseClick(clear, Qt::LeftButton);
        else
            QTest::keyClick(Edit, Qt::Key_Escape);
        EXPECT_EQ(Edit->text().isEmpty(), c.Cleared);
        // The clear button is shown exactly while text remains.
        EXPECT_EQ(clear->isVisible(), !c.Cleared);
        // Closing the pop-up here leaves no active pop-up for the next row.
        popup.reset();
    }
}

// The busy indicator keeps the right end; the clear button sits left of it
// and the text stops short of both.
TEST_F(SearchBoxTest, TheClearButtonLeavesTheBusyIndicatorItsPlace)
{
    Edit->setText(QStringLiteral("query"));
    // A running task shows the indicator, so both it and the clear button compete for the right
    // end.
    Wrapper->TaskStarted();
    // Geometry is read again after each resize, so both widths check that the layout follows
    // resizes.
    for (int width : {300, 220}) {
        SCOPED_TRACE(width);
        Edit->resize(width, 30);
        const QRect indicator = Indicator.geometry();
        const QRect clear = Wrapper->ClearButton()->geometry();
        EXPECT_TRUE(Indicator.isVisible());
        EXPECT_TRUE(Edit->rect().contains(indicator));
        EXPECT_TRUE(Edit->rect().contains(clear));
        // With the box at 300 px and a 24 px indicator, for example, the left edge must exceed
        // 264, which leaves less than 12 px on the right.
        EXPECT_GT(indicator.left(), Edit->width() - indicator.width() - 12) << "at the right end";
        EXPECT_FALSE(clear.intersects(indicator));
        EXPECT_LT(clear.right(), indicator.left());
        // The text area may end at most 10 px past the clear button's left edge.
        EXPECT_LE(Edit->width() - Edit->textMargins().right(), clear.left() + 10) << "text clear of the button";
    }
}

TEST_F(SearchBoxTest, DownMovesIntoTheResultsShown)
{
    struct TCase
    {
        const char *Name;
        int Rows;
        bool Offered;
        bool Moves;
    };
    const TCase cases[] = {
        {"no results list", 5, false, false},
        {"an empty list", 0, true, false},
        {"results", 5, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // SetData sets the row count. Zero rows gives an empty list.
        Results->SetData(c.Rows);
        // The wrapper asks this callback on Down. A null return means no list is offered.
        Wrapper->VisibleResults = [&]() -> TKeyScrolledListBox * { return c.Offered ? Results.get() : nullptr; };
        Edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(Edit, Qt::Key_Down);
        // Focus moves to the surface only when a list is offered and has rows. Otherwise it stays
        // in the edit.
        EXPECT_EQ(QApplication::focusWidget(), c.Moves ? Surface : static_cast<QWidget *>(Edit));
        // -1 means no active row. A move always lands on the first row.
        EXPECT_EQ(Results->ActiveItemIndex(), c.Moves ? 0 : -1);
    }
    // Once focus is on the surface, the list handles Down itself: row 0 becomes row 1.
    QTest::keyClick(Surface, Qt::Key_Down);
    EXPECT_EQ(Results->ActiveItemIndex(), 1) << "the list's own keys go on from there";
    Edit->setFocus(Qt::OtherFocusReason);
    // Pressing Down from the edit again does not reset the active row to 0.
    QTest::keyClick(Edit, Qt::Key_Down);
    EXPECT_EQ(Results->ActiveItemIndex(), 1) << "coming back keeps the row";
}

TEST_F(WrappersTest, TheTitleLineFitsArtistAndTitle)
{
    auto *line = Styled(QStringLiteral("titleLabelstyle"));
    line->resize(200, 20);
    Form.show();
    TTitleLabelWrapper wrapper(&Form, true, line);
    EXPECT_TRUE(wrapper.ArtistText()->font().underline());

    // The artist and the title go into separate labels, and their widths together fit the 200 px
    // line.
    wrapper.SetText(QStringLiteral("Artist"), QStringLiteral("Song"));
    EXPECT_EQ(wrapper.ArtistText()->text(), QStringLiteral("Artist"));
    // The title label gets an en dash and a space in front of the title.
    EXPECT_EQ(wrapper.TitleText()->text(), QStringLiteral("– Song"));
    EXPECT_LE(wrapper.ArtistText()->width() + wrapper.TitleText()->width(), 200);

    // Three copies of a long name are far wider than 200 px.
    const QString longArtist = QStringLiteral("An Extremely Long Artist Name That Never Ends ").repeated(3);
    wrapper.SetText(longArtist, QStringLiteral("Song"));
    // The artist is elided with an ellipsis, and the title gives up its whole space.
    EXPECT_TRUE(wrapper.ArtistText()->text().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(wrapper.TitleText()->text().isEmpty()) << "no room left for the title";
    EXPECT_LE(wrapper.ArtistText()->width(), 200);

    // Only a resize follows, with no new SetText, so the wrapper must keep the full texts to refit
    // them.
    line->resize(2000, 20);
    EXPECT_EQ(wrapper.ArtistText()->text(), longArtist) << "a resize fits both again";
    EXPECT_EQ(wrapper.TitleText()->text(), QStringLiteral("– Song"));

    // Text from the network is never markup.
    wrapper.SetText(QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"http://127.0.0.1/a.png\">"));
    // Plain text format makes tags show literally, as the next check on the artist text confirms.
    EXPECT_EQ(wrapper.ArtistText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(wrapper.TitleText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(wrapper.ArtistText()->text(), QStringLiteral("<b>x</b>"));

    int clicks = 0;
    // Each click on the artist label calls this handler once.
    wrapper.OnArtistTextClick = [&](QObject *) { ++clicks; };
    QTest::mouseClick(wrapper.ArtistText(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // Clear empties the labels.
    wrapper.Clear();
    EXPECT_TRUE(wrapper.ArtistText()->text().isEmpty());
}

TEST_F(WrappersTest, ThePlaylistPanelGivesEverythingAgainToNewParts)
{
    auto *panel = Styled(QStringLiteral("playlistcontrolPanelstyle"));
    panel->resize(360, 40);
    // The form is passed twice: once as the wrapper's owner and once as its last argument.
    TPlaylistControlsPanelWrapper wrapper(&Form, panel, &Form);
    int plays = 0;
    // All of this state is set before the restyle, so every item must be handed to the new parts.
    wrapper.setPlayPauseButtonClickEvent([&](QObject *) { ++plays; });
    wrapper.SetPlayPauseButtonState(pbPause);
    wrapper.setProgressBarTrackBarMax(300);
    wrapper.setProgressBarTrackBarValue(120);
    wrapper.setProgressBarValue(60);
    wrapper.setProgressBarEnabled(true);
    wrapper.setProgressBarTrackBarVisible(true);
    wrapper.TitleLabel()->SetText(QStringLiteral("Artist"), QStringLiteral("Song"));
    auto *oldButton = wrapper.PlayPauseButton();

    // ApplyStyle replaces the panel's parts, as the new button pointer proves.
    ApplyStyle(panel);
    ASSERT_NE(wrapper.PlayPauseButton(), oldButton);
    // The pause state survives and now uses the mini lookup.
    EXPECT_EQ(GetStyleLookup(wrapper.PlayPauseButton()), QStringLiteral("pauseminiButtonstyle"));
    auto *slider = wrapper.LoadingProgressBar()->TrackBar();
    EXPECT_EQ(slider->maximum(), 300);
    EXPECT_EQ(slider->value(), 120);
    EXPECT_FALSE(slider->isHidden());
    EXPECT_EQ(wrapper.LoadingProgressBar()->ProgressBar()->value(), 60);
    EXPECT_TRUE(wrapper.LoadingProgressBar()->ProgressBar()->isEnabled());
    EXPECT_EQ(wrapper.TitleLabel()->Artist(), QStringLiteral("Artist"));
    // The title keeps a font size of 11 after the restyle.
    EXPECT_EQ(wrapper.TitleLabel()->FontSize(), 11);
    wrapper.PlayPauseButton()->click();
    // Exactly one call: the handler is bound to the new button and not bound twice.
    EXPECT_EQ(plays, 1) << "the handler is bound to the new button, once";
}

TEST_F(WrappersTest, TheSeekBarStartsHiddenAndThePlayedPartFollowsTheKnob)
{
    auto *bar = Styled<QProgressBar>(QStringLiteral("loadingprogressbarstyle"));
    bar->resize(300, 12);
    Form.resize(320, 40);
    Form.show();
    TLoadingProgressBarWrapper wrapper(&Form, bar);
    // A fresh wrapper leaves the bar disabled, the slider hidden and the played overlay at zero
    // width.
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_TRUE(wrapper.TrackBar()->isHidden());
    EXPECT_EQ(wrapper.PlayingProgressOverlayImage()->width(), 0);
    wrapper.ShowTrackBar();
    bar->setEnabled(true);
    wrapper.TrackBar()->setRange(0, 100);
    wrapper.TrackBar()->setValue(50);
    // The overlay ends exactly at the knob's x position. At 50 of 100 on a 300 px bar, that is
    // beyond 100 px.
    EXPECT_EQ(wrapper.PlayingProgressOverlayImage()->width(), wrapper.TrackBar()->ThumbX());
    EXPECT_GT(wrapper.PlayingProgressOverlayImage()->width(), 100);
    // Starting the loading animation fills the bar to its maximum and leaves the animation
    // running.
    wrapper.StartLoadingAnimation();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(wrapper.LoadingAnimation()->state(), QAbstractAnimation::Running);
    wrapper.StopLoadingAnimation();
    EXPECT_EQ(wrapper.LoadingAnimation()->state(), QAbstractAnimation::Stopped);
}

// A press anywhere on the seek bar brings the knob under the pointer (no page
// step toward it); the knob drags from there and the value changes once, on
// release. The played part follows the knob while it moves.
TEST_F(WrappersTest, APressOnTheSeekBarBringsTheKnobUnderThePointer)
{
    auto *bar = Styled<QProgressBar>(QStringLiteral("loadingprogressbarstyle"));
    bar->resize(300, 12);
    Form.resize(320, 40);
    Form.show();
    TLoadingProgressBarWrapper wrapper(&Form, bar);
    wrapper.ShowTrackBar();
    bar->setEnabled(true);
    TStyledTrackBar *slider = wrapper.TrackBar();
    // A range of 0 to 300 gives the table its values: 25 % is 75 and 90 % is 270.
    slider->setRange(0, 300);
    int changes = 0;
    // Only valueChanged is counted. Moving the knob during a drag must not emit it.
    QObject::connect(slider, &QSlider::valueChanged, [&changes] { ++changes; });
    // The knob is the child named hthumb, and its width sets the travel.
    const int knob = slider->findChild<QWidget *>(QStringLiteral("hthumb"))->width();
    // Gives the x of the knob's centre when it sits at Share of the travel. With a 12 px knob on a
    // 300 px slider, centreAt(0.25) is 6 + qRound(0.25 * 288) = 78.
    const auto centreAt = [&](double Share) { return knob / 2 + qRound(Share * (slider->width() - knob)); };
    // Sends a synchronous mouse event at the slider's vertical middle, with a matching global
    // position.
    const auto send = [slider](QEvent::Type Type, int X, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        const QPointF at(X, slider->height() / 2);
        QMouseEvent event(Type, at, slider->mapToGlobal(at), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    // The last row presses one pixel inside the knob's right edge at 90 % and moves to the same
    // point at 80 %. The grabbed knob is not re-centred, so it ends at 240.
    const struct
    {
        const char *Name;
        int PressX, ReleaseX;
        int Value;
    } presses[] = {
        {"a click at 25 %", centreAt(0.25), centreAt(0.25), 75},
        {"a click at the right edge", slider->width() - 1, slider->width() - 1, 300},
        {"a click at the left edge", 0, 0, 0},
        {"a drag from 10 % to 90 %", centreAt(0.1), centreAt(0.9), 270},
        {"a drag of the knob by a tenth", centreAt(0.9) + knob / 2 - 1, centreAt(0.8) + knob / 2 - 1, 240},
    };
    for (const auto &press : presses) {
        const int before = changes;
        send(QEvent::MouseButtonPress, press.PressX, Qt::LeftButton, Qt::LeftButton);
        // One move to the midpoint and one to the release point, both with the left button held.
        send(QEvent::MouseMove, (press.PressX + press.ReleaseX) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, press.ReleaseX, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(changes, before) << press.Name << ": nothing while pressed";
        // sliderPosition follows the pointer while pressed. A tolerance of 1 allows for rounding
        // from pixels to values.
        EXPECT_NEAR(slider->sliderPosition(), press.Value, 1) << press.Name;
        EXPECT_EQ(wrapper.PlayingProgressOverlayImage()->width(), slider->ThumbX()) << press.Name;
        // Releasing commits the position: value matches it, and valueChanged fires exactly once.
        send(QEvent::MouseButtonRelease, press.ReleaseX, Qt::LeftButton, Qt::NoButton);
        EXPECT_NEAR(slider->value(), press.Value, 1) << press.Name;
        EXPECT_EQ(changes, before + 1) << press.Name << ": once, on release";
    }
}

TEST_F(WrappersTest, AnExpanderInErrorModeStaysClosed)
{
    auto *expander = new TExpander(&Form);
    expander->SetText(QStringLiteral("Biography"));
    Form.resize(300, 200);
    expander->resize(300, 200);
    Form.show();
    TMetaDataBlockExpanderWrapper wrapper(&Form, expander);
    // Normal mode starts expanded.
    wrapper.SetMode(mdemNormal);
    EXPECT_TRUE(expander->IsExpanded());
    // A click on the title area collapses the expander, and the button expands it again.
    QTest::mouseClick(wrapper.TitleRect(), Qt::LeftButton);
    EXPECT_FALSE(expander->IsExpanded());
    wrapper.Button()->click();
    EXPECT_TRUE(expander->IsExpanded());

    // The hint is set before the mode, and error mode carries it on the indicator's hint property.
    wrapper.SetErrorIndicatorHint(QStringLiteral("Request failed"));
    wrapper.SetMode(mdemError);
    // Entering error mode collapses the expander and swaps the button for the error indicator.
    EXPECT_FALSE(expander->IsExpanded());
    EXPECT_TRUE(wrapper.Button()->isHidden());
    EXPECT_FALSE(wrapper.ErrorIndicator()->isHidden());
    EXPECT_EQ(wrapper.ErrorIndicator()->property(HintProperty).toString(), QStringLiteral("Request failed"));
    QTest::mouseClick(wrapper.TitleRect(), Qt::LeftButton);
    EXPECT_FALSE(expander->IsExpanded()) << "clicks do nothing in error mode";

    // The loader's view shows exactly while it runs, and survives a new style.
    wrapper.StartLoadingAnimation();
    EXPECT_FALSE(wrapper.AnimationView()->isHidden());
    // A new style replaces the parts, and the view must stay visible and bound to the same
    // animation.
    ApplyStyle(expander);
    EXPECT_FALSE(wrapper.AnimationView()->isHidden());
    EXPECT_EQ(wrapper.AnimationView()->Animation(), wrapper.LoadingAnimation());
    EXPECT_FALSE(wrapper.ErrorIndicator()->isHidden()) << "the mode is given to the new parts";
    wrapper.StopLoadingAnimation();
    // Stopping the loader hides its view again.
    EXPECT_TRUE(wrapper.AnimationView()->isHidden());
}

class TooltipTest : public WrappersTest
{
protected:
    QWidget *TooltipPanel = nullptr;
    std::unique_ptr<TTooltipControlWrapper> Wrapper;

    void SetUp() override
    {
        Form.resize(400, 300);
        // The panel is hidden before it is wrapped, so each test starts with no tooltip showing.
        TooltipPanel = Styled(QStringLiteral("tooltipstyle"));
        TooltipPanel->hide();
        Wrapper = std::make_unique<TTooltipControlWrapper>(&Form, TooltipPanel);
    }

    // Each call adds a control to Form at the given rectangle in form coordinates.
    QWidget *ControlAt(int X, int Y, int Width, int Height)
    {
        auto *control = new QWidget(&Form);
        control->setGeometry(X, Y, Width, Height);
        return control;
    }
};

TEST_F(TooltipTest, PlacedOverTheControlAndKeptInsideTheForm)
{
    struct TCase
    {
        QRect Control;
        const char *Text;
        bool Below;
    };
    const TCase cases[] = {
        {QRect(150, 150, 100, 24), "Download", false}, // wide: centred over it
        {QRect(180, 150, 24, 24), "Play", false}, // narrow: starts 10 to its left
        {QRect(372, 150, 24, 24), "Delete from My Music", false}, // at the right edge
        {QRect(2, 150, 24, 24), "Add to My Music", false}, // at the left edge
        {QRect(150, 0, 100, 24), "Settings", true}, // at the top: below it
    };
    for (const auto &c : cases) {
        auto *control = ControlAt(c.Control.x(), c.Control.y(), c.Control.width(), c.Control.height());
        // Show places and sizes the panel from the control's geometry and the text.
        Wrapper->Show(control, QString::fromUtf8(c.Text));
        const QRect tip = TooltipPanel->geometry();
        EXPECT_TRUE(Wrapper->IsVisible());
        // The tooltip keeps 10 px from each side of the 400 px form.
        EXPECT_GE(tip.left(), 10) << c.Text;
        EXPECT_LE(tip.right() + 1, 400 - 10) << c.Text;
        // The callout points at the control's centre.
        const int tipCentre = tip.left() + Wrapper->Rect()->CalloutOffset() + TCalloutRectangle::CalloutWidth / 2;
        EXPECT_NEAR(tipCentre, c.Control.center().x(), 1) << c.Text;
        // Only the control at y 0 has no room above, so its tip goes below with the callout on
        // top.
        if (c.Below) {
            EXPECT_EQ(tip.top(), c.Control.bottom() + 1) << c.Text;
            EXPECT_EQ(Wrapper->Rect()->CalloutPosition(), TCalloutRectangle::cpTop);
        } else {
            // Above the control, the tip's bottom edge touches the control's top edge.
            EXPECT_EQ(tip.bottom() + 1, c.Control.top()) << c.Text;
            EXPECT_EQ(Wrapper->Rect()->CalloutPosition(), TCalloutRectangle::cpBottom);
        }
        EXPECT_EQ(Wrapper->Text()->text(), QString::fromUtf8(c.Text));
        // A narrow control away from both edges pins the tip 10 px to its left. For Play at x 180,
        // the left edge is 170.
        if (c.Control.width() <= 40 && c.Control.x() > 20 && c.Control.x() < 300) {
            EXPECT_EQ(tip.left(), c.Control.x() - 10);
        }
    }
}

TEST_F(TooltipTest, ATooltipWiderThanTheFormStartsAtTen)
{
    auto *control = ControlAt(300, 150, 24, 24);
    Wrapper->Show(control, QStringLiteral("A hint much longer than the whole narrow form is wide, on and on"));
    // More than 380 px wide, the tip cannot fit between the two 10 px margins.
    EXPECT_GT(TooltipPanel->width(), 400 - 20);
    // With no room to centre it, the tip starts at the left margin.
    EXPECT_EQ(TooltipPanel->x(), 10);
}

TEST_F(TooltipTest, ShownAfterARestAndMovedAtOnceBetweenControls)
{
    auto *first = ControlAt(50, 100, 80, 24);
    auto *second = ControlAt(200, 100, 80, 24);
    // Only the first control has a hint. The second gets its text from BeforeShow.
    first->setProperty(HintProperty, QStringLiteral("First"));
    Form.show();
    QApplication::setActiveWindow(&Form);
    // Tick is called by hand instead of waiting for a timer, so every step is deterministic.
    TTooltip tooltip(&Form, Wrapper.get());
    int asked = 0;
    // Called before each show. Setting Text here replaces the hint for the pointed control.
    tooltip.BeforeShow = [&](TObject *) {
        ++asked;
        if (tooltip.PointedControl() == second)
            tooltip.Text = QStringLiteral("Second");
    };
    // Moves the real cursor. Tick finds the pointed control from the cursor's position.
    QCursor::setPos(Form.mapToGlobal(first->geometry().center()));
    tooltip.Tick();
    EXPECT_FALSE(Wrapper->IsVisible()) << "not on the first tick";
    // The tooltip shows only on the second tick with the pointer at rest.
    tooltip.Tick();
    EXPECT_TRUE(Wrapper->IsVisible());
    EXPECT_EQ(Wrapper->Text()->text(), QStringLiteral("First"));
    EXPECT_FALSE(tooltip.IsTicking()) << "at rest, the clock stops";

    QCursor::setPos(Form.mapToGlobal(second->geometry().center()));
    // Moving while a tooltip shows needs just one tick.
    tooltip.Tick();
    EXPECT_TRUE(Wrapper->IsVisible()) << "follows at once while one shows";
    EXPECT_EQ(Wrapper->Text()->text(), QStringLiteral("Second"));

    // A point on the bare form finds no control with a hint, so the tooltip hides.
    QCursor::setPos(Form.mapToGlobal(QPoint(390, 290)));
    tooltip.Tick();
    EXPECT_FALSE(Wrapper->IsVisible()) << "the form itself has no hint";
    EXPECT_GT(asked, 0);
}

// An artist picture source that answers when the test says so.
class TArtistImages : public IArtistImageSource
{
public:
    // Callbacks waiting for an answer, by id. The test calls them in any order it likes.
    std::map<quint32, TResultEvent> Pending;
    std::vector<quint32> Aborted;
    // The first id is 7, so the test's look-ups get 7, 8 and 9.
    quint32 NextID = 7;
    quint32 StartArtistImageGetter(const QString &, TResultEvent OnResult) override
    {
        // Stores the callback and returns the current id before incrementing it.
        Pending[NextID] = std::move(OnResult);
        return NextID++;
    }
    // Only records the id. The stored callback stays callable.
    void AbortArtistImageGetter(quint32 GetterID) override { Aborted.push_back(GetterID); }
};

TEST_F(WrappersTest, OnlyTheLastArtistPictureIsShown)
{
    auto *picture = Styled(QStringLiteral("artistimagestyle"));
    picture->resize(64, 64);
    Form.show();
    TArtistImages images;
    // images is passed by reference and is declared before the wrapper, so it outlives it.
    TArtistImageWrapper wrapper(&Form, picture, images);
    EXPECT_TRUE(wrapper.IsDefaultBitmapSet());
    wrapper.SetArtist(QStringLiteral("First"));
    // The new artist gives up look-up 7 while both callbacks remain stored.
    wrapper.SetArtist(QStringLiteral("Second"));
    ASSERT_EQ(images.Pending.size(), 2u);
    EXPECT_EQ(images.Aborted, std::vector<quint32> {7}) << "the first look-up is given up";
    // The answer for 8 arrives first with red, then the given-up 7 answers with blue. The pixel
    // check shows red stayed, so the stale answer is ignored.
    images.Pending[8](8, true, TestEnvironment::PngPicture(Qt::red));
    images.Pending[7](7, true, TestEnvironment::PngPicture(Qt::blue));
    EXPECT_FALSE(wrapper.IsDefaultBitmapSet());
    EXPECT_EQ(wrapper.ImageAnimation()->StopBitmap.toImage().pixelColor(2, 2), QColor(Qt::red));
    // A real picture runs the shadow animation backward. The fallback below runs it forward.
    EXPECT_EQ(wrapper.ShadowAnimation()->direction(), QAbstractAnimation::Backward);

    // Garbage instead of a picture falls back to the default one.
    wrapper.SetArtist(QStringLiteral("Third"));
    // Bytes that do not decode as a picture bring back the default bitmap.
    images.Pending[9](9, true, QByteArray("<html>not a picture</html>"));
    EXPECT_TRUE(wrapper.IsDefaultBitmapSet());
    EXPECT_EQ(wrapper.ShadowAnimation()->direction(), QAbstractAnimation::Forward);
}

TEST_F(WrappersTest, AMissingPartIsNamedExactly)
{
    struct TCase
    {
        const char *Lookup;
        std::function<void(QWidget *Form, const QString &Lookup)> Make;
        const char *Text;
    };
    // Static storage lets the captureless lambdas below use it without capturing it.
    static TArtistImages images;
    // Each row builds a control with a lookup that lacks a part the wrapper needs and constructs a
    // temporary wrapper. The message must match exactly, including whether it says in, inside or
    // inside of.
    const TCase cases[] = {
        {"titleLabelstyle",
            [](QWidget *F, const QString &L) {
                TPlayerControlsPanelWrapper {F, Make(F, L)};
            },
            "playbutton not found in titleLabelstyle"},
        {"controlPanelstyle",
            [](QWidget *F, const QString &L) {
                TTitleLabelWrapper {F, false, Make(F, L)};
            },
            "artisttext not found in controlPanelstyle"},
        {"titleLabelstyle",
            [](QWidget *F, const QString &L) {
                TLoadingProgressBarWrapper {F, Make<QProgressBar>(F, L)};
            },
            "innertrackbar not found inside of titleLabelstyle"},
        {"controlPanelstyle",
            [](QWidget *F, const QString &L) {
                TPlaylistControlsPanelWrapper {F, Make(F, L), F};
            },
            "PlayButton not found in controlPanelstyle"},
        {"titleLabelstyle",
            [](QWidget *F, const QString &L) {
                TTooltipControlWrapper {F, Make(F, L)};
            },
            "text not found inside titleLabelstyle"},
        {"titleLabelstyle",
            [](QWidget *F, const QString &L) {
                TArtistImageWrapper {F, Make(F, L), images};
            },
            "artistimagecontainer not found inside of titleLabelstyle"},
        {"titleLabelstyle",
            [](QWidget *F, const QString &L) {
                THorizontalLoadingAnimation indicator(F);
                TSearchEditWrapper {F, &indicator, Make<QLineEdit>(F, L)};
            },
            "buttons not found in titleLabelstyle"},
        // Parts inside parts.
        {"controlPanelstyle",
            [](QWidget *F, const QString &L) {
                // Deleting one child of a complete bar makes just that nested part missing.
                auto *bar = Make(F, L);
                delete bar->findChild<QWidget *>(QStringLiteral("overlayimage"));
                TPlayerControlsPanelWrapper {F, bar};
            },
            "overlayimage not found in controlPanelstyle"},
        {"artistimagestyle",
            [](QWidget *F, const QString &L) {
                auto *picture = Make(F, L);
                // The message names shadowsubimagestyle, the lookup of the part that holds the
                // animation, not artistimagestyle.
                delete picture->findChild<QObject *>(QStringLiteral("shadowopacityanimation"));
                TArtistImageWrapper {F, picture, images};
            },
            "shadowopacityanimation not found inside of shadowsubimagestyle"},
        {"artistimagestyle",
            [](QWidget *F, const QString &L) {
                auto *picture = Make(F, L);
                delete picture->findChild<QObject *>(QStringLiteral("artistimageanimation"));
                TArtistImageWrapper {F, picture, images};
            },
            "artistimageanimation not found inside of artistimagecontainer"},
        // A part of the wrong class counts as missing.
        {"loadingprogressbarstyle",
            [](QWidget *F, const QString &L) {
                TTitleLabelWrapper {F, false, Make<QProgressBar>(F, L)};
            },
            "artisttext not found in loadingprogressbarstyle"},
    };
    // Each row runs in its own ExpectError, so one row's failure does not stop the others.
    for (const auto &c : cases)
        ExpectError([&] { c.Make(&Form, QString::fromLatin1(c.Lookup)); }, QString::fromUtf8(c.Text));

    // Wrappers that look up on each application raise it then.
    auto *expander = new TExpander(&Form);
    // Construction succeeds on a bare expander. The error comes only when a lookup without the
    // part is applied afterwards.
    TMetaDataBlockExpanderWrapper wrapper(&Form, expander);
    ExpectError([&] { SetStyleLookup(expander, QStringLiteral("tooltipstyle")); },
        QStringLiteral("titlerect not found inside tooltipstyle"));
}

} // namespace
