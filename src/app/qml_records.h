/*
 * Makes the plain model records usable in QML by declaring a small companion struct for each,
 * which carries the QML macros and points at the record through QML_FOREIGN. The enumerations take
 * another path: registerModelEnums() registers them by a call at run time.
 */
#pragma once

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "models/attachment_dto.h"
#include "models/chat_settings_dto.h"
#include "models/contact_card_dto.h"
#include "models/contact_dto.h"
#include "models/conversation_dto.h"
#include "models/library_item.h"
#include "models/location_dto.h"
#include "models/message_details_dto.h"
#include "models/message_dto.h"
#include "models/model_enums.h"
#include "models/poll_dto.h"
#include "models/reaction_dto.h"
#include "models/storage_item.h"

// The records reach QML as value types; chatcore itself registers nothing.
#define KORVI_QML_VALUE(Type, name) \
    struct Type##Foreign {          \
        Q_GADGET                    \
        QML_FOREIGN(Type)           \
        QML_VALUE_TYPE(name)        \
    };

// This line yields struct MessageDtoForeign, which registers MessageDto under the name messageDto.
// Type is pasted into the struct's name, so it must be a bare identifier without a namespace. The
// second name starts in lower case, as QML requires of value types. A new record needs its header
// above and a line here.
KORVI_QML_VALUE(MessageDto, messageDto)
KORVI_QML_VALUE(ConversationDto, conversationDto)
KORVI_QML_VALUE(MemberDto, memberDto)
KORVI_QML_VALUE(AttachmentDto, attachmentDto)
KORVI_QML_VALUE(ReactionSummaryDto, reactionSummaryDto)
KORVI_QML_VALUE(ReactionUserDto, reactionUserDto)
KORVI_QML_VALUE(PollDto, pollDto)
KORVI_QML_VALUE(PollOptionDto, pollOptionDto)
KORVI_QML_VALUE(LocationDto, locationDto)
KORVI_QML_VALUE(ContactCardDto, contactCardDto)
KORVI_QML_VALUE(ContactDto, contactDto)
KORVI_QML_VALUE(DivisionGroup, divisionGroup)
KORVI_QML_VALUE(DepartmentGroup, departmentGroup)
KORVI_QML_VALUE(ChatSettingsDto, chatSettingsDto)
KORVI_QML_VALUE(MessageDetailsDto, messageDetailsDto)
KORVI_QML_VALUE(MessageEditDto, messageEditDto)
KORVI_QML_VALUE(StorageItemDto, storageItemDto)
KORVI_QML_VALUE(StorageFileDto, storageFileDto)
KORVI_QML_VALUE(StorageTagDto, storageTagDto)
KORVI_QML_VALUE(LibraryItem, libraryItem)

#undef KORVI_QML_VALUE

// The model's enumerations (ModelEnums.MessageType.Text ...) for the QML engine.
void registerModelEnums();
