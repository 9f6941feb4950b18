#pragma once

#include "platform/MessageBoxes.h"

#include <QStringList>

// Message boxes with nobody to read them. Notices are kept for the run to look at and answered OK; questions are
// answered as the command line decided beforehand, and a question answered "no" is kept so the run can say why it
// stopped.
class HeadlessMessageBoxes final : public MessageBoxes
{
public:
    explicit HeadlessMessageBoxes(bool consentToQuestions);

    bool show(const MessageRequest& request) override;

    const QStringList& notices() const { return m_notices; }
    const QStringList& refusedQuestions() const { return m_refusedQuestions; }

private:
    bool m_consentToQuestions;
    QStringList m_notices;
    QStringList m_refusedQuestions;
};
