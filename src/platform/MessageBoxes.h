#pragma once

#include <QString>

enum class MessageIcon
{
    None,
    Information,
    Error,
};

enum class MessageButtons
{
    Ok,
    OkCancel,
};

struct MessageRequest
{
    QString text;
    QString caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;

    friend bool operator==(const MessageRequest&, const MessageRequest&) = default;

    // "提示" questions: information icon, OK/Cancel; only OK counts as consent.
    static MessageRequest question(const QString& text);
    // "提示信息" notices: OK only, no icon.
    static MessageRequest notice(const QString& text);
};

// Modal message boxes owned by the main window.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;

    // Shows the box and waits; true when the user answered OK.
    virtual bool show(const MessageRequest& request) = 0;
};
