#include "support/ModalDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

void ModalDriver::onNextModal(std::function<void(QWidget* dialog)> action, int timeoutMs)
{
    onNext(&QApplication::activeModalWidget, "modal dialog", std::move(action), timeoutMs);
}

void ModalDriver::onNextPopup(std::function<void(QWidget* popup)> action, int timeoutMs)
{
    onNext(&QApplication::activePopupWidget, "pop-up", std::move(action), timeoutMs);
}

void ModalDriver::onNext(QWidget* (*current)(), const char* what, std::function<void(QWidget*)> action, int timeoutMs)
{
    // The widget is not there yet when this is called: look for it on every turn of the event loop.
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, waited, timeoutMs, current, what, action = std::move(action)] {
                         QWidget* dialog = current();
                         if (dialog && dialog->isVisible()) {
                             poll->stop();
                             poll->deleteLater();
                             EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog)) << "the " << what << " never showed";
                             action(dialog);
                             return;
                         }
                         if (waited->elapsed() > timeoutMs) {
                             poll->stop();
                             poll->deleteLater();
                             ADD_FAILURE() << "no " << what << " opened";
                         }
                     });
    poll->start();
}

void ModalDriver::pressKey(QWidget* dialog, Qt::Key key)
{
    // Keys go to the widget with the keyboard focus, as they do on a desktop; the dialog itself when none has it.
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, key);
}

void ModalDriver::closeByTitleBar(QWidget* dialog)
{
    // The window manager asks the window to close, and the window decides what that means: close() sends the
    // same close event and hides the window only when the event was accepted.
    dialog->close();
}
