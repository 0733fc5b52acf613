#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "models/message_dto.h"

struct ReceiptsState;

// How far the user's last own message got. Enumerators are capitalised so that QML can name them.
namespace DeliveryStages {
Q_NAMESPACE
enum class DeliveryStage { Sent, Received, Seen };
Q_ENUM_NS(DeliveryStage)
}  // namespace DeliveryStages

using DeliveryStages::DeliveryStage;

// The one-line status under the last own message of a conversation.
struct DeliveryLine {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QVariant messageId READ messageIdValue CONSTANT)
    Q_PROPERTY(DeliveryStages::DeliveryStage stage MEMBER stage CONSTANT)

public:
    QString label;
    std::optional<QString> messageId;  // the message the line belongs to
    DeliveryStage stage = DeliveryStage::Sent;

    bool operator==(const DeliveryLine&) const = default;

private:
    QVariant messageIdValue() const;
};

// The line for a conversation from its last own message (none, or an optimistic one still being
// sent, gives an empty label: the bubble shows its own sending or failed state instead).
DeliveryLine deliveryLine(const std::optional<MessageDto>& lastOwnMessage, bool isGroup,
                          const ReceiptsState& receipts);
