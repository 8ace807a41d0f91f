#pragma once
// The program's exception for refusals meant for the user: the exception handler shows its
// text as a plain message, never as an error report.

#include <QString>
#include <stdexcept>

namespace vb {

class ber_EXCEPTION : public std::runtime_error {
public:
    explicit ber_EXCEPTION(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

} // namespace vb
