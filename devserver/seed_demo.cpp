// The demo company: departments, staff, conversations and a few days of history. Everything
// is deterministic except the times, which are laid out over the days before the start.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <deque>

#include "images.h"
#include "seed_content.h"
#include "server_state.h"

namespace devserver {

namespace {

// Collects a conversation's messages, then lays them out in time and stores them.
class History {
public:
    History(ServerState& state, Conversation& c, QRandomGenerator& random)
        : state_(state), c_(c), random_(random) {}

    Message& text(const QString& sender, const QString& content, const QString& replyTo = {}) {
        Message m;
        m.id = state_.store.newId(QStringLiteral("m"));
        m.conversationId = c_.id;
        m.senderId = sender;
        m.content = content;
        m.replyToMessageId = replyTo;
        pending_.push_back(m);
        return pending_.back();
    }
    Message& system(const QString& actor, const QString& content) {
        Message& m = text(actor, content);
        m.type = kSystem;
        return m;
    }
    Message& files(const QString& sender, const QList<Attachment>& attachments,
                   const QString& caption = {}) {
        bool images = true;
        for (const Attachment& a : attachments)
            images = images && a.contentType.startsWith("image/");
        Message& m =
            text(sender, attachments.size() > 1 ? QStringLiteral("%1 tệp").arg(attachments.size())
                         : images               ? QStringLiteral("Hình ảnh")
                                                : attachments.first().fileName);
        m.type = images ? kImage : kFile;
        m.attachments = attachments;
        if (!caption.isEmpty())
            m.payload = QString::fromUtf8(
                QJsonDocument(QJsonObject{{"caption", caption}}).toJson(QJsonDocument::Compact));
        return m;
    }
    Message& contact(const QString& sender, const User& card) {
        Message& m = text(sender, QStringLiteral("Danh thiếp: ") + card.displayName);
        m.type = kContact;
        m.payload = QString::fromUtf8(
            QJsonDocument(QJsonObject{{"userId", card.id},
                                      {"displayName", card.displayName},
                                      {"avatarUrl",
                                       state_.baseUrl +
                                           QStringLiteral("api/users/%1/avatar?v=1").arg(card.id)},
                                      {"department", card.department}})
                .toJson(QJsonDocument::Compact));
        return m;
    }
    Message& location(const QString& sender, double lat, double lon, const QString& address) {
        Message& m = text(sender, QStringLiteral("Đã chia sẻ vị trí"));
        m.type = kLocation;
        m.payload = QString::fromUtf8(
            QJsonDocument(QJsonObject{{"latitude", lat}, {"longitude", lon}, {"address", address}})
                .toJson(QJsonDocument::Compact));
        return m;
    }
    Message& poll(const QString& sender, const QString& question, const QStringList& options,
                  bool multiple) {
        Message& m = text(sender, question);
        m.type = kPoll;
        Poll p;
        p.question = question;
        p.allowMultiple = multiple;
        for (const QString& o : options)
            p.options.append(PollOption{state_.store.newId(QStringLiteral("opt")), o, {}});
        m.poll = p;
        return m;
    }
    void chatter(const QStringList& speakers, int count) {
        for (int i = 0; i < count; ++i) {
            const QString who = speakers.at(random_.bounded(int(speakers.size())));
            const QStringList& pool = chatLines();
            Message& m = text(who, pool.at(random_.bounded(int(pool.size()))));
            if (i > 2 && random_.bounded(9) == 0)
                m.replyToMessageId = pending_[pending_.size() - 3].id;
            if (random_.bounded(6) == 0) react(m, speakers, 1 + random_.bounded(3));
        }
    }
    void react(Message& m, const QStringList& people, int count) {
        static const QStringList emojis = {QStringLiteral("👍"), QStringLiteral("❤️"),
                                           QStringLiteral("😂"), QStringLiteral("😮"),
                                           QStringLiteral("🎉")};
        for (int i = 0; i < count && i < people.size(); ++i) {
            const QString who =
                people.at((i + random_.bounded(int(people.size()))) % people.size());
            if (who == m.senderId) continue;
            if (std::none_of(m.reactions.cbegin(), m.reactions.cend(),
                             [&](const Reaction& r) { return r.userId == who; }))
                m.reactions.append(Reaction{who, emojis.at(random_.bounded(int(emojis.size())))});
        }
    }
    void pin(Message& m, const QString& by) {
        m.pinnedBy = by;
        pins_ << m.id;
    }
    void edit(Message& m, const QString& earlier) { edits_.insert(m.id, earlier); }

    // Spreads the messages from `from` to `to`, in order, and stores them.
    void store(const QDateTime& from, const QDateTime& to) {
        const qint64 span = from.msecsTo(to);
        const qint64 n = qint64(pending_.size());
        for (qint64 i = 0; i < n; ++i) {
            Message m = pending_[size_t(i)];
            const qint64 slot = n > 1 ? span * i / (n - 1) : 0;
            // Jitter stays within half a slot, and the last message lands exactly on `to`.
            const qint64 jitter =
                n > 1 && i < n - 1 ? random_.bounded(qMax<qint64>(1, span / n / 2)) : 0;
            m.sentAt = from.addMSecs(slot + jitter);
            if (edits_.contains(m.id)) {
                m.edits.append(Edit{edits_.value(m.id), m.sentAt});
                m.isEdited = true;
                m.editedAt = m.sentAt.addSecs(120);
            }
            if (pins_.contains(m.id)) m.pinnedAt = m.sentAt.addSecs(600);
            state_.store.appendMessage(std::move(m));
        }
        pending_.clear();
    }

private:
    ServerState& state_;
    Conversation& c_;
    QRandomGenerator& random_;
    std::deque<Message> pending_;  // references stay valid while it grows
    QStringList pins_;
    QHash<QString, QString> edits_;
};

Attachment storePicture(ServerState& state, const QString& name, int seed) {
    StoredFile f;
    f.fileName = name;
    f.contentType = QStringLiteral("image/png");
    // Drawing is the slow part of seeding; servers started again in one process share it.
    static QHash<int, QPair<QByteArray, QByteArray>> drawn;
    if (!drawn.contains(seed)) {
        const QByteArray picture = picturePng(1200, 800, seed);
        drawn.insert(seed, {picture, thumbnailPng(picture)});
    }
    f.data = drawn.value(seed).first;
    f.thumbnail = drawn.value(seed).second;
    const StoredFile& stored = state.store.addFile(std::move(f));
    return Attachment{stored.id,
                      stored.fileName,
                      stored.contentType,
                      QStringLiteral("api/files/%1").arg(stored.id),
                      stored.size,
                      std::nullopt,
                      {}};
}

Attachment storeDocument(ServerState& state, const QString& name, const QString& type,
                         const QByteArray& data) {
    StoredFile f;
    f.fileName = name;
    f.contentType = type;
    f.data = data;
    const StoredFile& stored = state.store.addFile(std::move(f));
    return Attachment{stored.id,
                      stored.fileName,
                      stored.contentType,
                      QStringLiteral("api/files/%1").arg(stored.id),
                      stored.size,
                      std::nullopt,
                      {}};
}

Member member(const QString& id, bool admin = false, bool founder = false) {
    return Member(id, admin, founder);
}

// Everyone has read up to the end except `readerBehind`, who leaves the last `unread` unread.
void settleReceipts(ServerState& state, Conversation& c, const QString& readerBehind, int unread) {
    const std::deque<Message>& list = state.store.messages(c.id);
    if (list.empty()) return;
    for (Member& m : c.members) {
        qsizetype readIndex = qsizetype(list.size()) - 1;
        if (m.userId == readerBehind) {
            // Count back `unread` messages from others.
            int skipped = 0;
            while (readIndex >= 0 && skipped < unread) {
                const Message& msg = list[size_t(readIndex)];
                if (msg.senderId != m.userId && msg.type != kSystem) ++skipped;
                --readIndex;
            }
        }
        if (readIndex >= 0) m.lastReadAt = list[size_t(readIndex)].sentAt;
        m.lastDeliveredAt = list.back().sentAt;
    }
}

}  // namespace

void seedDemo(ServerState& state) {
    Store& store = state.store;
    QRandomGenerator random(20261010);
    store.deleteTimeLimitMinutes = 60;
    store.selectionLimit = 20;
    store.sourceTypes = {{QStringLiteral("DA"), QStringLiteral("Dự án")},
                         {QStringLiteral("HD"), QStringLiteral("Hợp đồng")},
                         {QStringLiteral("KH"), QStringLiteral("Khách hàng")}};

    QHash<QString, QString> id;  // user name → id
    for (const StaffEntry& s : demoStaff()) {
        User u;
        u.username = s.username;
        u.displayName = s.displayName;
        u.department = s.department;
        u.division = s.division;
        u.email = s.email.isNull() ? s.username + QStringLiteral("@korvi.vn") : s.email;
        u.password = state.options.demoPassword;
        id.insert(s.username, store.addUser(u).id);
    }
    auto uid = [&](const char* name) { return id.value(QLatin1String(name)); };
    auto ids = [&](std::initializer_list<const char*> names) {
        QStringList out;
        for (const char* n : names) out << uid(n);
        return out;
    };
    const QString lan = uid("lan.tran"), minh = uid("minh.le"), hung = uid("hung.nguyen");
    const QDateTime now = state.clock.now();
    const QDateTime start = now.addDays(-6);
    const QDateTime recent = now.addSecs(-15 * 60);

    // lan.tran and minh.le: every kind of message.
    {
        Conversation direct;
        direct.type = kDirect;
        direct.members = {member(lan), member(minh)};
        direct.createdAt = start.addDays(-30);
        Conversation& c = store.addConversation(direct);
        History h(state, c, random);
        h.text(minh,
               QStringLiteral(
                   "Chào Lan, sáng nay em có rảnh không? Anh cần trao đổi về bản build mới."));
        Message& q = h.text(lan, QStringLiteral("Dạ em rảnh từ 10 giờ ạ. Anh muốn bàn phần nào?"));
        h.text(minh, QStringLiteral("Phần đồng bộ tin nhắn khi mất mạng."), q.id);
        h.chatter({lan, minh}, 12);
        Message& plan =
            h.text(minh, QStringLiteral("Lịch phát hành: thứ Sáu tuần này, 17h chốt bản."));
        h.pin(plan, lan);
        h.react(plan, {lan}, 1);
        h.files(lan, {storePicture(state, QStringLiteral("man-hinh-loi.png"), 1)},
                QStringLiteral("Lỗi hiển thị ở màn hình danh bạ"));
        h.text(minh, QStringLiteral("Anh thấy rồi, để anh xem."));
        h.files(minh, {storeDocument(state, QStringLiteral("Kế hoạch kiểm thử quý 4.pdf"),
                                     QStringLiteral("application/pdf"), samplePdf())});
        Message& edited =
            h.text(lan, QStringLiteral("Em đã sửa xong lỗi đồng bộ, anh xem giúp em nhé."));
        h.edit(edited, QStringLiteral("Em đã sửa xong lỗi đồng bo"));
        Message& gone = h.text(minh, QStringLiteral("Tin nhắn này sẽ bị xoá"));
        gone.isDeleted = true;
        h.contact(minh, *store.user(uid("duc.dang")));
        h.text(minh, QStringLiteral("Em liên hệ anh Đức bên hạ tầng để xin quyền máy chủ nhé."));
        h.location(lan, 21.02851, 105.80482, QStringLiteral("Tòa nhà Korvi, 12 Láng Hạ, Hà Nội"));
        h.chatter({lan, minh}, 40);
        h.text(minh, QStringLiteral("Chiều nay họp lúc 3 giờ nhé em."));
        h.text(minh, QStringLiteral("Nhớ mang theo bản kế hoạch."));
        h.store(start, recent);
        settleReceipts(state, c, lan, 2);
    }

    // The team group: pinned for its members, an album, a poll and pinned messages.
    {
        Conversation group;
        group.name = QStringLiteral("Nhóm Phát triển ứng dụng");
        group.members = {member(lan, true, true), member(minh, true),    member(uid("tuan.hoang")),
                         member(uid("huong.vu")), member(uid("tam.ha")), member(uid("anh.nguyen")),
                         member(uid("hieu.tran"))};
        group.members[0].isPinned = true;
        group.members[1].isPinned = true;
        group.createdAt = start.addDays(-60);
        Conversation& c = store.addConversation(group);
        const QStringList people = c.memberIds();
        History h(state, c, random);
        h.system(lan, QStringLiteral("đã tạo nhóm"));
        Message& rules =
            h.text(lan, QStringLiteral("Quy trình phát hành: tạo nhánh release, chạy kiểm thử, "
                                       "duyệt mã, rồi mới gộp vào nhánh chính."));
        h.pin(rules, lan);
        h.chatter(people, 30);
        h.files(uid("huong.vu"),
                {storePicture(state, QStringLiteral("thiet-ke-1.png"), 2),
                 storePicture(state, QStringLiteral("thiet-ke-2.png"), 3),
                 storePicture(state, QStringLiteral("thiet-ke-3.png"), 4)},
                QStringLiteral("Bản thiết kế mới cho màn hình chat"));
        h.chatter(people, 25);
        Message& poll = h.poll(lan, QStringLiteral("Chọn ngày liên hoan cuối năm?"),
                               {QStringLiteral("Thứ Sáu 18/12"), QStringLiteral("Thứ Bảy 19/12"),
                                QStringLiteral("Chủ Nhật 20/12")},
                               false);
        poll.poll->options[0].voterIds = {minh, uid("tuan.hoang"), uid("tam.ha")};
        poll.poll->options[1].voterIds = {uid("huong.vu")};
        Message& multi =
            h.poll(minh, QStringLiteral("Tuần sau ai trực hệ thống?"),
                   {QStringLiteral("Sáng"), QStringLiteral("Chiều"), QStringLiteral("Tối")}, true);
        multi.poll->options[0].voterIds = {uid("anh.nguyen")};
        multi.poll->options[2].voterIds = {uid("anh.nguyen"), uid("hieu.tran")};
        h.chatter(people, 30);
        h.files(uid("tam.ha"),
                {storeDocument(state, QStringLiteral("Biên bản họp sprint 42.txt"),
                               QStringLiteral("text/plain"), meetingNotes().toUtf8())});
        Message& done = h.text(minh, QStringLiteral("Bản 26.10 đã lên môi trường thử nghiệm."));
        h.pin(done, minh);
        h.react(done, people, 5);
        h.chatter(people, 25);
        h.store(start, recent.addSecs(-300));
        settleReceipts(state, c, lan, 5);
    }

    // Company announcements: closed by its founder, muted by lan.tran.
    {
        Conversation group;
        group.name = QStringLiteral("Thông báo công ty");
        for (const User& u : store.users())
            group.members.append(member(u.id, u.id == uid("mai.pham"), u.id == hung));
        group.member(lan)->muteEndsAt = now.addYears(10);
        group.isLocked = true;
        group.createdAt = start.addDays(-200);
        Conversation& c = store.addConversation(group);
        History h(state, c, random);
        for (const QString& line : announcements())
            h.text(random.bounded(3) == 0 ? uid("yen.ho")
                   : random.bounded(2)    ? hung
                                          : uid("mai.pham"),
                   line);
        h.system(hung, QStringLiteral("đã đóng nhóm"));
        h.store(start, now.addDays(-1));
        settleReceipts(state, c, lan, 3);
    }

    // A project discussion group that belongs to a source record.
    {
        Conversation group;
        group.name = QStringLiteral("Dự án Korvi ERP");
        group.sourceType = QStringLiteral("DA");
        group.sourceCode = QStringLiteral("DA-2026-001");
        group.members = {member(hung, true, true),
                         member(lan),
                         member(minh),
                         member(uid("linh.ngo"), true),
                         member(uid("bao.lam")),
                         member(uid("duc.dang"))};
        Conversation& c = store.addConversation(group);
        History h(state, c, random);
        h.system(hung, QStringLiteral("đã tạo nhóm"));
        h.chatter(c.memberIds(), 55);
        h.files(uid("bao.lam"), {storeDocument(state, QStringLiteral("Ngân sách dự án.csv"),
                                               QStringLiteral("text/csv"), budgetCsv().toUtf8())});
        h.store(start.addDays(1), now.addSecs(-3 * 3600));
        settleReceipts(state, c, lan, 0);
    }

    // A contract group lan.tran is not in: joinable with type HD and code HD-2026-015.
    {
        Conversation group;
        group.name = QStringLiteral("Hợp đồng HD-2026-015");
        group.sourceType = QStringLiteral("HD");
        group.sourceCode = QStringLiteral("HD-2026-015");
        group.members = {member(uid("son.phan"), true, true), member(uid("trang.truong")),
                         member(uid("bao.lam"))};
        Conversation& c = store.addConversation(group);
        History h(state, c, random);
        h.system(uid("son.phan"), QStringLiteral("đã tạo nhóm"));
        h.chatter(c.memberIds(), 15);
        h.store(start.addDays(2), now.addDays(-1));
        settleReceipts(state, c, {}, 0);
    }

    // Teams that lan.tran is not part of, for the other demo users.
    const QList<QPair<QString, QStringList>> teams = {
        {QStringLiteral("Hạ tầng & Vận hành"), ids({"duc.dang", "thao.bui", "nam.do", "minh.le"})},
        {QStringLiteral("Kinh doanh miền Bắc"),
         ids({"linh.ngo", "quang.duong", "ha.ly", "hung.nguyen"})},
        {QStringLiteral("Kế toán - Tài chính"),
         ids({"bao.lam", "hoa.to", "thanh.chu", "vy.luong", "dung.ta"})},
    };
    for (const auto& team : teams) {
        Conversation group;
        group.name = team.first;
        for (const QString& m : team.second)
            group.members.append(member(m, m == team.second.first(), m == team.second.first()));
        Conversation& c = store.addConversation(group);
        History h(state, c, random);
        h.system(team.second.first(), QStringLiteral("đã tạo nhóm"));
        h.chatter(team.second, 28);
        h.store(start, now.addSecs(-2 * 3600));
        settleReceipts(state, c, {}, 0);
    }

    // A few more direct conversations.
    const QList<QPair<QString, QString>> pairs = {
        {lan, hung}, {lan, uid("yen.ho")}, {lan, uid("huong.vu")}, {minh, uid("duc.dang")}};
    for (const auto& pair : pairs) {
        Conversation direct;
        direct.type = kDirect;
        direct.members = {member(pair.first), member(pair.second)};
        Conversation& c = store.addConversation(direct);
        History h(state, c, random);
        h.chatter({pair.first, pair.second}, 8 + random.bounded(8));
        h.store(start.addDays(random.bounded(3)), now.addSecs(-random.bounded(20, 40) * 3600));
        settleReceipts(state, c, pair.first, pair.second == hung ? 1 : 0);
    }
    seedStorageDemo(state, lan);
}

}  // namespace devserver
