/*
 * Draws a drop-target highlight over its parent: a translucent tint, a dashed rounded frame in the
 * accent colour and a centred "drop to play" caption. It lets mouse events through and starts
 * hidden. ShowOver sizes it to the parent and raises it over its siblings. While it is visible,
 * the event filter follows the parent's resizes so it keeps covering the parent's whole area.
 */
#include "app/shell/TDropHighlightUnit.h"

#include "localization/TQelmLocalizationUnit.h"
#include "ui/StyleResourceUnit.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int Inset = 8;
constexpr int Radius = 10;
constexpr int BorderWidth = 2;
// Alpha out of 255, so the widgets underneath stay readable through the tint.
constexpr int TintAlpha = 40;
} // namespace

TDropHighlight::TDropHighlight(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("DropHighlight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Parent->installEventFilter(this);
    hide();
}

void TDropHighlight::ShowOver()
{
    setGeometry(parentWidget()->rect());
    show();
    raise();
}

bool TDropHighlight::eventFilter(QObject *Watched, QEvent *Event)
{
    // A hidden highlight ignores resizes: ShowOver sets the geometry again each time it shows.
    if (Watched == parent() && Event->type() == QEvent::Resize && isVisible())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(Watched, Event);
}

void TDropHighlight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = StyleColor(TStyleColor::Accent);
    QColor tint = accent;
    tint.setAlpha(TintAlpha);
    // Example: a 400×300 parent gives a 384×284 frame whose corner is at (8, 8).
    const QRectF frame = QRectF(rect()).adjusted(Inset, Inset, -Inset, -Inset);
    QPainterPath path;
    path.addRoundedRect(frame, Radius, Radius);
    painter.fillPath(path, tint);
    painter.setPen(QPen(accent, BorderWidth, Qt::DashLine));
    painter.drawPath(path);

    QFont font = ScaledFont(painter.font(), 1.6);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(
        frame, Qt::AlignCenter | Qt::TextWordWrap, LocalizationManager->getValue(QStringLiteral("MF_DropToPlay_Text")));
}
