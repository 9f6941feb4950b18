#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// The error handlers of the picture elements of a loaded page. A page often swaps a picture that fails for another
// (<img src="gone.jpg" onerror="this.src='fallback.jpg'">); a pane that does not load pictures never runs them.
// Here each element's handler runs as it would have, had the element's picture failed to load, and the element's
// address is read afterwards.
class PictureFallbacks : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Runs the error handler of each element (PictureElement::fallback of the document the pane holds): tried()
    // follows once, never from within this call, also when the page does not answer in time. One request at a time.
    virtual void tryFallbacks(const QList<int>& elements) = 0;
    // Gives up the request under way; no tried() follows for it.
    virtual void cancel() = 0;

Q_SIGNALS:
    // Each asked element with the address it shows now; empty when it shows none new: the handler set the same
    // address again, hid or removed the element, or the element or its document is gone.
    void tried(const QHash<int, QString>& shown);
};
