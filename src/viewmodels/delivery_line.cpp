#include "viewmodels/delivery_line.h"

#include "viewmodels/receipts_vm.h"

QVariant DeliveryLine::messageIdValue() const {
    return messageId ? QVariant(*messageId) : QVariant();
}

DeliveryLine deliveryLine(const std::optional<MessageDto>& lastOwnMessage, bool isGroup,
                          const ReceiptsState& receipts) {
    DeliveryLine line;
    if (!lastOwnMessage) return line;
    line.messageId = lastOwnMessage->id;
    if (lastOwnMessage->sendStatus) return line;

    const QDateTime& sentAt = lastOwnMessage->sentAt;
    int seen = 0;
    for (auto it = receipts.readUpTo.cbegin(); it != receipts.readUpTo.cend(); ++it) {
        if (it.value() >= sentAt) ++seen;
    }
    if (seen > 0) {
        line.stage = DeliveryStage::Seen;
        line.label = isGroup ? QString::number(seen) + QString::fromUtf8(" người đã xem")
                             : QString::fromUtf8("Đã xem");
        return line;
    }
    for (auto it = receipts.deliveredUpTo.cbegin(); it != receipts.deliveredUpTo.cend(); ++it) {
        if (it.value() >= sentAt) {
            line.stage = DeliveryStage::Received;
            line.label = QString::fromUtf8("Đã nhận");
            return line;
        }
    }
    line.label = QString::fromUtf8("Đã gửi");
    return line;
}
