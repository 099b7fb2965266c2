// The pooled list box with real widgets, offscreen: pool sizes, recycling on
// scroll, resizing, keys, wheel and hover.
#include "ui/lists/TKeyScrolledListBoxUnit.h"

#include "UiTestSupport.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <string>

namespace {

// A row that counts how often it is painted.
class TCountingPanel : public TKeyScrolledListPanel
{
public:
    using TKeyScrolledListPanel::TKeyScrolledListPanel;
    // Counts UpdateContent calls across every row, since the counter is static and shared. Make
    // resets it after setup, so a test counts only the repaints its scrolling causes.
    static inline int Paints = 0;
    void UpdateContent() override
    {
        ++Paints;
        TKeyScrolledListPanel::UpdateContent();
    }
    // Clicks and double clicks as the rows see them, in order: 'c' and 'd'.
    static inline std::string Clicks;
    void DoClick() override
    {
        Clicks += 'c';
        TKeyScrolledListPanel::DoClick();
    }
    // Records the double click without calling the base handler.
    void DoDblClick() override { Clicks += 'd'; }
};

// Member order matters: Window is declared first and destroyed last. List is destroyed before the
// window deletes Surface and Bar, which the list points to.
class DynamicListBoxTest : public TStyledTest
{
protected:
    QWidget Window;
    QWidget *Surface = new QWidget(&Window);
    QScrollBar *Bar = new QScrollBar(Qt::Vertical, &Window);
    std::unique_ptr<TKeyScrolledListBox> List;

    // The surface is 300 px wide with the bar beside it, both as tall as the window. The item
    // height is set before Initialize because it is refused afterwards. Rows come last, and the
    // paint counter is cleared after the first fill.
    void Make(int Height, int Rows, int ItemHeight = 32)
    {
        Window.resize(320, Height);
        Surface->setGeometry(0, 0, 300, Height);
        Bar->setGeometry(300, 0, 20, Height);
        List = std::make_unique<TKeyScrolledListBox>(nullptr, nullptr, PanelClassOf<TCountingPanel>(), Bar, Surface);
        List->SetItemHeight(ItemHeight);
        List->Initialize();
        List->SetData(Rows);
        Window.show();
        TCountingPanel::Paints = 0;
    }

    // The pool panel showing Index, or null.
    TDynamicListPanel *PanelOf(int Index) const
    {
        for (auto *panel : List->ActualItems())
            if (panel->Index() == Index && !panel->isHidden())
                return panel;
        return nullptr;
    }

    int SurfacePanels() const { return int(Surface->findChildren<TDynamicListPanel *>().size()); }

    // The pool's invariant: panel i shows row pool[0]+i at y = pool[0].y + i*ItemHeight. For
    // example, with a 32 px row and the head at y -10, the third panel sits at y 54.
    void CheckPoolIsConsecutive() const
    {
        const auto &pool = List->ActualItems();
        for (size_t i = 1; i < pool.size(); ++i) {
            EXPECT_EQ(pool[i]->Index(), pool[0]->Index() + int(i));
            EXPECT_EQ(pool[i]->y(), pool[0]->y() + int(i) * List->ItemHeight());
        }
    }
};

// The pool size is ceil(Height/ItemHeight)+1, the extra panel covering a row cut at both edges
// mid-scroll. With 100/32 that is 4+1 = 5, 96/32 gives 3+1 = 4, 600/60 gives 10+1 = 11, and a
// height of 0 still gives 0+1 = 1.
TEST_F(DynamicListBoxTest, PoolCoversTheSurfacePlusOneRow)
{
    struct TCase
    {
        int Height, ItemHeight, Pool;
    };
    for (const auto &c :
        {TCase {100, 32, 5}, TCase {96, 32, 4}, TCase {160, 32, 6}, TCase {600, 60, 11}, TCase {0, 24, 1}}) {
        Make(c.Height, 1000, c.ItemHeight);
        EXPECT_EQ(int(List->ActualItems().size()), c.Pool) << c.Height << " / " << c.ItemHeight;
        EXPECT_EQ(SurfacePanels(), c.Pool);
        // The old list is released before the next Make. Assigning the new one would build its
        // panels while the old panels were still on the surface, and SurfacePanels would count
        // both.
        List.reset();
    }
}

// Three rows of 32 px fit in 160, so the bar is off. Panels 3 to 5 of the 6-panel pool stay
// hidden.
TEST_F(DynamicListBoxTest, FewRowsShowFromTheTopWithTheScrollBarOff)
{
    Make(160, 3);
    ASSERT_EQ(List->ActualItems().size(), 6u);
    EXPECT_FALSE(Bar->isEnabled());
    for (int i = 0; i < 6; ++i) {
        auto *panel = List->ActualItems()[size_t(i)];
        EXPECT_EQ(panel->isHidden(), i >= 3) << i;
        if (i < 3) {
            EXPECT_EQ(panel->y(), i * 32);
        }
    }
}

TEST_F(DynamicListBoxTest, LessThanARowMovesEveryPanelWithoutPainting)
{
    Make(100, 50);
    ASSERT_TRUE(Bar->isEnabled());
    Bar->setValue(10); // the range maps pixel for pixel
    EXPECT_EQ(TCountingPanel::Paints, 0);
    EXPECT_EQ(List->ActualItems().front()->Index(), 0);
    // A 10 px scroll keeps the same rows and only shifts every panel up by 10, so nothing is
    // painted.
    EXPECT_EQ(List->ActualItems().front()->y(), -10);
    CheckPoolIsConsecutive();
}

TEST_F(DynamicListBoxTest, OneRowDownOrUpRecyclesExactlyOnePanel)
{
    Make(100, 50);
    auto *head = List->ActualItems().front();
    // Scrolling one row (32 px) moves the head panel, which showed row 0, to the tail as row 5. It
    // is the only panel repainted.
    Bar->setValue(32);
    EXPECT_EQ(TCountingPanel::Paints, 1);
    EXPECT_EQ(List->ActualItems().back(), head) << "the head went to the tail";
    EXPECT_EQ(head->Index(), 5);
    EXPECT_EQ(List->ActualItems().front()->y(), 0);
    CheckPoolIsConsecutive();

    // Going back to 20 px means row 0 shows again at y -20. The tail panel returns to the head
    // with one more paint.
    Bar->setValue(20);
    EXPECT_EQ(TCountingPanel::Paints, 2);
    EXPECT_EQ(List->ActualItems().front(), head) << "and back to the head";
    EXPECT_EQ(head->Index(), 0);
    EXPECT_EQ(head->y(), -20);
    CheckPoolIsConsecutive();
}

TEST_F(DynamicListBoxTest, AJumpRepaintsThePoolOnce)
{
    Make(100, 50);
    // 10*32+7 = 327 px puts row 10 at the top with 7 px hidden above. A jump of more than a row
    // repaints each of the 5 panels once.
    Bar->setValue(10 * 32 + 7);
    EXPECT_EQ(TCountingPanel::Paints, int(List->ActualItems().size()));
    EXPECT_EQ(List->ActualItems().front()->Index(), 10);
    EXPECT_EQ(List->ActualItems().front()->y(), -7);
    CheckPoolIsConsecutive();
}

TEST_F(DynamicListBoxTest, AHundredThousandRowsKeepTheSamePanelsAnywhere)
{
    Make(480, 100000);
    const int pool = int(List->ActualItems().size());
    // 480/32 = 15 full rows plus one gives 16 panels. At value 1600000 the head shows row
    // 1600000/32 = 50000, and the panel count stays 16 at every position.
    EXPECT_EQ(pool, 16);
    for (int value : {1, 33, 64, 5000, 1600000, Bar->maximum() - 1, Bar->maximum(), 0}) {
        Bar->setValue(value);
        EXPECT_EQ(SurfacePanels(), pool);
        EXPECT_EQ(List->ActualItems().front()->Index(), value / 32) << value;
        CheckPoolIsConsecutive();
    }
    // Paging down a row at a time paints one row per step.
    Bar->setValue(0);
    TCountingPanel::Paints = 0;
    for (int row = 1; row <= 200; ++row)
        Bar->setValue(row * 32);
    EXPECT_EQ(TCountingPanel::Paints, 200);
}

// End makes row 49 active and scrolls so its bottom meets the surface's bottom edge at 100 px,
// which puts it at y 68.
TEST_F(DynamicListBoxTest, TheEndShowsTheLastRowWhole)
{
    Make(100, 50);
    QTest::keyClick(Surface, Qt::Key_End);
    EXPECT_EQ(List->ActiveItemIndex(), 49);
    auto *last = PanelOf(49);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->y() + last->height(), 100);
}

TEST_F(DynamicListBoxTest, EnlargingAtTheEndSlidesTheRowsDown)
{
    Make(100, 50);
    Bar->setValue(Bar->maximum());
    // Growing the surface while scrolled to the end must pull the rows down rather than open a
    // gap. The pool must grow to match the visible count.
    Surface->resize(300, 190);
    auto *last = PanelOf(49);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->y() + last->height(), 190) << "no empty strip below the last row";
    EXPECT_EQ(int(List->ActualItems().size()), List->GetVisiblePanelsCount());
    CheckPoolIsConsecutive();
}

TEST_F(DynamicListBoxTest, EnlargingPastAllRowsShowsThemFromTheTop)
{
    // Six rows take 192 px, less than the 400 px surface, so the bar turns off and the rows start
    // again at y 0.
    Make(100, 6);
    Bar->setValue(Bar->maximum());
    Surface->resize(300, 400);
    EXPECT_FALSE(Bar->isEnabled());
    for (int row = 0; row < 6; ++row) {
        auto *panel = PanelOf(row);
        ASSERT_NE(panel, nullptr) << row;
        EXPECT_EQ(panel->y(), row * 32);
    }
}

TEST_F(DynamicListBoxTest, ShrinkingFreesPanelsAndKeepsTheRowsInView)
{
    Make(480, 1000);
    // 32*100+5 puts row 100 at the top with 5 px hidden. Shrinking to 100 px cuts the pool back to
    // 5 and keeps that top row and offset.
    Bar->setValue(32 * 100 + 5);
    Surface->resize(300, 100);
    EXPECT_EQ(SurfacePanels(), 5);
    EXPECT_EQ(List->ActualItems().front()->Index(), 100);
    EXPECT_EQ(List->ActualItems().front()->y(), -5);
}

TEST_F(DynamicListBoxTest, PageDownEndAndHome)
{
    Make(100, 50);
    List->SetActiveItemIndex(0);
    QTest::keyClick(Surface, Qt::Key_PageDown);
    // From row 0 in a 100 px surface, PageDown lands on row 3. It is scrolled so its bottom sits
    // at 100, which puts it at y 68.
    EXPECT_EQ(List->ActiveItemIndex(), 3);
    auto *active = PanelOf(3);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->y() + active->height(), 100) << "scrolled to the bottom edge";

    QTest::keyClick(Surface, Qt::Key_End);
    QTest::keyClick(Surface, Qt::Key_Home);
    EXPECT_EQ(List->ActiveItemIndex(), 0);
    ASSERT_NE(PanelOf(0), nullptr);
    EXPECT_EQ(PanelOf(0)->y(), 0);
}

// With no rows, End leaves the active index at -1, while Up sets it to 0 all the same. Every panel
// stays hidden.
TEST_F(DynamicListBoxTest, KeysInAnEmptyList)
{
    Make(100, 0);
    QTest::keyClick(Surface, Qt::Key_End);
    EXPECT_EQ(List->ActiveItemIndex(), -1);
    QTest::keyClick(Surface, Qt::Key_Up);
    EXPECT_EQ(List->ActiveItemIndex(), 0);
    QTest::keyClick(Surface, Qt::Key_Home);
    EXPECT_EQ(List->ActiveItemIndex(), 0);

    for (auto *panel : List->ActualItems())
        EXPECT_TRUE(panel->isHidden());
}

TEST_F(DynamicListBoxTest, HoverWinsOverActive)
{
    Make(100, 50);
    List->ActiveItemColor = Qt::darkGreen;
    List->DefaultItemColor = Qt::black;
    // The colours are assigned directly, so the panels are repainted to pick them up.
    List->RepaintActualItems();
    List->SetActiveItemIndex(2);
    auto *row = static_cast<TKeyScrolledListPanel *>(PanelOf(2));
    EXPECT_EQ(row->BackgroundColor(), QColor(Qt::darkGreen));
    // The hover colour takes over from the active colour, and index -1 clears hover so the active
    // colour comes back.
    List->SetMouseInItemIndex(2);
    EXPECT_EQ(row->BackgroundColor(), List->MouseInItemColor);
    List->SetMouseInItemIndex(-1);
    EXPECT_EQ(row->BackgroundColor(), QColor(Qt::darkGreen));
    EXPECT_EQ(static_cast<TKeyScrolledListPanel *>(PanelOf(1))->BackgroundColor(), QColor(Qt::black));
}

// A wheel notch scrolls the system's lines of a row each; a fine wheel's
// parts of a notch add up; a touchpad's pixels scroll as they come.
TEST_F(DynamicListBoxTest, TheWheelScrollsByTheEventsDelta)
{
    Make(100, 200);
    // The scroll-lines setting is application-wide. It is saved here and restored at the end so
    // later tests see the original value.
    const int lines = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(3);
    const QPointF at(10, 10);
    const auto wheel = [&](QPoint Pixels, QPoint Angle) {
        QWheelEvent event(
            at, Surface->mapToGlobal(at), Pixels, Angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Surface, &event);
        EXPECT_TRUE(event.isAccepted());
        return Bar->value();
    };
    // With 3 lines per notch and an angle of 120 per notch, one notch down scrolls 3 rows, 3*32 =
    // 96 px. Two notches scroll 192 px.
    EXPECT_EQ(wheel({}, {0, -120}), 3 * 32);
    EXPECT_EQ(wheel({}, {0, 120}), 0);
    EXPECT_EQ(wheel({}, {0, -240}), 6 * 32);
    // Thirds of a notch: 32 px each, no pixel lost on the way.
    wheel({}, {0, 40});
    wheel({}, {0, 40});
    EXPECT_EQ(wheel({}, {0, 40}), 3 * 32);
    // A part notch adds up with the ones before it. -7 gives 7/120 of 96 = 5.6, showing as 5 px,
    // and a second -7 gives 14/120 of 96 = 11.2, showing as 11, so the remainder is kept.
    EXPECT_EQ(wheel({}, {0, -7}), 3 * 32 + 5);
    EXPECT_EQ(wheel({}, {0, -7}), 3 * 32 + 11);
    // When the event carries pixels, the -7 px are used and the angle is ignored: 107 px plus 7
    // gives 114.
    EXPECT_EQ(wheel({0, -7}, {0, -15}), 3 * 32 + 18) << "the pixels win over the angle";
    // 1000 px up from 114 stops at the range's minimum of 0.
    EXPECT_EQ(wheel({0, 1000}, {}), 0);
    EXPECT_EQ(wheel({5, 0}, {120, 0}), 0) << "sideways scrolls nothing";
    QApplication::setWheelScrollLines(lines);
}

TEST_F(DynamicListBoxTest, AClickMakesTheRowActiveAndFocusesTheList)
{
    Make(100, 50);
    // The window is made active so that the click can move focus to the list's surface.
    QApplication::setActiveWindow(&Window);
    QTest::mouseClick(PanelOf(1), Qt::LeftButton);
    EXPECT_EQ(List->ActiveItemIndex(), 1);
    EXPECT_TRUE(Surface->hasFocus());
}

// Rows that toggle playing on a click: a double click, as the window system
// delivers it, is one click and a double click, never a second click.
TEST_F(DynamicListBoxTest, ADoubleClickIsOneClickThenTheDoubleClick)
{
    Make(100, 50);
    QApplication::setActiveWindow(&Window);
    // Mouse events sent to the QWindow go through the platform window, which has to be exposed to
    // deliver them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    QWindow *window = Window.windowHandle();
    const QPoint at = PanelOf(1)->mapTo(&Window, QPoint(40, 10));
    TCountingPanel::Clicks.clear();
    // The double click must record one click for its first press and one double click, with no
    // second click.
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(TCountingPanel::Clicks, "cd");
    // The next click, well after, is a click again.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at, 1000);
    EXPECT_EQ(TCountingPanel::Clicks, "cdc");
}

} // namespace

// A list on a page not yet seen has no panels; shown, it fits the size the
// page was given meanwhile and shows the rows it was given.
TEST_F(DynamicListBoxTest, AListInitializedWhenShownBuildsItsPoolAtTheFirstShow)
{
    Window.resize(320, 100);
    Surface->setGeometry(0, 0, 300, 100);
    List = std::make_unique<TKeyScrolledListBox>(nullptr, nullptr, PanelClassOf<TCountingPanel>(), Bar, Surface);
    // Initialization is put off until the list first shows. SetData before that builds no panels,
    // and the later resize to 160 px decides the pool: 5+1 = 6.
    List->InitializeWhenShown();
    List->SetData(50);
    EXPECT_FALSE(List->IsInitialized());
    EXPECT_EQ(SurfacePanels(), 0);
    Surface->resize(300, 160);
    Window.show();
    EXPECT_TRUE(List->IsInitialized());
    EXPECT_EQ(int(List->ActualItems().size()), 6);
    EXPECT_NE(PanelOf(0), nullptr);
    EXPECT_TRUE(Bar->isEnabled());
    CheckPoolIsConsecutive();
    // Shown again later: the same pool.
    Window.hide();
    Window.show();
    EXPECT_EQ(SurfacePanels(), 6);
    // Once built, asking for deferred initialization again is refused.
    EXPECT_THROW(List->InitializeWhenShown(), Exception);
}

// A list shown before its rows came (My Music on its way at start) shows its
// first frame without panels, and frames after it too: the pool comes with
// the rows, or earlier when the owner asks for it.
TEST_F(DynamicListBoxTest, AListShownWithoutRowsBuildsItsPoolWithItsRowsOrWhenAsked)
{
    for (const bool rowsFirst : {false, true}) {
        SCOPED_TRACE(rowsFirst ? "rows first" : "asked first");
        Window.resize(320, 160);
        Surface->setGeometry(0, 0, 300, 160);
        List = std::make_unique<TKeyScrolledListBox>(nullptr, nullptr, PanelClassOf<TCountingPanel>(), Bar, Surface);
        List->InitializeWhenShown();
        // Not shown yet: nothing to fit the pool to.
        List->BuildPendingPool();
        EXPECT_FALSE(List->IsInitialized());
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        // A painted first frame with no rows still builds no pool.
        Surface->repaint();
        QCoreApplication::processEvents();
        EXPECT_FALSE(List->IsInitialized());
        EXPECT_EQ(SurfacePanels(), 0);
        if (!rowsFirst) {
            List->BuildPendingPool();
            EXPECT_TRUE(List->IsInitialized());
            EXPECT_EQ(SurfacePanels(), 6);
        }
        // The rows build the pool if the explicit request has not already done so. Either way the
        // pool has 6 panels for 160 px.
        List->SetData(50);
        ASSERT_TRUE(List->IsInitialized());
        // Asked again once built: the same pool.
        List->BuildPendingPool();
        EXPECT_EQ(int(List->ActualItems().size()), 6);
        EXPECT_EQ(SurfacePanels(), 6);
        CheckPoolIsConsecutive();
        EXPECT_TRUE(Bar->isEnabled());
        Window.hide();
        // The list is released after each pass, so the next pass starts from a new list on the
        // same surface.
        List.reset();
    }
}

TEST_F(DynamicListBoxTest, MisuseIsRefusedAndLeavesTheListWorking)
{
    Make(100, 50);
    // After Initialize, a second Initialize and any change of item height are refused. The pool of
    // 5 and the 32 px height are left as they were.
    EXPECT_THROW(List->Initialize(), Exception);
    EXPECT_THROW(List->SetItemHeight(24), Exception);
    EXPECT_EQ(int(List->ActualItems().size()), 5);
    EXPECT_EQ(SurfacePanels(), 5);
    EXPECT_EQ(List->ItemHeight(), 32);

    // A list with neither a bar nor a surface rejects zero and negative heights. It cannot
    // initialize with no surface to build on.
    TKeyScrolledListBox fresh(nullptr, nullptr, PanelClassOf<TCountingPanel>(), nullptr, nullptr);
    for (const int height : {0, -32})
        EXPECT_THROW(fresh.SetItemHeight(height), Exception) << height;
    EXPECT_THROW(fresh.Initialize(), Exception) << "no surface to build on";
    EXPECT_FALSE(fresh.IsInitialized());
}

TEST_F(DynamicListBoxTest, ASurfaceThatGoesTakesThePoolAndTheListStaysSafe)
{
    Make(100, 50);
    // Deleting the surface takes the pool's panels with it. The list must drop its pool and its
    // initialized state.
    delete Surface;
    Surface = nullptr;
    EXPECT_TRUE(List->ActualItems().empty());
    EXPECT_FALSE(List->IsInitialized());
    // Every call after it finds no panel to touch (under ASan a stale panel would show).
    List->SetData(80);
    List->RepaintActualItems();
    List->RepaintItemByIndex(3);
    Bar->setValue(Bar->maximum());
    List->ScrollToItem(40);

    // A new surface takes a new pool.
    auto *surface = new QWidget(&Window);
    surface->setGeometry(0, 0, 300, 64);
    // The new surface is 64 px tall: 64/32 = 2 rows plus one, giving a pool of 3.
    List->SetScrollBox(surface);
    List->Initialize();
    List->SetData(80);
    EXPECT_EQ(int(List->ActualItems().size()), 3);
    EXPECT_FALSE(List->ActualItems().front()->isHidden());
}

TEST_F(DynamicListBoxTest, MovingToAnotherSurfaceTakesThePoolAlong)
{
    Make(100, 50);
    auto *taller = new QWidget(&Window);
    taller->setGeometry(0, 0, 300, 160);
    taller->show();
    // The panels move to the taller surface, and the pool is resized to 160/32+1 = 6.
    List->SetScrollBox(taller);
    EXPECT_EQ(SurfacePanels(), 0);
    EXPECT_EQ(int(taller->findChildren<TDynamicListPanel *>().size()), 6);
    EXPECT_EQ(int(List->ActualItems().size()), 6);
    for (auto *panel : List->ActualItems())
        EXPECT_EQ(panel->parentWidget(), taller);
    EXPECT_NE(PanelOf(0), nullptr);
    // With no surface, the pool is emptied and no panel is left on the former one.
    List->SetScrollBox(nullptr);
    EXPECT_TRUE(List->ActualItems().empty());
    EXPECT_TRUE(taller->findChildren<TDynamicListPanel *>().isEmpty());
}
