#pragma once

#include <QString>
#include <QUrl>

// Sites as browsers compare them, by the public suffix list.
namespace Sites {

// The site of a host: its registrable domain ("example.com.cn" for "img.example.com.cn"); an IP address or a host that
// is itself a public suffix is its own site.
QString siteOfHost(const QString& host);
// Whether two addresses are of one site: the same scheme and the same site of their hosts.
bool sameSite(const QUrl& a, const QUrl& b);

} // namespace Sites
