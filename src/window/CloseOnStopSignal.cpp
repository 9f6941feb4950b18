/*
 * Turns a stop request into a close of the window, with a repeating timer that clears popups and
 * modal boxes until the window is hidden.
 */
#include "window/CloseOnStopSignal.h"

#include "app/StopSignals.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kDismissIntervalMs = 50;

void DismissOpenDialogs()
{
    // One popup and one modal box go per call; boxes stacked below them wait for the next tick.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

} // namespace

void CloseOnStopSignal(const StopSignals& stopSignals, QWidget& window)
{
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, [&window] {
        auto* dismiss = new QTimer(&window);
        dismiss->setInterval(kDismissIntervalMs);
        QObject::connect(dismiss, &QTimer::timeout, &window, [&window, dismiss] {
            if (!window.isVisible()) {
                dismiss->stop();
                return;
            }
            DismissOpenDialogs();
        });
        DismissOpenDialogs();
        // Started before close(), so that it can answer a box the close handler opens.
        dismiss->start();
        window.close();
    });
}
