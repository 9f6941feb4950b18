#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QSocketNotifier;

// The page addresses of a run, one a line as --from reads them (blank lines and lines starting with "#" left out):
// a file's all at once, or standard input's as its lines come, so that a script that finds its pages one at a time
// gets each page started as soon as it writes its line.
class PageAddressSource final : public QObject
{
    Q_OBJECT

public:
    // The lines of `text`, which are all there are.
    explicit PageAddressSource(const QStringList& addresses);
    // The lines of file descriptor `fd` (standard input) as they arrive: it is read from the event loop whenever it
    // has something, never waited on.
    static PageAddressSource* streamed(int fd, QObject* parent = nullptr);
    ~PageAddressSource() override;
    Q_DISABLE_COPY_MOVE(PageAddressSource)

    // The next address when it has come; nullopt while none waits.
    std::optional<QString> take();
    // The address take() would give, without taking it.
    std::optional<QString> peek() const;
    // Every address has come and been taken.
    bool atEnd() const { return m_ended && m_addresses.isEmpty(); }
    // Addresses taken so far.
    int taken() const { return m_taken; }
    // Why reading stopped early, in plain words; empty when it did not.
    const QString& error() const { return m_error; }

Q_SIGNALS:
    // An address came, or the stream ended.
    void changed();

private:
    PageAddressSource(int fd, QObject* parent);
    void readAvailable();
    void addLines(const QString& text);
    void end();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_partial; // the start of a line still to come
    QStringList m_addresses;
    bool m_ended = false;
    int m_taken = 0;
    QString m_error;
};
