/*
 * Builds the navigation strip of tags above the metadata pages, with one tag wrapper each for
 * genre, artist and album. Each tag is a push button whose title label and close part exist only
 * once the style is applied. A wrapper turns a click or Enter into OnClick, and its close part or
 * Delete into OnClose. The panel makes the three tags, forwards their callbacks with the tag's
 * type, and places them with Arrange, which should follow SetText so that it reads the new widths.
 */
#include "metadata/views/TMetaDataNavigateTagsUnit.h"

#include "app/application/ApplicationUnit.h"
#include "app/helpers/TextUtilsUnit.h"
#include "ui/StyleResourceUnit.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <algorithm>

namespace {

// Any type but genre or artist takes the album style.
const char *TagStyle(TNavigateTagType TagType)
{
    switch (TagType) {
    case nttGenre:
        return "taggenreButtonstyle";
    case nttArtist:
        return "tagartistButtonstyle";
    default:
        return "tagalbumButtonstyle";
    }
}

} // namespace

// TMetaDataNavigateTagWrapper

TMetaDataNavigateTagWrapper::TMetaDataNavigateTagWrapper(QObject *AOwner, QWidget *AParent, TNavigateTagType ATagType) :
      QObject(AOwner), FControl(new QPushButton(AParent)), FTagType(ATagType)
{
    // Tab reaches a tag: Enter opens it, Delete closes it.
    FControl->setFocusPolicy(Qt::TabFocus);
    FControl->installEventFilter(this);
    // SetText shows the tag once it has a non-empty title.
    FControl->hide();
    connect(FControl, &QAbstractButton::clicked, this, Application::Guarded([this] {
        if (OnClick)
            OnClick();
    }));
    // The style makes the title label and the close part, so they can be looked up only after it
    // has been applied.
    OnStyleApplied(FControl, this, [this] { StyleApplied(); });
    SetStyleLookup(FControl, QString::fromLatin1(TagStyle(ATagType)));
}

void TMetaDataNavigateTagWrapper::StyleApplied()
{
    // The tail finishes the text FindStylePart gives when a part is absent, and names this
    // button's lookup.
    const QString tail = QStringLiteral(" not found inside of ") + GetStyleLookup(FControl);
    FTextControl = FindStylePart<QLabel>(FControl, QStringLiteral("text"), tail);
    FDelButton = FindStylePart<QAbstractButton>(FControl, QStringLiteral("delbutton"), tail);
    // A click on the title falls through to the button, so it counts as a click on the tag.
    FTextControl->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tab focus stays on the tag itself, where the filter reads Enter and Delete.
    FDelButton->setFocusPolicy(Qt::NoFocus);
    // On its close part the tag stays highlighted.
    FDelButton->installEventFilter(this);
    connect(FDelButton, &QAbstractButton::clicked, this, Application::Guarded([this] {
        if (OnClose)
            OnClose();
    }));
    // Text set before the parts existed is fitted and sized now.
    SetText(FText);
}

bool TMetaDataNavigateTagWrapper::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FControl && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (OnClick)
                OnClick();
            // The key is consumed, so the button does not act on it as well.
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (OnClose)
                OnClose();
            return true;
        }
    } else if (Watched != FControl && Event->type() == QEvent::Enter)
        // The close part: the only other one watched.
        FControl->setAttribute(Qt::WA_UnderMouse, true);
    return QObject::eventFilter(Watched, Event);
}

void TMetaDataNavigateTagWrapper::SetText(const QString &Value)
{
    FText = Value;
    // Visibility follows the text at once, even before the style is applied.
    FControl->setVisible(!Value.isEmpty());
    // Without the parts there is nothing to fit yet; StyleApplied calls this again.
    if (!FTextControl)
        return;
    bool cropped = false;
    // Measured in the font the style gives the title.
    FTextControl->ensurePolished();
    const QFontMetrics metrics(FTextControl->font());
    const QString fitted = CropTextByWidth(metrics, Value, MaxTextWidth, 0, cropped);
    FTextControl->setText(fitted);
    // A little room, so that the title never touches the close part.
    const int textWidth = metrics.horizontalAdvance(fitted) + 2 * FTextControl->margin() + 4;
    FTextControl->setFixedWidth(textWidth);
    // The button's own size hint knows nothing of its parts: the button is
    // as wide as the row of its parts.
    const QMargins margins = FControl->layout() ? FControl->layout()->contentsMargins() : QMargins();
    const int spacing = FControl->layout() ? FControl->layout()->spacing() : 0;
    // With layout margins of 4 and 4, a spacing of 6 and a close part 16 wide, a 108 px title
    // makes the tag 4 + 108 + 6 + 16 + 4 = 138 px wide. The height is the larger of the close
    // part's hint and the button's minimum.
    FControl->resize(margins.left() + textWidth + spacing + FDelButton->sizeHint().width() + margins.right(),
        std::max(FDelButton->sizeHint().height(), FControl->minimumSizeHint().height()));
}

void TMetaDataNavigateTagWrapper::SetHint(const QString &Value)
{
    FControl->setProperty(HintProperty, Value);
}

// Before the style is applied there is no close part, and the hint is dropped rather than kept.
void TMetaDataNavigateTagWrapper::SetCloseButtonHint(const QString &Value)
{
    if (FDelButton)
        FDelButton->setProperty(HintProperty, Value);
}

// TMetaDataNavigateTagsPanelWrapper

TMetaDataNavigateTagsPanelWrapper::TMetaDataNavigateTagsPanelWrapper(QObject *AOwner, QWidget *AControl) :
      QObject(AOwner), FControl(AControl), FGenreTag(NewTag(nttGenre)), FArtistTag(NewTag(nttArtist)),
      FAlbumTag(NewTag(nttAlbum))
{
    // All three tags start empty, so this hides the panel.
    Arrange();
}

TMetaDataNavigateTagWrapper *TMetaDataNavigateTagsPanelWrapper::NewTag(TNavigateTagType TagType)
{
    // The tag's callbacks carry its type on to the panel's OnTagClick and OnTagClose.
    auto *tag = new TMetaDataNavigateTagWrapper(this, FControl, TagType);
    tag->OnClick = [this, TagType] {
        if (OnTagClick)
            OnTagClick(TagType);
    };
    tag->OnClose = [this, TagType] {
        if (OnTagClose)
            OnTagClose(TagType);
    };
    return tag;
}

// Places the tags left to right at TagTop, and an empty tag takes no room; widths come from the
// last SetText. With TagSpacing 4, an empty genre tag and an artist tag 80 px wide, the artist
// goes at 4 and the album at 4 + 80 + 4 = 88.
void TMetaDataNavigateTagsPanelWrapper::Arrange()
{
    const bool genre = !FGenreTag->Text().isEmpty();
    const bool artist = !FArtistTag->Text().isEmpty();
    const int genreWidth = FGenreTag->Control()->width();
    FGenreTag->Control()->move(TagSpacing, TagTop);
    const int artistX = genre ? genreWidth + 2 * TagSpacing : TagSpacing;
    FArtistTag->Control()->move(artistX, TagTop);
    int albumX = TagSpacing;
    if (artist)
        albumX = artistX + FArtistTag->Control()->width() + TagSpacing;
    else if (genre)
        albumX = genreWidth + 2 * TagSpacing;
    FAlbumTag->Control()->move(albumX, TagTop);
    // The panel shows while any tag has text.
    FControl->setVisible(genre || artist || !FAlbumTag->Text().isEmpty());
}
