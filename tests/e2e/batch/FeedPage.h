#pragma once

#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"

#include <QString>

// A page that grows by a screen and one picture each time the reader reaches its bottom, three times over:
// first.jpg, then more1.jpg, more2.jpg and more3.jpg, JPEGs of 60 KB filled with 'f', 'b', 'c' and 'd'. Returns the
// page's address.
inline QString serveFeedPage(TestHttpServer& server)
{
    server.serve(QStringLiteral("/feed.html"), page(QStringLiteral(R"(
<div id="feed"><img src="first.jpg"><div style="height:3000px"></div></div>
<script>
var added = 0;
window.addEventListener("scroll", function () {
    if (added >= 3 || window.scrollY + window.innerHeight < document.documentElement.scrollHeight - 50)
        return;
    ++added;
    var feed = document.getElementById("feed");
    var picture = document.createElement("img");
    picture.src = "more" + added + ".jpg";
    feed.appendChild(picture);
    var gap = document.createElement("div");
    gap.style.height = "2500px";
    feed.appendChild(gap);
});
</script>)")),
                 QStringLiteral("text/html"));
    server.serve(QStringLiteral("/first.jpg"), jpegBytes(60 * 1024, 'f'), QStringLiteral("image/jpeg"));
    for (int i = 1; i <= 3; ++i)
        server.serve(QStringLiteral("/more%1.jpg").arg(i), jpegBytes(60 * 1024, char('a' + i)),
                     QStringLiteral("image/jpeg"));
    return server.url(QStringLiteral("/feed.html"));
}
