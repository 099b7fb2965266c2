/*
 * Builds the loaders' shared sprite data from the style's bitmaps and draws one frame of a loader
 * on each call. Each data class cuts its style bitmap into equal frames once, when GetInstance
 * first makes it, and every loader of that kind indexes the same vector by its current FValue.
 * Each loader marks itself looped in its constructor.
 */
#include "ui/animations/TLoadingAnimationUnit.h"

#include "ui/StyleResourceUnit.h"

#include <QPainter>

TVirtualLoadingAnimationData::TVirtualLoadingAnimationData() :
      FSprite(CutSprite(
          StyleBitmap(QStringLiteral("VirtualLoadingAnimationSpriteBitmap")), FrameSize, FrameSize, FrameCount))
{
}

THorizontalLoadingAnimationData::THorizontalLoadingAnimationData() :
      FSprite(CutSprite(
          StyleBitmap(QStringLiteral("HorizontalLoadingAnimationSpriteBitmap")), FrameWidth, FrameHeight, FrameCount))
{
}

TVirtualLoadingAnimation::TVirtualLoadingAnimation() : TVirtualShapeAnimation(500, 9)
{
    IsLooped = true;
}

void TVirtualLoadingAnimation::DrawFrame(QPainter &Canvas, const QRectF &Target, qreal Opacity)
{
    const std::vector<QPixmap> &sprite = GetInstance<TVirtualLoadingAnimationData>()->FSprite;
    // The modulo keeps the index within the sprite's ten frames, whatever range FValue runs over.
    DrawSpriteFrame(Canvas, Target, sprite[size_t(FValue % TVirtualLoadingAnimationData::FrameCount)], Opacity);
}

THorizontalLoadingAnimation::THorizontalLoadingAnimation(QWidget *AOwner) : TShapeAnimation(AOwner, 650, 7)
{
    IsLooped = true;
}

void THorizontalLoadingAnimation::DrawFrame(QPainter &Canvas)
{
    DrawSpriteFrame(
        Canvas, QRectF(rect()), GetInstance<THorizontalLoadingAnimationData>()->FSprite[size_t(FValue)], Opacity);
}

TVirtualHorizontalLoadingAnimation::TVirtualHorizontalLoadingAnimation() : TVirtualShapeAnimation(650, 7)
{
    IsLooped = true;
}

void TVirtualHorizontalLoadingAnimation::DrawFrame(QPainter &Canvas, const QRectF &Target, qreal Opacity)
{
    DrawSpriteFrame(Canvas, Target, GetInstance<THorizontalLoadingAnimationData>()->FSprite[size_t(FValue)], Opacity);
}
