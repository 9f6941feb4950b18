/*
 * Opens the user's settings and turns the size setting in them into download limits, with a
 * fallback for a value that cannot be used.
 */
#include "platform/desktop/UserSettings.h"

QSettings UserSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("webpix"), QStringLiteral("webpix"));
}

qint64 MaxPictureBytes(const QSettings& settings)
{
    constexpr qint64 kDefaultMegabytes = 1024;
    // Keeps the product below well inside qint64: 2^30 MiB are 2^50 bytes.
    constexpr qint64 kMostMegabytes = qint64(1) << 30;
    bool ok = false;
    qint64 megabytes = settings.value(QStringLiteral("downloads/maxMegabytes"), kDefaultMegabytes).toLongLong(&ok);
    if (!ok || megabytes < 1 || megabytes > kMostMegabytes)
        megabytes = kDefaultMegabytes;
    return megabytes * 1024 * 1024;
}

DownloadLimits UserDownloadLimits(const QSettings& settings)
{
    return DownloadLimitsFor({.maxBytes = MaxPictureBytes(settings)});
}
