// The masked fields of the account forms, offscreen: the button that shows
// their characters and the Caps Lock note under the passwords.
#include "ui/auth/TAuthSignupPanelUnit.h"
#include "ui/auth/TCapsLockNoteUnit.h"
#include "ui/auth/TShowPasswordToggleUnit.h"

#include "localization/TQelmLocalizationUnit.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Fixture that builds one sign-up panel for each test. The panel fills an 800x700 window and is
// shown before any test step runs.
class AuthFieldsTest : public TStyledTest
{
protected:
    void SetUp() override
    {
        // The manager is set up before the panel is built and is finalized only after the panel is
        // deleted. The tests also read captions from LocalizationManager to compare with what the
        // panel shows.
        InitializeLocalizationManager();
        Window.resize(800, 700);
        Panel = new TAuthSignupPanel(&Window);
        Panel->resize(Window.size());
        // The panel is told of the language before it shows. The tests later compare its button
        // names and notes with the manager's values.
        Panel->LanguageChanged();
        Panel->show();
        Window.show();
        // At once: waiting would run what earlier tests left for later.
        QApplication::setActiveWindow(&Window);
    }
    void TearDown() override
    {
        // Window is a member and outlives TearDown. Deleting its child panel here makes the panel
        // go while the localization manager still exists.
        delete Panel;
        FinalizeLocalizationManager();
    }

    // Shows the page that holds Edit and gives Edit the keyboard.
    void Reach(QLineEdit *Edit)
    {
        // Each stack that holds Edit on one of its pages switches to that page. A stack whose
        // pages do not contain Edit keeps its current index. A widget on a hidden page cannot take
        // focus, so without this the assertion below would fail.
        for (QStackedWidget *pages : {Panel->TabControl, Panel->AuthTabControl, Panel->SignupDataViewTabControl})
            for (int i = 0; i < pages->count(); ++i)
                if (pages->widget(i)->isAncestorOf(Edit))
                    pages->setCurrentIndex(i);
        Edit->setFocus(Qt::TabFocusReason);
        // This ASSERT sits inside a void helper, so on failure it returns from Reach only, and the
        // calling test goes on.
        ASSERT_TRUE(Edit->hasFocus());
    }

    // The event carries no Qt modifiers, only the native modifier bits given, because the Caps
    // Lock test reads the lock state from those bits. Only Key_A carries text ("a"), so only it
    // types a character.
    static void SendKey(QWidget *To, QEvent::Type Type, int Key, quint32 NativeModifiers)
    {
        QKeyEvent event(
            Type, Key, Qt::NoModifier, 0, 0, NativeModifiers, Key == Qt::Key_A ? QStringLiteral("a") : QString());
        QApplication::sendEvent(To, &event);
    }

    QWidget Window;
    TAuthSignupPanel *Panel = nullptr;
};

TEST_F(AuthFieldsTest, EveryMaskedFieldShowsItsCharactersByClickByKeyAndBySpace)
{
    struct TCase
    {
        const char *Name;
        QLineEdit *Edit;
        TShowPasswordToggle *Toggle;
    };
    const TCase cases[] = {
        {"sign-in password", Panel->PasswordEdit, Panel->PasswordShowToggle},
        {"two-step code", Panel->VerifyCodeEdit, Panel->VerifyCodeShowToggle},
        {"sign-up password", Panel->SignupPasswordEdit, Panel->SignupPasswordShowToggle},
        {"confirmation", Panel->PasswordConfirmationEdit, Panel->PasswordConfirmationShowToggle},
    };
    const QString name = LocalizationManager->getValue(QStringLiteral("AP_ShowPasswordButton_Caption"));
    // A missing caption would make both sides of the name check empty and let it pass, so its
    // absence stops the test here.
    ASSERT_FALSE(name.isEmpty());
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Reach(c.Edit);
        QToolButton *button = c.Toggle->Button();
        EXPECT_EQ(button->accessibleName(), name);
        EXPECT_TRUE(button->accessibleDescription().contains(QStringLiteral("Ctrl+Shift+H")));
        // Compares the button's geometry with the field's local rect, so the check holds only when
        // the button lies within the field's area in the field's coordinates.
        EXPECT_TRUE(c.Edit->rect().contains(button->geometry())) << "inside its field";
        EXPECT_EQ(c.Edit->echoMode(), QLineEdit::Password);

        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(c.Edit->echoMode(), QLineEdit::Normal) << "click";
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(c.Edit->echoMode(), QLineEdit::Password) << "click again";

        // Focus goes back to the field before the shortcut, so the key press reaches the field
        // whatever the clicks did to the focus.
        Reach(c.Edit);
        QTest::keyClick(c.Edit, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(c.Edit->echoMode(), QLineEdit::Normal) << "the key";
        // The shortcut must also check the button, keeping the button's state and the echo mode in
        // step.
        EXPECT_TRUE(button->isChecked());
        QTest::keyClick(c.Edit, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(c.Edit->echoMode(), QLineEdit::Password) << "the key again";

        // A single Tab from the field must land on its button, so each toggle comes right after
        // its field in the tab order.
        QTest::keyClick(c.Edit, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), button) << "the button follows its field";
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(c.Edit->echoMode(), QLineEdit::Normal) << "Space";
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(c.Edit->echoMode(), QLineEdit::Password) << "Space again";
    }
}

TEST_F(AuthFieldsTest, AShownPasswordIsMaskedAgainWhenTheFormGoesAway)
{
    Reach(Panel->PasswordEdit);
    // click() flips the toggle without any mouse event.
    Panel->PasswordShowToggle->Button()->click();
    ASSERT_EQ(Panel->PasswordEdit->echoMode(), QLineEdit::Normal);
    // Hiding and showing the panel again must reset the mask, even though the toggle was left on.
    Panel->hide();
    Panel->show();
    EXPECT_EQ(Panel->PasswordEdit->echoMode(), QLineEdit::Password);
}

// The lock bit comes with the keys typed; offscreen there is no server to
// ask, so the field's keyboard and Caps Lock's own key find it off.
TEST_F(AuthFieldsTest, TheCapsLockNoteFollowsTheKeysTypedInAPasswordField)
{
    struct TStep
    {
        const char *Name;
        std::function<void(QLineEdit *)> Do;
        bool Shown;
    };
    // The steps run in order on one field, and each one's expected visibility depends on those
    // before it. After "the keyboard elsewhere" moves focus to LoginEdit, a key with the lock bit
    // sent to the field must not show the note. Refocusing the field shows nothing until the next
    // such key arrives. The last step expects whatever IsCapsLockOnNow reports, which is false
    // offscreen. So Caps Lock's own key with the bit set still leaves the note hidden.
    const TStep steps[] = {
        {"a letter with the lock bit", [](QLineEdit *Edit) { SendKey(Edit, QEvent::KeyPress, Qt::Key_A, 0x2); }, true},
        {"its release", [](QLineEdit *Edit) { SendKey(Edit, QEvent::KeyRelease, Qt::Key_A, 0x2 | 0x10); }, true},
        {"a letter without", [](QLineEdit *Edit) { SendKey(Edit, QEvent::KeyPress, Qt::Key_A, 0x10); }, false},
        {"the lock bit again", [](QLineEdit *Edit) { SendKey(Edit, QEvent::KeyPress, Qt::Key_A, 0x2); }, true},
        {"the keyboard elsewhere", [this](QLineEdit *) { Panel->LoginEdit->setFocus(Qt::TabFocusReason); }, false},
        {"a key while away", [](QLineEdit *Edit) { SendKey(Edit, QEvent::KeyPress, Qt::Key_A, 0x2); }, false},
        {"back in the field", [](QLineEdit *Edit) { Edit->setFocus(Qt::TabFocusReason); }, false},
        {"the lock bit once more", [](QLineEdit *Edit) { SendKey(Edit, QEvent::KeyPress, Qt::Key_A, 0x2); }, true},
        {"Caps Lock itself", [](QLineEdit *Edit) { SendKey(Edit, QEvent::KeyPress, Qt::Key_CapsLock, 0x2); },
            TCapsLockNote::IsCapsLockOnNow()},
    };
    // The last step's expected value was taken when the table above was built, so the false
    // asserted here is what that step expects.
    ASSERT_FALSE(TCapsLockNote::IsCapsLockOnNow()) << "offscreen nothing is asked";
    struct TField
    {
        QLineEdit *Edit;
        QLabel *Note;
    };
    for (const TField &field : {TField {Panel->PasswordEdit, Panel->PasswordCapsLockNote},
             TField {Panel->SignupPasswordEdit, Panel->SignupPasswordCapsLockNote},
             TField {Panel->PasswordConfirmationEdit, Panel->PasswordConfirmationCapsLockNote}}) {
        SCOPED_TRACE(field.Edit->objectName().toStdString());
        Reach(field.Edit);
        // The note already carries its localized text while it is hidden.
        EXPECT_EQ(field.Note->text(), LocalizationManager->getValue(QStringLiteral("AP_CapsLockOn_Note")));
        EXPECT_TRUE(field.Note->isHidden());
        for (const TStep &step : steps) {
            step.Do(field.Edit);
            // isHidden is used rather than isVisible, so the check reads the note's own flag and
            // not the visibility of its parents.
            EXPECT_EQ(!field.Note->isHidden(), step.Shown) << step.Name;
        }
    }
}

} // namespace
