#pragma once

#include <QString>

#include <stdexcept>

// An error that ends the running command; its text is shown to the user in the error box.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString& message() const { return m_message; }

private:
    QString m_message;
};
