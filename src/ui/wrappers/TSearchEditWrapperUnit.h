#pragma once

#include "foundation/BaseTypesUnit.h"

#include <QObject>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class QWidget;
class TKeyScrolledListBox;
class TShapeAnimation;

// The search box: its placeholder, a busy indicator at its right end that
// stays on across short gaps between searches, and a clear button beside it.
// Esc clears the text, Down moves into the results.
class TSearchEditWrapper : public QObject, public TObject
{
    Q_OBJECT
public:
    // The gap that keeps the indicator running between two tasks.
    static constexpr int StopAnimationDelay = 300;

    TSearchEditWrapper(QObject *AOwner, TShapeAnimation *AAniIndicator, QLineEdit *AEdit);
    ~TSearchEditWrapper() override;

    void TaskStarted();
    void TaskFinished();
    int TasksCount() const { return FTasksCount; }
    bool IsIndicatorOn() const;
    QLabel *PlaceHolder() const { return FPlaceHolder; }
    QToolButton *ClearButton() const { return FClearButton; }

    // The results list on screen, or null; Down moves the keyboard into it.
    std::function<TKeyScrolledListBox *()> VisibleResults;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowPlaceHolder(bool Visible);
    void SetIndicator(bool On);
    // The indicator at the right end, the clear button left of it, and the
    // text kept clear of both.
    void PlaceButtons();
    void Relocalize();
    // Whether the key was the box's own.
    bool KeyDown(int Key);
    bool EnterResults();

    QLineEdit *FEdit;
    TShapeAnimation *FAniIndicator;
    QWidget *FButtonsLayout;
    QLabel *FPlaceHolder;
    QToolButton *FClearButton;
    int FTasksCount = 0;
    std::unique_ptr<QTimer> FStopAnimationTimer;
};
