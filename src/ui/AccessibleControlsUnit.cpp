#include "ui/AccessibleControlsUnit.h"

#include "ui/lists/TDynamicListBoxUnit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

namespace {

// The dynamic property holding the QAccessible::Role a control is shown in.
constexpr char RoleProperty[] = "accessibleControlRole";

// Marks the interfaces this unit makes.
class TOwnInterface
{
public:
    virtual ~TOwnInterface() = default;
};

// A tab or a choice of an exclusive group: checked shows which is chosen,
// and its press clicks it as the mouse does.
class TAccessibleChoice : public QAccessibleWidget, public TOwnInterface
{
public:
    TAccessibleChoice(QAbstractButton *Button, QAccessible::Role Role) : QAccessibleWidget(Button, Role) { }

    QString text(QAccessible::Text Kind) const override
    {
        QString value = QAccessibleWidget::text(Kind);
        if (Kind == QAccessible::Name && value.isEmpty())
            value = Button()->text().remove(u'&');
        return value;
    }

    QAccessible::State state() const override
    {
        QAccessible::State value = QAccessibleWidget::state();
        value.checkable = true;
        value.checked = Button()->isChecked();
        if (role() == QAccessible::PageTab) {
            value.selectable = true;
            value.selected = value.checked;
        }
        return value;
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString &Name) override
    {
        if (Name != pressAction())
            return QAccessibleWidget::doAction(Name);
        if (Button()->isEnabled())
            Button()->click();
    }

private:
    QAbstractButton *Button() const { return static_cast<QAbstractButton *>(widget()); }
};

// A row of a pooled list box; its press is the row's default action.
class TAccessibleRow : public QAccessibleWidget, public TOwnInterface
{
public:
    explicit TAccessibleRow(TDynamicListPanel *Row) : QAccessibleWidget(Row, QAccessible::ListItem) { }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString &Name) override
    {
        if (Name != pressAction())
            return QAccessibleWidget::doAction(Name);
        auto *row = static_cast<TDynamicListPanel *>(widget());
        // A pooled row past the end of its list shows nothing to act on.
        if (row->isVisible() && row->Index() >= 0 && row->Index() < row->ListBox()->ItemsCount())
            row->DoDefaultAction();
    }
};

// A container shown in a role of its own (a page tab list, a group).
class TAccessibleContainer : public QAccessibleWidget, public TOwnInterface
{
public:
    TAccessibleContainer(QWidget *Widget, QAccessible::Role Role) : QAccessibleWidget(Widget, Role) { }
};

QAccessibleInterface *Factory(const QString &, QObject *Object)
{
    if (auto *row = qobject_cast<TDynamicListPanel *>(Object))
        return new TAccessibleRow(row);
    if (!Object || !Object->isWidgetType())
        return nullptr;
    const QVariant role = Object->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    const auto value = static_cast<QAccessible::Role>(role.toInt());
    if (auto *button = qobject_cast<QAbstractButton *>(Object))
        return new TAccessibleChoice(button, value);
    return new TAccessibleContainer(static_cast<QWidget *>(Object), value);
}

void Mark(QWidget *Control, QAccessible::Role Role)
{
    Control->setProperty(RoleProperty, int(Role));
    AccessibleControls::Renew(Control);
}

} // namespace

namespace AccessibleControls {

void Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void Renew(QWidget *Control)
{
    Install();
    // Inactive, nothing asked for one yet: ours comes at the first question.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(Control);
    if (current && !dynamic_cast<TOwnInterface *>(current))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}

void MarkPageTabs(QWidget *List, const QList<QAbstractButton *> &Tabs)
{
    Mark(List, QAccessible::PageTabList);
    for (QAbstractButton *tab : Tabs)
        Mark(tab, QAccessible::PageTab);
}

void MarkExclusiveGroup(QWidget *Group, std::initializer_list<QAbstractButton *> Buttons)
{
    if (Group)
        Mark(Group, QAccessible::Grouping);
    for (QAbstractButton *button : Buttons)
        Mark(button, QAccessible::RadioButton);
}

} // namespace AccessibleControls
