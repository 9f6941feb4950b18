/*
 * Runs the error handlers of the given pictures by a script in the page and emits tried() with
 * what the script gave back for each. A request ends with the script's answer or the timer,
 * whichever comes first, and both go through answer(). cancel() and a newer tryFallbacks() end it
 * without a signal.
 */
#include "platform/engine/EnginePictureFallbacks.h"

#include "platform/engine/PaneScripts.h"

#include <QPointer>
#include <QVariantList>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <utility>

EnginePictureFallbacks::EnginePictureFallbacks(QWebEnginePage* page, QObject* parent)
    : PictureFallbacks(parent), m_page(page)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { answer({}); });
}

void EnginePictureFallbacks::tryFallbacks(const QList<int>& elements)
{
    const quint64 request = ++m_request;
    m_elements = elements;
    if (!m_page) {
        // Even without a page the answer comes through the event loop, so tried() is not emitted
        // before this call has returned.
        m_timeout.start(0);
        return;
    }
    m_timeout.start(kAnswerMs);
    // The engine answers from the event loop, never from within this call.
    m_page->runJavaScript(PaneScripts::tryFallbacks(elements), QWebEngineScript::ApplicationWorld,
                          [self = QPointer<EnginePictureFallbacks>(this), request](const QVariant& value) {
                              if (!self || request != self->m_request)
                                  return;
                              QStringList shown;
                              for (const QVariant& address : value.toList())
                                  shown.append(address.toString());
                              self->answer(shown);
                          });
}

void EnginePictureFallbacks::cancel()
{
    // A script already running is not stopped; the new number makes its callback return early.
    ++m_request;
    m_elements.reset();
    m_timeout.stop();
}

void EnginePictureFallbacks::answer(const QStringList& shown)
{
    if (!m_elements)
        return;
    // The request is closed before the signal goes out, so a slot may start the next one from
    // within tried().
    const QList<int> elements = *std::exchange(m_elements, std::nullopt);
    ++m_request;
    m_timeout.stop();
    QHash<int, QString> answers;
    // value(i) is empty past the end of the list: elements {4, 7} with one answer "a" give 4 "a"
    // and 7 an empty string.
    for (qsizetype i = 0; i < elements.size(); ++i)
        answers.insert(elements.at(i), shown.value(i));
    Q_EMIT tried(answers);
}
