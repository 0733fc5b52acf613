#pragma once

#include <QObject>

class Preferences;

// The user's switch for desktop notifications, kept in the preferences store; on unless the user
// switched it off.
class NotificationSettingsVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY stateChanged)

public:
    static inline const QString kPreferenceKey = QStringLiteral("notifications_enabled");

    explicit NotificationSettingsVM(Preferences& preferences, QObject* parent = nullptr);

    bool enabled() const { return m_enabled; }
    // Publishes the value and stores it.
    void setEnabled(bool enabled);

Q_SIGNALS:
    void stateChanged();

private:
    Preferences& m_preferences;
    bool m_enabled = true;
};
