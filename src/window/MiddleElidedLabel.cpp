#include "window/MiddleElidedLabel.h"

#include <QEvent>

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void MiddleElidedLabel::setWholeText(const QString& text)
{
    m_whole = text;
    setToolTip(text);
    updateGeometry();
    elide();
}

QSize MiddleElidedLabel::sizeHint() const
{
    // What the whole text needs, whatever part of it shows now.
    const int frame = width() - contentsRect().width() + 2 * margin() + 2 * qMax(indent(), 0);
    return {fontMetrics().horizontalAdvance(m_whole) + frame, QLabel::sizeHint().height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void MiddleElidedLabel::elide()
{
    // The indent at both ends: the last glyph's ink may reach a pixel past its advance.
    const int room = contentsRect().width() - 2 * margin() - 2 * qMax(indent(), 0);
    const QString shown = fontMetrics().elidedText(m_whole, Qt::ElideMiddle, qMax(room, 0));
    if (shown != text())
        setText(shown);
}
