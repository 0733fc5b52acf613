#pragma once

#include <QTemporaryDir>

#include "api_fixture.h"
#include "services/api_exception.h"
#include "services/attachment_downloader.h"
#include "services/upload_source.h"

// Lan signed in against the development server, with a downloader over a fresh cache folder and
// the id of her direct conversation with Minh.
class AttachmentsFixture : public ApiFixture {
public:
    QTemporaryDir temp;
    std::unique_ptr<AttachmentDownloader> downloader;
    QString conversationId;

    void SetUp() override {
        ApiFixture::SetUp();
        ready(server->url());
    }

    void ready(const QUrl& url) {
        signIn();
        downloader = std::make_unique<AttachmentDownloader>(url, temp.path(), true);
        for (const ConversationDto& c : korvi::test::await(api->getConversations()))
            if (c.type == ConversationType::Direct) conversationId = c.id;
        ASSERT_FALSE(conversationId.isEmpty());
    }

    // A rule for the next `count` requests of `method` to `path`; status 0 keeps the real answer.
    static devserver::ForcedRoute rule(const QString& path, const QByteArray& method, int status,
                                       int count = 1) {
        devserver::ForcedRoute r;
        r.path = path;
        r.method = method;
        r.status = status;
        r.count = count;
        return r;
    }

    // Bytes that differ at every position of a chunk, so a misplaced chunk shows.
    static QByteArray pattern(qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 31 + i / 4093) % 251);
        return bytes;
    }

    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};
