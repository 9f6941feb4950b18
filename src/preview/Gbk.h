#pragma once

#include <QByteArray>
#include <QString>

// The pages carry GBK (code page 936) bytes. A character GBK cannot hold is written as an HTML numeric
// reference ("&#128512;") so that the browser still shows it.
// Throws AppError when the system offers no GBK converter.
QByteArray ToGbk(const QString& text);
