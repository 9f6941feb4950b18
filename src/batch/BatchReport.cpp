/*
 * Words the outcome of a run and hands it as bytes to two writers, one for results and one for
 * errors. BatchRun calls error() when a page fails and summary() afterwards, so a failure can show
 * on both.
 */
#include "batch/BatchReport.h"

#include "batch/BatchSummary.h"
#include "common/PrintableText.h"

#include <cstdio>
#include <utility>

namespace {

BatchReport::Writer writerTo(FILE* stream)
{
    // Flushing after each text lets a reader at a pipe see a page's result at once.
    return [stream](const QByteArray& text) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stream);
        std::fflush(stream);
    };
}

} // namespace

BatchReport::BatchReport(Form form, bool manyPages, Writer out, Writer err)
    : m_form(form), m_manyPages(manyPages), m_out(std::move(out)), m_err(std::move(err))
{
}

BatchReport BatchReport::toStandardStreams(Form form, bool manyPages)
{
    return BatchReport(form, manyPages, writerTo(stdout), writerTo(stderr));
}

void BatchReport::summary(const BatchSummary& summary)
{
    if (m_form == Form::Json) {
        m_out(summary.toJson() + '\n');
        return;
    }
    // Code 2 marks a failure unless the run was cancelled; code 1, some pictures unsaved, still
    // has a full summary.
    const bool done = summary.exitCode != 2 || summary.cancelled;
    if (m_manyPages) {
        m_out((QStringLiteral("page:             %1\n").arg(PrintableText(summary.url)) +
               (done ? summary.toText() : QStringLiteral("error:            %1\n").arg(PrintableText(summary.error))))
                  .toLocal8Bit());
    } else if (done) {
        // A single failed page prints nothing here: its reason went to the error writer.
        m_out(summary.toText().toLocal8Bit());
    }
}

void BatchReport::error(const QString& message)
{
    m_err(QStringLiteral("webpix: %1\n").arg(PrintableText(message)).toLocal8Bit());
}

void BatchReport::stopped(int signalNumber)
{
    m_err(QStringLiteral("webpix: stopped by signal %1; the pictures saved so far stay\n")
              .arg(signalNumber)
              .toLocal8Bit());
}
