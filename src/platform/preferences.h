#pragma once

#include <QHash>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>

// Plain per-device preferences (not secrets).
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::optional<QString> value(const QString& key) const = 0;
    virtual bool contains(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
    // Every stored key that starts with the prefix (the drafts of one user ...).
    virtual QStringList keysWithPrefix(const QString& prefix) const = 0;
    // Writes what was set to permanent storage now (data the user was told is saved).
    virtual void sync() {}
};

class SettingsPreferences final : public Preferences {
public:
    SettingsPreferences();
    explicit SettingsPreferences(const QString& fileName);
    std::optional<QString> value(const QString& key) const override;
    bool contains(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    QStringList keysWithPrefix(const QString& prefix) const override;
    void sync() override { m_settings.sync(); }

private:
    mutable QSettings m_settings;
};

class MemoryPreferences final : public Preferences {
public:
    std::optional<QString> value(const QString& key) const override;
    bool contains(const QString& key) const override { return values.contains(key); }
    void setValue(const QString& key, const QString& value) override { values.insert(key, value); }
    void remove(const QString& key) override { values.remove(key); }
    QStringList keysWithPrefix(const QString& prefix) const override;

    QHash<QString, QString> values;
};
