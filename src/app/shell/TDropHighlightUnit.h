#pragma once

#include <QWidget>

// Over the window while files it would play are dragged over it: a tinted
// frame with a word on what a drop does. Takes no mouse events, so the
// drag's events reach the window beneath.
class TDropHighlight : public QWidget
{
    Q_OBJECT
public:
    explicit TDropHighlight(QWidget *Parent);

    // Covers the parent and comes to the front.
    void ShowOver();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
};
