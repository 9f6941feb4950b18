#pragma once

#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class QWebEnginePage;

// A picture answer may be read before the answer to the document's Referrer-Policy request has come (it is asked for
// as the document is created, scripts/referrer-policy-header.js); it then names the strictest policy and says that
// the header is pending. This waits for the header without blocking: it asks the document for its policy every few
// tens of milliseconds and hands the answer on with the header's policy once it is known, or as it is (the strictest
// policy) after `boundMs`, or when the document is gone or no longer answers.
class ReferrerPolicyWait final : public QObject
{
public:
    static constexpr int DefaultBoundMs = 3000;

    // Calls `done` with the answer now when it waits for nothing, else later from the event loop; never after the
    // page is gone.
    static void settle(QWebEnginePage& page, QVariantMap answer, std::function<void(const QVariantMap&)> done,
                       int boundMs = DefaultBoundMs);

private:
    ReferrerPolicyWait(QWebEnginePage& page, QVariantMap answer, std::function<void(const QVariantMap&)> done,
                       int boundMs);

    void ask();
    void finish();

    QWebEnginePage& m_page;
    QVariantMap m_answer;
    std::function<void(const QVariantMap&)> m_done;
    QTimer m_poll;
    QTimer m_bound;
    bool m_asking = false;
    bool m_finished = false;
};
