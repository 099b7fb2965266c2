// The style resource holds every name the controls ask for: lookup names
// with a look, templates with the parts the controls find in them, bitmaps
// of the sizes drawn from.
#include "ui/StyleResourceUnit.h"

#include "UiTestSupport.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>

namespace {

// Adds nothing to TStyledTest; the tests use its setup as it stands.
class StyleResourceTest : public TStyledTest
{
};

TEST_F(StyleResourceTest, EveryLookupNameHasALook)
{
    // A name passes if any one of three holds: the application style sheet has a selector for it,
    // a template exists for it, or an icon exists for it.
    const char *lookups[] = {"FieldStatusErrorPanelstyle", "FieldStatusOKPanelstyle", "VKLogoPanelStyle",
        "addedtrackButtonstyle", "addtrackButtonstyle", "addtrackblueButtonstyle", "addtrackbluedisButtonstyle",
        "artistimagestyle", "browsebuttonstyle", "controlPanelstyle", "coverimagePanelstyle", "deleteButtonStyle",
        "deltrackButtonstyle", "downloadButtonstyle", "enterbuttonstyle", "expanderstyle", "formtabbuttonstyle",
        "loadingprogressbarstyle", "mymusicButtonstyle", "notfoundtrackPanelstyle", "openfileButtonstyle",
        "pauseButtonstyle", "pauseminiButtonstyle", "pausetrackButtonstyle", "placeholderEditstyle", "playButtonstyle",
        "playlistPopupstyle", "playlistcontrolPanelstyle", "playminiButtonstyle", "playtrackButtonstyle",
        "saveButtonstyle", "savedTracksbuttonstyle", "savedisabledButtonstyle", "searchButtonstyle", "searchEditstyle",
        "searchalbumButtonstyle", "searchartistButtonstyle", "searchtrackButtonstyle", "settingsexpanderstyle",
        "tagalbumButtonstyle", "tagartistButtonstyle", "taggenreButtonstyle", "titleLabelstyle", "tooltipstyle",
        "updatebuttonstyle", "volumeButtonstyle", "volumeoffButtonstyle", "windowborderstyle", "prevButtonstyle",
        "nextButtonstyle", "repeatButtonstyle", "shuffleButtonstyle", "playlistButtonstyle", "prevminiButtonstyle",
        "nextminiButtonstyle", "clearsearchButtonstyle", "showpasswordButtonstyle", "tagcloseButtonstyle",
        "expanderButtonstyle", "expanderopenButtonstyle", "settingsButtonstyle", "logoutButtonstyle",
        "updatedialogcloseButtonstyle", "metadatabackButtonstyle", "metadataforwardButtonstyle"};
    const QString sheet = qApp->styleSheet();
    for (const char *lookup : lookups) {
        const QString name = QString::fromLatin1(lookup);
        const QIcon icon = StyleIcon(name);
        // The selector built here has the form [styleLookup="name"].
        EXPECT_TRUE(sheet.contains(QStringLiteral("[styleLookup=\"%1\"]").arg(name)) || HasStyleTemplate(name)
            || !icon.isNull())
            << lookup;
        // An icon is drawn only when first shown: a file the style lacks
        // would otherwise go unnoticed until then.
        if (!icon.isNull())
            EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << lookup << " draws its icon";
    }
    // No '@' may remain anywhere in the sheet that is applied.
    EXPECT_FALSE(sheet.contains(u'@')) << "every colour role is filled in";
}

TEST_F(StyleResourceTest, TheTemplatesHoldThePartsTheControlsLookFor)
{
    const std::pair<const char *, std::vector<const char *>> templates[] = {
        {"controlPanelstyle",
            {"playbutton", "prevbutton", "nextbutton", "volumebutton", "repeatbutton", "shufflebutton",
                "playlistbutton", "volumetrackbar", "overlayimage", "hthumb"}},
        {"titleLabelstyle", {"artisttext", "titletext"}},
        {"loadingprogressbarstyle",
            {"innertrackbar", "hthumb", "track", "overlayimage2", "tail", "hindicator", "overlayimage", "animation"}},
        {"playlistcontrolPanelstyle",
            {"PlayButton", "PrevButton", "NextButton", "PlaylistProgressBar", "PlaylistDurationLabel",
                "PlaylistTitleLabel", "artisttext"}},
        {"expanderstyle", {"titlerect", "button", "ErrorIndicatorPanel"}},
        {"settingsexpanderstyle", {"titlerect", "button", "ErrorIndicatorPanel"}},
        {"tooltipstyle", {"text", "rect"}},
        {"artistimagestyle",
            {"artistimagecontainer", "artistimageanimation", "shadowsubimage", "shadowopacityanimation"}},
        {"searchEditstyle", {"buttons", "placeholder"}},
        {"placeholderEditstyle", {"placeholder", "WarningAnimation"}},
        {"windowborderstyle", {"settings", "logouttitlebutton", "title"}},
        {"coverimagePanelstyle", {"contentimage", "text", "ErrorIndicatorPanel"}},
        {"taggenreButtonstyle", {"text", "delbutton"}},
        {"tagartistButtonstyle", {"text", "delbutton"}},
        {"tagalbumButtonstyle", {"text", "delbutton"}},
    };
    // Each lookup gets a fresh control, so parts created by one template cannot satisfy another.
    // findChild searches all descendants.
    for (const auto &[lookup, parts] : templates) {
        QWidget control;
        SetStyleLookup(&control, QString::fromLatin1(lookup));
        for (const char *part : parts)
            EXPECT_NE(control.findChild<QObject *>(QString::fromLatin1(part)), nullptr) << lookup << ": " << part;
    }
}

TEST_F(StyleResourceTest, ApplyingAgainMakesNewPartsAndForgetsTheOld)
{
    QWidget control;
    SetStyleLookup(&control, QStringLiteral("titleLabelstyle"));
    auto *first = control.findChild<QWidget *>(QStringLiteral("artisttext"));
    ASSERT_NE(first, nullptr);
    // Applying the same look again must make new parts and leave exactly one artisttext.
    ApplyStyle(&control);
    auto *second = control.findChild<QWidget *>(QStringLiteral("artisttext"));
    EXPECT_NE(second, first);
    EXPECT_EQ(control.findChildren<QWidget *>(QStringLiteral("artisttext")).size(), 1);
    // A lookup with no template removes the parts made by the previous one.
    SetStyleLookup(&control, QStringLiteral("durationLabelstyle"));
    EXPECT_EQ(control.findChild<QWidget *>(QStringLiteral("artisttext")), nullptr) << "no template, no parts";
}

TEST_F(StyleResourceTest, AControlsOwnLayoutIsKept)
{
    // A box layout takes the parts first and keeps what it held.
    QWidget boxed;
    auto *box = new QHBoxLayout(&boxed);
    auto *own = new QLabel(QStringLiteral("own"));
    box->addWidget(own);
    // The template adds one item ahead of the label already in the box, so the box holds 2 items
    // with the label at index 1.
    SetStyleLookup(&boxed, QStringLiteral("titleLabelstyle"));
    EXPECT_EQ(boxed.layout(), box);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemAt(1)->widget(), own);

    // Any other layout is refused whole: nothing of the caller's is lost,
    // and parts it had stay.
    QWidget gridded;
    SetStyleLookup(&gridded, QStringLiteral("titleLabelstyle"));
    auto *oldParts = gridded.findChild<QWidget *>(QStringLiteral("artisttext"));
    // The box made by the first application is deleted, and a grid is installed in its place.
    delete gridded.layout();
    auto *grid = new QGridLayout(&gridded);
    auto *cell = new QLabel(QStringLiteral("cell"));
    grid->addWidget(cell, 0, 0);
    try {
        // The whole application is refused with a message naming the lookup. The grid, its cell
        // and the earlier artisttext must all be left in place.
        ApplyStyle(&gridded);
        ADD_FAILURE() << "a grid layout was taken";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("titleLabelstyle needs a box layout"));
    }
    EXPECT_EQ(gridded.layout(), grid);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), cell);
    EXPECT_EQ(gridded.findChild<QWidget *>(QStringLiteral("artisttext")), oldParts);
}

// A lookup given before the control is first shown takes effect when it
// shows; one given to a shown control takes effect at once; one given to a
// hidden control, when it shows again. A table of
// controls of the classes the sheet names, each with what its look sets.
TEST_F(StyleResourceTest, ALookReachesItsControlWhenShownAndAtOnceWhenChangedOnScreen)
{
    struct TCase
    {
        const char *Lookup;
        std::function<QWidget *(QWidget *)> Make;
        std::function<bool(QWidget *)> Styled;
    };
    // Returns a check that the button has an icon at a square Size. The cast holds because every
    // case using it builds a QToolButton or a QPushButton.
    const auto iconOf = [](int Size) {
        return [Size](QWidget *Control) {
            auto *button = static_cast<QAbstractButton *>(Control);
            return !button->icon().isNull() && button->iconSize() == QSize(Size, Size);
        };
    };
    // Returns a check that the control's window-text colour equals the style colour for Role.
    const auto textColour = [](TStyleColor Role) {
        return [Role](QWidget *Control) { return Control->palette().color(QPalette::WindowText) == StyleColor(Role); };
    };
    const TCase cases[] = {
        {"playButtonstyle", [](QWidget *Parent) { return new QToolButton(Parent); }, iconOf(28)},
        {"downloadButtonstyle", [](QWidget *Parent) { return new QPushButton(Parent); }, iconOf(18)},
        {"titletextstyle", [](QWidget *Parent) { return new QLabel(QStringLiteral("t"), Parent); },
            textColour(TStyleColor::SecondaryText)},
        {"playingtracktextstyle", [](QWidget *Parent) { return new QLabel(QStringLiteral("t"), Parent); },
            textColour(TStyleColor::Accent)},
        {"artisttextstyle", [](QWidget *Parent) { return new QLabel(QStringLiteral("t"), Parent); },
            [](QWidget *Control) { return Control->font().bold(); }},
        {"loadingprogressbarstyle", [](QWidget *Parent) { return new QProgressBar(Parent); },
            [](QWidget *Control) { return Control->maximumHeight() == 16; }},
    };
    for (const TCase &test : cases) {
        const QString lookup = QString::fromLatin1(test.Lookup);
        // Given before the window shows.
        QWidget window;
        QWidget *early = test.Make(&window);
        SetStyleLookup(early, lookup);
        // The look given before showing must be in place as soon as show() returns.
        window.show();
        EXPECT_TRUE(test.Styled(early)) << test.Lookup << " given before the window showed";
        // Given on screen.
        QWidget *late = test.Make(&window);
        late->show();
        ASSERT_TRUE(late->isVisible());
        // The bare control must fail the check, so the pass that follows proves it was the lookup
        // that took effect.
        EXPECT_FALSE(test.Styled(late)) << test.Lookup << " without its lookup";
        SetStyleLookup(late, lookup);
        EXPECT_TRUE(test.Styled(late)) << test.Lookup << " given on screen";
        // Given out of sight, once it had a look: it takes the new one when
        // it shows again.
        QWidget *hidden = test.Make(&window);
        // Shown once and then hidden, so the lookup arrives while a control that has already had a
        // look is out of sight.
        hidden->show();
        hidden->hide();
        SetStyleLookup(hidden, lookup);
        hidden->show();
        EXPECT_TRUE(test.Styled(hidden)) << test.Lookup << " given out of sight";
    }
}

TEST_F(StyleResourceTest, EveryBitmapIsThereAtItsSize)
{
    struct TBitmap
    {
        const char *Name;
        int Width, Height;
    };
    // The sizes are in device-independent pixels. The two sprite bitmaps are strips 240x24 and
    // 232x20.
    const TBitmap bitmaps[] = {
        {"VirtualLoadingAnimationSpriteBitmap", 10 * 24, 24},
        {"HorizontalLoadingAnimationSpriteBitmap", 8 * 29, 20},
        {"addtrackbitmapobject", 20, 20},
        {"addedtrackbitmapobject", 20, 20},
        {"downloadcompletedbitmap", 28, 28},
        {"defaultartistimagebitmap", 120, 120},
        {"CoverImageDataViewDefaultBitmap", 120, 120},
        {"itembackgroundbitmap", 64, 32},
        {"activeitembackgroundbitmap", 64, 32},
        {"playingitembackgroundbitmap", 64, 32},
        {"flatitembackgroundbitmap", 64, 60},
        {"activeflatitembackgroundbitmap", 64, 60},
        {"playingflatitembackgroundbitmap", 64, 60},
        {"miniItembackgroundbitmap", 64, 24},
        {"activeminiItembackgroundbitmap", 64, 24},
        {"playingminiItembackgroundbitmap", 64, 24},
    };
    for (const auto &b : bitmaps) {
        const QPixmap bitmap = StyleBitmap(QString::fromLatin1(b.Name));
        EXPECT_EQ(bitmap.deviceIndependentSize().toSize(), QSize(b.Width, b.Height)) << b.Name;
        // At a ratio of 2, a 20x20 bitmap holds 40x40 device pixels.
        EXPECT_GE(bitmap.devicePixelRatio(), 2) << "drawn sharp for high-density screens: " << b.Name;
    }
}

// The look sizes its fonts in pixels, where the point size reads -1: a font
// grown by its point size stayed as it was.
TEST(ScaledFont, GrowsAFontInTheUnitItIsSizedIn)
{
    QFont pixels(StyleFontFamily());
    pixels.setPixelSize(12);
    QFont points(StyleFontFamily());
    points.setPointSizeF(10);
    const struct
    {
        QFont Font;
        qreal Factor;
        int PixelSize;
        qreal PointSize;
    } cases[] = {
        {pixels, 1.6, 19, -1},
        {pixels, 0.01, 1, -1},
        {points, 1.6, -1, 16},
    };
    // A pixel-sized font stays in pixels: 12*1.6 = 19.2 lands on 19, and 12*0.01 = 0.12 is raised
    // to 1. A point-sized font stays in points, 10*1.6 = 16, with its pixel size at -1.
    for (const auto &c : cases) {
        const QFont scaled = ScaledFont(c.Font, c.Factor);
        SCOPED_TRACE(c.Font.toString().toStdString() + " times " + std::to_string(c.Factor));
        EXPECT_EQ(scaled.pixelSize(), c.PixelSize);
        EXPECT_DOUBLE_EQ(scaled.pointSizeF(), c.PointSize);
        EXPECT_EQ(scaled.family(), c.Font.family());
    }
}

} // namespace
