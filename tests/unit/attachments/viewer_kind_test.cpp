// Which viewer shows an attachment, and what the media gallery holds.
#include <gtest/gtest.h>

#include "test_support.h"
#include "viewmodels/attachment_viewing.h"

namespace {

AttachmentDto file(const QString& id, const QString& name, const QString& type,
                   std::optional<qint64> durationMs = std::nullopt) {
    AttachmentDto a;
    a.id = id;
    a.fileName = name;
    a.contentType = type;
    a.url = QStringLiteral("api/files/") + id;
    a.durationMs = durationMs;
    return a;
}

MessageDto messageWith(const QString& id, QList<AttachmentDto> attachments) {
    MessageDto m;
    m.id = id;
    m.attachments = std::move(attachments);
    if (!m.attachments.isEmpty() && m.attachments.first().isImage())
        m.imageUrl = m.attachments.first().url;
    return m;
}

MessageDto single(const QString& id, const QString& name, const QString& type) {
    return messageWith(id, {file(id, name, type)});
}

QStringList idsOf(const QList<MessageDto>& items) {
    QStringList ids;
    for (const MessageDto& m : items) ids << m.attachments.first().id;
    return ids;
}

}  // namespace

TEST(ViewerKind, FollowsTheExtensionAndTheContentType) {
    const QString octet = QStringLiteral("application/octet-stream");
    const struct {
        QString name;
        QString type;
        ViewerKind kind;
    } cases[] = {
        {"anh.png", "image/png", ViewerKind::Image},
        {"HOP-DONG.PDF", octet, ViewerKind::Pdf},
        {"tai-lieu", "application/pdf", ViewerKind::Pdf},
        {"Program.cs", octet, ViewerKind::Text},
        {"readme", "text/plain", ViewerKind::Text},
        {"config.YAML", octet, ViewerKind::Text},
        {"clip", "video/mp4", ViewerKind::Video},
        {"Quay.MOV", octet, ViewerKind::Video},
        {"bang-gia.xlsx", "application/vnd.ms-excel", ViewerKind::Other},
        {"archive.tar.gz", octet, ViewerKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(viewerKindOf(single(QStringLiteral("a"), c.name, c.type)), c.kind);
    }
    EXPECT_EQ(viewerKindOf(MessageDto{}), ViewerKind::Other);
}

TEST(MediaGallery, OpensAtThePictureAcrossTheChatWithoutVoiceNotesOrDeletedMessages) {
    const QString png = QStringLiteral("image/png");
    MessageDto album =
        messageWith(QStringLiteral("album"), {file("p1", "1.png", png), file("p2", "2.png", png),
                                              file("p3", "3.png", png), file("p4", "4.png", png)});
    MessageDto voice =
        messageWith(QStringLiteral("voice"), {file("v1", "ghi-am.m4a", "audio/mp4", 4200)});
    MessageDto voiceVideo =
        messageWith(QStringLiteral("vv"), {file("vv1", "clip.mp4", "video/mp4", 4200)});
    MessageDto deleted = single(QStringLiteral("gone"), QStringLiteral("x.png"), png);
    deleted.isDeleted = true;
    const QList<MessageDto> chat{voice,
                                 single("doc", "a.pdf", "application/pdf"),
                                 album,
                                 voiceVideo,
                                 deleted,
                                 single("after", "5.png", png),
                                 single("clip", "clip.mp4", "video/mp4")};

    const MessageDto third = expandAlbum(album).at(2);
    const MediaGallery gallery = mediaGalleryFor(third, chat);
    EXPECT_EQ(idsOf(gallery.items), (QStringList{"p1", "p2", "p3", "p4", "after", "clip"}));
    EXPECT_EQ(gallery.startIndex, 2);  // the counter reads 3/6

    const MessageDto elsewhere = single(QStringLiteral("other"), QStringLiteral("o.png"), png);
    const MediaGallery alone = mediaGalleryFor(elsewhere, chat);
    EXPECT_EQ(idsOf(alone.items), QStringList{"other"});
    EXPECT_EQ(alone.startIndex, 0);
}
