#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs Work once, right after Window's first frame is on screen: for what the
// start can do without, so that it does not hold up the window. Work does not
// run once this object is gone.
class TAfterFirstFrame : public QObject
{
public:
    TAfterFirstFrame(QWidget &Window, std::function<void()> Work);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QWidget &FWindow;
    std::function<void()> FWork;
};
