#include "metadata/views/TCoverImageDataViewUnit.h"

#include "metadata/pages/TCoverImageDataUnit.h"
#include "ui/StyleResourceUnit.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>

namespace {
constexpr int ErrorIndicatorSize = 16;
constexpr int TextHeight = 16;
} // namespace

TCoverImageDefaultBitmapData::TCoverImageDefaultBitmapData() :
      FDefaultBitmap(StyleBitmap(QStringLiteral("CoverImageDataViewDefaultBitmap")).copy())
{
}

TCoverImageDataView::TCoverImageDataView(QObject *AOwner, QWidget *AControl) : TMetaDataView(AOwner), FControl(AControl)
{
    FControl->installEventFilter(this);
    OnStyleApplied(FControl, this, [this] { StyleApplied(); });
    SetStyleLookup(FControl, QStringLiteral("coverimagePanelstyle"));
}

TCoverImageData *TCoverImageDataView::ImageData() const
{
    return static_cast<TCoverImageData *>(Data());
}

void TCoverImageDataView::StyleApplied()
{
    const QString tail = QStringLiteral(" not found inside of ") + GetStyleLookup(FControl);
    FContentImage = FindStylePart<QLabel>(FControl, QStringLiteral("contentimage"), tail);
    FText = FindStylePart<QLabel>(FControl, QStringLiteral("text"), tail);
    FErrorIndicator = FindStylePart<QWidget>(FControl, QStringLiteral("ErrorIndicatorPanel"), tail);
    // The parts lie over each other and follow the panel's size, whatever it
    // is: their own column goes, the holder of the parts keeps filling the panel.
    QWidget *holder = FContentImage->parentWidget();
    delete holder->layout();
    holder->installEventFilter(this);
    FContentImage->setMinimumSize(0, 0);
    FContentImage->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    FContentImage->setScaledContents(true);
    FText->setAlignment(Qt::AlignCenter);
    FText->setAttribute(Qt::WA_TransparentForMouseEvents);
    FImageOpacity = new QGraphicsOpacityEffect(FContentImage);
    FImageOpacity->setOpacity(1);
    FContentImage->setGraphicsEffect(FImageOpacity);
    FContentImage->installEventFilter(this);
    FErrorIndicator->hide();
    PlaceParts();
    if (Data())
        UpdateView();
    else
        FContentImage->setPixmap(GetInstance<TCoverImageDefaultBitmapData>()->FDefaultBitmap);
}

void TCoverImageDataView::PlaceParts()
{
    if (!FContentImage)
        return;
    const QRect area = FContentImage->parentWidget()->rect();
    FContentImage->setGeometry(area);
    FText->setGeometry(0, (area.height() - TextHeight) / 2, area.width(), TextHeight);
    FErrorIndicator->setGeometry(2, 2, ErrorIndicatorSize, ErrorIndicatorSize);
    FText->raise();
    FErrorIndicator->raise();
}

bool TCoverImageDataView::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::Resize && FContentImage && Watched == FContentImage->parentWidget())
        PlaceParts();
    else if (Event->type() == QEvent::MouseButtonRelease && OnClick && Watched == FControl) {
        // The release climbs from the part under the pointer to the panel:
        // the panel answers it once, and it goes no further (a row around
        // the picture would take it for a click of its own).
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (FControl->rect().contains(mouse->position().toPoint()))
            OnClick(this);
        Event->accept();
        return true;
    }
    return TMetaDataView::eventFilter(Watched, Event);
}

void TCoverImageDataView::SetData(TMetaDataBlock *AData)
{
    TMetaDataView::SetData(AData);
    Refresh();
}

void TCoverImageDataView::UpdateView()
{
    if (!FContentImage)
        return;
    const TCoverImageData &image = *ImageData();
    const std::uint8_t state = image.State();
    FControl->setVisible(state != mdsHidden);
    const bool failed = state == mdsRequestFailed || state == mdsNoImage;
    FErrorIndicator->setVisible(failed);
    if (failed)
        FErrorIndicator->setProperty(
            HintProperty, MetaDataText(state == mdsRequestFailed ? "EM_ImageLoadingFailed" : "EM_ImageNotFound"));
    // A block that had no picture before its load shows none while it loads,
    // whatever a pooled row showed of another block.
    if (failed || state == mdsCleared || (state == mdsLoading && image.PreviousState() != mdsLoaded))
        FContentImage->setPixmap(GetInstance<TCoverImageDefaultBitmapData>()->FDefaultBitmap);
    else if (state == mdsLoaded) {
        QPixmap picture;
        // Bytes that do not decode leave the default picture.
        if (!picture.loadFromData(image.CoverImageStream()))
            picture = GetInstance<TCoverImageDefaultBitmapData>()->FDefaultBitmap;
        FContentImage->setPixmap(picture);
    }
}

void TCoverImageDataView::LoadingStarted()
{
    if (!FContentImage)
        return;
    // Only the block's own earlier picture is dimmed.
    FImageOpacity->setOpacity(Data()->PreviousState() == mdsLoaded ? 0.5 : 1);
    FText->setText(MetaDataText("MDV_Loading_Text"));
}

void TCoverImageDataView::LoadingFinished()
{
    if (!FContentImage)
        return;
    FImageOpacity->setOpacity(1);
    FText->clear();
}
