#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "platform/secure_store.h"

// Secrets in a plain JSON file, so that a benchmark's client restores its session in a later
// process without the operating system's credential store. Never for real users.
class FileSecureStore final : public SecureStore {
public:
    explicit FileSecureStore(QString path) : m_path(std::move(path)) {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            m_values = QJsonDocument::fromJson(file.readAll()).object();
    }
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (!m_values.contains(key)) co_return std::nullopt;
        co_return m_values.value(key).toString();
    }
    QCoro::Task<bool> write(QString key, QString value) override {
        m_values.insert(key, value);
        co_return persist();
    }
    QCoro::Task<bool> remove(QString key) override {
        m_values.remove(key);
        co_return persist();
    }

private:
    bool persist() {
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(QJsonDocument(m_values).toJson(QJsonDocument::Compact));
        return file.commit();
    }

    QString m_path;
    QJsonObject m_values;
};
