/*
 * Paints a percentage bar from a clamped range; each setter changes the range and schedules a
 * repaint.
 */
#include "app/Gauge.h"

#include <QPainter>

Gauge::Gauge(QWidget* parent)
    : QWidget(parent)
    , m_range(QStringLiteral("Gauge"), BoundedRange::InvalidRange::Clamp)
{
}

void Gauge::setMaximum(int maximum)
{
    m_range.setMaximum(maximum);
    update();
}

void Gauge::setValue(int value)
{
    m_range.setPosition(value);
    update();
}

QString Gauge::text() const
{
    return QString::number(m_range.percentDone()) + QLatin1Char('%');
}

void Gauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A one-pixel outline is drawn one pixel past the rectangle's width and height, hence the
    // smaller frame.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), Qt::white);
    // Multiplying first keeps the integer division exact enough: a width of 102 at 50 percent
    // fills 50 pixels.
    const int filledWidth = (width() - 2) * m_range.percentDone() / 100;
    const QRect filled(1, 1, filledWidth, height() - 2);
    painter.fillRect(filled, Qt::black);
    painter.setPen(Qt::black);
    painter.drawRect(frame);

    // The text reads black over the empty part and white over the filled part.
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    // The clip limits the second, white text to the filled part.
    painter.setClipRect(filled);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
