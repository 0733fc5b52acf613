#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "models/message_dto.h"
#include "services/api_results.h"
#include "services/hub_events.h"
#include "viewmodels/delivery_line.h"

class AppSession;
class ApiService;
class SignalRService;

// Delivery and read receipts of one conversation, by member. The signed-in user is never in it:
// the user's own reading must not make the user's own message "seen".
struct ReceiptsState {
    QHash<QString, QDateTime> deliveredUpTo;  // a read time counts as delivered too
    QHash<QString, QDateTime> readUpTo;

    // The server's receipts. Members with neither time are left out. A time already known from an
    // event that overtook the answer is kept when it is later: receipts never move backwards.
    static ReceiptsState fromServer(const ReceiptMap& receipts, const QString& ownUserId,
                                    const ReceiptsState& known = {});
    // One "MessagesDelivered" or "MessagesRead" event of this conversation; a read moves the
    // delivered time as well.
    ReceiptsState withEvent(const ReceiptEvent& event, bool read, const QString& ownUserId) const;

    bool operator==(const ReceiptsState&) const = default;
};

// The receipts of one open conversation: loaded on creation and after every reconnection, kept
// current from the hub's receipt events. Also derives the delivery line of the user's last own
// message, from inputs the chat sets.
class ReceiptsVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
    Q_PROPERTY(QVariant lastOwnMessage READ lastOwnMessageValue WRITE setLastOwnMessageValue NOTIFY
                   inputsChanged)
    Q_PROPERTY(bool isGroup READ isGroup WRITE setIsGroup NOTIFY inputsChanged)
    Q_PROPERTY(DeliveryLine deliveryLine READ currentLine NOTIFY deliveryLineChanged)

public:
    ReceiptsVM(QString conversationId, AppSession& session, ApiService& api, SignalRService& hub,
               QObject* parent = nullptr);
    ~ReceiptsVM() override;

    QString conversationId() const { return m_conversationId; }
    const ReceiptsState& state() const { return m_state; }
    // A load has succeeded at least once.
    bool hasLoaded() const { return m_loaded; }

    // Asks the server; a failure is logged and keeps the receipts.
    QCoro::Task<void> load();

    // The line for any last own message (a MessageDto, or null for none).
    Q_INVOKABLE QVariant lineFor(const QVariant& lastOwnMessage, bool isGroup) const;
    DeliveryLine lineFor(const std::optional<MessageDto>& lastOwnMessage, bool isGroup) const;

    // The inputs of `deliveryLine`, recomputed whenever one of them or the receipts change.
    void setLastOwnMessage(const std::optional<MessageDto>& message);
    void setIsGroup(bool isGroup);
    bool isGroup() const { return m_isGroup; }
    DeliveryLine currentLine() const { return m_line; }

Q_SIGNALS:
    void stateChanged();
    void inputsChanged();
    void deliveryLineChanged();

private:
    void publish(ReceiptsState next);
    void onEvent(const ReceiptEvent& event, bool read);
    void updateLine();
    QVariant lastOwnMessageValue() const;
    void setLastOwnMessageValue(const QVariant& value);
    QString ownUserId() const;

    QString m_conversationId;
    QPointer<AppSession> m_session;
    ApiService& m_api;
    ReceiptsState m_state;
    bool m_loaded = false;
    std::optional<MessageDto> m_lastOwnMessage;
    bool m_isGroup = false;
    DeliveryLine m_line;
    QList<QMetaObject::Connection> m_subscriptions;
};
