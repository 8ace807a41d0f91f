#pragma once
// Failures of the report engine: a template that cannot be read, an expression that does not
// parse or evaluate, a font that is missing. The message is Hungarian and names the object.

#include <QString>
#include <stdexcept>

namespace vb {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

} // namespace vb
