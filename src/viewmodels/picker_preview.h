#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "models/attachment_dto.h"
#include "models/message_dto.h"

// What the forward picker shows of the things being forwarded: a thumbnail, a title, an
// optional subtitle and how many more there are ("+n" on the thumbnail).
struct PickerPreview {
    enum class Thumbnail { None, Media, File, Link, Conversation };

    Thumbnail thumbnail = Thumbnail::None;
    MessageDto thumbnailMessage;  // Media: the message whose picture is shown
    AttachmentDto file;           // Media and File: the attachment shown
    QString title;
    QString subtitle;
    int extraCount = 0;

    static PickerPreview ofMessages(const QList<MessageDto>& messages);
    static PickerPreview ofSelection(const QList<MessageDto>& messages);
    static PickerPreview ofLinks(const QStringList& links);

    // {thumbnail: "" | "media" | "file" | "link" | "conversation", message, attachment, title,
    // subtitle, extraCount} for the screens.
    QVariantMap toVariant() const;
};
