#pragma once

#include "platform/MessageBoxes.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

// Records every box shown. Questions ("提示", OK/Cancel: only OK is consent) take their answers from a script, in
// order; a question the test did not script fails the test and is answered Cancel, as Esc or the close button would
// answer it. Every other box (notices, the error box, the count after an extraction, whose answer is not used) is
// answered OK and takes nothing from the script.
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
        if (request != MessageRequest::question(request.text))
            return true;
        if (m_answers.isEmpty()) {
            ADD_FAILURE() << "unscripted question: " << request.text.toStdString();
            return false;
        }
        return m_answers.takeFirst();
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
