#pragma once

#include <QLabel>

// A label that sizes itself to its caption, as the labels of the window's design do: its top-left corner stays
// where it was placed and it grows (or shrinks) to the right with its text, so that a count of any length shows
// every digit.
class AutoSizeLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit AutoSizeLabel(const QString& text, QWidget* parent = nullptr);

    // The window sets the caption through this type (QLabel::setText is not virtual).
    void setText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
};
