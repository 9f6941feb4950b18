#include "window/Gauge.h"

#include "window/RepaintPace.h"

#include <QPainter>

Gauge::Gauge(QWidget* parent) : QWidget(parent), m_range(QStringLiteral("Gauge"), BoundedRange::InvalidRange::Clamp)
{
    m_pace.setSingleShot(true);
    m_pace.setInterval(RepaintPace::ShortestIntervalMs);
    connect(&m_pace, &QTimer::timeout, this, [this] {
        if (m_stale)
            repaintSoon();
    });
}

void Gauge::setMaximum(int maximum)
{
    m_range.setMaximum(maximum);
    repaintSoon();
}

void Gauge::setValue(int value)
{
    m_range.setPosition(value);
    repaintSoon();
}

QString Gauge::text() const
{
    return QString::number(m_range.percentDone()) + QLatin1Char('%');
}

void Gauge::windowComposed()
{
    // Never restarted while it runs, so that a window that composes often for other reasons (a page's animation)
    // still lets the bar show progress.
    if (!m_pace.isActive())
        m_pace.start();
}

void Gauge::paintNow()
{
    // A repaint already asked for paints the value as it then is.
    if (!m_stale && m_range.percentDone() == m_paintedPercent)
        return;
    m_stale = false;
    m_paintedPercent = m_range.percentDone();
    repaint();
}

void Gauge::repaintSoon()
{
    // The bar shows whole percents: a value that changes none of what is painted (or about to be) needs no repaint.
    const int percent = m_range.percentDone();
    if (percent == m_paintedPercent) {
        m_stale = false;
        return;
    }
    if (percent == 0 || percent == 100) {
        m_stale = false;
        m_paintedPercent = percent;
        repaint();
        return;
    }
    if (m_pace.isActive()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    m_paintedPercent = percent;
    update();
    m_pace.start();
}

void Gauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), Qt::white);
    const int percent = m_range.percentDone();
    m_paintedPercent = percent;
    const int filledWidth = (width() - 2) * percent / 100;
    const QRect filled(1, 1, filledWidth, height() - 2);
    painter.fillRect(filled, Qt::black);
    painter.setPen(Qt::black);
    painter.drawRect(frame);

    // The text reads black over the empty part and white over the filled part.
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    painter.setClipRect(filled);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
