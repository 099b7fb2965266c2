/*
 * Turns a control's lookup name, kept in a dynamic property, into its look: a template of child
 * parts built under one named root widget, an icon for buttons, colours written into the style
 * sheet, and shared bitmaps. InstallStyle runs once the application object exists; it starts the
 * font-list thread, registers the resources, fills the sheet's colour tokens, and sets the font,
 * palette, proxy style and sheet. ApplyStyle drops the previous root, builds a new one from
 * Templates(), recurses into parts with templates of their own, re-polishes the control and runs
 * the handlers that OnStyleApplied keeps in a named child of it. Icons and bitmaps are drawn from
 * SVG on first use and then cached, icons in QPixmapCache and bitmaps in a singleton hash.
 */
#include "ui/StyleResourceUnit.h"

#include "ui/FontConfigWarmUpUnit.h"
#include "ui/StyledControlsUnit.h"

#include "foundation/THierarchicalSingletonUnit.h"

// The templates of the style, as uic makes them from the Designer files.
#include <ui_artistimagestyle.h>
#include <ui_controlPanelstyle.h>
#include <ui_coverimagePanelstyle.h>
#include <ui_expanderstyle.h>
#include <ui_loadingprogressbarstyle.h>
#include <ui_placeholderEditstyle.h>
#include <ui_playlistcontrolPanelstyle.h>
#include <ui_searchEditstyle.h>
#include <ui_settingsexpanderstyle.h>
#include <ui_tagButtonstyle.h>
#include <ui_titleLabelstyle.h>
#include <ui_tooltipstyle.h>
#include <ui_windowborderstyle.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <map>

// Outside any namespace, as the resource macro requires.
static void InitStyleResources()
{
    // Registers the resource file named style with Qt; no ":/style/" path resolves before this has
    // run.
    Q_INIT_RESOURCE(style);
}

namespace {

void EnsureStyleResources()
{
    // The static's initializer runs the registration exactly once, even with concurrent first
    // calls; every later call does nothing.
    static const bool initialized = (InitStyleResources(), true);
    Q_UNUSED(initialized);
}

// One colour role as both StyleColor and InstallStyle's token replacement read it: the enum value,
// the token as written in the sheet, and its ARGB value.
struct TColorRole
{
    TStyleColor Role;
    const char *Token;
    QRgb Value;
};

// Near-black ground, slightly lighter surfaces, light text, one calm accent;
// red only for errors.
constexpr TColorRole ColorRoles[] = {
    {TStyleColor::Background, "@background", 0xff121417},
    {TStyleColor::Surface, "@surface", 0xff16191d},
    {TStyleColor::Raised, "@raised", 0xff1f2328},
    {TStyleColor::Hover, "@hover", 0xff292e35},
    {TStyleColor::Pressed, "@pressed", 0xff191c20},
    {TStyleColor::Separator, "@separator", 0xff2b3037},
    {TStyleColor::Text, "@text", 0xffe6e8eb},
    {TStyleColor::SecondaryText, "@secondary", 0xff9aa1ab},
    {TStyleColor::DisabledText, "@disabled", 0xff5d636c},
    {TStyleColor::Accent, "@accent", 0xff4fb3a9},
    {TStyleColor::AccentSoft, "@accentsoft", 0xff1f3a38},
    {TStyleColor::Error, "@error", 0xffe5534b},
};

// Object name of the widget that ApplyStyle builds to hold a template's parts; a direct child with
// this name marks a control whose parts exist. TExpander::PushToParts searches for the same name
// as a literal.
const char RootName[] = "styleroot";

} // namespace

// The style-applied handlers of one control, kept with it.
class TStyleAppliedHooks : public QObject
{
public:
    // Parented to the control, so the handlers go with it; the object name is what Of searches
    // for.
    explicit TStyleAppliedHooks(QObject *Control) : QObject(Control) { setObjectName(QLatin1String(Name)); }

    static constexpr char Name[] = "styleappliedhooks";
    static TStyleAppliedHooks *Of(const QObject *Control)
    {
        // Only direct children are searched, and the cast skips any other child that carries the
        // same name. Returns null when OnStyleApplied was never called for the control.
        return dynamic_cast<TStyleAppliedHooks *>(
            Control->findChild<QObject *>(QLatin1String(Name), Qt::FindDirectChildrenOnly));
    }

    // Nothing is merged: adding the same handler twice makes it run twice on each application.
    void Add(QObject *Receiver, std::function<void()> Handler) { FHooks.push_back({Receiver, std::move(Handler)}); }

    void Run()
    {
        // Entries whose receiver has been destroyed are dropped before each run, so the list does
        // not keep dead handlers.
        std::erase_if(FHooks, [](const THook &Hook) { return Hook.Receiver.isNull(); });
        // A handler may add handlers (wrappers of new parts).
        const auto hooks = FHooks;
        // Runs over the copy, so handlers added during this run first run at the next application.
        // The receiver is checked again because an earlier handler may have destroyed it.
        for (const auto &hook : hooks)
            if (hook.Receiver)
                hook.Handler();
    }

private:
    struct THook
    {
        QPointer<QObject> Receiver;
        std::function<void()> Handler;
    };
    std::vector<THook> FHooks;
};

namespace {

// setupUi creates the template's widgets as named children of Root; the form object only holds
// pointers to them and goes out of scope here, while the widgets stay owned by Root.
template<class TTemplate> void Build(QWidget *Root)
{
    TTemplate form;
    form.setupUi(Root);
}

// A part the builders below add to; a template without it fails as any
// missing part does.
template<class T> T *TemplatePart(QWidget *Root, const char *Name, const char *Lookup)
{
    // With FindStylePart the exception text reads "<Name> not found in <Lookup>".
    return FindStylePart<T>(Root, QLatin1String(Name), QStringLiteral(" not found in ") + QLatin1String(Lookup));
}

// Animation parts cannot be written in a template; they are added here.
void BuildLoadingProgressBar(QWidget *Root)
{
    Build<Ui::LoadingProgressBarTemplate>(Root);
    auto *stripe = TemplatePart<QWidget>(Root, "overlayimage", "loadingprogressbarstyle");
    // A child of the stripe, so the animation is freed together with the parts when the style is
    // applied again.
    auto *animation = new QPropertyAnimation(stripe, "pos", stripe);
    animation->setObjectName(QStringLiteral("animation"));
    animation->setDuration(900);
    animation->setLoopCount(-1);
    animation->setStartValue(QPoint(0, 0));
    // Both ends stay at zero until the state handler below sets them from the indicator's size.
    animation->setEndValue(QPoint(0, 0));
    // The stripe runs across its indicator; the indicator's width is known
    // only when the animation starts.
    QObject::connect(animation, &QAbstractAnimation::stateChanged, stripe,
        [animation, stripe](QAbstractAnimation::State New, QAbstractAnimation::State) {
            if (New != QAbstractAnimation::Running)
                return;
            const int width = stripe->parentWidget()->width();
            // The stripe is a fifth of the indicator's width and at least 24 px. For a 200 px
            // indicator it is 40 px wide and runs from x -40 to 200, so it enters and leaves fully
            // hidden. Below 120 px the minimum holds: a 100 px indicator still gets a 24 px
            // stripe.
            stripe->resize(qMax(24, width / 5), stripe->parentWidget()->height());
            animation->setStartValue(QPoint(-stripe->width(), 0));
            animation->setEndValue(QPoint(width, 0));
        });
}

void BuildArtistImage(QWidget *Root)
{
    Build<Ui::ArtistImageTemplate>(Root);
    auto *container = TemplatePart<QLabel>(Root, "artistimagecontainer", "artistimagestyle");
    // Cross-fades the container label's bitmaps over 400 ms; it is parented to the label.
    auto *fade = new TBitmapAnimation(container);
    fade->setObjectName(QStringLiteral("artistimageanimation"));
    fade->setDuration(400);
    auto *shadow = TemplatePart<QWidget>(Root, "shadowsubimage", "artistimagestyle");
    // The effect starts fully opaque, so the shadow shows before any fade has run; the fade then
    // takes it from 0 to 1 over 400 ms.
    auto *effect = new QGraphicsOpacityEffect(shadow);
    effect->setOpacity(1);
    shadow->setGraphicsEffect(effect);
    auto *shadowFade = new QPropertyAnimation(effect, "opacity", shadow);
    shadowFade->setObjectName(QStringLiteral("shadowopacityanimation"));
    shadowFade->setDuration(400);
    shadowFade->setStartValue(0.0);
    shadowFade->setEndValue(1.0);
}

void BuildPlaceholderEdit(QWidget *Root)
{
    Build<Ui::PlaceholderEditTemplate>(Root);
    auto *placeholder = TemplatePart<QLabel>(Root, "placeholder", "placeholderEditstyle");
    auto *effect = new QGraphicsOpacityEffect(placeholder);
    placeholder->setGraphicsEffect(effect);
    // A short blink of the placeholder: "fill this in".
    auto *warning = new QPropertyAnimation(effect, "opacity", Root);
    warning->setObjectName(QStringLiteral("WarningAnimation"));
    warning->setDuration(600);
    // Over 600 ms the opacity goes 1, 0.2, 1, 0.2, 1, which gives two dips of 150 ms down and 150
    // ms back each.
    warning->setKeyValues({{0.0, 1.0}, {0.25, 0.2}, {0.5, 1.0}, {0.75, 0.2}, {1.0, 1.0}});
}

using TTemplateBuilder = void (*)(QWidget *Root);

// Built on the first call and then shared. A lookup not listed here gets no parts, and the three
// tag button lookups share one template.
const std::map<QString, TTemplateBuilder> &Templates()
{
    static const std::map<QString, TTemplateBuilder> templates = {
        {QStringLiteral("controlPanelstyle"), &Build<Ui::PlayerControlsPanelTemplate>},
        {QStringLiteral("titleLabelstyle"), &Build<Ui::TitleLabelTemplate>},
        {QStringLiteral("loadingprogressbarstyle"), &BuildLoadingProgressBar},
        {QStringLiteral("playlistcontrolPanelstyle"), &Build<Ui::PlaylistControlsPanelTemplate>},
        {QStringLiteral("expanderstyle"), &Build<Ui::ExpanderTemplate>},
        {QStringLiteral("settingsexpanderstyle"), &Build<Ui::SettingsExpanderTemplate>},
        {QStringLiteral("tooltipstyle"), &Build<Ui::TooltipTemplate>},
        {QStringLiteral("artistimagestyle"), &BuildArtistImage},
        {QStringLiteral("searchEditstyle"), &Build<Ui::SearchEditTemplate>},
        {QStringLiteral("placeholderEditstyle"), &BuildPlaceholderEdit},
        {QStringLiteral("windowborderstyle"), &Build<Ui::WindowBorderTemplate>},
        {QStringLiteral("coverimagePanelstyle"), &Build<Ui::CoverImagePanelTemplate>},
        {QStringLiteral("taggenreButtonstyle"), &Build<Ui::TagButtonTemplate>},
        {QStringLiteral("tagartistButtonstyle"), &Build<Ui::TagButtonTemplate>},
        {QStringLiteral("tagalbumButtonstyle"), &Build<Ui::TagButtonTemplate>},
    };
    return templates;
}

// Parts over an edit or a bar must not take its clicks.
bool PartsPassMouse(const QString &Lookup)
{
    // For these lookups ApplyStyle makes the root and every part transparent to the mouse, so
    // presses fall through to the control underneath.
    return Lookup == u"searchEditstyle" || Lookup == u"placeholderEditstyle" || Lookup == u"tooltipstyle";
}

// A button's icon, from the style's SVG. The drawing is made when the icon is
// first painted at a size and kept: Qt's own SVG icons parse their file as
// soon as a control is polished, which at start is most of them, hidden or not.
class TStyleIconEngine : public QIconEngine
{
public:
    // File is a resource path of one SVG; nothing is read until the first pixmap request.
    explicit TStyleIconEngine(QString File) : FFile(std::move(File)) { }

    // A clone copies only the path; drawings are shared through QPixmapCache, because the key does
    // not depend on the engine instance.
    QIconEngine *clone() const override { return new TStyleIconEngine(FFile); }

    void paint(QPainter *Painter, const QRect &Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        // Rect is in logical pixels; the device's pixel ratio turns it into device pixels, so a
        // 16x16 icon on a ratio-2 screen asks for 32x32 and is then drawn back into the 16x16
        // rect.
        QSize size = Rect.size();
        if (Painter->device())
            size *= Painter->device()->devicePixelRatio();
        Painter->drawPixmap(Rect, pixmap(size, Mode, State));
    }

    QPixmap pixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State) override
    {
        // The key covers file, size and mode but not state, since state never changes the drawing.
        // QPixmapCache may evict entries, and a miss simply renders again.
        const QString key
            = QStringLiteral("styleicon:%1:%2x%3:%4").arg(FFile).arg(Size.width()).arg(Size.height()).arg(Mode);
        QPixmap drawing;
        if (QPixmapCache::find(key, &drawing))
            return drawing;
        QSvgRenderer renderer(FFile);
        QSize fitted = renderer.defaultSize();
        // Fits the SVG's own size into the request, keeping its shape: a 24x16 drawing asked for
        // at 32x32 becomes 32x21.
        fitted.scale(Size, Qt::KeepAspectRatio);
        // An unreadable file or an empty size gives a null pixmap, and nothing is cached, so the
        // next paint tries again.
        if (!renderer.isValid() || fitted.isEmpty())
            return {};
        drawing = QPixmap(fitted);
        drawing.fill(Qt::transparent);
        QPainter painter(&drawing);
        renderer.render(&painter);
        painter.end();
        // Other modes pass through the application style, which after InstallStyle is
        // TMarvaneStyle, where Disabled means faded to 30%. A null result keeps the plain drawing.
        if (Mode != QIcon::Normal) {
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            if (const QPixmap generated = QApplication::style()->generatedIconPixmap(Mode, drawing, &option);
                !generated.isNull())
                drawing = generated;
        }
        QPixmapCache::insert(key, drawing);
        return drawing;
    }

private:
    const QString FFile;
};

} // namespace

// Maps a button lookup to an icon file's base name. Several lookups share a file, such as
// playminiButtonstyle and playButtonstyle both using play, and the cache below is keyed by file,
// so they share one QIcon. An unknown lookup gives a null icon.
QIcon StyleIcon(const QString &Lookup)
{
    // By file name in the style's icons.
    static const std::map<QString, const char *> files = {
        {QStringLiteral("playButtonstyle"), "play"},
        {QStringLiteral("pauseButtonstyle"), "pause"},
        {QStringLiteral("prevButtonstyle"), "prev"},
        {QStringLiteral("nextButtonstyle"), "next"},
        {QStringLiteral("repeatButtonstyle"), "repeat"},
        {QStringLiteral("shuffleButtonstyle"), "shuffle"},
        {QStringLiteral("playlistButtonstyle"), "playlist"},
        {QStringLiteral("volumeButtonstyle"), "volume"},
        {QStringLiteral("volumeoffButtonstyle"), "volumeoff"},
        {QStringLiteral("saveButtonstyle"), "save"},
        {QStringLiteral("savedisabledButtonstyle"), "savedisabled"},
        {QStringLiteral("addtrackblueButtonstyle"), "addtrackblue"},
        {QStringLiteral("addtrackbluedisButtonstyle"), "addtrackbluedis"},
        {QStringLiteral("mymusicButtonstyle"), "mymusic"},
        {QStringLiteral("searchButtonstyle"), "search"},
        {QStringLiteral("savedTracksbuttonstyle"), "savedtracks"},
        {QStringLiteral("searchtrackButtonstyle"), "searchtrack"},
        {QStringLiteral("searchartistButtonstyle"), "searchartist"},
        {QStringLiteral("searchalbumButtonstyle"), "searchalbum"},
        {QStringLiteral("clearsearchButtonstyle"), "tagclose"},
        {QStringLiteral("showpasswordButtonstyle"), "showpassword"},
        {QStringLiteral("playtrackButtonstyle"), "playmini"},
        {QStringLiteral("pausetrackButtonstyle"), "pausemini"},
        {QStringLiteral("playminiButtonstyle"), "play"},
        {QStringLiteral("pauseminiButtonstyle"), "pause"},
        {QStringLiteral("prevminiButtonstyle"), "prev"},
        {QStringLiteral("nextminiButtonstyle"), "next"},
        {QStringLiteral("downloadButtonstyle"), "download"},
        {QStringLiteral("openfileButtonstyle"), "openfile"},
        {QStringLiteral("deleteButtonStyle"), "delete"},
        {QStringLiteral("addtrackButtonstyle"), "addtrack"},
        {QStringLiteral("deltrackButtonstyle"), "deltrack"},
        {QStringLiteral("addedtrackButtonstyle"), "addedtrack"},
        {QStringLiteral("tagcloseButtonstyle"), "tagclose"},
        {QStringLiteral("metadatabackButtonstyle"), "back"},
        {QStringLiteral("metadataforwardButtonstyle"), "expander"},
        {QStringLiteral("expanderButtonstyle"), "expander"},
        {QStringLiteral("expanderopenButtonstyle"), "expanded"},
        {QStringLiteral("settingsButtonstyle"), "settings"},
        {QStringLiteral("logoutButtonstyle"), "logout"},
        {QStringLiteral("browsebuttonstyle"), "browse"},
        {QStringLiteral("updatebuttonstyle"), "update"},
        {QStringLiteral("updatedialogcloseButtonstyle"), "close"},
    };
    // One icon per file, shared by every button that shows it.
    static QHash<QString, QIcon> icons;
    const auto file = files.find(Lookup);
    if (file == files.end())
        return {};
    // operator[] inserts a null icon on the first request for a file, and the line below fills
    // that entry in place.
    QIcon &icon = icons[QLatin1String(file->second)];
    if (icon.isNull())
        icon = QIcon(new TStyleIconEngine(QStringLiteral(":/style/icons/%1.svg").arg(QLatin1String(file->second))));
    return icon;
}

namespace {

// Fusion under our sheet; disabled icons fade instead of turning grey, which
// on a dark ground would look enabled. Buttons take their lookup's icon.
class TMarvaneStyle : public QProxyStyle
{
public:
    // Every call not overridden below goes to the Fusion style, which is created by name.
    TMarvaneStyle() : QProxyStyle(QStringLiteral("Fusion")) { }

    // Runs again on every Repolish, so a button whose lookup changed picks up the new icon. A
    // button whose lookup has no icon keeps whatever icon it had.
    void polish(QWidget *Control) override
    {
        QProxyStyle::polish(Control);
        if (auto *button = qobject_cast<QAbstractButton *>(Control))
            if (const QIcon icon = StyleIcon(GetStyleLookup(button)); !icon.isNull())
                button->setIcon(icon);
    }

    QPixmap generatedIconPixmap(QIcon::Mode Mode, const QPixmap &Pixmap, const QStyleOption *Option) const override
    {
        if (Mode != QIcon::Disabled)
            return QProxyStyle::generatedIconPixmap(Mode, Pixmap, Option);
        // The faded copy keeps the source's size and pixel ratio, so it takes the same room as the
        // normal icon; only its opacity drops, to 0.3.
        QPixmap faded(Pixmap.size());
        faded.setDevicePixelRatio(Pixmap.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.3);
        painter.drawPixmap(0, 0, Pixmap);
        return faded;
    }
};

// Unpolishing and polishing again makes the style sheet match the control's current dynamic
// properties, the lookup among them, and lets TMarvaneStyle::polish reassign the icon.
void Repolish(QWidget *Control)
{
    Control->style()->unpolish(Control);
    Control->style()->polish(Control);
    Control->update();
}

// Takes a control's new look when it next shows.
class TRepolishOnShow : public QObject
{
public:
    using QObject::QObject;

protected:
    // Acts only on the first Show: the filter removes itself, so later shows cost nothing. It
    // returns false, so the show goes on as usual. The cast holds because RepolishWhenSeen
    // installs it only on widgets.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show) {
            Watched->removeEventFilter(this);
            Repolish(static_cast<QWidget *>(Watched));
        }
        return false;
    }
};

void RepolishWhenSeen(QWidget *Control)
{
    // A control not yet polished takes the sheet once, when it is first
    // shown or measured: matching the sheet now would be done twice. One
    // out of sight waits until it shows: a list's hidden row buttons change
    // their lookups with every track they show.
    if (!Control->testAttribute(Qt::WA_WState_Polished))
        return;
    if (Control->isVisible()) {
        Repolish(Control);
        return;
    }
    // One filter object serves every waiting control. qApp owns it, and the QPointer creates a new
    // one should it have been destroyed.
    static QPointer<TRepolishOnShow> repolisher;
    if (!repolisher)
        repolisher = new TRepolishOnShow(qApp);
    Control->installEventFilter(repolisher);
}

} // namespace

// Searches the role table in order; a role with no entry gives an invalid QColor.
QColor StyleColor(TStyleColor Role)
{
    for (const auto &role : ColorRoles)
        if (role.Role == Role)
            return QColor::fromRgba(role.Value);
    return {};
}

QString StyleFontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

QFont ScaledFont(const QFont &Font, qreal Factor)
{
    QFont scaled = Font;
    if (Font.pixelSize() > 0)
        scaled.setPixelSize(qMax(1, qRound(Font.pixelSize() * Factor)));
    else
        scaled.setPointSizeF(Font.pointSizeF() * Factor);
    return scaled;
}

// Needs the application object: it starts the font-list thread first, so the list is built while
// the sheet is read. A missing sheet throws before the font, palette or style change.
void InstallStyle()
{
    FontConfigWarmUp::StartFontList();
    EnsureStyleResources();
    QFile file(QStringLiteral(":/style/marvane.qss"));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("marvane.qss not found in style"));
    QString sheet = QString::fromUtf8(file.readAll());
    // Longer tokens first, so "@accentsoft" is not taken for "@accent".
    std::vector<const TColorRole *> roles;
    for (const auto &role : ColorRoles)
        roles.push_back(&role);
    // Sorted by token length, longest first: "@accentsoft" has to be replaced before "@accent", or
    // the shorter token would match its start and leave "soft" after the colour.
    std::sort(roles.begin(), roles.end(),
        [](const TColorRole *A, const TColorRole *B) { return qstrlen(A->Token) > qstrlen(B->Token); });
    for (const auto *role : roles)
        sheet.replace(QLatin1String(role->Token), QColor::fromRgba(role->Value).name(QColor::HexRgb));

    // The application-wide default is 12 pixels in the style's family; ScaledFont keeps fonts
    // derived from it in pixels.
    QFont font(StyleFontFamily());
    font.setPixelSize(12);
    QApplication::setFont(font);
    // Covers what the sheet does not paint; the disabled group overrides only the three text roles
    // and inherits the rest.
    QPalette palette;
    palette.setColor(QPalette::Window, StyleColor(TStyleColor::Background));
    palette.setColor(QPalette::Base, StyleColor(TStyleColor::Raised));
    palette.setColor(QPalette::Button, StyleColor(TStyleColor::Raised));
    palette.setColor(QPalette::WindowText, StyleColor(TStyleColor::Text));
    palette.setColor(QPalette::Text, StyleColor(TStyleColor::Text));
    palette.setColor(QPalette::ButtonText, StyleColor(TStyleColor::Text));
    palette.setColor(QPalette::PlaceholderText, StyleColor(TStyleColor::SecondaryText));
    palette.setColor(QPalette::Highlight, StyleColor(TStyleColor::Accent));
    palette.setColor(QPalette::HighlightedText, StyleColor(TStyleColor::Background));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, StyleColor(TStyleColor::DisabledText));
    palette.setColor(QPalette::Disabled, QPalette::Text, StyleColor(TStyleColor::DisabledText));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, StyleColor(TStyleColor::DisabledText));
    QApplication::setPalette(palette);
    // QApplication takes ownership of the style; the sheet is set after it, as the last step.
    QApplication::setStyle(new TMarvaneStyle());
    qApp->setStyleSheet(sheet);
}

QString GetStyleLookup(const QObject *Control)
{
    // A null control gives an empty lookup, which matches no template and no icon.
    return Control ? Control->property(StyleLookupProperty).toString() : QString();
}

// Applies even when the lookup is unchanged, which rebuilds the parts and re-polishes.
void SetStyleLookup(QWidget *Control, const QString &Lookup)
{
    Control->setProperty(StyleLookupProperty, Lookup);
    ApplyStyle(Control);
}

bool HasStyleTemplate(const QString &Lookup)
{
    return Templates().count(Lookup) != 0;
}

// Applying to a control that already has a root replaces its parts; with a lookup that has no
// template the old parts are removed and none are built.
void ApplyStyle(QWidget *Control)
{
    const QString lookup = GetStyleLookup(Control);
    const auto found = Templates().find(lookup);
    // The parts go first in the control's own box layout; any other layout
    // is the caller's, and is left as it is with the parts it holds.
    auto *layout = qobject_cast<QBoxLayout *>(Control->layout());
    // Checked before anything changes: a control with a template and a layout other than a box
    // layout throws "<lookup> needs a box layout" and keeps its old parts.
    if (found != Templates().end() && !layout && Control->layout())
        throw Exception(lookup + QStringLiteral(" needs a box layout"));
    auto *old = Control->findChild<QWidget *>(QLatin1String(RootName), Qt::FindDirectChildrenOnly);
    // Out of the tree at once, so no lookup finds the old parts; freed later, because a click on
    // one of them may be what applies the style again.
    if (old) {
        // Out of the tree at once, so no lookup finds the old parts; freed
        // later, as a click on one of them may be what re-applies the style.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    if (found != Templates().end()) {
        if (!layout) {
            layout = new QVBoxLayout(Control);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        auto *root = new QWidget(Control);
        root->setObjectName(QLatin1String(RootName));
        found->second(root);
        // Index 0 puts the parts above any widgets the caller already put in the layout.
        layout->insertWidget(0, root);
        const bool passMouse = PartsPassMouse(lookup);
        root->setAttribute(Qt::WA_TransparentForMouseEvents, passMouse);
        // Lists every descendant of the root, not just direct children. WA_StyledBackground lets
        // the sheet paint the backgrounds of plain QWidget parts.
        const auto parts = root->findChildren<QWidget *>();
        for (auto *part : parts) {
            part->setAttribute(Qt::WA_StyledBackground);
            if (passMouse)
                part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // Parts whose own lookup has a template get their parts too. Their new roots are created
        // after this list was taken, so they are not visited twice here.
        for (auto *part : parts)
            if (HasStyleTemplate(GetStyleLookup(part)))
                ApplyStyle(part);
        // A child added to a widget that is already visible stays hidden until shown explicitly.
        if (Control->isVisible())
            root->show();
    }
    // The handlers run last, so they see the new parts and the new look; an exception thrown by
    // one of them reaches ApplyStyle's caller.
    RepolishWhenSeen(Control);
    if (auto *hooks = TStyleAppliedHooks::Of(Control))
        hooks->Run();
}

// Returns false when the lookup has no template or its root already exists, so repeated calls
// build the parts once.
bool EnsureStyleApplied(QWidget *Control)
{
    if (!HasStyleTemplate(GetStyleLookup(Control))
        || Control->findChild<QWidget *>(QLatin1String(RootName), Qt::FindDirectChildrenOnly))
        return false;
    ApplyStyle(Control);
    return true;
}

void OnStyleApplied(QWidget *Control, QObject *Receiver, std::function<void()> Handler)
{
    // The handler list is created on first use as a child of Control.
    auto *hooks = TStyleAppliedHooks::Of(Control);
    if (!hooks)
        hooks = new TStyleAppliedHooks(Control);
    hooks->Add(Receiver, std::move(Handler));
}

// The style's bitmaps, made once and shared; freed with the other singletons,
// while the application still exists.
class TStyleBitmaps : public THierarchicalSingleton
{
public:
    // Keyed by the name given to StyleBitmap; only successful loads are stored.
    QHash<QString, QPixmap> Bitmaps;

protected:
    template<class C> friend C *GetInstance();
    TStyleBitmaps() = default;
};

QPixmap StyleBitmap(const QString &Name)
{
    EnsureStyleResources();
    auto &bitmaps = GetInstance<TStyleBitmaps>()->Bitmaps;
    if (const auto found = bitmaps.constFind(Name); found != bitmaps.cend())
        return *found;
    const QString path = QStringLiteral(":/style/bitmaps/") + Name + QStringLiteral(".svg");
    // An empty name or a missing file throws "<Name> not found in style", and nothing is cached,
    // so a later call checks again.
    if (Name.isEmpty() || !QFile::exists(path))
        throw Exception(Name + QStringLiteral(" not found in style"));
    QSvgRenderer renderer(path);
    // Drawn at twice the size, so it stays sharp on high-density screens.
    constexpr qreal Scale = 2;
    // For example, a 20x10 SVG is drawn into a 40x20 image; with a pixel ratio of 2 it is laid out
    // as 20x10.
    QImage image(renderer.defaultSize() * Scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QPixmap bitmap = QPixmap::fromImage(image);
    bitmap.setDevicePixelRatio(Scale);
    bitmaps.insert(Name, bitmap);
    return bitmap;
}
