#pragma once

#include <QWidget>

#include <functional>

// Drives the real modal dialogs a test opens: the action runs on the next application-modal widget as soon as it
// is open and active, from within the dialog's own event loop, the way a user meets it.
class ModalDriver final
{
public:
    // Arms the driver for the next modal widget; it gives up (and fails the test) when none opens within timeoutMs.
    static void onNextModal(std::function<void(QWidget* dialog)> action, int timeoutMs = 10000);
    // The same for the next pop-up (a context menu that runs its own event loop).
    static void onNextPopup(std::function<void(QWidget* popup)> action, int timeoutMs = 10000);

    // What a user does to a dialog: press a key where the keyboard focus is, or close it with the title bar's button.
    static void pressKey(QWidget* dialog, Qt::Key key);
    static void closeByTitleBar(QWidget* dialog);

private:
    static void onNext(QWidget* (*current)(), const char* what, std::function<void(QWidget*)> action, int timeoutMs);
};
