// Work held back until a window's first frame: not before it, once after it,
// and never once its hook is gone.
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

} // namespace
