/*
 * Holds the playlist pop-up's control panel. It keeps the play/pause, previous and next buttons,
 * the duration label, the loading progress bar and the title line. It also keeps the click
 * handlers and the values given for them, so they can be applied again to parts found anew. The
 * getters may return null while a part is absent.
 */
#pragma once

#include "foundation/BaseTypesUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/wrappers/TPlayerControlsPanelWrapperUnit.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QWidget;
class TLoadingProgressBarWrapper;
class TTitleLabelWrapper;

// The control panel of the playlist pop-up. Each application of its style
// makes new parts, so everything given is remembered and given again.
class TPlaylistControlsPanelWrapper : public QObject, public TObject
{
    Q_OBJECT
public:
    TPlaylistControlsPanelWrapper(QObject *AOwner, QWidget *AControl, QWidget *AParentPopup);
    ~TPlaylistControlsPanelWrapper() override;

    TPlayPauseButtonState PlayPauseButtonState() const { return FPlayPauseButtonState; }
    // Stores the state and applies it to the current button, if there is one.
    void SetPlayPauseButtonState(TPlayPauseButtonState Value);
    void setPlayPauseButtonClickEvent(TControlEvent Value);
    void setPrevButtonClickEvent(TControlEvent Value);
    void setNextButtonClickEvent(TControlEvent Value);
    void setPlaybackTrackBarChangeEvent(TControlEvent Value);
    // The five progress-bar setters below store their value first, so later parts get it too.
    void setProgressBarTrackBarVisible(bool Value);
    void setProgressBarValue(int Value);
    void setProgressBarTrackBarValue(int Value);
    void setProgressBarEnabled(bool Value);
    void setProgressBarTrackBarMax(int Value);

    QAbstractButton *PlayPauseButton() const { return FPlayPauseButton; }
    QAbstractButton *PrevButton() const { return FPrevButton; }
    QAbstractButton *NextButton() const { return FNextButton; }
    QLabel *DurationLabel() const { return FDurationLabel; }
    TLoadingProgressBarWrapper *LoadingProgressBar() const { return FLoadingProgressBar.get(); }
    TTitleLabelWrapper *TitleLabel() const { return FTitleLabel.get(); }

private:
    void StyleApplied();
    void ApplyPlayPauseState();
    void ApplyProgressBar();

    QWidget *FParentPopup;
    QWidget *FControl;
    // A QPointer becomes null once its widget is deleted, so a part replaced by a new style reads
    // as null rather than dangling.
    QPointer<QAbstractButton> FPlayPauseButton;
    QPointer<QAbstractButton> FPrevButton;
    QPointer<QAbstractButton> FNextButton;
    QPointer<QProgressBar> FLoadingProgressBarControl;
    // Owned here and paired with FLoadingProgressBarControl; the getter returns null while it is
    // empty.
    std::unique_ptr<TLoadingProgressBarWrapper> FLoadingProgressBar;
    QPointer<QLabel> FDurationLabel;
    QPointer<QWidget> FTitleLabelControl;
    std::unique_ptr<TTitleLabelWrapper> FTitleLabel;
    // The handlers are kept so they can reach the buttons each new style makes.
    TControlEvent FOnPlayPauseButtonClick;
    TControlEvent FOnNextButtonClick;
    TControlEvent FOnPrevButtonClick;
    TControlEvent FPlaybackTrackBarChangeEvent;
    // These are the values parts get before any setter is called: the play symbol, a hidden
    // slider, zero values, a disabled progress bar and a maximum of 100.
    TPlayPauseButtonState FPlayPauseButtonState = pbPlay;
    bool FProgressBarTrackBarVisible = false;
    int FProgressBarValue = 0;
    int FProgressBarTrackBarValue = 0;
    bool FProgressBarEnabled = false;
    int FProgressBarTrackBarMax = 100;
};
