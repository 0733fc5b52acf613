#include "platform/preferences.h"

SettingsPreferences::SettingsPreferences() = default;

SettingsPreferences::SettingsPreferences(const QString& fileName)
    : m_settings(fileName, QSettings::IniFormat) {}

std::optional<QString> SettingsPreferences::value(const QString& key) const {
    const QVariant v = m_settings.value(key);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

bool SettingsPreferences::contains(const QString& key) const {
    return m_settings.contains(key);
}

void SettingsPreferences::setValue(const QString& key, const QString& value) {
    m_settings.setValue(key, value);
}

void SettingsPreferences::remove(const QString& key) {
    m_settings.remove(key);
}

QStringList SettingsPreferences::keysWithPrefix(const QString& prefix) const {
    QStringList out;
    for (const QString& key : m_settings.allKeys()) {
        if (key.startsWith(prefix)) out.append(key);
    }
    return out;
}

QStringList MemoryPreferences::keysWithPrefix(const QString& prefix) const {
    QStringList out;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().startsWith(prefix)) out.append(it.key());
    }
    return out;
}

std::optional<QString> MemoryPreferences::value(const QString& key) const {
    auto it = values.constFind(key);
    if (it == values.constEnd()) return std::nullopt;
    return *it;
}
