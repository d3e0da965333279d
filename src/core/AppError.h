#pragma once
#include <QString>
#include <stdexcept>

// An error that carries a message meant for the user. The top-level handlers
// (action execution, start-up) catch it and show its text.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// An error reported by the database engine; the text is the engine's own.
class DbError : public AppError {
public:
    using AppError::AppError;
};
