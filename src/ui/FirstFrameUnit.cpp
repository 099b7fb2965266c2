/*
 * Holds back work until a window's first paint, with a timed fallback that starts when the window
 * is shown. Run empties the callback, so whichever timer fires first does the work and any later
 * one finds nothing.
 */
#include "ui/FirstFrameUnit.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

TAfterFirstFrame::TAfterFirstFrame(QWidget &Window, std::function<void()> Work) :
      FWindow(Window), FWork(std::move(Work))
{
    Window.installEventFilter(this);
}

bool TAfterFirstFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == &FWindow && Event->type() == QEvent::Show)
        QTimer::singleShot(UnpaintedWaitMs, this, [this] { Run(); });
    if (Watched == &FWindow && Event->type() == QEvent::Paint) {
        FWindow.removeEventFilter(this);
        // The frame is painted and flushed by the time the loop comes back.
        QTimer::singleShot(0, this, [this] { Run(); });
    }
    return QObject::eventFilter(Watched, Event);
}

void TAfterFirstFrame::Run()
{
    // With the filter gone, a later show cannot schedule another fallback.
    FWindow.removeEventFilter(this);
    if (const std::function<void()> work = std::exchange(FWork, nullptr))
        work();
}
