/*
 * Passes player state to two kinds of bar through one interface, so the caller never needs to know
 * which bar it is talking to. TMainPlayerBar holds references to widgets that already exist and
 * calls them directly. TPopupPlayerBar goes through its panel wrapper on every call. It checks for
 * null each time, because the pop-up's parts can be missing. It also routes slider and buffer
 * values through the wrapper's setters, so the values reach parts made later.
 */
#include "ui/wrappers/TPlayerBarUnit.h"

#include "localization/TQelmLocalizationUnit.h"
#include "ui/StyledControlsUnit.h"
#include "ui/wrappers/TArtistImageWrapperUnit.h"
#include "ui/wrappers/TLoadingProgressBarWrapperUnit.h"
#include "ui/wrappers/TPlaylistControlsPanelWrapperUnit.h"
#include "ui/wrappers/TTitleLabelWrapperUnit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>

namespace {

// The button says what a press does.
QString PlayPauseName(TPlayPauseButtonState State)
{
    // pbPause gives the pause caption and every other state gives the play caption. The text is
    // read from the localization manager on each call, so it follows the current language.
    return LocalizationManager->getValue(
        State == pbPause ? QStringLiteral("PC_PauseButton_Caption") : QStringLiteral("PC_PlayButton_Caption"));
}

void SetAnimationOf(TLoadingProgressBarWrapper &Bar, bool Running)
{
    if (Running)
        Bar.StartLoadingAnimation();
    else
        Bar.StopLoadingAnimation();
}

} // namespace

void TMainPlayerBar::SetPlayPauseState(TPlayPauseButtonState State)
{
    FParts.Controls.SetPlayPauseButtonState(State);
    // The name is set again on every state change, so a screen reader reads the action that
    // matches the symbol just set.
    FParts.Controls.PlayPauseButton()->setAccessibleName(PlayPauseName(State));
}

void TMainPlayerBar::SetPositionText(const QString &Text)
{
    FParts.PositionLabel.setText(Text);
}

void TMainPlayerBar::SetSeekBar(bool Visible, int Seconds)
{
    if (Visible)
        FParts.SeekBar.ShowTrackBar();
    else
        FParts.SeekBar.HideTrackBar();
    // The value is set even when the slider is hidden, so the knob is already at Seconds when the
    // slider is shown again.
    FParts.SeekBar.TrackBar()->setValue(Seconds);
}

void TMainPlayerBar::FollowPosition(int Seconds)
{
    // While the user holds the knob, player updates are skipped; otherwise the knob would jump
    // back under the pointer during a drag.
    if (!FParts.SeekBar.TrackBar()->isSliderDown())
        FParts.SeekBar.TrackBar()->setValue(Seconds);
}

void TMainPlayerBar::SetDuration(int Seconds)
{
    FParts.SeekBar.TrackBar()->setMaximum(Seconds);
}

void TMainPlayerBar::SetBuffer(bool Enabled, int Percent)
{
    FParts.SeekBar.ProgressBar()->setEnabled(Enabled);
    FParts.SeekBar.ProgressBar()->setValue(Percent);
}

void TMainPlayerBar::SetBufferAnimation(bool Running)
{
    SetAnimationOf(FParts.SeekBar, Running);
}

void TMainPlayerBar::SetVolume(int Value)
{
    FParts.Controls.VolumeTrackBar()->setValue(Value);
}

void TMainPlayerBar::SetMuted(bool Muted)
{
    // The bool is mapped onto the two mute button states, mbMuted and mbNotMuted.
    FParts.Controls.SetMuteButtonState(Muted ? mbMuted : mbNotMuted);
}

void TMainPlayerBar::SetRepeat(bool On)
{
    FParts.Controls.RepeatButton()->setChecked(On);
}

void TMainPlayerBar::SetShuffle(bool On)
{
    FParts.Controls.ShuffleButton()->setChecked(On);
}

void TMainPlayerBar::SetTitle(const QString &Artist, const QString &Title)
{
    FParts.TitleLabel.SetText(Artist, Title);
}

void TMainPlayerBar::ClearTitle()
{
    FParts.TitleLabel.Clear();
}

void TMainPlayerBar::SetPicture(const QString &Artist)
{
    FParts.ArtistImage.SetArtist(Artist);
}

void TPopupPlayerBar::SetPlayPauseState(TPlayPauseButtonState State)
{
    FControls.SetPlayPauseButtonState(State);
    // The pop-up's parts can be null, so each one is checked before use; the button state itself
    // is still handed to the wrapper.
    if (FControls.PlayPauseButton())
        FControls.PlayPauseButton()->setAccessibleName(PlayPauseName(State));
}

void TPopupPlayerBar::SetPositionText(const QString &Text)
{
    if (FControls.DurationLabel())
        FControls.DurationLabel()->setText(Text);
}

void TPopupPlayerBar::SetSeekBar(bool Visible, int Seconds)
{
    // Both values go through the wrapper's setters rather than the widgets, so they are kept even
    // when no slider exists at the moment.
    FControls.setProgressBarTrackBarVisible(Visible);
    FControls.setProgressBarTrackBarValue(Seconds);
}

void TPopupPlayerBar::FollowPosition(int Seconds)
{
    const TLoadingProgressBarWrapper *bar = FControls.LoadingProgressBar();
    // With no bar or no slider there is no drag to respect, so the value is passed on to the
    // wrapper.
    if (!bar || !bar->TrackBar() || !bar->TrackBar()->isSliderDown())
        FControls.setProgressBarTrackBarValue(Seconds);
}

void TPopupPlayerBar::SetDuration(int Seconds)
{
    FControls.setProgressBarTrackBarMax(Seconds);
}

void TPopupPlayerBar::SetBuffer(bool Enabled, int Percent)
{
    FControls.setProgressBarEnabled(Enabled);
    FControls.setProgressBarValue(Percent);
}

void TPopupPlayerBar::SetBufferAnimation(bool Running)
{
    // Unlike the other values, the animation is not routed through a wrapper setter; it only acts
    // on a bar that exists now.
    if (FControls.LoadingProgressBar())
        SetAnimationOf(*FControls.LoadingProgressBar(), Running);
}

void TPopupPlayerBar::SetTitle(const QString &Artist, const QString &Title)
{
    if (FControls.TitleLabel())
        FControls.TitleLabel()->SetText(Artist, Title);
}

void TPopupPlayerBar::ClearTitle()
{
    if (FControls.TitleLabel())
        FControls.TitleLabel()->Clear();
}
