#pragma once

#include <QLabel>

// A one-line label that never cuts its text off at an edge: when the text is wider than the label, its middle
// gives way to "…" and the tool tip holds the whole text. The label asks for the width of the whole text and can
// be made as narrow as its layout needs.
class MiddleElidedLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);

    void setWholeText(const QString& text);
    const QString& wholeText() const { return m_whole; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_whole;
};
