/*
 * Adds a placeholder, a clear button and a busy indicator to a search box, and handles the box's
 * own keys. The constructor finds the style's parts, creates the clear button and then installs an
 * event filter on the edit. The filter drives the placeholder on focus and mouse events, places
 * the buttons on resize, handles Esc and Down, and relocalizes on language change. TaskStarted and
 * TaskFinished keep a count of running searches: the indicator starts with the first task and is
 * stopped by a single-shot timer only after the count returns to zero.
 */
#include "ui/wrappers/TSearchEditWrapperUnit.h"

#include "localization/TQelmLocalizationUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/animations/TShapeAnimationUnit.h"
#include "ui/lists/TKeyScrolledListBoxUnit.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// These are pixel sizes used by PlaceButtons.
constexpr int IndicatorRightMargin = 8;
constexpr int ClearButtonSize = 20;
constexpr int ButtonsGap = 2;

} // namespace

TSearchEditWrapper::TSearchEditWrapper(QObject *AOwner, TShapeAnimation *AAniIndicator, QLineEdit *AEdit) :
      QObject(AOwner), FEdit(AEdit), FAniIndicator(AAniIndicator), FStopAnimationTimer(std::make_unique<QTimer>())
{
    // The style has to be applied before its parts can be looked up below.
    EnsureStyleApplied(AEdit);
    const QString tail = QStringLiteral(" not found in ") + GetStyleLookup(AEdit);
    FButtonsLayout = FindStylePart<QWidget>(AEdit, QStringLiteral("buttons"), tail);
    FPlaceHolder = FindStylePart<QLabel>(AEdit, QStringLiteral("placeholder"), tail);
    FButtonsLayout->setFixedWidth(20);
    // As a child of the edit, the button is drawn inside the box and deleted with it.
    FClearButton = new QToolButton(AEdit);
    FClearButton->setObjectName(QStringLiteral("SearchEditClearButton"));
    SetStyleLookup(FClearButton, QStringLiteral("clearsearchButtonstyle"));
    // TabFocus lets the button be reached with Tab but stops a click from taking focus away from
    // the box.
    FClearButton->setFocusPolicy(Qt::TabFocus);
    FClearButton->setCursor(Qt::ArrowCursor);
    FClearButton->resize(ClearButtonSize, ClearButtonSize);
    // The button stays hidden until the text is non-empty; the textChanged connection below keeps
    // this in step.
    FClearButton->hide();
    connect(FClearButton, &QToolButton::clicked, this, [this] {
        FEdit->clear();
        // Focus goes back to the box so the user can type a new search at once.
        FEdit->setFocus(Qt::OtherFocusReason);
    });
    connect(FEdit, &QLineEdit::textChanged, this, [this] { FClearButton->setVisible(!FEdit->text().isEmpty()); });
    Relocalize();
    // This needs the button size set above, because the layout uses the button's width.
    PlaceButtons();
    FEdit->installEventFilter(this);
    FStopAnimationTimer->setSingleShot(true);
    FStopAnimationTimer->setInterval(StopAnimationDelay);
    // The timeout fires only if no task started during StopAnimationDelay, because TaskStarted
    // stops the timer.
    connect(FStopAnimationTimer.get(), &QTimer::timeout, this, [this] { SetIndicator(false); });
    FAniIndicator->hide();
}

TSearchEditWrapper::~TSearchEditWrapper() = default;

void TSearchEditWrapper::ShowPlaceHolder(bool Visible)
{
    FPlaceHolder->setVisible(Visible);
}

bool TSearchEditWrapper::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FEdit) {
        // The type is cast to int so the case list can include WM_LOCALIZATIONCHANGED alongside
        // the QEvent values.
        switch (int(Event->type())) {
        case QEvent::MouseButtonPress:
        // Also when the box is reached with the keyboard: typed text must
        // not run under the placeholder.
        case QEvent::FocusIn:
            ShowPlaceHolder(false);
            break;
        case QEvent::FocusOut:
            // The placeholder comes back only if the box was left empty.
            if (FEdit->text().isEmpty())
                ShowPlaceHolder(true);
            break;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(Event);
            // Only keys pressed without modifiers are checked. Returning true consumes the event,
            // so the QLineEdit never sees a key the box handled.
            if (key->modifiers() == Qt::NoModifier && KeyDown(key->key()))
                return true;
            break;
        }
        case QEvent::Resize:
            PlaceButtons();
            break;
        case WM_LOCALIZATIONCHANGED:
            Relocalize();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

void TSearchEditWrapper::Relocalize()
{
    FPlaceHolder->setText(LocalizationManager->getValue(QStringLiteral("SearchEdit_Placeholder")));
    FClearButton->setAccessibleName(LocalizationManager->getValue(QStringLiteral("SearchEdit_ClearButton_Caption")));
}

void TSearchEditWrapper::PlaceButtons()
{
    // Example: with an edit 300 wide and an indicator 16 wide, indicatorLeft = 300−16−8 = 276, the
    // clear button's left edge is 276−2−20 = 254, and the text's right margin is 300−254−8 = 38.
    // Both widgets are centred vertically.
    const int indicatorLeft = FEdit->width() - FAniIndicator->width() - IndicatorRightMargin;
    FAniIndicator->move(indicatorLeft, (FEdit->height() - FAniIndicator->height()) / 2);
    const int clearLeft = indicatorLeft - ButtonsGap - FClearButton->width();
    FClearButton->move(clearLeft, (FEdit->height() - FClearButton->height()) / 2);
    // The edit's own right padding is inside this span already.
    QMargins margins = FEdit->textMargins();
    margins.setRight(FEdit->width() - clearLeft - IndicatorRightMargin);
    FEdit->setTextMargins(margins);
}

bool TSearchEditWrapper::KeyDown(int Key)
{
    switch (Key) {
    case Qt::Key_Escape:
        // An open pop-up takes its own Esc; an empty box lets it through.
        if (QApplication::activePopupWidget() || FEdit->text().isEmpty())
            return false;
        FEdit->clear();
        return true;
    case Qt::Key_Down:
        return EnterResults();
    default:
        return false;
    }
}

bool TSearchEditWrapper::EnterResults()
{
    // VisibleResults may be unset; that is treated the same as having no list.
    TKeyScrolledListBox *list = VisibleResults ? VisibleResults() : nullptr;
    // Down is left to the edit unless there is a visible, non-empty list to move into.
    if (!list || list->ItemsCount() == 0 || !list->ScrollBox() || !list->ScrollBox()->isVisible())
        return false;
    list->ScrollBox()->setFocus(Qt::TabFocusReason);
    // A negative index means no item is active, so the first item is chosen.
    if (list->ActiveItemIndex() < 0)
        list->SetActiveItemIndex(0);
    list->ScrollToItem(list->ActiveItemIndex());
    return true;
}

bool TSearchEditWrapper::IsIndicatorOn() const
{
    // The indicator counts as on only while its animation runs, not merely while it is shown.
    return FAniIndicator->State() == asRunning;
}

void TSearchEditWrapper::SetIndicator(bool On)
{
    if (On) {
        FAniIndicator->show();
        // The animation is started only when it is not already running, so a task arriving during
        // the stop delay does not restart it.
        if (FAniIndicator->State() != asRunning)
            FAniIndicator->Start();
    } else {
        FAniIndicator->Stop();
        FAniIndicator->hide();
    }
}

void TSearchEditWrapper::TaskStarted()
{
    // Example: two tasks overlap. The count goes 1 (indicator on), 2, then 1 and 0 as they finish,
    // and only at 0 does the timer start. A new task within 300 ms brings the count back to 1 and
    // stops the timer, so the indicator keeps running.
    ++FTasksCount;
    if (FTasksCount == 1) {
        FStopAnimationTimer->stop();
        SetIndicator(true);
    }
}

void TSearchEditWrapper::TaskFinished()
{
    // Extra TaskFinished calls are ignored, so the count never goes below zero.
    if (FTasksCount == 0)
        return;
    --FTasksCount;
    if (FTasksCount == 0)
        FStopAnimationTimer->start();
}
