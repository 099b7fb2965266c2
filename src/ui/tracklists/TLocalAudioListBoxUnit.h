#pragma once

#include "ui/tracklists/TQelmListBoxItemUnit.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QMimeData;
class TLoadingIndicator;
class TLocalAudioData;

// The Downloads tab: saved tracks and downloads in progress. The data is the
// window's: the list neither owns nor frees it, and it must outlive the list
// or be taken away first (SetData(nullptr)).
class TLocalAudioListBox : public TQelmListBox
{
    Q_OBJECT
public:
    using TQelmListBox::TQelmListBox;
    ~TLocalAudioListBox() override;

    TLocalAudioData *Data() const { return FData; }
    void SetData(TLocalAudioData *AData);
    int GetItemsCount() const override;

    // Every row in view of a track with that AID (owners may share one).
    void RepaintItemByAID(int AID);
    void PlayItem(int Index) override;
    bool IsPlayingItem(int Index) const override;
    TRowTrack RowTrack(int Index) const override;
    const TCustomPlaylistItem *RowPlaylistItem(int Index) const override;
    // The delete button of row Index, never on the playing row; the window
    // asks the user and moves the file to the trash.
    void RemoveItem(int Index) override;
    void ExploreItem(int Index);
    // What a drag of row Index carries: the saved file as a file: URL and as
    // its plain path; nothing for a download in progress.
    std::unique_ptr<QMimeData> FileMimeData(int Index) const;

    std::function<void(int Index)> OnDeleteTrack;

protected:
    void AddButtonActions(QMenu &Menu, int Index) override;

private:
    TLocalAudioData *FData = nullptr;
};

class TLocalAudioListBoxItem : public TQelmListBoxItem
{
    Q_OBJECT
public:
    explicit TLocalAudioListBoxItem(TDynamicListBox *AListBox);

    TLocalAudioListBox *ListBox() const { return static_cast<TLocalAudioListBox *>(TDynamicListPanel::ListBox()); }
    void UpdateContent() override;
    void DoClick() override;
    qreal DeleteButtonOpacity() const;

    TDynamicListButton *PlayButton;
    TDynamicListButton *DeleteButton;
    TDynamicListButton *ExploreButton;
    TDynamicListLabel *TitleLabel;
    TDynamicListLabel *DurationLabel;
    TLoadingIndicator *LoadingIndicator;

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    QGraphicsOpacityEffect *FDeleteButtonOpacity;
    // Where the left button went down, while it is held and no drag started.
    std::optional<QPoint> FDragStart;
    // A drag started since the button went down: its release is no click.
    bool FDragged = false;
};
