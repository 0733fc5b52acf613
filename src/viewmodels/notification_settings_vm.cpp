#include "viewmodels/notification_settings_vm.h"

#include "platform/preferences.h"

NotificationSettingsVM::NotificationSettingsVM(Preferences& preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences) {
    const std::optional<QString> stored = m_preferences.value(kPreferenceKey);
    m_enabled = !stored || (*stored != QLatin1String("false") && *stored != QLatin1String("0"));
}

void NotificationSettingsVM::setEnabled(bool enabled) {
    m_preferences.setValue(kPreferenceKey,
                           enabled ? QStringLiteral("true") : QStringLiteral("false"));
    // The user was told the choice is saved.
    m_preferences.sync();
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Q_EMIT stateChanged();
}
