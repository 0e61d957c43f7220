#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// A failure that ends a command and reaches the user through the error box.
class EAppError : public std::exception {
public:
    explicit EAppError(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return "application error"; }

private:
    QString message_;
};

class EInOutError : public EAppError {
public:
    using EAppError::EAppError;
};

class EThreadError : public EAppError {
public:
    using EAppError::EAppError;
};

// Ends a command without a box (the close query's Cancel, for example).
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

// "System Error.  Code: %d.\r\n%s" for an errno value.
EAppError SystemError(int code);

// The error box's text: a full stop is appended when the message's last
// character has a code above that of the full stop.
QString ErrorBoxText(const QString& message);

// The application's error box: title "SorvIDE", error icon, OK.
void ShowErrorBox(QWidget* parent, const QString& message);

// Runs a command handler; an EAppError is shown in the error box, an EAbort is
// swallowed. No exception leaves it, so none crosses the event loop.
void RunGuarded(QWidget* parent, const std::function<void()>& command);
