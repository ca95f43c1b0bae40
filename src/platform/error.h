#pragma once

#include <QString>

#include <exception>

namespace platform {

// The one error class of the program. Raised by the data layer, the platform
// layer and the program's own checks; an error that leaves an event handler
// is shown by the application's general error report.
class Error : public std::exception {
public:
    explicit Error(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

} // namespace platform
