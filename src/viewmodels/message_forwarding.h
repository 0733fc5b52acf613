#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "models/library_item.h"
#include "models/message_dto.h"

class SignalRService;

// Sending messages on to another conversation, straight over the hub (not through the outbox):
// the copies show up in the target when the server delivers them.
namespace message_forwarding {

// One message with the picker's note: files carry the note as their caption; a voice note, a
// contact card, a location or a text is re-sent and the note follows as a text of its own.
QCoro::Task<bool> forwardMessage(SignalRService& hub, MessageDto message, QString targetId,
                                 QString note);

// The messages in order without a note, stopping at the first failure; then the note alone.
QCoro::Task<bool> forwardMessages(SignalRService& hub, QList<MessageDto> messages, QString targetId,
                                  QString note);

// Library items in order: a link goes as a text, another item announces its attachment with
// its own caption, the last one with the note when there is one. After links, the note also
// follows as a text of its own. Stops at the first failure.
QCoro::Task<bool> forwardLibraryItems(SignalRService& hub, QList<LibraryItem> items,
                                      QString targetId, QString note);

}  // namespace message_forwarding
