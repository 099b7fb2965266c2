#pragma once

#include <QList>

#include <initializer_list>

class QAbstractButton;
class QWidget;

// How a screen reader sees and works the controls Qt has no fitting role
// for. Qt offers a checkable button's action as "toggle", which checks it
// without a click, so nothing switches; these controls offer "press", which
// clicks. A row of a pooled list box is a list item whose press is its
// default action (a track row plays, a result opens).
namespace AccessibleControls {

// Makes Qt ask this unit first for the interfaces made from now on; once.
void Install();
// Tabs are the page tabs of List, a page tab list.
void MarkPageTabs(QWidget *List, const QList<QAbstractButton *> &Tabs);
// Buttons are one exclusive group of choices (radio buttons) inside Group,
// when one is given.
void MarkExclusiveGroup(QWidget *Group, std::initializer_list<QAbstractButton *> Buttons);
// A control made before its interface could be ours gets ours the next time
// it is asked for.
void Renew(QWidget *Control);

} // namespace AccessibleControls
