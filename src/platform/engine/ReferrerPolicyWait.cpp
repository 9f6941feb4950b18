/*
 * Settles a picture answer whose referrer policy may still be pending. An answer that is not
 * pending goes straight to the callback; otherwise an object owned by the page polls the document.
 * A reply with the policy, a reply from another document or the bound timer leads to finish(),
 * which calls the callback once and deletes the object.
 */
#include "platform/engine/ReferrerPolicyWait.h"

#include "platform/engine/PaneScripts.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <utility>

namespace {

constexpr int PollMs = 40;

const QString Pending = QStringLiteral("referrerPolicyPending");
const QString Policy = QStringLiteral("referrerPolicy");
const QString Start = QStringLiteral("start");

} // namespace

void ReferrerPolicyWait::settle(QWebEnginePage& page, QVariantMap answer, std::function<void(const QVariantMap&)> done,
                                int boundMs)
{
    if (!answer.value(Pending).toBool()) {
        done(answer);
        return;
    }
    // No pointer is kept: finish() deletes the object, or the page does as its parent.
    new ReferrerPolicyWait(page, std::move(answer), std::move(done), boundMs);
}

ReferrerPolicyWait::ReferrerPolicyWait(QWebEnginePage& page, QVariantMap answer,
                                       std::function<void(const QVariantMap&)> done, int boundMs)
    : QObject(&page), m_page(page), m_answer(std::move(answer)), m_done(std::move(done))
{
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &ReferrerPolicyWait::ask);
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &ReferrerPolicyWait::finish);
    m_poll.start();
    m_bound.start(boundMs);
    // Asked at once, so that a header already there does not cost the first 40 ms.
    ask();
}

void ReferrerPolicyWait::ask()
{
    // A busy page answers late or never; asking again meanwhile would only queue more work for it.
    if (m_asking || m_finished)
        return;
    // Stays set when the page never replies; then m_bound alone ends the wait.
    m_asking = true;
    m_page.runJavaScript(PaneScripts::documentReferrerPolicy(), QWebEngineScript::ApplicationWorld,
                         [self = QPointer<ReferrerPolicyWait>(this)](const QVariant& value) {
                             if (!self || self->m_finished)
                                 return;
                             self->m_asking = false;
                             const QVariantMap policy = value.toMap();
                             // Another document now: the answer keeps the strictest policy.
                             if (policy.value(Start) != self->m_answer.value(Start))
                                 return self->finish();
                             // Still pending: the next tick of m_poll asks again.
                             if (policy.value(Pending).toBool())
                                 return;
                             self->m_answer.insert(Policy, policy.value(Policy));
                             self->m_answer.insert(Pending, false);
                             self->finish();
                         });
}

void ReferrerPolicyWait::finish()
{
    if (m_finished)
        return;
    // Set before m_done runs, since that may spin an event loop in which a late reply arrives.
    m_finished = true;
    m_poll.stop();
    m_bound.stop();
    deleteLater();
    // Comes last, since the callback may delete the page and this object with it.
    m_done(m_answer);
}
