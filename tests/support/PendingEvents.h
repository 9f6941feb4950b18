#pragma once

// Shows that nothing follows an action without waiting for time. Returns once every event the event loop held when
// it was called has been delivered: each queued call and posted event, whatever its priority (a deferred repaint
// included), and each timer of no interval (QTimer::singleShot(0, ...)); then, `rounds` times in all, whatever those
// queued in their turn. It waits for markers queued behind them, so a slow machine makes it slower, never shorter.
// False when the markers did not come within 10 s.
bool RunPendingEvents(int rounds = 2);
