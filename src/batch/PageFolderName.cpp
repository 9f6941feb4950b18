#include "batch/PageFolderName.h"

#include "batch/PictureNames.h"

#include <QCryptographicHash>

namespace {

// A query longer than this is named by the first hex digits of its SHA-256.
constexpr qsizetype kMostQueryLength = 40;
constexpr qsizetype kQueryHashDigits = 8;

} // namespace

QString PageFolderName(const QUrl& page)
{
    QString name = page.host();
    if (page.port() > 0)
        name += QLatin1Char('_') + QString::number(page.port());
    const QString path = page.path(QUrl::FullyDecoded);
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        name += (name.isEmpty() ? QString() : QStringLiteral("_")) + segment;
    // The query goes last and is never cut off by a long path: it is what tells such pages apart.
    QString query;
    if (!page.query().isEmpty()) {
        query = SafeFileStem(page.query(QUrl::FullyDecoded), QString());
        if (query.isEmpty() || query.size() > kMostQueryLength) {
            const QByteArray hash =
                QCryptographicHash::hash(page.query(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256);
            query = QLatin1Char('q') + QString::fromLatin1(hash.toHex().left(kQueryHashDigits));
        }
        query.prepend(QLatin1Char('_'));
    }
    name = SafeFileStem(name, query);
    if (name.isEmpty() && query.isEmpty())
        return QStringLiteral("page");
    return (name.isEmpty() ? QStringLiteral("page") : name) + query;
}
