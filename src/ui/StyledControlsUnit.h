#pragma once

// Qt stand-ins for the parts the style templates are made of, where Qt has no
// class of its own.
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QSlider>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

// A slider whose knob is the part "hthumb", placed where the style puts the
// handle, so other parts can follow it. A press away from the knob brings the
// knob under the pointer, and the press drags it from there: the value comes
// on release, as for any drag.
class TStyledTrackBar : public QSlider
{
    Q_OBJECT
public:
    // The text of a value in the tip.
    using TValueText = std::function<QString(int Value)>;

    explicit TStyledTrackBar(QWidget *Parent = nullptr);
    // X of the knob in the slider.
    int ThumbX() const;
    // The value of a knob centred at X, by the style's groove and handle.
    int ValueAt(int X) const;
    // With a text, a tip over the bar shows the value under the pointer while
    // it hovers, and the knob's while it is dragged.
    void SetValueTipText(TValueText Text);
    // The tip while it is shown, or null.
    QLabel *ValueTip() const;

Q_SIGNALS:
    void ThumbMoved();

protected:
    void sliderChange(SliderChange Change) override;
    void resizeEvent(QResizeEvent *Event) override;
    void childEvent(QChildEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    void PlaceThumb();
    QRect HandleRect() const;
    // Shows the tip for Value over X, or hides it without a text.
    void ShowValueTip(int X, int Value);
    void HideValueTip();

    TValueText FValueTipText;
    QPointer<QLabel> FValueTip;
    // Where in the knob the drag holds it; pressed away from it, its centre.
    int FDragOffset = 0;
    bool FDragging = false;
};

// A rounded box with a small triangle pointing at what it explains.
class TCalloutRectangle : public QWidget
{
    Q_OBJECT
public:
    enum TCalloutPosition { cpTop, cpBottom };
    static constexpr int CalloutLength = 6;
    static constexpr int CalloutWidth = 12;

    explicit TCalloutRectangle(QWidget *Parent = nullptr);
    void SetCalloutPosition(TCalloutPosition Value);
    TCalloutPosition CalloutPosition() const { return FCalloutPosition; }
    void SetCalloutOffset(int Value);
    int CalloutOffset() const { return FCalloutOffset; }

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    TCalloutPosition FCalloutPosition = cpBottom;
    int FCalloutOffset = 0;
};

// A sign of the style's icons (StyleIcon of IconLookup) at IconSize, at the
// start of the part and centred in its height: a picture that belongs to a
// control and is no button, such as the search box's magnifier. Drawn by the
// style's own icon engine, so showing it loads no image plug-in.
class TStyleIconPart : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString iconLookup READ IconLookup WRITE SetIconLookup)
    Q_PROPERTY(QSize iconSize READ IconSize WRITE SetIconSize)
public:
    explicit TStyleIconPart(QWidget *Parent = nullptr);
    QString IconLookup() const { return FIconLookup; }
    void SetIconLookup(const QString &Value);
    QSize IconSize() const { return FIconSize; }
    void SetIconSize(const QSize &Value);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QString FIconLookup;
    QSize FIconSize;
};

// Cross-fades the picture of the label it belongs to from StartBitmap to StopBitmap.
class TBitmapAnimation : public QVariantAnimation
{
    Q_OBJECT
public:
    explicit TBitmapAnimation(QLabel *Target);
    QPixmap StartBitmap;
    QPixmap StopBitmap;

protected:
    void updateCurrentValue(const QVariant &Value) override;

private:
    QPointer<QLabel> FTarget;
};

// A section with a header (the parts of its style) and content below it.
class TExpander : public QWidget
{
    Q_OBJECT
public:
    explicit TExpander(QWidget *Parent = nullptr);
    QWidget *Content() const { return FContent; }
    bool IsExpanded() const { return FIsExpanded; }
    void SetIsExpanded(bool Value);
    QString Text() const { return FText; }
    // Plain text: section titles may come from the network.
    void SetText(const QString &Value);

private:
    void PushToParts();

    QWidget *FContent;
    bool FIsExpanded = true;
    QString FText;
};
