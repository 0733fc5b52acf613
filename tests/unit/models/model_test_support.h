#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

namespace korvi::test {

// Parses a JSON object fixture; a broken fixture fails the test instead of reading as {}.
inline QJsonObject obj(const char* json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << json << ": " << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject()) << json;
    return document.object();
}

// Through bytes and back, as the cache stores it.
inline QJsonObject viaText(const QJsonObject& json) {
    return QJsonDocument::fromJson(QJsonDocument(json).toJson(QJsonDocument::Compact)).object();
}

}  // namespace korvi::test

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
