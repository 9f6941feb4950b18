#pragma once

#include <QList>
#include <QObject>

class ImageListModel;
class QTableView;

// Keeps the columns of a picture list readable however narrow its view: the caption column as wide as its widest
// caption needs (a five-digit number, a check box), never narrower than designed; the last column at its designed
// width; the middle one (the address) at its designed width where the view has room for all three, and giving way
// where it has not. So the list never needs to scroll sideways, and a click on a row never takes the numbers and
// check boxes out of sight.
class ListColumnFit final : public QObject
{
    Q_OBJECT

public:
    ListColumnFit(QTableView* view, ImageListModel* model, QList<int> designedWidths);

    // The narrowest the middle column gets before the view scrolls sideways after all.
    static constexpr int MinimumMiddleWidth = 60;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Once the model's change has ended, on the event loop.
    void remeasureSoon();
    void measureAll();
    void measure(int first, int last);
    void fit();

    QTableView* m_view;
    // Kept apart: events still come while the view is being destroyed, when it can no longer be asked for it.
    QObject* m_viewport;
    ImageListModel* m_model;
    QList<int> m_designed;
    int m_widestRow = -1;    // the row whose caption is widest, -1 with no rows
    int m_widestAdvance = 0; // that caption's width in the list's font
    int m_captionWidth = 0;  // what its cell needs
    bool m_remeasureDue = false;
};
