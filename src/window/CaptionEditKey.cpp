/*
 * Puts an event filter on the view that turns F2 into an edit of column 0 of the current row;
 * without a current row the key goes on to the view.
 */
#include "window/CaptionEditKey.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace {

class CaptionEditKey final : public QObject
{
public:
    explicit CaptionEditKey(QAbstractItemView* view) : QObject(view), m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view || event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F2)
            return false;
        const QModelIndex current = m_view->currentIndex();
        if (!current.isValid())
            return false;
        // Returning true afterwards keeps the view from handling F2 for the current cell too.
        m_view->edit(current.siblingAtColumn(0));
        return true;
    }

private:
    QAbstractItemView* m_view;
};

} // namespace

void EditCaptionOnF2(QAbstractItemView* view)
{
    // The view is the filter's parent and deletes it.
    view->installEventFilter(new CaptionEditKey(view));
}
