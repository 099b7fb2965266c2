/*
 * Builds the artist and album pages as a scrolled column. At its top sit a cover, a title and a
 * text column, veiled by a content cover; sections follow below. SetData binds each child view to
 * its part of the page's data block and refreshes, and UpdateView rewrites the texts from the
 * block's state. LoadingStarted shows the veil and dims the texts; LoadingFinished lifts both only
 * once the block is loaded and leaves failures to ShowFailure. Retry callbacks ask the block for
 * the same subject again, and an artist's biography becomes escaped rich text through BioHTML,
 * folded to FoldedBioLines lines.
 */
#include "metadata/views/TMetaDataPageViewsUnit.h"

#include "app/application/ApplicationUnit.h"
#include "metadata/pages/TAlbumDataUnit.h"
#include "metadata/pages/TArtistDataUnit.h"
#include "metadata/views/TCoverImageDataViewUnit.h"
#include "metadata/views/TLastFMSearchListBoxUnit.h"
#include "metadata/views/TMetaDataContentCoverUnit.h"
#include "metadata/views/TMetaDataListViewsUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/StyledControlsUnit.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdlib>

namespace {

// Side of the square cover, in pixels.
constexpr int CoverSize = 128;
// Height of a picture strip's surface; the strip adds its scroll bar below this.
constexpr int StripHeight = 96;
constexpr int PageMargin = 8;
// Opacity of the title and texts while a page loads.
constexpr double DimmedOpacity = 0.5;

// Word wrap lets a long title or biography break inside the text column instead of widening the
// page.
QLabel *NewText(QWidget *Parent, const char *Name, const char *Lookup)
{
    auto *label = new QLabel(Parent);
    label->setObjectName(QString::fromLatin1(Name));
    label->setProperty(StyleLookupProperty, QString::fromLatin1(Lookup));
    // Names and biographies come from the network.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A picture strip wider than the page scrolls sideways; an upright turn of
// the wheel goes on to the page.
class TStripScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    // pixelDelta is the finer measure when there is one; a wheel without it gives angleDelta. A
    // turn of (0, 120) is mostly upright, so it is ignored and reaches the page's scroll area,
    // while (-30, 5) scrolls the strip.
    void wheelEvent(QWheelEvent *Event) override
    {
        const QPoint pixels = Event->pixelDelta();
        const QPoint delta = pixels.isNull() ? Event->angleDelta() : pixels;
        if (std::abs(delta.x()) > std::abs(delta.y()))
            QScrollArea::wheelEvent(Event);
        else
            Event->ignore();
    }
};

// The surface a picture strip lays its pictures on, in a strip of Layout.
QWidget *NewStripSurface(QWidget *Parent, QBoxLayout *Layout)
{
    auto *strip = new TStripScrollArea(Parent);
    strip->setFrameShape(QFrame::NoFrame);
    // The surface's height is fixed, so only a sideways bar can ever be needed.
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The surface is stretched to at least the strip's width.
    strip->setWidgetResizable(true);
    auto *surface = new QWidget;
    surface->setFixedHeight(StripHeight);
    strip->setWidget(surface);
    // The section's own background shows through.
    surface->setAutoFillBackground(false);
    strip->viewport()->setAutoFillBackground(false);
    // This leaves room for the sideways bar under the pictures: 96 plus the bar's hinted height.
    strip->setFixedHeight(StripHeight + strip->horizontalScrollBar()->sizeHint().height());
    Layout->addWidget(strip);
    return surface;
}

// A section's strip sits in a new layout on the section's content, with the page's margins.
QWidget *NewStripSurface(TExpander *Section)
{
    auto *layout = new QVBoxLayout(Section->Content());
    layout->setContentsMargins(PageMargin, PageMargin, PageMargin, PageMargin);
    return NewStripSurface(Section->Content(), layout);
}

} // namespace

bool IsLastFMPageURL(const QString &URL)
{
    const QUrl url(URL, QUrl::StrictMode);
    const QString host = url.host().toLower();
    return url.isValid() && url.scheme() == QStringLiteral("https") && url.userInfo().isEmpty()
        && (host == QStringLiteral("last.fm") || host.endsWith(QStringLiteral(".last.fm")));
}

QString BioHTML(const QString &Bio, const QString &LinkText, const QString &URL)
{
    const auto paragraphs = [](const QString &Text) {
        // The text is escaped first, then each blank line becomes a paragraph break; a single line
        // break stays as it is.
        return Text.toHtmlEscaped().replace(QStringLiteral("\n\n"), QStringLiteral("</p><p>"));
    };
    // Only the last occurrence of LinkText is linked. When it is missing or empty, or the URL is
    // not a Last.fm page, the whole text stays plain.
    const qsizetype at = !LinkText.isEmpty() && IsLastFMPageURL(URL) ? Bio.lastIndexOf(LinkText) : -1;
    if (at < 0)
        return QStringLiteral("<p>") + paragraphs(Bio) + QStringLiteral("</p>");
    // The encoded URL is escaped again so that it can sit inside the attribute's quotes.
    const QString href = QString::fromLatin1(QUrl(URL).toEncoded()).toHtmlEscaped();
    // For Bio "A\n\nB Read more" and LinkText "Read more", the result is "<p>A</p><p>B <a ...>Read
    // more</a></p>". Any text after the link follows it in the same paragraph.
    return QStringLiteral("<p>") + paragraphs(Bio.left(at)) + QStringLiteral("<a style=\"color:")
        + StyleColor(TStyleColor::Accent).name() + QStringLiteral("\" href=\"") + href + QStringLiteral("\">")
        + LinkText.toHtmlEscaped() + QStringLiteral("</a>") + paragraphs(Bio.mid(at + LinkText.size()))
        + QStringLiteral("</p>");
}

// TMetaDataPageView

TMetaDataPageView::TMetaDataPageView(QObject *AOwner, QWidget *APage) :
      TMetaDataView(AOwner), FContentScrollBox(new QScrollArea(APage))
{
    // The page's existing layout is used if it has one; otherwise one is made.
    auto *pageLayout = APage->layout() ? APage->layout() : new QVBoxLayout(APage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(FContentScrollBox);
    FContentScrollBox->setObjectName(APage->objectName() + QStringLiteral("ContentScrollBox"));
    FContentScrollBox->setFrameShape(QFrame::NoFrame);
    // The page scrolls only upright, and the content's width follows the viewport, so the texts
    // wrap.
    FContentScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FContentScrollBox->setWidgetResizable(true);
    auto *content = new QWidget;
    FColumn = new QVBoxLayout(content);
    FColumn->setContentsMargins(PageMargin, PageMargin, PageMargin, PageMargin);
    FColumn->setSpacing(PageMargin);
    FContentScrollBox->setWidget(content);

    // The page's top: the cover, the title and what goes beside them; the
    // veil covers it alone, the sections below show their own states.
    auto *topPanel = new QWidget(content);
    topPanel->setObjectName(QStringLiteral("TopPanel"));
    auto *top = new QHBoxLayout(topPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(PageMargin * 2);
    auto *cover = new QWidget(content);
    cover->setObjectName(QStringLiteral("CoverImagePanel"));
    cover->setFixedSize(CoverSize, CoverSize);
    top->addWidget(cover, 0, Qt::AlignTop);
    // Subclasses add to this column under the title.
    FTextColumn = new QVBoxLayout;
    FTitleLabel = NewText(content, "TitleLabel", "metadatatitlestyle");
    // The name can be copied.
    FTitleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FTitleLabel->setFocusPolicy(Qt::ClickFocus);
    FTextColumn->addWidget(FTitleLabel);
    // The text column takes the width the cover leaves.
    top->addLayout(FTextColumn, 1);
    FColumn->addWidget(topPanel);
    AddDimmed(FTitleLabel);

    FCoverView = new TCoverImageDataView(this, cover);
    // The veil lies over the top panel alone.
    FContentCover = new TMetaDataContentCover(this, topPanel);
}

void TMetaDataPageView::AddDimmed(QWidget *Control)
{
    // The effect starts at full opacity and is owned by the control; FDimmed keeps it for
    // SetTextsDimmed.
    auto *effect = new QGraphicsOpacityEffect(Control);
    effect->setOpacity(1);
    Control->setGraphicsEffect(effect);
    FDimmed.push_back(effect);
}

TExpander *TMetaDataPageView::AddSection()
{
    // Sections follow each other in the order they are added, so a subclass adds them before its
    // closing stretch.
    auto *section = new TExpander(FContentScrollBox->widget());
    FColumn->addWidget(section);
    return section;
}

void TMetaDataPageView::ScrollToTop()
{
    FContentScrollBox->verticalScrollBar()->setValue(0);
}

void TMetaDataPageView::SetTextsDimmed(bool Dimmed)
{
    for (QGraphicsOpacityEffect *effect : FDimmed)
        effect->setOpacity(Dimmed ? DimmedOpacity : 1);
}

// Request failures and service errors offer a retry, but a subject that was not found does not.
// Any other state leaves the veil as it is and returns false.
bool TMetaDataPageView::ShowFailure(std::uint8_t State, const char *NotFoundKey)
{
    const char *key = nullptr;
    if (State == mdsRequestFailed)
        key = "EM_RequestFailed";
    else if (State == mdsNotFound)
        key = NotFoundKey;
    else if (State == mdsServiceError)
        key = "EM_UnknownError";
    else
        return false;
    FContentCover->SetRetryable(State != mdsNotFound);
    FContentCover->SetErrorText(MetaDataText(key));
    FContentCover->SetState(ccsError);
    return true;
}

// TArtistDataView

TArtistDataView::TArtistDataView(QObject *AOwner, QWidget *APage) :
      TMetaDataPageView(AOwner, APage), FBioText(NewText(ContentScrollBox()->widget(), "BioText", "metadatabiostyle")),
      FBioFoldButton(new QPushButton(ContentScrollBox()->widget()))
{
    // Escaped by BioHTML; its one link opens in the browser, checked again.
    FBioText->setTextFormat(Qt::RichText);
    // Links can be clicked and the text selected. With external links off, linkActivated comes
    // here and the link is checked before it opens.
    FBioText->setTextInteractionFlags(Qt::TextBrowserInteraction);
    FBioText->setOpenExternalLinks(false);
    connect(FBioText, &QLabel::linkActivated, this, Application::Guarded([](const QString &Link) {
        if (IsLastFMPageURL(Link))
            QDesktopServices::openUrl(QUrl(Link));
    }));
    // A resize changes the wrapping, and with it whether the biography counts as tall.
    FBioText->installEventFilter(this);
    FBioFoldButton->setObjectName(QStringLiteral("BioFoldButton"));
    FBioFoldButton->setFocusPolicy(Qt::StrongFocus);
    // ApplyBioFold shows the button only for a tall biography.
    FBioFoldButton->hide();
    connect(FBioFoldButton, &QAbstractButton::clicked, this, Application::Guarded([this] {
        FBioFolded = !FBioFolded;
        ApplyBioFold();
    }));
    TextColumn()->addWidget(FBioText);
    TextColumn()->addWidget(FBioFoldButton, 0, Qt::AlignLeft);
    // The stretch keeps the title and biography at the top, next to the cover.
    TextColumn()->addStretch(1);
    AddDimmed(FBioText);
    FTopAlbumsExpander = AddSection();
    FTopTracksExpander = AddSection();
    FSimilarArtistsExpander = AddSection();
    // Sections keep to the top when the page is shorter than the view.
    Column()->addStretch(1);
    FTopAlbumsView = new TAlbumsDataView(this, NewStripSurface(FTopAlbumsExpander), FTopAlbumsExpander);
    FTopTracksView = new TTrackDataView(this, ContentScrollBox(), FTopTracksExpander);
    FSimilarArtistsView = new TArtistsDataView(this, NewStripSurface(FSimilarArtistsExpander), FSimilarArtistsExpander);
    // A similar artist is loaded into the same block, so this page turns to that artist.
    FSimilarArtistsView->OnItemClick
        = [this](int Index) { ArtistData()->SetArtist(ArtistData()->SimilarArtistsData().getItem(Index).Name); };
    // The same artist again asks again only what failed: the artist's
    // information (with the similar artists it carries) or a section.
    const auto retry = [this] { ArtistData()->SetArtist(ArtistData()->Artist()); };
    ContentCover()->OnRetry = retry;
    FSimilarArtistsView->Retry()->OnRetry = retry;
    // Only the top albums are asked for again, for the artist they were asked for.
    FTopAlbumsView->Retry()->OnRetry = [this] {
        TTopArtistAlbumsData &albums = ArtistData()->TopAlbumsData();
        albums.SetArtist(albums.Artist());
    };
    // Likewise, only the top tracks are asked for again.
    FTopTracksView->Retry()->OnRetry = [this] {
        TTopArtistTracksData &tracks = ArtistData()->TopTracksData();
        tracks.SetArtist(tracks.Artist());
    };
}

TArtistData *TArtistDataView::ArtistData() const
{
    // Data() is taken to be an artist block, so SetData must be given one or null.
    return static_cast<TArtistData *>(Data());
}

void TArtistDataView::SetData(TMetaDataBlock *AData)
{
    TMetaDataPageView::SetData(AData);
    TArtistData *artist = ArtistData();
    // A null block gives each child view null too.
    CoverView()->SetData(artist ? &artist->ImageData() : nullptr);
    FTopAlbumsView->SetData(artist ? &artist->TopAlbumsData() : nullptr);
    FTopTracksView->SetData(artist ? &artist->TopTracksData() : nullptr);
    FSimilarArtistsView->SetData(artist ? &artist->SimilarArtistsData() : nullptr);
    // A new block starts with every section folded.
    for (TExpander *section : {FTopAlbumsExpander, FTopTracksExpander, FSimilarArtistsExpander})
        section->SetIsExpanded(false);
    Refresh();
}

void TArtistDataView::UpdateView()
{
    const TArtistData &artist = *ArtistData();
    // A cleared page goes back to its top, and its title empties below.
    if (artist.State() == mdsCleared)
        ScrollToTop();
    // Captions are read on each update, so a change of language reaches them.
    FTopAlbumsExpander->SetText(MetaDataText("MDV_ArtistTopAlbumsExpander_Caption"));
    FTopTracksExpander->SetText(MetaDataText("MDV_ArtistTopTracksExpander_Caption"));
    FSimilarArtistsExpander->SetText(MetaDataText("MDV_ArtistSimilarArtistsExpander_Caption"));
    TitleLabel()->setText(artist.State() == mdsCleared ? QString() : artist.Artist());
    // The cover is named after the title for screen readers.
    CoverView()->Control()->setAccessibleName(TitleLabel()->text());
    const QString bio
        = artist.State() == mdsLoaded ? BioHTML(artist.Bio(), artist.BioLinkText(), artist.BioLinkURL()) : QString();
    // Only a different biography resets the fold; the same one keeps what the user chose.
    if (bio != FBioText->text()) {
        // A new biography shows folded.
        FBioFolded = true;
        FBioText->setText(bio);
    }
    ApplyBioFold();
    // This returns false for a loaded or loading page, where the veil stays as the loading calls
    // set it.
    ShowFailure(artist.State(), "EM_NoArtistFound");
}

void TArtistDataView::LoadingStarted()
{
    ContentCover()->SetState(ccsLoading);
    SetTextsDimmed(true);
}

void TArtistDataView::LoadingFinished()
{
    // A failed page keeps its texts dimmed, and ShowFailure has already set the veil.
    if (ArtistData()->State() != mdsLoaded)
        return;
    ContentCover()->SetState(ccsHidden);
    SetTextsDimmed(false);
}

bool TArtistDataView::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FBioText && Event->type() == QEvent::Resize)
        ApplyBioFold();
    return TMetaDataPageView::eventFilter(Watched, Event);
}

void TArtistDataView::ApplyBioFold()
{
    // With a line spacing of 18 px, the folded height is 4 × 18 = 72 px.
    const int folded = FoldedBioLines * FBioText->fontMetrics().lineSpacing();
    // A biography counts as tall when its wrapped height at the label's current width exceeds the
    // folded height, for example 150 px against 72.
    const bool tall = !FBioText->text().isEmpty() && FBioText->heightForWidth(FBioText->width()) > folded;
    // An unfolded or short biography has no height limit.
    FBioText->setMaximumHeight(tall && FBioFolded ? folded : QWIDGETSIZE_MAX);
    if (tall)
        FBioFoldButton->setText(MetaDataText(FBioFolded ? "MDV_BioMore_Caption" : "MDV_BioLess_Caption"));
    FBioFoldButton->setVisible(tall);
}

// TAlbumDataView

TAlbumDataView::TAlbumDataView(QObject *AOwner, QWidget *APage) : TMetaDataPageView(AOwner, APage)
{
    TextColumn()->addStretch(1);
    FTracksExpander = AddSection();
    // The other albums have no section: a caption and a strip sit straight in the column.
    FRelatedAlbumsCaption = NewText(ContentScrollBox()->widget(), "RelatedAlbumsCaption", "expandertextstyle");
    Column()->addWidget(FRelatedAlbumsCaption);
    QWidget *related = NewStripSurface(ContentScrollBox()->widget(), Column());
    related->setObjectName(QStringLiteral("RelatedAlbumsSurface"));
    Column()->addStretch(1);
    FTracksView = new TTrackDataView(this, ContentScrollBox(), FTracksExpander);
    FRelatedAlbumsView = new TRelatedAlbumsDataView(this, related);
    // An album clicked here loads into the same block, so this page turns to it.
    FRelatedAlbumsView->OnItemClick = [this](int Index) {
        const TAlbumsDataItem &album = AlbumData()->RelatedAlbumsData().getItem(Index);
        AlbumData()->SetAlbum(album.Artist, album.Title);
    };
    // The same album again asks again the album when it failed, else the
    // other albums when they failed.
    const auto retry = [this] { AlbumData()->SetAlbum(AlbumData()->Artist(), AlbumData()->Title()); };
    ContentCover()->OnRetry = retry;
    FTracksView->Retry()->OnRetry = retry;
    FRelatedAlbumsView->ContentCover()->OnRetry = retry;
}

TAlbumData *TAlbumDataView::AlbumData() const
{
    // Data() is taken to be an album block.
    return static_cast<TAlbumData *>(Data());
}

void TAlbumDataView::SetData(TMetaDataBlock *AData)
{
    TMetaDataPageView::SetData(AData);
    TAlbumData *album = AlbumData();
    CoverView()->SetData(album ? &album->CoverImageData() : nullptr);
    FTracksView->SetData(album ? &album->AlbumTracksData() : nullptr);
    FRelatedAlbumsView->SetData(album ? &album->RelatedAlbumsData() : nullptr);
    // The track section starts folded for a new block.
    FTracksExpander->SetIsExpanded(false);
    Refresh();
}

void TAlbumDataView::UpdateView()
{
    const TAlbumData &album = *AlbumData();
    if (album.State() == mdsCleared)
        ScrollToTop();
    FTracksExpander->SetText(MetaDataText("MDV_AlbumTracksExpander"));
    // The title shows as "Artist - Title", and is empty once the page is cleared.
    TitleLabel()->setText(
        album.State() == mdsCleared ? QString() : album.Artist() + QStringLiteral(" - ") + album.Title());
    CoverView()->Control()->setAccessibleName(TitleLabel()->text());
    // FillQuery puts the album's artist into the caption text.
    FRelatedAlbumsCaption->setText(FillQuery(MetaDataText("MDV_RelatedAlbums_Caption"), album.Artist()));
    FRelatedAlbumsCaption->setVisible(album.State() != mdsCleared);
    ShowFailure(album.State(), "EM_NoAlbumFound");
}

void TAlbumDataView::LoadingStarted()
{
    ContentCover()->SetState(ccsLoading);
    SetTextsDimmed(true);
}

void TAlbumDataView::LoadingFinished()
{
    // As on the artist page, a failed album keeps its texts dimmed under ShowFailure's veil.
    if (AlbumData()->State() != mdsLoaded)
        return;
    ContentCover()->SetState(ccsHidden);
    SetTextsDimmed(false);
}
