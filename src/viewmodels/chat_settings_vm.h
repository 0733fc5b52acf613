#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include "models/chat_settings_dto.h"

class ApiService;
class SignalRService;

// The server's chat rules for the whole application: loaded whenever the hub connection comes up.
// Until the first load answers: no delete limit and 20 selectable messages.
class ChatSettingsVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(int deleteTimeLimitMinutes READ deleteTimeLimitMinutes NOTIFY stateChanged)
    Q_PROPERTY(int selectionLimit READ selectionLimit NOTIFY stateChanged)

public:
    ChatSettingsVM(ApiService& api, SignalRService& hub, QObject* parent = nullptr);
    ~ChatSettingsVM() override;

    const ChatSettingsDto& state() const { return m_settings; }
    int deleteTimeLimitMinutes() const { return m_settings.deleteTimeLimitMinutes; }
    int selectionLimit() const { return m_settings.selectionLimit; }
    // Whether the time limit still allows deleting the message (a MessageDto).
    Q_INVOKABLE bool canDelete(const QVariant& message) const;

    // A failure is logged and keeps the settings.
    QCoro::Task<void> load();

Q_SIGNALS:
    void stateChanged();

private:
    ApiService& m_api;
    ChatSettingsDto m_settings;
    QMetaObject::Connection m_subscription;
};
