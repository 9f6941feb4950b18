#pragma once

#include "platform/PhotoPages.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// Reads the main pictures of a run's photo pages, in the order given, with at most PhotoPages::kMostAtOnce of them
// open at a time.
class PhotoPageQueue final : public QObject
{
    Q_OBJECT

public:
    explicit PhotoPageQueue(PhotoPages& pages, QObject* parent = nullptr);

    // Opens each page once, as links of the page at `from`: progress() follows as each is read, then finished();
    // never from within this call.
    void start(const QStringList& addresses, const QString& from, const PictureReading& reading);
    // Gives up the pages under way and those still waiting; no signal follows.
    void cancel();
    bool isRunning() const { return m_running; }

    // What each page of the last run showed, by its address.
    const QHash<QString, PhotoPageAnswer>& answers() const { return m_answers; }

Q_SIGNALS:
    // A page was read: its answer, then the count.
    void pageRead(const PhotoPageAnswer& answer);
    void progress(int done, int total);
    void finished();

private:
    void openNext();
    void read(const PhotoPageAnswer& answer);

    PhotoPages& m_pages;
    QStringList m_waiting;
    QString m_from;
    PictureReading m_reading;
    QHash<QString, PhotoPageAnswer> m_answers;
    int m_open = 0;
    int m_total = 0;
    bool m_running = false;
};
