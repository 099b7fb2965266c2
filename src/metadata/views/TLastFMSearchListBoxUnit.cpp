/*
 * Shows Last.fm search results as a scrolling list, with artist and album variants that differ
 * only in each row's title and in the empty-result text. The box listens to one
 * TImageMetaDataBlockList. Each state change rebuilds the rows and sets the content cover to
 * loading, hidden or an error text, and offers a retry when the block failed. Each row is a pooled
 * panel with a picture view bound to the item's image block, a cropped bold title and a separator
 * line. A click on the row or its picture, or Enter on the active row, calls OnItemClick with the
 * row's index.
 */
#include "metadata/views/TLastFMSearchListBoxUnit.h"

#include "localization/TQelmLocalizationUnit.h"
#include "metadata/pages/TAlbumsDataUnit.h"
#include "metadata/pages/TArtistsDataUnit.h"
#include "metadata/views/TCoverImageDataViewUnit.h"
#include "metadata/views/TMetaDataContentCoverUnit.h"
#include "metadata/views/TMetaDataViewUnit.h"
#include "ui/StyleResourceUnit.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int PictureSize = 52;
constexpr int PictureMargin = 4;
constexpr int TitleLeftMargin = 4;
constexpr int TitleFontSize = 14;
} // namespace

// Replaces each "%s" in Text with Query, so "No results for %s" with the query "100%d" gives "No
// results for 100%d".
QString FillQuery(const QString &Text, const QString &Query)
{
    // Not a formatting call: the query is the user's, and may hold "%" codes.
    QString filled = Text;
    return filled.replace(QStringLiteral("%s"), Query);
}

// TLastFMSearchListBox

TLastFMSearchListBox::TLastFMSearchListBox(QObject *Owner, QScrollBar *AScrollBar, QWidget *AScrollBox) :
      TKeyScrolledListBox(Owner, nullptr, PanelClassOf<TLastFMSearchListBoxItem>(), AScrollBar, AScrollBox),
      FContentCover(new TMetaDataContentCover(this, AScrollBox))
{
    // The active row is drawn like any other row, and only the row under the pointer changes
    // colour.
    DefaultItemColor = StyleColor(TStyleColor::Surface);
    ActiveItemColor = StyleColor(TStyleColor::Surface);
    MouseInItemColor = StyleColor(TStyleColor::Hover);
    SetItemHeight(RowHeight);
    InitializeWhenShown();
}

// Detaches so the block's changes stop reaching this box. The block must still exist here, or must
// have been detached first with SetSearchData(nullptr).
TLastFMSearchListBox::~TLastFMSearchListBox()
{
    if (FData)
        FData->StopListening(this);
}

int TLastFMSearchListBox::GetItemsCount() const
{
    // With no block the list is empty, and only the block's active items count.
    return FData ? FData->ActiveItemsCount() : 0;
}

// Needs a block and an Index below GetItemsCount.
TCoverImageData &TLastFMSearchListBox::ItemImage(int Index) const
{
    return FData->getItem(Index).ImageData;
}

void TLastFMSearchListBox::SetSearchData(TImageMetaDataBlockList *AData)
{
    if (FData)
        FData->StopListening(this);
    FData = AData;
    if (FData)
        FData->Listen(this, [this](TObject *) { SearchDataStateChanged(); });
    // The rows follow the new block at once, but the cover keeps its state until the block next
    // changes state.
    RefreshData();
}

void TLastFMSearchListBox::SearchDataStateChanged()
{
    RefreshData();
    // A retry is offered exactly when the block is in a failed state.
    FContentCover->SetRetryable(FData->IsFailed());
    const char *error = nullptr;
    switch (FData->State()) {
    // An empty or invalid query asks the user to type one.
    case mdsCleared:
    case mdsInvalidQuery:
        error = "EM_InputSearchQuery";
        break;
    case mdsLoading:
        FContentCover->SetState(ccsLoading);
        return;
    case mdsLoaded:
        FContentCover->SetState(ccsHidden);
        return;
    case mdsRequestFailed:
        error = "EM_RequestFailed";
        break;
    case mdsServiceError:
        error = "EM_UnknownError";
        break;
    // An empty result names the query the user typed.
    case mdsEmptyResult:
        FContentCover->SetErrorText(EmptyResultText());
        FContentCover->SetState(ccsError);
        return;
    // Any other state leaves the cover as it was.
    default:
        return;
    }
    FContentCover->SetErrorText(MetaDataText(error));
    FContentCover->SetState(ccsError);
}

bool TLastFMSearchListBox::ScrollBoxKeyDown(int Key)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return TKeyScrolledListBox::ScrollBoxKeyDown(Key);
    const int active = ActiveItemIndex();
    // Enter acts as a click on the active row. With no active row, a stale index or no handler it
    // does nothing, but the key is still consumed.
    if (active >= 0 && active < GetItemsCount() && OnItemClick)
        OnItemClick(active);
    return true;
}

bool TLastFMSearchListBox::event(QEvent *Event)
{
    // Reruns the state handling so the cover's texts are rebuilt in the new language.
    if (Event->type() == WM_LOCALIZATIONCHANGED && FData)
        SearchDataStateChanged();
    return TKeyScrolledListBox::event(Event);
}

TSearchArtistsData *TLastFMArtistSearchListBox::Data() const
{
    return static_cast<TSearchArtistsData *>(TLastFMSearchListBox::Data());
}

void TLastFMArtistSearchListBox::SetData(TSearchArtistsData *AData)
{
    SetSearchData(AData);
}

QString TLastFMArtistSearchListBox::ItemTitle(int Index) const
{
    return Data()->getItem(Index).Name;
}

QString TLastFMArtistSearchListBox::EmptyResultText() const
{
    return FillQuery(MetaDataText("EM_LastFMEmptyArtistSearchResult"), Data()->Query());
}

TSearchAlbumsData *TLastFMAlbumSearchListBox::Data() const
{
    return static_cast<TSearchAlbumsData *>(TLastFMSearchListBox::Data());
}

void TLastFMAlbumSearchListBox::SetData(TSearchAlbumsData *AData)
{
    SetSearchData(AData);
}

QString TLastFMAlbumSearchListBox::ItemTitle(int Index) const
{
    const TAlbumsDataItem &album = Data()->getItem(Index);
    // For example, artist "A" and title "B" give "A - B".
    return album.Artist + QStringLiteral(" - ") + album.Title;
}

QString TLastFMAlbumSearchListBox::EmptyResultText() const
{
    return FillQuery(MetaDataText("EM_LastFMEmptyAlbumsSearchResult"), Data()->Query());
}

// TLastFMSearchListBoxItem

TLastFMSearchListBoxItem::TLastFMSearchListBoxItem(TDynamicListBox *AListBox) :
      TKeyScrolledListPanel(AListBox), Panel(new QWidget(this)), TitleLabel(new TDynamicListLabel(this)),
      CoverImageDataView(new TCoverImageDataView(this, Panel))
{
    Panel->setGeometry(PictureMargin, PictureMargin, PictureSize, PictureSize);
    // The picture acts as the row: a click on it is a click on the row.
    CoverImageDataView->OnClick = [this](TCoverImageDataView *) { DoClick(); };
    QFont font(StyleFontFamily());
    font.setPixelSize(TitleFontSize);
    font.setBold(true);
    TitleLabel->setFont(font);
    TitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TLastFMSearchListBoxItem::resizeEvent(QResizeEvent *Event)
{
    TKeyScrolledListPanel::resizeEvent(Event);
    // The title starts past the picture. The panel spans x 4 to 55, so right() is 55 and the title
    // starts at 60; its width is clamped at 0 in narrow rows.
    const int left = Panel->geometry().right() + 1 + TitleLeftMargin;
    TitleLabel->setGeometry(left, 0, std::max(0, width() - left - TitleLeftMargin), height());
}

void TLastFMSearchListBoxItem::UpdateContent()
{
    TKeyScrolledListPanel::UpdateContent();
    // This is the same width as in resizeEvent: a row 300 wide gives 300 - 52 - 4 - 8 = 236, which
    // equals 300 - 60 - 4.
    const int room = std::max(0, width() - Panel->width() - PictureMargin - 2 * TitleLeftMargin);
    const QString title = ListBox()->ItemTitle(Index());
    TitleLabel->setText(TitleLabel->CropText(title, room));
    // Screen readers get the full title, not the cropped one.
    CoverImageDataView->Control()->setAccessibleName(title);
    TitleLabel->setGeometry(Panel->geometry().right() + 1 + TitleLeftMargin, 0, room, height());
    // Rebinds the pooled row's picture view to this index's image block, and that view then
    // redraws.
    CoverImageDataView->SetData(&ListBox()->ItemImage(Index()));
}

void TLastFMSearchListBoxItem::DoClick()
{
    TKeyScrolledListPanel::DoClick();
    // Runs after the base click handling and reports the row's index.
    if (ListBox()->OnItemClick)
        ListBox()->OnItemClick(Index());
}

void TLastFMSearchListBoxItem::paintEvent(QPaintEvent *Event)
{
    TKeyScrolledListPanel::paintEvent(Event);
    QPainter painter(this);
    painter.setPen(StyleColor(TStyleColor::Separator));
    // The separator lies on the row's bottom pixel line.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
