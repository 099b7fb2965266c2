#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs Work once, right after Window's first frame is on screen: for what the
// start can do without, so that it does not hold up the window. A window
// shown where nothing paints it (started minimized, on another desktop) gets
// Work a moment after it was shown. Work does not run once this object is gone.
class TAfterFirstFrame : public QObject
{
public:
    static constexpr int UnpaintedWaitMs = 2000;

    TAfterFirstFrame(QWidget &Window, std::function<void()> Work);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Run();

    QWidget &FWindow;
    std::function<void()> FWork;
};
