/*
 * Turns byte counts and download failures into text in the active language. Each localized
 * template has its "%s" replaced by a number or a size in the active locale's format, and a
 * failure's non-empty detail is added after it in brackets.
 */
#include "app/shell/DownloadFailureTextUnit.h"

#include "localization/TQelmLocalizationUnit.h"
#include "tracks/lists/TLocalAudioDataUnit.h"

#include <QLocale>

namespace {

QString Text(const QString &Key)
{
    return LocalizationManager->getValue(Key);
}

} // namespace

QString SizeText(std::int64_t Bytes)
{
    constexpr std::int64_t KB = 1024;
    constexpr std::int64_t MB = KB * KB;
    const QLocale locale(LocalizationManager->GetActiveLocalizationISOCode());
    if (Bytes < KB)
        return Text(QStringLiteral("SZ_Bytes")).replace(QStringLiteral("%s"), locale.toString(Bytes));
    // Example: 2047 bytes gives 1 KB, because the division rounds down; 1572864 bytes reaches the
    // megabyte branch and gives 1.5 MB.
    if (Bytes < MB)
        return Text(QStringLiteral("SZ_Kilobytes")).replace(QStringLiteral("%s"), locale.toString(Bytes / KB));
    return Text(QStringLiteral("SZ_Megabytes"))
        .replace(QStringLiteral("%s"), locale.toString(double(Bytes) / double(MB), 'f', 1));
}

QString DownloadFailureText(const TDownloadFailure &Failure)
{
    // The failure's Reason is itself a localization key.
    QString text = Text(Failure.Reason).replace(QStringLiteral("%s"), SizeText(Failure.ReceivedBytes));
    if (!Failure.Detail.isEmpty())
        text += QStringLiteral(" (") + Failure.Detail + u')';
    return text;
}
