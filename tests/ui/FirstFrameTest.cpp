// Work held back until a window's first frame: not before it, once after it,
// and never once its hook is gone; a window shown where nothing paints it
// still gets it, a moment later.
#include "ui/FirstFrameUnit.h"

#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace {

class FirstFrameTest : public TStyledTest
{
protected:
    QWidget Window;
    int Runs = 0;
};

TEST_F(FirstFrameTest, WorkRunsOnceRightAfterTheFirstFrame)
{
    Window.resize(200, 100);
    const TAfterFirstFrame hook(Window, [this] { ++Runs; });
    QCoreApplication::processEvents();
    EXPECT_EQ(Runs, 0); // not shown, nothing painted
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    Window.repaint();
    EXPECT_EQ(Runs, 0); // the frame is still on its way out
    QCoreApplication::processEvents();
    EXPECT_EQ(Runs, 1);
    Window.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(Runs, 1);
}

TEST_F(FirstFrameTest, WorkDoesNotRunOnceItsHookIsGone)
{
    Window.resize(200, 100);
    auto hook = std::make_unique<TAfterFirstFrame>(Window, [this] { ++Runs; });
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    Window.repaint();
    hook.reset(); // after the frame, before the loop came back
    QCoreApplication::processEvents();
    EXPECT_EQ(Runs, 0);
}

TEST_F(FirstFrameTest, AWindowShownButNeverPaintedGetsItsWorkAMomentLater)
{
    Window.resize(200, 100);
    // What a window that is never exposed gets: no paint.
    Window.setUpdatesEnabled(false);
    const TAfterFirstFrame hook(Window, [this] { ++Runs; });
    QTest::qWait(TAfterFirstFrame::UnpaintedWaitMs + 200);
    EXPECT_EQ(Runs, 0) << "never shown";
    Window.show();
    QTest::qWait(TAfterFirstFrame::UnpaintedWaitMs / 4);
    EXPECT_EQ(Runs, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Runs > 0; }, TAfterFirstFrame::UnpaintedWaitMs * 2));
    Window.hide();
    Window.show();
    QTest::qWait(TAfterFirstFrame::UnpaintedWaitMs + 200);
    EXPECT_EQ(Runs, 1);
}

} // namespace
