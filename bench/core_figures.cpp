#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "bench_support.h"
#include "dev_server.h"
#include "figures.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "repositories/message_repository.h"
#include "services/auth_service.h"
#include "services/local_database.h"
#include "services/message_search_index.h"
#include "services/session.h"
#include "services/signalr/hub_frame_reader.h"
#include "services/signalr/hub_message.h"
#include "services/signalr_service.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/client_core.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/view_model_registry.h"

namespace {
constexpr int kIntake = 20000;
constexpr int kBatches = 30;
constexpr int kBatchSize = 200;

struct Core {
    QTemporaryDir folder;
    MemorySecureStore secure;
    MemoryPreferences preferences;
    ClientCore core;
    explicit Core(const QUrl& url)
        : core(ClientCoreConfig{url, true, folder.path()}, secure, preferences) {}
};

std::unique_ptr<Core> signedIn(devserver::DevServer& server, const QString& username) {
    auto c = std::make_unique<Core>(server.url());
    if (!bench::await(c->core.auth().login(username, QStringLiteral("demo"))).ok)
        qFatal("bench: sign-in failed");
    bench::await(c->core.hub().connectHub());
    return c;
}

double secondsSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e9;
}

const QString kUpsert = QStringLiteral(
    "insert or replace into messages (id, conversationId, sentAt, json) values (?, ?, ?, ?)");
const QString kPrune = QStringLiteral(
    "delete from messages where conversationId = ?1 and sentAt < (select sentAt from messages "
    "where conversationId = ?1 order by sentAt desc limit 1 offset ?2)");
}  // namespace

Figure hubIntake(devserver::DevServer& server, const BenchFixture& fixture) {
    auto lan = signedIn(server, QStringLiteral("lan.tran"));
    ConversationListVM* list = lan->core.conversationList();
    list->reload(false);
    bench::waitUntil([&] { return list->isLoadedFromServer() && !list->isLoading(); });
    const QString openId = fixture.browseIds.first();
    auto* chat = lan->core.viewModels().acquire<ChatVM>(openId);
    bench::waitUntil([&] { return !chat->isLoading(); });

    // Spread over ten conversations, one of them open.
    QList<QJsonObject> payloads;
    QHash<QString, QString> lastOf;
    for (int n = 0; n < kIntake; ++n) {
        const QString conversation = fixture.browseIds.at(n % fixture.browseIds.size());
        const QString id = QStringLiteral("bench-intake-%1").arg(n);
        payloads << fixture.incoming(server, conversation, id, n);
        lastOf.insert(conversation, id);
    }
    auto applied = [&] {
        for (auto it = lastOf.cbegin(); it != lastOf.cend(); ++it) {
            const auto c = list->find(it.key());
            if (!c || !c->lastMessage || c->lastMessage->id != it.value()) return false;
        }
        const QList<MessageDto>& shown = chat->state().messages;
        return !shown.isEmpty() && shown.last().id == lastOf.value(openId);
    };

    QElapsedTimer timer;
    timer.start();
    for (const QJsonObject& p : std::as_const(payloads))
        server.pushEvent(fixture.lanId, QStringLiteral("ReceiveMessage"), QJsonArray{p});
    const bool done = bench::waitUntil(applied, 120000);
    bench::await(lan->core.messages().flush());
    const double seconds = secondsSince(timer);

    // The floor: the same records, only split and decoded.
    QList<QByteArray> frames;
    for (const QJsonObject& p : std::as_const(payloads))
        frames << hub_wire::invocation({}, QStringLiteral("ReceiveMessage"), QJsonArray{p});
    QElapsedTimer floorTimer;
    floorTimer.start();
    HubFrameReader reader;
    qsizetype decoded = 0;
    for (const QByteArray& frame : std::as_const(frames)) {
        for (const QByteArray& record : reader.feed(frame)) {
            const auto message = HubMessage::parse(record);
            if (message && !MessageDto::fromJson(message->arguments.at(0).toObject()).id.isEmpty())
                ++decoded;
        }
    }
    const double floorSeconds = secondsSince(floorTimer);
    lan->core.viewModels().release<ChatVM>(openId);
    bench::await(lan->core.hub().disconnectHub());

    Figure f;
    f.name = QStringLiteral("hub_intake");
    f.value = kIntake / seconds;
    f.unit = QStringLiteral("msg/s");
    f.floor = decoded / floorSeconds;
    f.ratio = f.floor / f.value;
    f.aim = QStringLiteral(">= 10000 msg/s");
    f.met = done && f.value >= 10000;
    if (!done) f.note = QStringLiteral("not all applied in time");
    return f;
}

Figure cacheWrite(const BenchFixture& fixture) {
    QTemporaryDir folder;
    MemorySecureStore secure;
    MemoryPreferences preferences;
    ClientCore core(
        ClientCoreConfig{QUrl(QStringLiteral("http://127.0.0.1:9/")), true, folder.path()}, secure,
        preferences);
    core.session().setIdentity(fixture.lanId, QStringLiteral("Trần Thị Lan"), {});
    MessageRepository& repository = core.messages();

    QList<QList<MessageDto>> batches;
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int b = 0; b < kBatches; ++b) {
        QList<MessageDto> batch;
        for (int i = 0; i < kBatchSize; ++i) {
            const int n = b * kBatchSize + i;
            MessageDto m;
            m.id = QStringLiteral("bench-cache-%1").arg(n);
            m.conversationId = QStringLiteral("bench-cache-conversation");
            m.senderId = fixture.lanId;
            m.senderName = QStringLiteral("Trần Thị Lan");
            m.content =
                QStringLiteral("Tin nhắn số %1: chiều nay họp lúc 3 giờ ở phòng lớn nhé.").arg(n);
            m.sentAt = start.addSecs(n);
            batch << m;
        }
        batches << batch;
    }

    // Opening (key, schema) is not part of a write.
    bench::await(core.database().current());
    QList<double> encrypted;
    for (const QList<MessageDto>& batch : std::as_const(batches)) {
        QElapsedTimer t;
        t.start();
        repository.save(batch);
        bench::await(repository.flush());
        encrypted << t.nsecsElapsed() / 1e6;
    }

    // The same statements and transaction on a file without encryption.
    const QStringList setup{QStringLiteral("pragma journal_mode = wal")};
    auto plain =
        bench::await(SqliteDatabase::open(folder.filePath(QStringLiteral("plain.db")), setup));
    bench::await(plain->run<void>([](SqlConnection& c) {
        c.exec(
            QStringLiteral("create table messages (id text not null primary key, conversationId "
                           "text not null, sentAt integer not null, json text not null)"));
        c.exec(
            QStringLiteral("create index IX_messages_conversationId_sentAt on messages "
                           "(conversationId, sentAt)"));
        // The same search index, kept by the same triggers.
        message_search_index::install(c);
    }));
    QList<double> unencrypted;
    for (const QList<MessageDto>& batch : std::as_const(batches)) {
        QElapsedTimer t;
        t.start();
        QList<QVariantList> rows;
        for (const MessageDto& m : batch)
            rows.append(
                {m.id, m.conversationId, MessageRepository::sentAtMicros(m.sentAt),
                 QString::fromUtf8(QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact))});
        const QString conversation = batch.first().conversationId;
        bench::await(plain->run<void>([rows, conversation](SqlConnection& c) {
            c.transaction([&] {
                for (const QVariantList& row : rows) c.exec(kUpsert, row);
                c.exec(kPrune, {conversation, MessageRepository::kKeepPerConversation - 1});
            });
        }));
        unencrypted << t.nsecsElapsed() / 1e6;
    }
    bench::await(plain->close());

    Figure f;
    f.name = QStringLiteral("cache_write");
    f.value = bench::percentile(encrypted, 0.5);
    f.unit = QStringLiteral("ms/batch");
    f.floor = bench::percentile(unencrypted, 0.5);
    f.ratio = f.value / f.floor;
    f.aim = QStringLiteral("ratio <= 1.5");
    f.met = f.ratio <= 1.5;
    return f;
}

Figure listSearch(devserver::DevServer& server) {
    auto minh = signedIn(server, QStringLiteral("minh.le"));
    ConversationListVM* list = minh->core.conversationList();
    list->reload(false);
    bench::waitUntil([&] { return list->isLoadedFromServer() && !list->isLoading(); }, 60000);
    const QList<ConversationDto> all = list->state().conversations;
    QStringList names;
    for (const ConversationDto& c : all) names << c.name;

    // What a user types, one keystroke at a time, then clears.
    QStringList keystrokes;
    for (const QString& query : {QStringLiteral("du an mien bac"), QStringLiteral("Nguyễn 12"),
                                 QStringLiteral("kế toán đà nẵng")}) {
        for (int i = 1; i <= query.size(); ++i) keystrokes << query.left(i);
        keystrokes << QString();
    }
    QList<double> ours;
    QList<double> plain;
    qsizetype sink = 0;
    for (int round = 0; round < 3; ++round) {
        for (const QString& k : std::as_const(keystrokes)) {
            QElapsedTimer t;
            t.start();
            list->search(k);
            ours << t.nsecsElapsed() / 1e6;
        }
        for (const QString& k : std::as_const(keystrokes)) {
            QElapsedTimer t;
            t.start();
            QList<int> hits;
            for (int i = 0; i < names.size(); ++i)
                if (names.at(i).contains(k, Qt::CaseInsensitive)) hits << i;
            sink += hits.size();
            plain << t.nsecsElapsed() / 1e6;
        }
    }
    bench::await(minh->core.hub().disconnectHub());

    Figure f;
    f.name = QStringLiteral("list_search");
    f.value = bench::percentile(ours, 0.95);
    f.unit = QStringLiteral("ms/key");
    f.floor = bench::percentile(plain, 0.95);
    f.ratio = f.value / f.floor;
    f.aim = QStringLiteral("< 5 ms (p95 keystroke)");
    f.met = f.value < 5 && all.size() >= BenchFixture::kGroups;
    f.note = QStringLiteral("%1 conversations, %2 keystrokes").arg(all.size()).arg(ours.size());
    (void)sink;
    return f;
}
