#pragma once

#include <QString>
#include <exception>

namespace sorvide::shell {

// A failure that ends a command and reaches the user through the error box.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return "application error"; }

private:
    QString message_;
};

class InOutError : public AppError {
public:
    using AppError::AppError;
};

class ThreadError : public AppError {
public:
    using AppError::AppError;
};

// Ends a command without a box (the close query's Cancel, for example).
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

// "System Error.  Code: %d.\r\n%s" for an errno value.
AppError systemError(int code);

// The error box's text: a full stop is appended when the message's last
// character has a code above that of the full stop.
QString errorBoxText(const QString& message);

} // namespace sorvide::shell
