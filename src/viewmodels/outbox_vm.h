#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "models/message_dto.h"
#include "models/message_requests.h"
#include "models/model_enums.h"

class AppSession;
class Preferences;
class SignalRService;

// One text message written but not yet accepted by the server.
struct OutboxItem {
    QString clientId;
    QString conversationId;
    QString content;  // already trimmed
    std::optional<QString> replyToMessageId;
    std::optional<QString> replyToSenderName;
    std::optional<QString> replyToContent;
    QDateTime createdAt;
    bool failed = false;

    static OutboxItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // The chat's optimistic copy: "local-" + client id, sending or failed; never cached.
    MessageDto toMessage(const AppSession& session) const;
    bool operator==(const OutboxItem&) const = default;
};

// A random version-4 UUID in its usual 36-character text form.
QString newClientId();

// Text messages waiting for the server, kept per user in the preferences and sent one at a time
// whenever the hub is connected. A rejected message is marked failed and waits for retry or
// discard; an unsent one waits for the next connection.
class OutboxVM : public QObject {
    Q_OBJECT

public:
    using Sender = std::function<QCoro::Task<SendResult>(SendMessageRequest)>;

    // The user id is fixed here; `hub` sends and tells when the connection comes up.
    OutboxVM(AppSession& session, Preferences& preferences, SignalRService& hub,
             QObject* parent = nullptr);
    ~OutboxVM() override;

    // Tests replace the hub's try-send.
    void setSender(Sender sender) { m_send = std::move(sender); }

    const QList<OutboxItem>& items() const { return m_items; }
    QString storageKey() const { return m_key; }

    void enqueue(const OutboxItem& item);
    void retry(const QString& clientId);
    void _remove(const QString& clientId);
    // Sends what can be sent; returns at once when a flush is already running.
    QCoro::Task<void> _flush();

Q_SIGNALS:
    void itemsChanged();

private:
    void load();
    void store();
    void publish();

    QPointer<AppSession> m_session;
    Preferences& m_preferences;
    QString m_userId;
    QString m_key;
    QList<OutboxItem> m_items;
    Sender m_send;
    bool m_flushing = false;
};
