/*
 * Prepares a styled progress bar for loading and playing. Once the style is applied it finds the
 * inner track bar, its thumb, the played-part overlay with its tail and the loading stripe
 * animation, and puts them in a starting state with the track bar hidden. The overlay follows the
 * thumb whenever it moves. Start/StopLoadingAnimation fill the bar and show or hide the stripe,
 * and Show/HideTrackBar toggle the seeking bar and its tail together.
 */
#include "ui/wrappers/TLoadingProgressBarWrapperUnit.h"

#include "app/helpers/TextUtilsUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/StyledControlsUnit.h"

#include <QAbstractAnimation>
#include <QProgressBar>

TLoadingProgressBarWrapper::TLoadingProgressBarWrapper(QObject *AOwner, QProgressBar *AProgressBar) :
      QObject(AOwner), FProgressBar(AProgressBar)
{
    // The handler is registered before EnsureStyleApplied runs; when that call reports false, the
    // parts are looked up here directly instead.
    OnStyleApplied(AProgressBar, this, [this] { StyleApplied(); });
    if (!EnsureStyleApplied(AProgressBar))
        StyleApplied();
}

void TLoadingProgressBarWrapper::StyleApplied()
{
    const QString tail = QStringLiteral(" not found inside of ") + GetStyleLookup(FProgressBar);
    FTrackBar = FindStylePart<TStyledTrackBar>(FProgressBar, QStringLiteral("innertrackbar"), tail);
    FTrackBarThumb = FindStylePart<QWidget>(FTrackBar, QStringLiteral("hthumb"), tail);
    auto *track = FindStylePart<QWidget>(FProgressBar, QStringLiteral("track"), tail);
    FPlayingProgressOverlayImage = FindStylePart<QWidget>(track, QStringLiteral("overlayimage2"), tail);
    FPlayingProgressOverlayImageTail = FindStylePart<QWidget>(track, QStringLiteral("tail"), tail);
    auto *indicator = FindStylePart<QWidget>(FProgressBar, QStringLiteral("hindicator"), tail);
    auto *stripe = FindStylePart<QWidget>(indicator, QStringLiteral("overlayimage"), tail);
    FLoadingAnimation = FindStylePart<QAbstractAnimation>(stripe, QStringLiteral("animation"), tail);

    FProgressBar->setEnabled(false);
    FProgressBar->setTextVisible(false);
    FTrackBar->setTracking(false);
    // The time under the pointer, as the bar's other times read.
    FTrackBar->SetValueTipText(SecondsToTimeString);
    stripe->resize(0, 0);
    // The overlay starts with zero width, showing nothing played, and keeps its styled height.
    FPlayingProgressOverlayImage->resize(0, FPlayingProgressOverlayImage->height());
    FTrackBar->hide();
    FPlayingProgressOverlayImageTail->hide();
    connect(FTrackBar, &TStyledTrackBar::ThumbMoved, this, [this] { AdjustOverlayImage(); });
}

void TLoadingProgressBarWrapper::AdjustOverlayImage()
{
    if (!FTrackBar || !FPlayingProgressOverlayImage)
        return;
    const int height = FPlayingProgressOverlayImage->parentWidget()->height();
    const int x = FTrackBar->ThumbX();
    FPlayingProgressOverlayImage->setGeometry(0, 0, x, height);
    // The tail is a 4-pixel piece centred on the thumb and clamped at 0: x=50 covers 48 to 52, x=1
    // starts at 0.
    FPlayingProgressOverlayImageTail->setGeometry(qMax(0, x - 2), 0, 4, height);
}

void TLoadingProgressBarWrapper::StartLoadingAnimation()
{
    FProgressBar->setValue(FProgressBar->maximum());
    if (FLoadingAnimation) {
        // The stripe is shown through its parent's "visible" property, since parent() is only a
        // QObject here.
        FLoadingAnimation->parent()->setProperty("visible", true);
        FLoadingAnimation->start();
    }
}

void TLoadingProgressBarWrapper::StopLoadingAnimation()
{
    if (FLoadingAnimation) {
        FLoadingAnimation->stop();
        FLoadingAnimation->parent()->setProperty("visible", false);
    }
}

void TLoadingProgressBarWrapper::HideTrackBar()
{
    if (!FTrackBar)
        return;
    FTrackBar->hide();
    FPlayingProgressOverlayImageTail->hide();
}

void TLoadingProgressBarWrapper::ShowTrackBar()
{
    if (!FTrackBar)
        return;
    FTrackBar->show();
    FPlayingProgressOverlayImageTail->show();
    // The overlay is placed again so it matches the thumb's current position when the bar appears.
    AdjustOverlayImage();
}
