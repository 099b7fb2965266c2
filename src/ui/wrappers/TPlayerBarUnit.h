#pragma once

#include "ui/wrappers/TPlayerControlsPanelWrapperUnit.h"

#include <QString>

class QLabel;
class TArtistImageWrapper;
class TLoadingProgressBarWrapper;
class TPlaylistControlsPanelWrapper;
class TTitleLabelWrapper;

// What a player bar shows of the player. The window keeps a list of bars and
// tells each the same; a part a bar does not have takes nothing.
class IPlayerBar
{
public:
    virtual ~IPlayerBar() = default;
    // The play/pause button's symbol and the name a screen reader reads.
    virtual void SetPlayPauseState(TPlayPauseButtonState State) = 0;
    virtual void SetPositionText(const QString &Text) = 0;
    // The seek slider shown or hidden, its knob put at Seconds.
    virtual void SetSeekBar(bool Visible, int Seconds) = 0;
    // The knob follows the player, unless the user holds it.
    virtual void FollowPosition(int Seconds) = 0;
    virtual void SetDuration(int Seconds) = 0;
    // How much of the track is buffered.
    virtual void SetBuffer(bool Enabled, int Percent) = 0;
    virtual void SetBufferAnimation(bool Running) = 0;
    // Volume and mute go through the bar's own slider and button, whose change
    // events follow as they do for the stored values at start.
    virtual void SetVolume(int Value) = 0;
    virtual void SetMuted(bool Muted) = 0;
    virtual void SetRepeat(bool On) = 0;
    virtual void SetShuffle(bool On) = 0;
    virtual void SetTitle(const QString &Artist, const QString &Title) = 0;
    virtual void ClearTitle() = 0;
    // The picture of the artist.
    virtual void SetPicture(const QString &Artist) = 0;
};

// The window's own bar: the buttons and volume, the seek bar, the title
// line, the position text and the artist's picture.
class TMainPlayerBar : public IPlayerBar
{
public:
    struct TParts
    {
        TPlayerControlsPanelWrapper &Controls;
        TLoadingProgressBarWrapper &SeekBar;
        TTitleLabelWrapper &TitleLabel;
        QLabel &PositionLabel;
        TArtistImageWrapper &ArtistImage;
    };
    explicit TMainPlayerBar(TParts AParts) : FParts(AParts) { }

    void SetPlayPauseState(TPlayPauseButtonState State) override;
    void SetPositionText(const QString &Text) override;
    void SetSeekBar(bool Visible, int Seconds) override;
    void FollowPosition(int Seconds) override;
    void SetDuration(int Seconds) override;
    void SetBuffer(bool Enabled, int Percent) override;
    void SetBufferAnimation(bool Running) override;
    void SetVolume(int Value) override;
    void SetMuted(bool Muted) override;
    void SetRepeat(bool On) override;
    void SetShuffle(bool On) override;
    void SetTitle(const QString &Artist, const QString &Title) override;
    void ClearTitle() override;
    void SetPicture(const QString &Artist) override;

private:
    TParts FParts;
};

// The playlist pop-up's small bar: play/pause, the seek bar, the title line
// and the position text; no volume, repeat, shuffle or picture. Its parts are
// made anew with its style, so they are asked for each time.
class TPopupPlayerBar : public IPlayerBar
{
public:
    explicit TPopupPlayerBar(TPlaylistControlsPanelWrapper &AControls) : FControls(AControls) { }

    void SetPlayPauseState(TPlayPauseButtonState State) override;
    void SetPositionText(const QString &Text) override;
    void SetSeekBar(bool Visible, int Seconds) override;
    void FollowPosition(int Seconds) override;
    void SetDuration(int Seconds) override;
    void SetBuffer(bool Enabled, int Percent) override;
    void SetBufferAnimation(bool Running) override;
    void SetVolume(int) override { }
    void SetMuted(bool) override { }
    void SetRepeat(bool) override { }
    void SetShuffle(bool) override { }
    void SetTitle(const QString &Artist, const QString &Title) override;
    void ClearTitle() override;
    void SetPicture(const QString &) override { }

private:
    TPlaylistControlsPanelWrapper &FControls;
};
