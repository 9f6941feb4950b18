#include "platform/HeaderScope.h"

#include "platform/Sites.h"

HeaderScope HeaderScope::ofPage(const QUrl& page)
{
    return {page.host().isEmpty() ? QString() : Sites::siteOfHost(page.host()), false};
}

bool HeaderScope::covers(const QUrl& address) const
{
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (everywhere)
        return true;
    // The scheme does not part the site here: a page of http://example.com that moves to https is still the
    // server the header was meant for.
    return !site.isEmpty() && !address.host().isEmpty() && Sites::siteOfHost(address.host()) == site;
}
