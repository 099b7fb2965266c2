/*
 * Custom controls drawn on top of the style. A horizontal slider lays an hthumb part over the
 * style's handle, keeps the knob under the pointer where it was grabbed, and shows a floating
 * value tip. A widget paints a style icon, a box is drawn with a rounded outline and a triangular
 * callout, an animation cross-fades two bitmaps on a label, and an expander shows or hides its
 * content and pushes its text and state into its header parts after each application of the style.
 * Colours, icons, the lookup property and OnStyleApplied come from StyleResourceUnit.
 */
#include "ui/StyledControlsUnit.h"

#include "ui/StyleResourceUnit.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSlider>

TStyledTrackBar::TStyledTrackBar(QWidget *Parent) : QSlider(Qt::Horizontal, Parent)
{
}

// The handle's left edge as the style places it for the current slider position.
int TStyledTrackBar::ThumbX() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).x();
}

// The thumb part, when a template has added one, is laid over the style's handle, left transparent
// so the slider itself takes the mouse, and raised over the other parts. ThumbMoved is emitted
// even when there is no thumb.
void TStyledTrackBar::PlaceThumb()
{
    if (auto *thumb = findChild<QWidget *>(QStringLiteral("hthumb"), Qt::FindDirectChildrenOnly)) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        thumb->setGeometry(style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this));
        thumb->raise();
    }
    Q_EMIT ThumbMoved();
}

// Runs after every value, range or orientation change, so the thumb follows values set in code as
// well as drags.
void TStyledTrackBar::sliderChange(SliderChange Change)
{
    QSlider::sliderChange(Change);
    PlaceThumb();
}

void TStyledTrackBar::resizeEvent(QResizeEvent *Event)
{
    QSlider::resizeEvent(Event);
    PlaceThumb();
}

// Every widget child becomes transparent to the mouse, template parts included, so presses on them
// reach the slider.
void TStyledTrackBar::childEvent(QChildEvent *Event)
{
    QSlider::childEvent(Event);
    if (Event->added() && Event->child()->isWidgetType())
        static_cast<QWidget *>(Event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect TStyledTrackBar::HandleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

// Example: groove at x 0, 200 wide, handle 20 wide, so the span is 180. X=10 gives the minimum,
// X=190 the maximum and X=100 the midpoint; positions beyond the span are clamped to the ends.
int TStyledTrackBar::ValueAt(int X) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The knob's centre runs from half a knob inside one end of the groove to
    // half a knob inside the other; beyond those the ends' values hold.
    return QStyle::sliderValueFromPosition(
        minimum(), maximum(), X - handle.width() / 2 - groove.x(), groove.width() - handle.width(), option.upsideDown);
}

// Mouse tracking is on only while there is a text function, so hovering shows a tip; clearing the
// function hides the tip.
void TStyledTrackBar::SetValueTipText(TValueText Text)
{
    FValueTipText = std::move(Text);
    setMouseTracking(bool(FValueTipText));
    if (!FValueTipText)
        HideValueTip();
}

QLabel *TStyledTrackBar::ValueTip() const
{
    return FValueTip && FValueTip->isVisible() ? FValueTip.data() : nullptr;
}

// Only a press of the left button alone, on a range that is not empty, is handled here; every
// other press goes to QSlider.
void TStyledTrackBar::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton || Event->buttons() != Qt::MouseButtons(Qt::LeftButton)
        || maximum() == minimum()) {
        QSlider::mousePressEvent(Event);
        return;
    }
    Event->accept();
    const int x = Event->position().toPoint().x();
    const QRect handle = HandleRect();
    // On the knob it stays where it is held; elsewhere it comes under the pointer.
    FDragOffset = x >= handle.left() && x <= handle.right() ? x - handle.left() - handle.width() / 2 : 0;
    FDragging = true;
    setSliderDown(true);
    setSliderPosition(ValueAt(x - FDragOffset));
    PlaceThumb();
    // While dragging, the tip sits over the knob's centre and shows the knob's position.
    ShowValueTip(ThumbX() + handle.width() / 2, sliderPosition());
}

void TStyledTrackBar::mouseMoveEvent(QMouseEvent *Event)
{
    const int x = Event->position().toPoint().x();
    // Without a drag the tip follows the pointer and shows the value that a press there would
    // give.
    if (!FDragging) {
        QSlider::mouseMoveEvent(Event);
        if (rect().contains(Event->position().toPoint()))
            ShowValueTip(x, ValueAt(x));
        return;
    }
    Event->accept();
    setSliderPosition(ValueAt(x - FDragOffset));
    PlaceThumb();
    ShowValueTip(ThumbX() + HandleRect().width() / 2, sliderPosition());
}

void TStyledTrackBar::mouseReleaseEvent(QMouseEvent *Event)
{
    if (!FDragging || Event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(Event);
        return;
    }
    Event->accept();
    FDragging = false;
    // The one change of the value, where the knob was let go.
    setSliderDown(false);
    // After the release the tip goes back to hover mode at the pointer, or hides when the pointer
    // is outside.
    if (const QPoint at = Event->position().toPoint(); rect().contains(at))
        ShowValueTip(at.x(), ValueAt(at.x()));
    else
        HideValueTip();
}

void TStyledTrackBar::leaveEvent(QEvent *Event)
{
    QSlider::leaveEvent(Event);
    // During a drag the tip stays even when the pointer leaves the bar.
    if (!FDragging)
        HideValueTip();
}

void TStyledTrackBar::hideEvent(QHideEvent *Event)
{
    QSlider::hideEvent(Event);
    // Hidden under the pointer (the track ended), no release comes.
    if (FDragging) {
        FDragging = false;
        setSliderDown(false);
    }
    HideValueTip();
}

void TStyledTrackBar::ShowValueTip(int X, int Value)
{
    if (!FValueTipText)
        return;
    // Made on first use. The lookup property is set directly, without SetStyleLookup, so the sheet
    // styles the tip and no template is built.
    if (!FValueTip) {
        // A window of its own: the tip stands over the bar, outside its parent's bounds.
        FValueTip = new QLabel(this, Qt::ToolTip);
        FValueTip->setObjectName(QStringLiteral("ValueTip"));
        FValueTip->setProperty(StyleLookupProperty, QStringLiteral("valuetipstyle"));
        FValueTip->setAttribute(Qt::WA_ShowWithoutActivating);
        FValueTip->setTextFormat(Qt::PlainText);
    }
    FValueTip->setText(FValueTipText(Value));
    FValueTip->adjustSize();
    constexpr int Gap = 4;
    // Centred on X, with its bottom Gap pixels above the bar's top edge.
    QPoint at = mapToGlobal(QPoint(X, 0)) - QPoint(FValueTip->width() / 2, FValueTip->height() + Gap);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Kept inside the screen's free area: an 80 px tip on an area whose right edge is 1919
        // gets x at most 1840.
        at.setX(qBound(area.left(), at.x(), area.right() + 1 - FValueTip->width()));
        // No room above the bar: below it.
        if (at.y() < area.top())
            at.setY(mapToGlobal(QPoint(0, height() + Gap)).y());
    }
    FValueTip->move(at);
    FValueTip->show();
}

void TStyledTrackBar::HideValueTip()
{
    if (FValueTip)
        FValueTip->hide();
}

TStyleIconPart::TStyleIconPart(QWidget *Parent) : QWidget(Parent)
{
}

void TStyleIconPart::SetIconLookup(const QString &Value)
{
    FIconLookup = Value;
    update();
}

void TStyleIconPart::SetIconSize(const QSize &Value)
{
    FIconSize = Value;
    update();
}

// The icon is drawn at FIconSize, left-aligned and centred vertically, in Disabled mode when the
// widget is disabled, which the style fades.
void TStyleIconPart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    StyleIcon(FIconLookup)
        .paint(&painter, QStyle::alignedRect(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, FIconSize, rect()),
            Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

TCalloutRectangle::TCalloutRectangle(QWidget *Parent) : QWidget(Parent)
{
    // Lets the area outside the rounded box and the callout stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
}

void TCalloutRectangle::SetCalloutPosition(TCalloutPosition Value)
{
    FCalloutPosition = Value;
    update();
}

void TCalloutRectangle::SetCalloutOffset(int Value)
{
    FCalloutOffset = Value;
    update();
}

void TCalloutRectangle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool top = FCalloutPosition == cpTop;
    // The box leaves CalloutLength free at the top or bottom for the callout; the half-pixel
    // insets put the 1 px pen on pixel centres.
    const QRectF box
        = QRectF(rect()).adjusted(0.5, top ? CalloutLength + 0.5 : 0.5, -0.5, top ? -0.5 : -CalloutLength - 0.5);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    // The offset is the callout's left edge, kept 4 px inside the box's ends so it never sits on a
    // rounded corner.
    const qreal left = qBound(box.left() + 4, qreal(FCalloutOffset), box.right() - 4 - CalloutWidth);
    QPolygonF callout;
    if (top)
        callout << QPointF(left, box.top() + 1) << QPointF(left + CalloutWidth / 2.0, 0.5)
                << QPointF(left + CalloutWidth, box.top() + 1);
    else
        callout << QPointF(left, box.bottom() - 1) << QPointF(left + CalloutWidth / 2.0, height() - 0.5)
                << QPointF(left + CalloutWidth, box.bottom() - 1);
    QPainterPath tip;
    tip.addPolygon(callout);
    // The callout's base starts 1 px inside the box, and the union gives one outline with no line
    // between box and callout.
    path = path.united(tip);
    painter.setPen(QPen(StyleColor(TStyleColor::Separator), 1));
    painter.setBrush(StyleColor(TStyleColor::Raised));
    painter.drawPath(path);
}

// Runs its value from 0 to 1 and is owned by the target label; StartBitmap and StopBitmap are set
// before each start.
TBitmapAnimation::TBitmapAnimation(QLabel *Target) : QVariantAnimation(Target), FTarget(Target)
{
    setStartValue(0.0);
    setEndValue(1.0);
}

void TBitmapAnimation::updateCurrentValue(const QVariant &Value)
{
    if (!FTarget || StopBitmap.isNull())
        return;
    const qreal p = Value.toReal();
    // With no start bitmap, or at the end, the stop bitmap is set as it is; with no stop bitmap
    // nothing changes.
    if (StartBitmap.isNull() || p >= 1) {
        FTarget->setPixmap(StopBitmap);
        return;
    }
    QPixmap blend(StopBitmap.size());
    blend.setDevicePixelRatio(StopBitmap.devicePixelRatio());
    blend.fill(Qt::transparent);
    QPainter painter(&blend);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(QPointF(0, 0), StopBitmap.deviceIndependentSize());
    // Both bitmaps are scaled to the stop bitmap's logical size; at p=0.25 the start shows at 75%
    // opacity under the stop at 25%.
    painter.setOpacity(1 - p);
    painter.drawPixmap(area, StartBitmap, QRectF(StartBitmap.rect()));
    painter.setOpacity(p);
    painter.drawPixmap(area, StopBitmap, QRectF(StopBitmap.rect()));
    painter.end();
    FTarget->setPixmap(blend);
}

TExpander::TExpander(QWidget *Parent) : QWidget(Parent), FContent(new QWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The content takes the room; closed, the header stays at the top.
    layout->addWidget(FContent, 1);
    // The header root that ApplyStyle inserts at index 0 sits above the content; with the content
    // hidden, the stretch keeps the header at the top.
    layout->addStretch(0);
    setAttribute(Qt::WA_StyledBackground);
    // The expander is the receiver, so the handler lasts as long as it does and runs after every
    // application of its style.
    OnStyleApplied(this, this, [this] { PushToParts(); });
}

void TExpander::SetIsExpanded(bool Value)
{
    FIsExpanded = Value;
    PushToParts();
}

void TExpander::SetText(const QString &Value)
{
    FText = Value;
    PushToParts();
}

void TExpander::PushToParts()
{
    // Before the style is applied there is no header, and only the content's visibility changes.
    FContent->setVisible(FIsExpanded);
    // Only the header's parts: the content may have parts of the same names.
    auto *header = findChild<QWidget *>(QStringLiteral("styleroot"), Qt::FindDirectChildrenOnly);
    if (!header)
        return;
    if (auto *text = header->findChild<QLabel *>(QStringLiteral("text"))) {
        text->setTextFormat(Qt::PlainText);
        text->setText(FText);
    }
    if (auto *button = header->findChild<QAbstractButton *>(QStringLiteral("button"))) {
        // Blocks the button's signals, so setting its checked state from code does not emit
        // toggled.
        const QSignalBlocker blocker(button);
        button->setChecked(FIsExpanded);
        // The arrow is the button's own style: the sheet sets icons only by lookup name.
        SetStyleLookup(
            button, FIsExpanded ? QStringLiteral("expanderopenButtonstyle") : QStringLiteral("expanderButtonstyle"));
    }
}
