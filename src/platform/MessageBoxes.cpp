/*
 * Builds the two standard requests, a question and a notice, for MessageBoxes::show() to display.
 */
#include "platform/MessageBoxes.h"

MessageRequest MessageRequest::question(const QString& text)
{
    return {text, QStringLiteral("提示"), MessageButtons::OkCancel, MessageIcon::Information};
}

MessageRequest MessageRequest::notice(const QString& text)
{
    return {text, QStringLiteral("提示信息"), MessageButtons::Ok, MessageIcon::None};
}
