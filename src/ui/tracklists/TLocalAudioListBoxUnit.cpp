/*
 * Shows the saved and still-downloading tracks of a TLocalAudioData as rows, one pooled panel for
 * each visible row. The list box answers questions by row index for the panels: which record a row
 * holds, whether it is the player's current item, and what it plays, deletes, reveals or drags.
 * Each of those reads saved and loading records apart through IsSavedTrack. Each panel's
 * UpdateContent reads its row's record and lays out the play button, title, duration, loading
 * indicator and the delete and explore buttons that show only on hover. A left press that moves
 * past the drag distance starts a file drag, and its release is not taken as a click.
 */
#include "ui/tracklists/TLocalAudioListBoxUnit.h"

#include "app/helpers/FileUtilsUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "tracks/lists/TLocalAudioDataUnit.h"
#include "ui/FileDragUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/tracklists/TLoadingIndicatorUnit.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <utility>

namespace {

// Pixel layout of a row. UpdateContent places the right-hand controls inward from the row's width,
// so the title gets whatever room is left of them.
constexpr int RowButtonSize = 20;
constexpr int TitleX = 32;
// Between the title and whatever is right of it.
constexpr int TitleGap = 6;
constexpr int IndicatorRightMargin = 3;
constexpr int DeleteWidth = 24;
constexpr int DeleteRightMargin = 5;
constexpr int DurationRightMargin = 35;
constexpr int ExploreWidth = 24;
constexpr int ExploreRightMargin = 6;

} // namespace

TLocalAudioListBox::~TLocalAudioListBox()
{
    // Undoes the HookData that SetData did for the data still held, so that data no longer reaches
    // a destroyed list.
    UnhookData(FData);
}

void TLocalAudioListBox::SetData(TLocalAudioData *AData)
{
    // The old data is unhooked before the pointer changes, so only the current data stays hooked.
    // RefreshData then rebuilds rows for the new count, which is 0 after SetData(nullptr).
    UnhookData(FData);
    FData = AData;
    HookData(FData);
    RefreshData();
}

int TLocalAudioListBox::GetItemsCount() const
{
    return FData ? FData->Count() : 0;
}

void TLocalAudioListBox::RepaintItemByAID(int AID)
{
    // Pooled panels whose Index lies outside the data are skipped before any record is read. The
    // AID comes from whichever kind of record the row holds.
    for (auto *panel : ActualItems()) {
        const int index = panel->Index();
        if (index < 0 || index >= GetItemsCount())
            continue;
        const int aid
            = FData->IsSavedTrack(index) ? FData->getSavedTrack(index).AID : FData->getLoadingTrack(index).AID;
        if (aid == AID)
            panel->Repaint();
    }
}

bool TLocalAudioListBox::IsPlayingItem(int Index) const
{
    // A download in progress is never the playing row. A saved row is matched through its playlist
    // position, and the item is compared with EqualsTo rather than by address.
    if (!FData || !AudioPlayer || Index < 0 || Index >= GetItemsCount() || !FData->IsSavedTrack(Index))
        return false;
    const int position = FData->GetPlaylistIndexByItemIndex(Index);
    return position >= 0 && FData->getPlaylistItem(position)->EqualsTo(AudioPlayer->CurrentPlaylistItem());
}

void TLocalAudioListBox::PlayItem(int Index)
{
    if (!FData || !AudioPlayer || Index < 0 || Index >= GetItemsCount() || !FData->IsSavedTrack(Index))
        return;
    // Activating the row that is already playing pauses or resumes it; it does not restart it.
    if (IsPlayingItem(Index)) {
        AudioPlayer->PauseOrResume();
        return;
    }
    const int position = FData->GetPlaylistIndexByItemIndex(Index);
    if (position < 0)
        return;
    // The player is pointed at this data's playlist first, so position indexes that playlist.
    AudioPlayer->SetPlaylist(&FData->Playlist());
    AudioPlayer->Play(position);
}

TRowTrack TLocalAudioListBox::RowTrack(int Index) const
{
    if (!FData || Index < 0 || Index >= GetItemsCount())
        return {};
    if (FData->IsSavedTrack(Index)) {
        const TSavedTrackRecord track = FData->getSavedTrack(Index);
        return {track.Artist, track.Title};
    }
    const TLoadingTrackRecord &track = FData->getLoadingTrack(Index);
    return {track.Artist, track.Title};
}

const TCustomPlaylistItem *TLocalAudioListBox::RowPlaylistItem(int Index) const
{
    if (!FData || Index < 0 || Index >= GetItemsCount() || !FData->IsSavedTrack(Index))
        return nullptr;
    const int position = FData->GetPlaylistIndexByItemIndex(Index);
    return position < 0 ? nullptr : FData->getPlaylistItem(position);
}

void TLocalAudioListBox::RemoveItem(int Index)
{
    // The playing row is refused here as well as in the menu, so the button cannot delete it
    // either. OnDeleteTrack receives the row index, not a playlist position.
    if (OnDeleteTrack && Index >= 0 && Index < GetItemsCount() && !IsPlayingItem(Index))
        OnDeleteTrack(Index);
}

void TLocalAudioListBox::AddButtonActions(QMenu &Menu, int Index)
{
    // Opening the file's folder is offered only for a saved file; a download has no file to show
    // yet.
    if (FData->IsSavedTrack(Index))
        AddRowAction(Menu, QStringLiteral("ALCI_ExploreButton_Hint_Windows"), [this, Index] { ExploreItem(Index); });
    // The playing track's file stays, as its button says.
    if (OnDeleteTrack && !IsPlayingItem(Index))
        AddRowAction(Menu, QStringLiteral("ALCI_DeleteButton_Hint"), [this, Index] {
            RemoveItem(Index);
        })->setShortcut(QKeySequence::Delete);
}

void TLocalAudioListBox::ExploreItem(int Index)
{
    if (FData && Index >= 0 && Index < GetItemsCount() && FData->IsSavedTrack(Index))
        ShowFileInExplorer(FData->getSavedTrack(Index).FilePath);
}

std::unique_ptr<QMimeData> TLocalAudioListBox::FileMimeData(int Index) const
{
    if (!FData || Index < 0 || Index >= GetItemsCount() || !FData->IsSavedTrack(Index))
        return nullptr;
    return ::FileMimeData(FData->getSavedTrack(Index).FilePath);
}

TLocalAudioListBoxItem::TLocalAudioListBoxItem(TDynamicListBox *AListBox) :
      TQelmListBoxItem(AListBox), PlayButton(new TDynamicListButton(this)), DeleteButton(new TDynamicListButton(this)),
      ExploreButton(new TDynamicListButton(this)), TitleLabel(new TDynamicListLabel(this)),
      DurationLabel(new TDynamicListLabel(this)), LoadingIndicator(new TLoadingIndicator(this)),
      FDeleteButtonOpacity(new QGraphicsOpacityEffect(DeleteButton))
{
    // The row's buttons never take keyboard focus, by click or by Tab.
    for (auto *button : {PlayButton, DeleteButton, ExploreButton})
        button->setFocusPolicy(Qt::NoFocus);
    PlayButton->setGeometry(6, 6, RowButtonSize, RowButtonSize);
    SetStyleLookup(PlayButton, QStringLiteral("playtrackButtonstyle"));
    SetStyleLookup(DeleteButton, QStringLiteral("deleteButtonStyle"));
    SetStyleLookup(ExploreButton, QStringLiteral("openfileButtonstyle"));
    // The effect is created as DeleteButton's child, and the button also owns it as its graphics
    // effect. UpdateContent sets its opacity for each row.
    DeleteButton->setGraphicsEffect(FDeleteButtonOpacity);
    // Both stay hidden until UpdateContent finds the pointer over the row.
    DeleteButton->hide();
    ExploreButton->hide();
    for (auto *label : {TitleLabel, DurationLabel}) {
        QFont font = label->font();
        font.setPixelSize(14);
        label->setFont(font);
    }
    SetStyleLookup(TitleLabel, QStringLiteral("tracktextstyle"));
    SetStyleLookup(DurationLabel, QStringLiteral("durationLabelstyle"));
    // Index() is read at click time, so a pooled panel that was reused for another row acts on the
    // row it shows now.
    connect(PlayButton, &QPushButton::clicked, this, [this] { ListBox()->PlayItem(Index()); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { ListBox()->RemoveItem(Index()); });
    connect(ExploreButton, &QPushButton::clicked, this, [this] { ListBox()->ExploreItem(Index()); });
}

qreal TLocalAudioListBoxItem::DeleteButtonOpacity() const
{
    return FDeleteButtonOpacity->opacity();
}

void TLocalAudioListBoxItem::UpdateContent()
{
    // Expects the data to be set and Index() to be in range; nothing here checks either.
    const TLocalAudioData &audioData = *ListBox()->Data();
    const bool saved = audioData.IsSavedTrack(Index());
    QString artist;
    QString title;
    int duration = 0;
    // A saved track counts as fully loaded. Only a loading record supplies a real percentage.
    int percent = 100;
    if (saved) {
        const TSavedTrackRecord track = audioData.getSavedTrack(Index());
        artist = track.Artist;
        title = track.Title;
        duration = track.Duration;
    } else {
        const TLoadingTrackRecord &track = audioData.getLoadingTrack(Index());
        artist = track.Artist;
        title = track.Title;
        duration = track.Duration;
        percent = track.DownloadProgressPercent;
    }
    const bool playing = ListBox()->IsPlayingItem(Index());
    const QString playState = UpdatePlayControls(PlayButton, DurationLabel, TitleLabel, playing, saved, duration);
    const bool hovered = IsMouseIn();

    const int w = width();
    const int h = height();
    // The indicator sits against the right edge, 3 px in, and is centred vertically.
    LoadingIndicator->move(w - IndicatorRightMargin - LoadingIndicator->width(), (h - LoadingIndicator->height()) / 2);
    LoadingIndicator->SetValue(percent);
    // Over a hovered row the delete button takes the indicator's place.
    LoadingIndicator->SetOpacity(hovered ? 0 : 1);
    // For example, with a row 400 px wide the delete button covers x 371 to 395.
    DeleteButton->setGeometry(w - DeleteRightMargin - DeleteWidth, (h - 24) / 2, DeleteWidth, 24);
    DeleteButton->setVisible(hovered);
    // It is dimmed on the playing row, where RemoveItem refuses to delete.
    FDeleteButtonOpacity->setOpacity(playing ? 0.5 : 1);
    DeleteButton->setAccessibleName(LocalizedText(QStringLiteral("ALCI_DeleteButton_Hint")));
    DurationLabel->move(w - DurationRightMargin - DurationLabel->width(), (h - DurationLabel->height()) / 2);
    // The explore button sits 6 px left of the duration. For example, w = 400 and a duration 40 px
    // wide put the duration at x 325 and the explore button at x 295.
    ExploreButton->setGeometry(DurationLabel->x() - ExploreRightMargin - ExploreWidth, (h - 24) / 2, ExploreWidth, 24);
    ExploreButton->setVisible(hovered && saved);
    // The button is enabled only while it is shown, so a hidden explore button on a download row
    // takes no clicks.
    ExploreButton->setEnabled(hovered && saved);
    ExploreButton->setAccessibleName(LocalizedText(QStringLiteral("ALCI_ExploreButton_Hint_Windows")));

    const QString text = TrackText(artist, title);
    // In the example above the title may use 295 − 6 − 32 = 257 px on hover and 325 − 38 = 287 px
    // otherwise.
    const int limit = hovered ? ExploreButton->x() : DurationLabel->x();
    TitleLabel->ShowCropped(text, TitleX, limit - TitleGap - TitleX);
    UpdateBackground();
    SetAccessibleRowName(text,
        {playState,
            LocalizedText(
                saved ? QStringLiteral("ALCI_DownloadedState_Text") : QStringLiteral("ALCI_DownloadingState_Text"))});
}

void TLocalAudioListBoxItem::mousePressEvent(QMouseEvent *Event)
{
    TQelmListBoxItem::mousePressEvent(Event);
    // Each press starts fresh, so a release still flagged from an earlier drag cannot swallow this
    // press's click.
    FDragStart.reset();
    FDragged = false;
    if (Event->button() == Qt::LeftButton)
        FDragStart = Event->position().toPoint();
}

void TLocalAudioListBoxItem::mouseMoveEvent(QMouseEvent *Event)
{
    // A hand that shakes a little while clicking still clicks.
    if (!FDragStart || !(Event->buttons() & Qt::LeftButton)
        || (Event->position().toPoint() - *FDragStart).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared at once, so one press starts at most one drag.
    FDragStart.reset();
    std::unique_ptr<QMimeData> file = ListBox()->FileMimeData(Index());
    // A download in progress gives no data; no drag starts and the press can still end as a click.
    if (!file)
        return;
    FDragged = true;
    auto *drag = new QDrag(this);
    drag->setMimeData(file.release());
    // exec runs until the drop ends and offers the file only for copying.
    drag->exec(Qt::CopyAction);
    // Deleted later rather than at once, after control has left the drag.
    drag->deleteLater();
}

void TLocalAudioListBoxItem::mouseReleaseEvent(QMouseEvent *Event)
{
    // Where the platform hands the drag's release to the row as well.
    if (std::exchange(FDragged, false)) {
        // Accepting the release without passing it to the base class keeps the drop from counting
        // as a click on the row.
        Event->accept();
        return;
    }
    TQelmListBoxItem::mouseReleaseEvent(Event);
}

void TLocalAudioListBoxItem::DoClick()
{
    // The base class runs first, and then the row plays, pauses or resumes.
    TQelmListBoxItem::DoClick();
    ListBox()->PlayItem(Index());
}
