#pragma once

#include <QString>

// Makes a text safe inside an attribute value or element content of a page: & < > " ' become
// &amp; &lt; &gt; &quot; &#39;. A picture address from a hostile page could otherwise close the attribute
// and add markup of its own.
QString HtmlEscape(const QString& text);
