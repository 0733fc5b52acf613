/*
 * Fills the development server's store with made-up people, conversations and messages, then makes
 * further messages for it on demand. `build` looks up seeded accounts by user name, so the server
 * needs a seed that holds them; it writes straight to the store and hands back the ids by which
 * callers name conversations. `incoming` works on those ids later: it reads the conversation's
 * members from the same store but appends nothing. Names and texts are picked from short fixed
 * lists by index modulo length, so two builds give the same ones, while the times follow the
 * store's clock.
 */
#include "bench_fixture.h"

#include "dev_server.h"
#include "images.h"
#include "json_views.h"
#include "server_state.h"

using namespace devserver;

namespace {
// Nine family names and eight given names share no common factor, so a pair comes back only after
// 72 people. The running number added in `build` keeps the display names distinct beyond that.
const QStringList kFamily{QStringLiteral("Nguyễn"), QStringLiteral("Trần"),  QStringLiteral("Lê"),
                          QStringLiteral("Phạm"),   QStringLiteral("Hoàng"), QStringLiteral("Vũ"),
                          QStringLiteral("Đặng"),   QStringLiteral("Bùi"),   QStringLiteral("Đỗ")};
const QStringList kGiven{QStringLiteral("Văn Hùng"),  QStringLiteral("Thị Mai"),
                         QStringLiteral("Minh Đức"),  QStringLiteral("Thu Hà"),
                         QStringLiteral("Quốc Dũng"), QStringLiteral("Ngọc Ánh"),
                         QStringLiteral("Hải Yến"),   QStringLiteral("Trung Kiên")};
const QStringList kTeams{QStringLiteral("Dự án"),      QStringLiteral("Phòng Kỹ thuật"),
                         QStringLiteral("Kinh doanh"), QStringLiteral("Hành chính"),
                         QStringLiteral("Kế toán"),    QStringLiteral("Chăm sóc khách hàng")};
const QStringList kPlaces{QStringLiteral("miền Bắc"), QStringLiteral("miền Nam"),
                          QStringLiteral("Đà Nẵng"), QStringLiteral("Hải Phòng"),
                          QStringLiteral("Cần Thơ")};
const QStringList kLines{QStringLiteral("Chào anh, em gửi lại bản kế hoạch tuần này nhé."),
                         QStringLiteral("Chiều nay họp lúc 3 giờ ở phòng lớn."),
                         QStringLiteral("Đã nhận, cảm ơn chị!"),
                         QStringLiteral("Mọi người xem giúp báo cáo tháng trước với ạ.")};

// Leaves the id and the type at their defaults; `build` changes the type for pictures and
// `incoming` sets the id.
Message text(const QString& conversation, const QString& sender, const QString& content,
             const QDateTime& at) {
    Message m;
    m.conversationId = conversation;
    m.senderId = sender;
    m.content = content;
    m.sentAt = at;
    return m;
}
}  // namespace

BenchFixture BenchFixture::build(DevServer& server) {
    ServerState& state = server.state();
    Store& store = state.store;
    BenchFixture f;
    f.lanId = server.userIdOf(QStringLiteral("lan.tran"));
    f.minhId = server.userIdOf(QStringLiteral("minh.le"));
    const QString hungId = server.userIdOf(QStringLiteral("hung.nguyen"));
    const QDateTime now = store.clock().now();

    QList<StoredFile> pictures;
    for (int seed = 1; seed <= 4; ++seed) {
        StoredFile p;
        p.fileName = QStringLiteral("anh-%1.png").arg(seed);
        p.contentType = QStringLiteral("image/png");
        p.data = picturePng(1200, 800, seed);
        p.thumbnail = thumbnailPng(p.data);
        pictures << p;
    }

    // Oldest first, so that the last one made is the newest conversation.
    for (int i = kDirect - 1; i >= 0; --i) {
        User u;
        u.username = QStringLiteral("bench.u%1").arg(i);
        u.displayName = QStringLiteral("%1 %2 %3")
                            .arg(kFamily.at(i % kFamily.size()), kGiven.at(i % kGiven.size()))
                            .arg(i);
        u.department = kTeams.at(i % kTeams.size());
        u.password = QStringLiteral("demo");
        const QString userId = store.addUser(u).id;
        Conversation c;
        c.type = kDirect;
        c.members = {Member(f.lanId), Member(userId)};
        c.createdAt = now.addDays(-40);
        const QString id = store.addConversation(c).id;
        // One minute apart by index: conversation 0 ends at now - 60 s, conversation 499 at now -
        // 30,000 s, well after the creation date 40 days back.
        const QDateTime last = now.addSecs(-60 * (i + 1));
        if (i < kBrowsed) {
            // Messages are 30 s apart and end 30 s before `last`. Conversation 9 thus ends at now
            // - 630 s, still newer than conversation 10 at now - 660 s, which keeps the browsed
            // ones at the top.
            for (int n = 0; n < kBrowsedMessages; ++n) {
                const QString sender = n % 2 ? f.lanId : userId;
                Message m = text(id, sender, kLines.at(n % kLines.size()),
                                 last.addSecs(-30 * (kBrowsedMessages - n)));
                if (n % 4 == 3) {
                    StoredFile p = pictures.at(n % pictures.size());
                    p.id.clear();
                    // The attachment is filled from the stored file, not from `p`, because its
                    // address needs the id that the store holds.
                    const StoredFile& stored = store.addFile(p);
                    m.type = kImage;
                    m.content = QStringLiteral("Hình ảnh");
                    m.attachments = {Attachment{stored.id,
                                                stored.fileName,
                                                stored.contentType,
                                                QStringLiteral("api/files/%1").arg(stored.id),
                                                stored.size,
                                                std::nullopt,
                                                {}}};
                }
                store.appendMessage(m);
            }
        } else {
            store.appendMessage(text(id, userId, kLines.at(i % kLines.size()), last));
        }
        f.directIds.prepend(id);
        if (i < kBrowsed) f.browseIds.prepend(id);
    }

    for (int i = 0; i < kGroups; ++i) {
        Conversation c;
        c.type = kGroup;
        // The divisors follow the list sizes: six teams, then five places after each 6 groups,
        // then a new family name after each 30. Group 37 takes team 1, place 1 and family name 1.
        // Changing the size of a list means changing 6 and 30 too.
        c.name = QStringLiteral("%1 %2 %3 %4")
                     .arg(kTeams.at(i % kTeams.size()), kPlaces.at((i / 6) % kPlaces.size()),
                          kFamily.at((i / 30) % kFamily.size()))
                     .arg(i);
        c.members = {Member(f.minhId, true, true), Member(hungId)};
        c.createdAt = now.addDays(-40);
        const QString id = store.addConversation(c).id;
        store.appendMessage(text(id, hungId, kLines.at(i % kLines.size()), now.addSecs(-i - 1)));
    }
    return f;
}

QJsonObject BenchFixture::incoming(DevServer& server, const QString& conversationId,
                                   const QString& messageId, int n) const {
    ServerState& state = server.state();
    Conversation* c = state.store.conversation(conversationId);
    // The conversation must exist in the store, as the pointer is used unchecked. With two members
    // the loop ends on the one who is not `lanId`; in a larger conversation the last such member
    // would win.
    QString sender;
    for (const QString& id : c->memberIds())
        if (id != lanId) sender = id;
    Message m = text(conversationId, sender, kLines.at(n % kLines.size()),
                     state.store.clock().now().addMSecs(n));
    m.id = messageId;
    return messageJson(state.store, m, lanId, state.baseUrl);
}
