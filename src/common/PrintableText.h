#pragma once

#include <QString>

// Text that comes from a page (a dialog's message, a title, an address, an error the engine wrote) is data, not
// instructions for the terminal that shows it.

// The text with every control character written out: "\n", "\r", "\t" and "\e" for those, "\xNN" for the other
// C0 controls and DEL, "\u{NNNN}" for C1 controls and invisible format characters (bidirectional overrides among
// them). Other characters, backslashes included, stay as they are.
QString PrintableText(const QString& text);

// The plain text of an error message that may carry markup ("<strong jscontent=\"failedUrl\">…</strong>"): the
// tags go, the character references are read, runs of white space become one blank.
QString PlainErrorText(const QString& text);
