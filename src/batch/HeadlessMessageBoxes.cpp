#include "batch/HeadlessMessageBoxes.h"

HeadlessMessageBoxes::HeadlessMessageBoxes(bool consentToQuestions) : m_consentToQuestions(consentToQuestions) {}

bool HeadlessMessageBoxes::show(const MessageRequest& request)
{
    // Only a question asks for consent; every other box merely reports, whatever buttons it carries.
    if (request != MessageRequest::question(request.text)) {
        m_notices.append(request.text);
        return true;
    }
    if (!m_consentToQuestions)
        m_refusedQuestions.append(request.text);
    return m_consentToQuestions;
}
