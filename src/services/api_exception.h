#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The error of every REST operation: one text, shown to the user unchanged.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A failure of the HTTP exchange itself: no answer, a time-out, or an answer outside 2xx.
struct HttpError {
    enum class Kind {
        ConnectTimeout,
        SendTimeout,
        ReceiveTimeout,
        Connection,   // no route, refused, name lookup failed
        BadResponse,  // an answer with a status outside 2xx
        Cancelled,
        Certificate,  // the server's certificate was refused
        Proxy,        // the proxy failed: unreachable, timed out, or refused the credentials
        Unknown,
    };
    Kind kind = Kind::Unknown;
    int status = 0;
    QByteArray body;
    QString detail;
    // The failed proxy, "host:port" (Kind::Proxy).
    QString proxy;

    bool hasResponse() const { return kind == Kind::BadResponse; }
};

// The HTTP client's own error, before an operation turns it into an ApiException.
class HttpClientError : public std::exception {
public:
    explicit HttpClientError(HttpError error) : m_error(std::move(error)) {}
    const HttpError& error() const { return m_error; }
    const char* what() const noexcept override { return "HTTP client error"; }

private:
    HttpError m_error;
};
