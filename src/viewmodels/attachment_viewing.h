#pragma once

#include <QList>
#include <QObject>

#include "models/message_dto.h"

// How an attachment can be shown.
namespace ViewerKindNs {
Q_NAMESPACE
enum class ViewerKind { Image, Video, Pdf, Text, Other };
Q_ENUM_NS(ViewerKind)
}  // namespace ViewerKindNs
using ViewerKindNs::ViewerKind;

// The kind of the message's first attachment, from its file extension and content type.
ViewerKind viewerKindOf(const MessageDto& message);
// A picture or video that belongs in the media gallery: not deleted, not a voice note.
bool isMediaItem(const MessageDto& message);

struct MediaGallery {
    QList<MessageDto> items;  // one message per attachment
    int startIndex = 0;
};
// The media of `messages` (albums expanded) opened at `message`'s first attachment; the message
// alone when it is not among them.
MediaGallery mediaGalleryFor(const MessageDto& message, const QList<MessageDto>& messages);
