#include "window/FixedLineLabel.h"

#include <QPainter>

FixedLineLabel::FixedLineLabel(const QString& text, int lineHeight, QWidget* parent)
    : QLabel(text, parent)
    , m_lineHeight(lineHeight)
{
}

void FixedLineLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QStringList lines = text().split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        const QRect line(0, index * m_lineHeight, width(), m_lineHeight);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, lines.at(index));
    }
}
