#include "platform/Sites.h"

#include <algorithm>

#include <libpsl.h>

namespace Sites {

namespace {

// The public suffix list as the system keeps it, read once, else the one the library was built with; null when
// there is neither, and then every host is a site of its own.
const psl_ctx_t* suffixList()
{
    struct List
    {
        psl_ctx_t* latest = psl_latest(nullptr);
        List() = default;
        ~List() { psl_free(latest); }
        Q_DISABLE_COPY_MOVE(List)
    };
    static const List list;
    return list.latest != nullptr ? list.latest : psl_builtin();
}

bool isIpAddress(const QString& host)
{
    return host.contains(QLatin1Char(':')) ||
           std::all_of(host.cbegin(), host.cend(), [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); });
}

} // namespace

QString siteOfHost(const QString& host)
{
    QString lower = host.toLower();
    while (lower.endsWith(QLatin1Char('.')))
        lower.chop(1);
    if (lower.isEmpty() || isIpAddress(lower))
        return lower;
    const QByteArray ascii = QUrl::toAce(lower);
    const psl_ctx_t* list = suffixList();
    const char* registrable = list != nullptr ? psl_registrable_domain(list, ascii.constData()) : nullptr;
    return registrable != nullptr ? QString::fromLatin1(registrable) : QString::fromLatin1(ascii);
}

bool sameSite(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && !a.host().isEmpty() &&
           siteOfHost(a.host()) == siteOfHost(b.host());
}

} // namespace Sites
