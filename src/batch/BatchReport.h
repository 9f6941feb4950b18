#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct BatchSummary;

// What a batch run tells the script or the person that started it. Each page's summary goes to standard output: as
// text, or as one JSON object on one line (JSON Lines with --from, one object a page); errors and the stop go to
// standard error.
class BatchReport final
{
public:
    enum class Form
    {
        Text,
        Json,
    };
    using Writer = std::function<void(const QByteArray&)>;

    BatchReport(Form form, bool manyPages, Writer out, Writer err);
    static BatchReport toStandardStreams(Form form, bool manyPages);

    // The summary of a page, or of the run when it ended before its pages. A script reading JSON gets an object
    // whatever happened; a text summary follows only a page that was done or stopped, and with many pages each
    // starts with its page, a page that failed saying why in its place.
    void summary(const BatchSummary& summary);
    // Why a page or the whole run could not be done.
    void error(const QString& message);
    // The run was stopped by a signal; what was saved stays.
    void stopped(int signalNumber);

private:
    Form m_form;
    bool m_manyPages;
    Writer m_out;
    Writer m_err;
};
