/*
 * Lays a veil over a given control. The veil is a child surface filling the control's rect,
 * holding a centred loading animation and a centred error strip with a mark, cropped text and an
 * optional Retry button. SetState picks which part shows. SetErrorText and SetRetryable refit the
 * strip. A resize of the control, caught by the event filter, redoes the whole layout. The surface
 * is raised each time it shows, so it sits over the control's other children.
 */
#include "metadata/views/TMetaDataContentCoverUnit.h"

#include "app/application/ApplicationUnit.h"
#include "app/helpers/TextUtilsUnit.h"
#include "metadata/views/TMetaDataViewUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/animations/TLoadingAnimationUnit.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {
constexpr int AnimationWidth = 20;
constexpr int AnimationHeight = 13;
constexpr int ErrorStripHeight = 14;
constexpr int IndicatorWidth = 16;
constexpr int TextLeftPadding = 5;
constexpr qreal LoaderOpacity = 0.8;
} // namespace

TMetaDataContentCover::TMetaDataContentCover(QObject *AOwner, QWidget *AControl) :
      QObject(AOwner), FControl(AControl), FSurface(new QWidget(AControl)),
      FLoadingAnimation(new THorizontalLoadingAnimation(FSurface)), FErrorStrip(new QWidget(FSurface)),
      FErrorIndicator(new QWidget(FErrorStrip)), FErrorTextControl(new QLabel(FErrorStrip)),
      FRetryButton(new QPushButton(FErrorStrip))
{
    FSurface->setObjectName(QStringLiteral("ContentCover"));
    FSurface->setAttribute(Qt::WA_StyledBackground);
    FSurface->setProperty(StyleLookupProperty, QStringLiteral("contentcoverstyle"));
    FLoadingAnimation->resize(AnimationWidth, AnimationHeight);
    auto *opacity = new QGraphicsOpacityEffect(FLoadingAnimation);
    opacity->setOpacity(LoaderOpacity);
    FLoadingAnimation->setGraphicsEffect(opacity);
    FErrorIndicator->setAttribute(Qt::WA_StyledBackground);
    SetStyleLookup(FErrorIndicator, QStringLiteral("notfoundtrackPanelstyle"));
    FErrorIndicator->setGeometry(0, 0, IndicatorWidth, ErrorStripHeight);
    FErrorTextControl->setObjectName(QStringLiteral("ContentCoverErrorText"));
    FErrorTextControl->setProperty(StyleLookupProperty, QStringLiteral("contentcovertextstyle"));
    FErrorTextControl->setTextFormat(Qt::PlainText);
    FErrorTextControl->setWordWrap(false);
    FRetryButton->setObjectName(QStringLiteral("RetryButton"));
    FRetryButton->setFocusPolicy(Qt::StrongFocus);
    FRetryButton->hide();
    // Clicks go through Application::Guarded to OnRetry; with no handler set, a click does
    // nothing.
    connect(FRetryButton, &QAbstractButton::clicked, this, Application::Guarded([this] {
        if (OnRetry)
            OnRetry();
    }));
    FControl->installEventFilter(this);
    // FState starts as ccsUninitialized, so SetState's equality check does not skip this call, and
    // the veil starts hidden with the animation stopped.
    SetState(ccsHidden);
}

bool TMetaDataContentCover::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FControl && Event->type() == QEvent::Resize)
        Layout();
    // The resize is only observed, never consumed, so the control still handles it.
    return QObject::eventFilter(Watched, Event);
}

void TMetaDataContentCover::SetState(TContentCoverState Value)
{
    if (Value == FState)
        return;
    FState = Value;
    switch (FState) {
    case ccsLoading:
        FErrorStrip->hide();
        FLoadingAnimation->show();
        FLoadingAnimation->Start();
        break;
    case ccsError:
        FLoadingAnimation->Stop();
        FLoadingAnimation->hide();
        FErrorStrip->show();
        break;
    default:
        FLoadingAnimation->Stop();
        FLoadingAnimation->hide();
        FErrorStrip->hide();
        break;
    }
    // Layout and raise run only when the surface is really visible, which in Qt also needs the
    // control and its ancestors to be shown.
    FSurface->setVisible(FState == ccsLoading || FState == ccsError);
    if (FSurface->isVisible()) {
        Layout();
        FSurface->raise();
    }
}

void TMetaDataContentCover::SetErrorText(const QString &Value)
{
    FErrorText = Value;
    FitErrorText();
}

void TMetaDataContentCover::SetRetryable(bool Value)
{
    FRetryable = Value;
    FitErrorText();
}

void TMetaDataContentCover::FitErrorText()
{
    // The caption is set before its size hint is read, so the hint fits the current caption.
    if (FRetryable)
        FRetryButton->setText(MetaDataText("MDV_Retry_Caption"));
    const QSize retry = FRetryable ? FRetryButton->sizeHint() : QSize(0, 0);
    const int retryRoom = FRetryable ? TextLeftPadding + retry.width() : 0;
    bool cropped = false;
    const QFontMetrics metrics(FErrorTextControl->font());
    // Example: a control 300 wide and a Retry hint of 60x24 give retryRoom 65 and room 300-16-5-65
    // = 214 pixels for the text.
    const int room = FControl->width() - IndicatorWidth - TextLeftPadding - retryRoom;
    const QString fitted = CropTextByWidth(metrics, FErrorText, room, 0, cropped);
    FErrorTextControl->setText(fitted);
    const int width = metrics.horizontalAdvance(fitted);
    const int height = std::max(ErrorStripHeight, retry.height());
    // Continuing: fitted text 150 wide gives height max(14,24) = 24 and textRight 171, so the mark
    // and label sit at y 5, Retry at x 176, and the strip is 236 wide.
    const int textRight = IndicatorWidth + TextLeftPadding + width;
    FErrorIndicator->move(0, (height - ErrorStripHeight) / 2);
    FErrorTextControl->setGeometry(
        IndicatorWidth + TextLeftPadding, (height - ErrorStripHeight) / 2, width, ErrorStripHeight);
    FRetryButton->setGeometry(textRight + TextLeftPadding, 0, retry.width(), retry.height());
    FRetryButton->setVisible(FRetryable);
    FErrorStrip->resize(textRight + retryRoom, height);
    // The strip is centred in the surface, so its size must be final before this move.
    FErrorStrip->move((FSurface->width() - FErrorStrip->width()) / 2, (FSurface->height() - height) / 2);
}

void TMetaDataContentCover::Layout()
{
    // The veil covers what is on screen of the region, not all of its content.
    FSurface->setGeometry(FControl->rect());
    FLoadingAnimation->move(
        (FSurface->width() - FLoadingAnimation->width()) / 2, (FSurface->height() - FLoadingAnimation->height()) / 2);
    // Refitting here makes the crop follow the new width and recentres the strip in the resized
    // surface.
    FitErrorText();
}
