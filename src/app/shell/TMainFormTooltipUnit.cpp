/*
 * Picks the localization key and the vertical offset for the main window's single tooltip from the
 * control under the pointer, and hides that tooltip on any mouse press or key press anywhere in
 * the application. The constructor builds a hidden styled panel, wraps it in the control wrapper
 * and makes the tooltip on it, then installs this object as an application-wide event filter.
 * KeyFor checks the named subjects first, then the add-track animation and the loading indicator,
 * and only then the row buttons by their style lookup. The form's before-show handler calls KeyFor
 * and applies both results.
 */
#include "app/shell/TMainFormTooltipUnit.h"

#include "ui/StyleResourceUnit.h"
#include "ui/StyledControlsUnit.h"
#include "ui/animations/TVirtualAddTrackAnimationUnit.h"
#include "ui/tracklists/TLoadingIndicatorUnit.h"
#include "ui/wrappers/TTooltipUnit.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// The row buttons by their look; a button of another look has no text of ours.
constexpr std::pair<const char *, const char *> RowButtonKeys[] = {
    {"downloadButtonstyle", "ALCI_DownloadButton_Hint"},
    {"openfileButtonstyle", "ALCI_ExploreButton_Hint_Windows"},
    {"deleteButtonStyle", "ALCI_DeleteButton_Hint"},
    {"addtrackButtonstyle", "ALCI_AddToMyMusicButton_Hint"},
    {"deltrackButtonstyle", "ALCI_DeleteFromMyMusicButton_Hint"},
    {"addedtrackButtonstyle", "ALCI_AddedToMyMusicButton_Hint"},
};

} // namespace

TMainFormTooltip::TMainFormTooltip(QWidget *AForm, TSubjects ASubjects) :
      QObject(AForm), FSubjects(std::move(ASubjects))
{
    auto *panel = new QWidget(AForm);
    panel->setObjectName(QStringLiteral("TooltipPanel"));
    panel->setProperty(StyleLookupProperty, QStringLiteral("tooltipstyle"));
    panel->hide();
    FTooltipControl = new TTooltipControlWrapper(AForm, panel);
    FTooltip = new TTooltip(this, FTooltipControl);
    // The filter is installed on the application, not on the form, so presses in pop-ups and other
    // top-level windows also hide the tooltip.
    qApp->installEventFilter(this);
}

TMainFormTooltip::~TMainFormTooltip() = default;

void TMainFormTooltip::SetHeaderButtons(QWidget *ASettingsButton, QWidget *ALogoutButton)
{
    FSubjects.SettingsButton = ASettingsButton;
    FSubjects.LogoutButton = ALogoutButton;
}

QString TMainFormTooltip::KeyFor(const QWidget *Control, int &VerticalOffset) const
{
    // Set before any return, so even an empty answer leaves a defined offset for the caller to
    // apply.
    VerticalOffset = DefaultVerticalOffset;
    if (!Control)
        return {};
    const QString look = GetStyleLookup(Control);
    const TSubjects &s = FSubjects;
    // UpdateTrackButtons gives the save button a different look once the track is saved. Any look
    // other than saveButtonstyle while a track is current therefore gets the saved-track text;
    // with no current track the button always offers to save.
    if (Control == s.SaveButton)
        return look != u"saveButtonstyle" && s.HasCurrentItem() ? QStringLiteral("SaveTrackButton_SavedTrack_Hint")
                                                                : QStringLiteral("SaveTrackButton_SaveTrack_Hint");
    // Follows the same rule as the save button: the blue add look, or no current track, offers
    // adding, and anything else says the track was added.
    if (Control == s.AddToMyMusicButton)
        return look != u"addtrackblueButtonstyle" && s.HasCurrentItem()
            ? QStringLiteral("AddToMyMusicButton_AddedTrack_Hint")
            : QStringLiteral("AddToMyMusicButton_AddTrack_Hint");
    if (Control == s.PlaylistButton) {
        VerticalOffset = PlaylistButtonVerticalOffset;
        return QStringLiteral("PC_CurrentPlaylistButton_Caption");
    }
    if (Control == s.RepeatButton)
        return QStringLiteral("PC_RepeatButton_Caption");
    if (Control == s.ShuffleButton)
        return QStringLiteral("PC_ShuffleButton_Caption");
    if (Control == s.SettingsButton)
        return QStringLiteral("MF_SettingsButton_Caption");
    if (Control == s.LogoutButton)
        return QStringLiteral("MF_LogoutButton_Caption");
    // A track being added shows its animation where the button was.
    if (const auto *view = qobject_cast<const TVirtualShapeAnimationView *>(Control);
        view && dynamic_cast<const TVirtualAddTrackAnimation *>(view->Animation()))
        return QStringLiteral("ALCI_AddedToMyMusicButton_Hint");
    if (const auto *indicator = qobject_cast<const TLoadingIndicator *>(Control)) {
        VerticalOffset = LoadingIndicatorVerticalOffset;
        // Only a finished download, value 100, gets a text. A partial one returns empty, and
        // TooltipBeforeShow then leaves the tooltip's text as it was.
        return indicator->Value() == 100 ? QStringLiteral("ALCI_LoadingIndicator_LoadedState_Hint") : QString();
    }
    // Checked last, so a named subject whose look happens to match a row style still gets its own
    // text.
    for (const auto &[lookup, key] : RowButtonKeys)
        if (look == QLatin1String(lookup))
            return QString::fromLatin1(key);
    return {};
}

bool TMainFormTooltip::eventFilter(QObject *Watched, QEvent *Event)
{
    // A click or a key changes what is under the pointer (a page, an
    // overlay): the text shown may no longer be of anything there.
    if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::KeyPress)
        FTooltipControl->Hide();
    // The base result is returned, so the press is never consumed and still reaches the control it
    // was meant for.
    return QObject::eventFilter(Watched, Event);
}
