#pragma once

#include <QLabel>

// A label whose lines stand a fixed number of pixels apart, so that controls laid over its blanks line up with
// them whatever font the system substitutes.
class FixedLineLabel final : public QLabel
{
    Q_OBJECT

public:
    FixedLineLabel(const QString& text, int lineHeight, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lineHeight;
};
