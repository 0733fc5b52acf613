#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "bench_support.h"
#include "figures.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "repositories/message_repository.h"
#include "repositories/message_search_repository.h"
#include "services/local_database.h"
#include "services/message_search_index.h"
#include "services/session.h"
#include "viewmodels/client_core.h"

namespace {
constexpr int kConversations = 1000;  // 200 cached messages each: the cache's own limit
constexpr int kPerConversation = MessageRepository::kKeepPerConversation;
constexpr int kRounds = 5;

const QStringList kPeople{
    QStringLiteral("Lê Văn Minh"),     QStringLiteral("Trần Thị Lan"),
    QStringLiteral("Nguyễn Văn Hùng"), QStringLiteral("Phạm Thu Hà"),
    QStringLiteral("Đặng Quốc Bảo"),   QStringLiteral("Võ Thị Mai"),
    QStringLiteral("Hoàng Anh Tuấn"),  QStringLiteral("Bùi Ngọc Ánh"),
    QStringLiteral("Đỗ Minh Khoa"),    QStringLiteral("Ngô Thanh Tâm"),
    QStringLiteral("Dương Hải Yến"),   QStringLiteral("Lý Gia Huy"),
};
const QStringList kWords{
    QStringLiteral("báo cáo"),   QStringLiteral("hợp đồng"),   QStringLiteral("cuộc họp"),
    QStringLiteral("kế hoạch"),  QStringLiteral("tháng này"),  QStringLiteral("khách hàng"),
    QStringLiteral("dự án"),     QStringLiteral("miền Bắc"),   QStringLiteral("Đà Nẵng"),
    QStringLiteral("gửi lại"),   QStringLiteral("nhé"),        QStringLiteral("chiều nay"),
    QStringLiteral("lúc 3 giờ"), QStringLiteral("phòng lớn"),  QStringLiteral("xem giúp"),
    QStringLiteral("bảng giá"),  QStringLiteral("đã duyệt"),   QStringLiteral("sửa lại"),
    QStringLiteral("ngân sách"), QStringLiteral("quý ba"),     QStringLiteral("tuyển dụng"),
    QStringLiteral("hoá đơn"),   QStringLiteral("thanh toán"), QStringLiteral("kế toán"),
};
const QStringList kFiles{QStringLiteral("Bao_cao_quy_%1.pdf"), QStringLiteral("Hợp đồng %1.docx"),
                         QStringLiteral("bang-gia-%1.xlsx"), QStringLiteral("anh_chup_%1.png")};

MessageDto benchMessage(QRandomGenerator& random, int conversation, int n, const QDateTime& start) {
    MessageDto m;
    m.id = QStringLiteral("bench-search-%1-%2").arg(conversation).arg(n);
    m.conversationId = QStringLiteral("bench-search-conversation-%1").arg(conversation);
    const int person = int(random.bounded(kPeople.size()));
    m.senderId = QStringLiteral("bench-user-%1").arg(person);
    m.senderName = kPeople.at(person);
    QStringList words;
    const int count = 4 + int(random.bounded(8));
    for (int i = 0; i < count; ++i) words << kWords.at(int(random.bounded(kWords.size())));
    m.content = words.join(u' ');
    if (random.bounded(10) == 0) {
        m.type = MessageType::File;
        AttachmentDto a;
        a.id = m.id + QStringLiteral("-file");
        a.fileName = kFiles.at(int(random.bounded(kFiles.size()))).arg(n);
        m.attachments = {a};
    }
    // Spread over about a year, interleaved across conversations.
    m.sentAt = start.addSecs(qint64(n) * kConversations * 150 + conversation * 150);
    return m;
}

// A plain scan of the same table for the same words: case folded for ASCII only, no accents.
QCoro::Task<QList<SqlRow>> likeScan(LocalDatabase::Handle db, QStringList words) {
    QString sql = QStringLiteral("select json from messages where ");
    QVariantList args;
    for (const QString& w : words) {
        if (!args.isEmpty()) sql += QStringLiteral(" and ");
        sql += QStringLiteral("json like ?");
        args << u'%' + w + u'%';
    }
    sql += QStringLiteral(" order by sentAt desc limit 200");
    co_return co_await db->select(sql, args);
}
}  // namespace

Figure globalSearch() {
    QTemporaryDir folder;
    MemorySecureStore secure;
    MemoryPreferences preferences;
    ClientCore core(
        ClientCoreConfig{QUrl(QStringLiteral("http://127.0.0.1:9/")), true, folder.path()}, secure,
        preferences);
    core.session().setIdentity(QStringLiteral("bench-user-0"), kPeople.first(), {});
    MessageRepository& repository = core.messages();
    LocalDatabase::Handle db = bench::await(core.database().current());

    // 200,000 messages through the repository, as history pages and hub events write them.
    QRandomGenerator random(20270101);
    const QDateTime start = QDateTime::currentDateTime().addYears(-1);
    for (int c = 0; c < kConversations; c += 10) {
        QList<MessageDto> batch;
        for (int k = c; k < c + 10; ++k)
            for (int n = 0; n < kPerConversation; ++n) batch << benchMessage(random, k, n, start);
        repository.save(batch);
        bench::await(repository.flush());
    }
    const qint64 cached = bench::await(db->select(QStringLiteral("select count(*) from messages")))
                              .first()
                              .value(0)
                              .toLongLong();

    // Typed as people type them: mostly without accents, some with, names, file names.
    const QStringList queries{
        QStringLiteral("bao cao"),
        QStringLiteral("hop dong"),
        QStringLiteral("minh"),
        QStringLiteral("Đà Nẵng"),
        QStringLiteral("ke hoach thang"),
        QStringLiteral("pdf"),
        QStringLiteral("lịch họp"),
        QStringLiteral("du an mien bac"),
        QStringLiteral("thanh toan hoa don"),
        QStringLiteral("bang gia xlsx"),
        QStringLiteral("tuan"),
        QStringLiteral("ngan sach quy"),
    };
    MessageSearchRepository search(core.database(), repository);
    QList<double> ours;
    QList<double> plain;
    qsizetype hits = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const QString& q : queries) {
            MessageSearchQuery query;
            query.text = q;
            QElapsedTimer t;
            t.start();
            const QList<MessageDto> found = bench::await(search.search(query));
            ours << t.nsecsElapsed() / 1e6;
            hits += found.size();
        }
        // One person's files, the filter of "that file Minh sent".
        MessageSearchQuery files;
        files.senderId = QStringLiteral("bench-user-0");
        files.filesOnly = true;
        QElapsedTimer t;
        t.start();
        hits += bench::await(search.search(files)).size();
        ours << t.nsecsElapsed() / 1e6;
        for (const QString& q : queries) {
            const QStringList words = q.split(u' ', Qt::SkipEmptyParts);
            QElapsedTimer p;
            p.start();
            hits += bench::await(likeScan(db, words)).size();
            plain << p.nsecsElapsed() / 1e6;
        }
        QElapsedTimer p;
        p.start();
        const QStringList fileWords{QStringLiteral("\"senderId\":\"bench-user-0\""),
                                    QStringLiteral("\"fileName\"")};
        hits += bench::await(likeScan(db, fileWords)).size();
        plain << p.nsecsElapsed() / 1e6;
    }

    Figure f;
    f.name = QStringLiteral("global_search");
    f.value = bench::percentile(ours, 0.95);
    f.unit = QStringLiteral("ms");
    f.floor = bench::percentile(plain, 0.95);
    f.ratio = f.value / f.floor;
    f.aim = QStringLiteral("< 30 ms (p95 query)");
    f.met = f.value < 30 && cached >= qint64(kConversations) * kPerConversation;
    f.note = QStringLiteral("%1 cached messages, %2 queries, p50 %3 ms vs %4 ms")
                 .arg(cached)
                 .arg(ours.size())
                 .arg(bench::percentile(ours, 0.5), 0, 'f', 1)
                 .arg(bench::percentile(plain, 0.5), 0, 'f', 1);
    (void)hits;
    return f;
}
