#pragma once

#include <QString>
#include <QUrl>

// Which requests carry the headers a run adds (--header): those to the hosts of one site, as a header meant for the
// page's server (a password, a token) must not reach the other sites a page names, or every request.
struct HeaderScope
{
    QString site;            // Sites::siteOfHost() of the page the run was asked for; empty: no site
    bool everywhere = false; // every request, whatever its host

    // Of the page at `page`: its site alone.
    static HeaderScope ofPage(const QUrl& page);

    // Whether a request for `address` (http or https, whatever the scheme of the page) carries the headers.
    bool covers(const QUrl& address) const;

    friend bool operator==(const HeaderScope&, const HeaderScope&) = default;
};
