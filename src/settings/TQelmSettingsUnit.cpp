/*
 * Declares the player's stored preferences, with their defaults and limits, on a settings store
 * kept in the current user's registry, and gives each one a typed getter and setter over GetValue
 * and SetValue. Most values map one to one onto a key. The window geometry is kept as Base64 text,
 * and the session as one space-separated string that is parsed back with checks. The repeat and
 * shuffle flags read as off when their stored value cannot be converted.
 */
#include "settings/TQelmSettingsUnit.h"

#include "app/helpers/TQelmPathManagerUnit.h"
#include "platform/TRegistryUnit.h"
#include "settings/TWinRegistrySettingsSourceUnit.h"

#include <QLocale>
#include <QStringList>

namespace {
const QString VolumeKey = QStringLiteral("Volume");
const QString MuteFlagKey = QStringLiteral("MuteFlag");
const QString LangKey = QStringLiteral("Lang");
const QString CustomMusicFolderFlagKey = QStringLiteral("CustomMusicFolderFlag");
const QString CustomMusicFolderPathKey = QStringLiteral("CustomMusicFolderPath");
const QString WindowGeometryKey = QStringLiteral("WindowGeometry");
const QString MainTabKey = QStringLiteral("MainTab");
const QString AutoUpdateCheckKey = QStringLiteral("AutoUpdateCheck");
const QString TrackNotificationsFlagKey = QStringLiteral("TrackNotificationsFlag");
const QString SessionKey = QStringLiteral("Session");
const QString RepeatFlagKey = QStringLiteral("RepeatFlag");
const QString ShuffleFlagKey = QStringLiteral("ShuffleFlag");
// Stored lists must be numbered below this; 0 stands for none, so only 1 and 2 are accepted.
constexpr int SessionLists = 3;
} // namespace

// Falls back to "en" when the system locale names no real language (C or any) or Qt has no code
// for it; otherwise returns the code, such as "de" for German.
QString GetUserDefaultLanguageName()
{
    const QLocale::Language language = QLocale::system().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("en");
    const QString name = QLocale::languageToCode(language);
    return name.isEmpty() ? QStringLiteral("en") : name;
}

TQelmSettings::TQelmSettings() :
      TSettings(std::make_shared<TWinRegistrySettingsSource>(
          TRegistryRoot::CurrentUser, QStringLiteral("Software\\MarvanePlayer")))
{
    // Volume starts at 50, with 0 and 100 declared as its bounds.
    DeclareValue(VolumeKey, TVariant::FromDouble(50.0), TVariant::FromDouble(0.0), TVariant::FromDouble(100.0));
    DeclareValue(MuteFlagKey, TVariant::FromBoolean(false));
    DeclareValue(LangKey, TVariant::FromString(GetUserDefaultLanguageName()));
    DeclareValue(CustomMusicFolderFlagKey, TVariant::FromBoolean(false));
    // The custom path defaults to the default music folder, so switching the custom folder on
    // without choosing a path keeps the same place.
    DeclareValue(CustomMusicFolderPathKey, TVariant::FromString(GetDefaultMusicFolderPath()));
    DeclareValue(WindowGeometryKey, TVariant::FromString(QString()));
    // The window caps the tab at the last of its tabs.
    DeclareValue(MainTabKey, TVariant::FromInteger(0), TVariant::FromInteger(0));
    DeclareValue(AutoUpdateCheckKey, TVariant::FromBoolean(true));
    DeclareValue(TrackNotificationsFlagKey, TVariant::FromBoolean(true));
    DeclareValue(SessionKey, TVariant::FromString(QString()));
    DeclareValue(RepeatFlagKey, TVariant::FromBoolean(false));
    DeclareValue(ShuffleFlagKey, TVariant::FromBoolean(false));
}

double TQelmSettings::Volume()
{
    return GetValue(VolumeKey).ToDouble();
}

void TQelmSettings::SetVolume(double Value)
{
    SetValue(VolumeKey, TVariant::FromDouble(Value));
}

bool TQelmSettings::MuteFlag()
{
    return GetValue(MuteFlagKey).ToBoolean();
}

void TQelmSettings::SetMuteFlag(bool Value)
{
    SetValue(MuteFlagKey, TVariant::FromBoolean(Value));
}

QString TQelmSettings::Lang()
{
    return GetValue(LangKey).ToString();
}

void TQelmSettings::SetLang(const QString &Value)
{
    SetValue(LangKey, TVariant::FromString(Value));
}

bool TQelmSettings::CustomMusicFolderFlag()
{
    return GetValue(CustomMusicFolderFlagKey).ToBoolean();
}

void TQelmSettings::SetCustomMusicFolderFlag(bool Value)
{
    SetValue(CustomMusicFolderFlagKey, TVariant::FromBoolean(Value));
}

QString TQelmSettings::CustomMusicFolderPath()
{
    return GetValue(CustomMusicFolderPathKey).ToString();
}

void TQelmSettings::SetCustomMusicFolderPath(const QString &Value)
{
    SetValue(CustomMusicFolderPathKey, TVariant::FromString(Value));
}

// With the flag off, the default folder is used even when a custom path is stored.
QString TQelmSettings::CurrentMusicFolderPath()
{
    return CustomMusicFolderFlag() ? CustomMusicFolderPath() : GetDefaultMusicFolderPath();
}

QByteArray TQelmSettings::WindowGeometry()
{
    // Stored as text: the registry store keeps strings whole.
    return QByteArray::fromBase64(GetValue(WindowGeometryKey).ToString().toLatin1());
}

// Base64 turns the binary geometry into plain Latin-1 text; an empty array is stored as an empty
// string, and WindowGeometry reads that back as empty.
void TQelmSettings::SetWindowGeometry(const QByteArray &Value)
{
    SetValue(WindowGeometryKey, TVariant::FromString(QString::fromLatin1(Value.toBase64())));
}

int TQelmSettings::MainTab()
{
    return GetValue(MainTabKey).ToInteger();
}

void TQelmSettings::SetMainTab(int Value)
{
    SetValue(MainTabKey, TVariant::FromInteger(Value));
}

TStoredSession TQelmSettings::Session()
{
    // "LIST OWNER AID POSITION", one value, so that its parts never come from two runs.
    QStringList parts;
    try {
        // An empty stored value, the default, splits into one part, so it reads as no session.
        parts = GetValue(SessionKey).ToString().split(u' ');
    } catch (const Exception &) {
        // Stored as another kind of data.
        return {};
    }
    if (parts.size() != 4)
        return {};
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return {};
    }
    const TStoredSession session {numbers[0], numbers[1], numbers[2], numbers[3]};
    // Example: "2 -5 731 90" gives list 2, owner -5, aid 731 and position 90 s; "0 1 2 3", "3 1 2
    // 3" or a negative position give an empty session.
    if (session.List <= 0 || session.List >= SessionLists || session.Position < 0)
        return {};
    return session;
}

void TQelmSettings::SetSession(const TStoredSession &Value)
{
    // Written as four decimal numbers, in the order Session parses them.
    SetValue(SessionKey,
        TVariant::FromString(
            QStringLiteral("%1 %2 %3 %4").arg(Value.List).arg(Value.OwnerID).arg(Value.AID).arg(Value.Position)));
}

// Unlike the other getters, this one catches the conversion Exception, so a damaged value cannot
// escape from RepeatFlag or ShuffleFlag.
bool TQelmSettings::FlagOrOff(const QString &KeyName)
{
    try {
        return GetValue(KeyName).ToBoolean();
    } catch (const Exception &) {
        // Stored as another kind of data, or as text that is no flag.
        return false;
    }
}

bool TQelmSettings::RepeatFlag()
{
    return FlagOrOff(RepeatFlagKey);
}

void TQelmSettings::SetRepeatFlag(bool Value)
{
    SetValue(RepeatFlagKey, TVariant::FromBoolean(Value));
}

bool TQelmSettings::ShuffleFlag()
{
    return FlagOrOff(ShuffleFlagKey);
}

void TQelmSettings::SetShuffleFlag(bool Value)
{
    SetValue(ShuffleFlagKey, TVariant::FromBoolean(Value));
}

bool TQelmSettings::AutoUpdateCheck()
{
    return GetValue(AutoUpdateCheckKey).ToBoolean();
}

void TQelmSettings::SetAutoUpdateCheck(bool Value)
{
    SetValue(AutoUpdateCheckKey, TVariant::FromBoolean(Value));
}

bool TQelmSettings::TrackNotificationsFlag()
{
    return GetValue(TrackNotificationsFlagKey).ToBoolean();
}

void TQelmSettings::SetTrackNotificationsFlag(bool Value)
{
    SetValue(TrackNotificationsFlagKey, TVariant::FromBoolean(Value));
}
