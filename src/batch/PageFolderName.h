#pragma once

#include <QString>
#include <QUrl>

// The folder of one page of a --from run below --out: its host (and port), path and query, made safe as one file
// name, so that pages that differ only in their query never share a folder, whichever run saves them. A long query
// is given as a short hash of it.
QString PageFolderName(const QUrl& page);
