#pragma once

#include "platform/MessageBoxes.h"

#include <QList>
#include <QStringList>

#include <functional>

// Records every box shown and answers from a script; unscripted boxes are answered OK.
class FakeMessageBoxes final : public MessageBoxes
{
public:
    void answerNext(bool ok) { m_answers.append(ok); }

    // Runs while the box would be open, e.g. to try something the box should keep from happening.
    std::function<void(const MessageRequest&)> whileShown;

    bool show(const MessageRequest& request) override
    {
        m_shown.append(request);
        if (whileShown)
            whileShown(request);
        return m_answers.isEmpty() ? true : m_answers.takeFirst();
    }

    const QList<MessageRequest>& shown() const { return m_shown; }
    QStringList texts() const
    {
        QStringList result;
        for (const auto& request : m_shown)
            result.append(request.text);
        return result;
    }
    void clear() { m_shown.clear(); }

private:
    QList<bool> m_answers;
    QList<MessageRequest> m_shown;
};
