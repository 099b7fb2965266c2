/*
 * Drives an expander used as one section of a metadata page. The constructor sets the style
 * lookup, and only once the style is applied are the title rect, button and error panel found, the
 * title made clickable, and a loading animation view inserted into the title row. Mode decides
 * behaviour: normal opens the section and lets clicks toggle it, error closes it and shows the
 * error panel, uninitialized changes nothing. Mode, hint and loading state may be set before the
 * style arrives; they are kept and applied once the parts are found.
 */
#include "ui/wrappers/TMetaDataBlockExpanderWrapperUnit.h"

#include "app/application/ApplicationUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/StyledControlsUnit.h"
#include "ui/animations/TLoadingAnimationUnit.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QMouseEvent>

TMetaDataBlockExpanderWrapper::TMetaDataBlockExpanderWrapper(QObject *AOwner, TExpander *AControl) :
      QObject(AOwner), FControl(AControl), FLoadingAnimation(std::make_unique<TVirtualHorizontalLoadingAnimation>())
{
    OnStyleApplied(AControl, this, [this] { StyleApplied(); });
    SetStyleLookup(AControl, QStringLiteral("expanderstyle"));
}

TMetaDataBlockExpanderWrapper::~TMetaDataBlockExpanderWrapper() = default;

void TMetaDataBlockExpanderWrapper::StyleApplied()
{
    const QString tail = QStringLiteral(" not found inside ") + GetStyleLookup(FControl);
    FTitleRect = FindStylePart<QWidget>(FControl, QStringLiteral("titlerect"), tail);
    FButton = FindStylePart<QAbstractButton>(FControl, QStringLiteral("button"), tail);
    FErrorIndicator = FindStylePart<QWidget>(FControl, QStringLiteral("ErrorIndicatorPanel"), tail);

    FTitleRect->installEventFilter(this);
    connect(FButton, &QAbstractButton::clicked, this, Application::Guarded([this] { Toggle(); }));
    FErrorIndicator->setProperty(HintProperty, FErrorIndicatorHint);

    FAnimationView = new TVirtualShapeAnimationView(FTitleRect);
    FAnimationView->Opacity = 0.8;
    FAnimationView->setContentsMargins(5, 6, 0, 6);
    // The 5 pixels of left margin plus 20 for the animation itself.
    FAnimationView->setFixedWidth(5 + 20);
    if (auto *row = qobject_cast<QBoxLayout *>(FTitleRect->layout())) {
        // After the other parts on the left: the button and the title.
        int after = 0;
        // Counts the leading widget items and stops at the first non-widget, such as a stretch:
        // for [button, title, stretch] the view goes at 2. Without a box layout the view is never
        // inserted.
        for (int i = 0; i < row->count(); ++i)
            if (row->itemAt(i)->widget())
                after = i + 1;
            else
                break;
        row->insertWidget(after, FAnimationView);
    }
    FLoadingAnimation->AttachView(FAnimationView);
    // Loading started before the style arrived shows up here.
    FAnimationView->setVisible(FLoadingAnimation->State() == asRunning);
    ApplyMode();
}

void TMetaDataBlockExpanderWrapper::Toggle()
{
    // Error and uninitialized modes ignore both title clicks and the button.
    if (FMode == mdemNormal)
        FControl->SetIsExpanded(!FControl->IsExpanded());
}

bool TMetaDataBlockExpanderWrapper::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FTitleRect && Event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
        Toggle();
    // The release is not consumed and goes on to its normal handling.
    return QObject::eventFilter(Watched, Event);
}

void TMetaDataBlockExpanderWrapper::ApplyMode()
{
    // Before the style is applied nothing happens; StyleApplied calls this once the parts exist.
    if (!FButton)
        return;
    switch (FMode) {
    case mdemNormal:
        // Entering normal mode always opens the section, even one the user had closed.
        FControl->SetIsExpanded(true);
        FButton->show();
        FErrorIndicator->hide();
        break;
    case mdemError:
        FControl->SetIsExpanded(false);
        FButton->hide();
        FErrorIndicator->show();
        break;
    case mdemUninitialized:
        break;
    }
}

void TMetaDataBlockExpanderWrapper::Expand()
{
    FControl->SetIsExpanded(true);
}

void TMetaDataBlockExpanderWrapper::SetMode(TMetaDataBlockExpanderMode Value)
{
    // Returning early keeps a repeated SetMode(mdemNormal) from reopening a section the user
    // closed.
    if (Value == FMode)
        return;
    FMode = Value;
    ApplyMode();
}

void TMetaDataBlockExpanderWrapper::SetErrorIndicatorHint(const QString &Value)
{
    if (Value == FErrorIndicatorHint)
        return;
    FErrorIndicatorHint = Value;
    // The hint is stored even without a panel; StyleApplied sets it on the panel later.
    if (FErrorIndicator)
        FErrorIndicator->setProperty(HintProperty, Value);
}

void TMetaDataBlockExpanderWrapper::StartLoadingAnimation()
{
    if (FAnimationView)
        FAnimationView->show();
    // The animation runs even without a view; StyleApplied shows the view once it exists.
    FLoadingAnimation->Start();
}

void TMetaDataBlockExpanderWrapper::StopLoadingAnimation()
{
    FLoadingAnimation->Stop();
    if (FAnimationView)
        FAnimationView->hide();
}
