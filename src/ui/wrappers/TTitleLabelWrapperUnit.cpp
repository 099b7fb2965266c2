/*
 * Fills a two-label title line with the artist and "– title", cropping both to the line's width.
 * Each time a style is applied, StyleApplied finds the two labels again and sets them up. It then
 * shows the stored text again, so SetText may be called before parts exist. The event filter
 * re-fits the text on resize and raises OnArtistTextClick on a left-button release over the artist
 * label. SetDraggedFile and StyleApplied both call AttachDragSource, so the title label gets a
 * drag source whichever of the two comes last.
 */
#include "ui/wrappers/TTitleLabelWrapperUnit.h"

#include "app/application/ApplicationUnit.h"
#include "app/helpers/TextUtilsUnit.h"
#include "ui/FileDragUnit.h"

#include <QLabel>
#include <QMouseEvent>

TTitleLabelWrapper::TTitleLabelWrapper(QObject *AOwner, bool AClickableArtistTitle, QWidget *AControl) :
      QObject(AOwner), FControl(AControl), FClickableArtistTitle(AClickableArtistTitle)
{
    OnStyleApplied(AControl, this, [this] { StyleApplied(); });
    AControl->installEventFilter(this);
    // When EnsureStyleApplied returns false, StyleApplied is run here directly instead of through
    // the callback.
    if (!EnsureStyleApplied(AControl))
        StyleApplied();
}

void TTitleLabelWrapper::StyleApplied()
{
    const QString tail = QStringLiteral(" not found in ") + GetStyleLookup(FControl);
    FArtistText = FindStylePart<QLabel>(FControl, QStringLiteral("artisttext"), tail);
    FTitleText = FindStylePart<QLabel>(FControl, QStringLiteral("titletext"), tail);
    // Names and titles come from the network: never read as markup.
    FArtistText->setTextFormat(Qt::PlainText);
    FTitleText->setTextFormat(Qt::PlainText);
    // The style's point size is recorded as FontSize.
    FFontSize = FArtistText->font().pointSizeF();
    QFont font = FArtistText->font();
    font.setUnderline(true);
    FArtistText->setFont(font);
    if (FClickableArtistTitle) {
        FArtistText->setCursor(Qt::PointingHandCursor);
        FArtistText->installEventFilter(this);
    } else {
        // When the artist is not clickable, mouse events pass through the artist label to the
        // widget beneath it.
        FArtistText->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    AttachDragSource();
    // Text set before these parts existed is shown now.
    if (!FArtist.isEmpty() || !FTitle.isEmpty())
        SetText(FArtist, FTitle);
}

void TTitleLabelWrapper::SetDraggedFile(std::function<QString()> FileOf)
{
    // The drag source is attached at once when a title label already exists; otherwise it is
    // attached at the next style.
    FDraggedFile = std::move(FileOf);
    AttachDragSource();
}

void TTitleLabelWrapper::AttachDragSource()
{
    // Once to each title text: a style may bring a new one, or keep the old.
    if (FDraggedFile && FTitleText && (!FDragSource || FDragSource->parent() != FTitleText))
        FDragSource = new TFileDragSource(FTitleText, FDraggedFile);
}

bool TTitleLabelWrapper::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only a line with both an artist and a title is re-fitted on resize.
    if (Watched == FControl && Event->type() == QEvent::Resize && !FArtist.isEmpty() && !FTitle.isEmpty())
        SetText(FArtist, FTitle);
    else if (Watched == FArtistText && Event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton && OnArtistTextClick)
        Application::Guarded([this] { OnArtistTextClick(FArtistText); })();
    return QObject::eventFilter(Watched, Event);
}

void TTitleLabelWrapper::SetText(const QString &AArtist, const QString &ATitle)
{
    FArtist = AArtist;
    FTitle = ATitle;
    // The text is stored before the parts are checked, so StyleApplied can show it later.
    if (!FArtistText || !FTitleText)
        return;
    const QFontMetrics artistMetrics(FArtistText->font());
    const int width = FControl->width();
    bool cropped = false;
    const QString artist
        = CropTextByWidth(artistMetrics, AArtist, width, artistMetrics.horizontalAdvance(QStringLiteral("…")), cropped);
    const int artistWidth = qMin(width, artistMetrics.horizontalAdvance(artist) + 2);
    FArtistText->setFixedWidth(artistWidth);
    FArtistText->setText(artist);
    // qMax keeps the title label's width from going negative.
    const int titleWidth = qMax(0, width - artistWidth);
    FTitleText->setFixedWidth(titleWidth);
    // A cropped artist already fills the line, so the title is left empty.
    if (cropped) {
        FTitleText->clear();
        return;
    }
    const QFontMetrics titleMetrics(FTitleText->font());
    bool titleCropped = false;
    FTitleText->setText(CropTextByWidth(titleMetrics, QStringLiteral("– ") + ATitle, titleWidth,
        titleMetrics.horizontalAdvance(QStringLiteral("…")), titleCropped));
}

void TTitleLabelWrapper::Clear()
{
    // The stored text is cleared as well, so a later style or resize does not bring it back.
    FArtist.clear();
    FTitle.clear();
    if (FArtistText)
        FArtistText->clear();
    if (FTitleText)
        FTitleText->clear();
}

void TTitleLabelWrapper::SetFontSize(qreal Value)
{
    // The value is stored even when there are no labels, but StyleApplied later replaces it with
    // the style's size.
    FFontSize = Value;
    for (QLabel *text : {FArtistText.data(), FTitleText.data()})
        if (text) {
            QFont font = text->font();
            font.setPointSizeF(Value);
            text->setFont(font);
        }
}
