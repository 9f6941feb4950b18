#include "platform/engine/EnginePhotoPages.h"

#include "platform/Sites.h"
#include "platform/engine/GuardedPage.h"
#include "platform/engine/PaneScripts.h"
#include "platform/engine/WebEnginePane.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

#include <algorithm>

// A pane on a host that counts as shown, so that its pages lay out as in a window, but that never reaches the
// screen.
class EnginePhotoPages::Slot final : public QObject
{
public:
    Slot(const Setup& setup, EnginePhotoPages& owner) : m_owner(owner)
    {
        m_host.setAttribute(Qt::WA_DontShowOnScreen);
        m_host.resize(setup.viewSize);
        const std::function<void(const QString&)> report = setup.reportDialog;
        m_pane = new WebEnginePane(&m_host, setup.profile, PageDialogs{[report](const QString& line) {
            if (report)
                report(line);
        }});
        m_pane->widget()->setGeometry(0, 0, setup.viewSize.width(), setup.viewSize.height());
        m_host.show();
        m_pane->setLoadsPictures(false);
        // The main picture is downloaded as the gallery's link, not as the photo page's picture.
        m_pane->stopAskingReferrerPolicyHeader();
        if (!setup.headers.isEmpty())
            m_pane->setRequestHeaders(setup.headers);
        m_timer.setSingleShot(true);
        m_timer.setInterval(setup.loadTimeoutMs);
        connect(&m_timer, &QTimer::timeout, this, [this, seconds = setup.loadTimeoutMs / 1000] {
            m_pane->view()->stop();
            // The end of the stopped load may still come; the pane takes no other page.
            m_spent = true;
            done({m_address, {}, QStringLiteral("the page did not load within %1 seconds").arg(seconds)});
        });
        connect(m_pane, &BrowserPane::documentComplete, this, &Slot::loaded);
    }

    bool isBusy() const { return !m_address.isEmpty(); }
    bool isSpent() const { return m_spent; }

    void open(const QString& address, const PictureReading& reading)
    {
        m_address = address;
        m_reading = reading;
        ++m_load;
        m_timer.start();
        m_pane->navigate(address);
    }

private:
    void loaded()
    {
        if (!isBusy() || m_pane->isLoading())
            return;
        if (!m_pane->lastLoadSucceeded()) {
            done({m_address, {}, QStringLiteral("the page could not be loaded")});
            return;
        }
        m_pane->view()->page()->runJavaScript(
            PaneScripts::mainPicture(m_reading), QWebEngineScript::ApplicationWorld,
            [self = QPointer<Slot>(this), load = m_load](const QVariant& value) {
                if (!self || load != self->m_load || !self->isBusy())
                    return;
                const QVariantMap map = value.toMap();
                const QString picture = map.value(QStringLiteral("picture")).toString();
                self->done({self->m_address, picture,
                            picture.isEmpty() ? QStringLiteral("the page shows no picture") : QString()});
            });
    }

    void done(const PhotoPageAnswer& answer)
    {
        m_timer.stop();
        m_address.clear();
        ++m_load;
        m_owner.answer(this, answer);
    }

    EnginePhotoPages& m_owner;
    QWidget m_host;
    WebEnginePane* m_pane = nullptr; // owned by m_host
    QTimer m_timer;
    QString m_address; // of the page under way; empty when none
    PictureReading m_reading;
    quint64 m_load = 0;
    bool m_spent = false;
};

EnginePhotoPages::EnginePhotoPages(Setup setup, QObject* parent) : PhotoPages(parent), m_setup(std::move(setup)) {}

EnginePhotoPages::~EnginePhotoPages() = default;

void EnginePhotoPages::open(const QString& address, const QString& from, const PictureReading& reading)
{
    if (!Sites::sameSite(QUrl(from), QUrl(address))) {
        answerLater({address, {}, QStringLiteral("a page of another site")});
        return;
    }
    std::erase_if(m_slots, [](const auto& slot) { return slot->isSpent() && !slot->isBusy(); });
    auto idle = std::find_if(m_slots.begin(), m_slots.end(), [](const auto& slot) { return !slot->isBusy(); });
    if (idle == m_slots.end()) {
        m_slots.push_back(std::make_unique<Slot>(m_setup, *this));
        idle = std::prev(m_slots.end());
    }
    (*idle)->open(address, reading);
}

void EnginePhotoPages::cancel()
{
    ++m_round;
    // A pane that was given up may still report its page; it goes with what it holds.
    std::erase_if(m_slots, [](const auto& slot) { return slot->isBusy(); });
}

void EnginePhotoPages::answer(Slot*, const PhotoPageAnswer& answer)
{
    // From the event loop, never from within the slot's own handlers, which may go on.
    answerLater(answer);
}

void EnginePhotoPages::answerLater(const PhotoPageAnswer& answer)
{
    QTimer::singleShot(0, this, [this, answer, round = m_round] {
        if (round == m_round)
            Q_EMIT pageRead(answer);
    });
}
