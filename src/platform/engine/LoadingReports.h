#pragma once

#include "platform/PictureElement.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The reports of a loading document on the pictures its parser has added, as its script
// (scripts/loading-reports.js) writes them on the console of the program's world: "<token> <json>". The token is
// random and only the program's scripts know it, so the page's scripts can neither read nor forge a report.
class LoadingReports final
{
public:
    struct Report
    {
        qint64 documentStartMs = 0; // when the reporting document's load began, in ms since the epoch
        QString documentAddress;
        QString referrerPolicy;                          // the document's, as its reading found it
        QList<PictureElement> pictures;                  // none that an earlier report of the document named
        QHash<QString, QString> pictureReferrerPolicies; // of those, the ones whose element names a policy
    };
    // What take() made of a console message.
    struct Taken
    {
        bool ours = false; // a report of the program's, which the page's console must not show
        std::optional<Report> report;
    };

    LoadingReports();

    const QString& token() const { return m_token; }
    Taken take(const QString& message) const;

private:
    QString m_token;
};
