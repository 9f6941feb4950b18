#pragma once

class QWidget;
class StopSignals;

// Ends the main window as its close box does when the process is asked to stop (SIGTERM at logout or from `kill`,
// SIGINT, SIGHUP): a running command is cancelled and the window closes, its close handler removing what the run
// made. A box or dialog open then, or opening before the window has closed, is answered as Esc answers it, so that
// nothing waits for a user who is leaving.
void CloseOnStopSignal(const StopSignals& stopSignals, QWidget& window);
