#pragma once

#include <functional>

class QWidget;

// Runs `action` when `key` is pressed in the widget without modifiers (the keypad's key counts too), instead of the
// widget's own handling.
void OnKeyPress(QWidget* widget, int key, std::function<void()> action);

// Runs `action` after the widget has changed its size.
void OnResize(QWidget* widget, std::function<void()> action);
