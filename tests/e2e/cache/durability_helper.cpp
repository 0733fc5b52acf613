// A client that keeps writing cached messages, queuing outbox items and saving drafts until it
// is killed. It prints its progress, so the killer can pick moments by what the client is doing
// rather than by the clock:
//   started           the process runs, before sign-in
//   signed-in         signed in; the cache is being opened
//   hub               the hub is connected; writing begins
//   sent <clientId>   an outbox item the server accepted
// and each thing it has made durable:
//   cached <ids>      the message ids found in the cache at start (comma separated)
//   written <id>      a message written to the cache
//   queued <clientId> an outbox item stored
//   draft <text>      the draft stored for the conversation
// With "drain" it instead sends what the outbox holds, prints "drained" and ends.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <cstdio>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "repositories/message_repository.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/local_database.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "viewmodels/drafts_vm.h"
#include "viewmodels/outbox_vm.h"

namespace {
// Secrets in a file of this test's folder (the operating system's store is not wanted here).
class FileSecureStore final : public SecureStore {
public:
    explicit FileSecureStore(QString path) : m_settings(path, QSettings::IniFormat) {}
    QCoro::Task<std::optional<QString>> read(QString key) override {
        const QVariant v = m_settings.value(key);
        co_return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
    QCoro::Task<bool> write(QString key, QString value) override {
        m_settings.setValue(key, value);
        m_settings.sync();
        co_return m_settings.status() == QSettings::NoError;
    }
    QCoro::Task<bool> remove(QString key) override {
        m_settings.remove(key);
        m_settings.sync();
        co_return true;
    }

private:
    QSettings m_settings;
};

void say(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

struct Client {
    QString dir;
    QUrl url;
    QString conversationId;
    QString run;
    FileSecureStore secure{dir + "/secrets.ini"};
    SettingsPreferences prefs{dir + "/prefs.ini"};
    AppSession session{secure, prefs};
    ApiService api{ApiService::Options{url, HttpTimeouts{}, true}, session};
    AuthService auth{api, session};
    SignalRService hub{
        url, SignalRService::sessionTokenSupplier(&session, [this] { return api.refreshToken(); })};
    LocalDatabase database{session, secure, dir};
    MessageRepository messages{api, database, session, &hub};
    std::unique_ptr<OutboxVM> outbox{};
    std::unique_ptr<DraftsVM> drafts{};

    QCoro::Task<bool> start(QString username) {
        hub.setAllowPlainToLoopback(true);
        const QString password = QStringLiteral("demo");
        const SignInResult signedIn = co_await auth.login(username, password);
        if (!signedIn.ok) co_return false;
        say(QStringLiteral("signed-in"));
        LocalDatabase::Handle db = co_await database.current();
        if (!db) co_return false;
        const QString sql = QStringLiteral("select id from messages order by id");
        const QVariantList args;
        const QList<SqlRow> rows = co_await db->select(sql, args);
        QStringList ids;
        for (const SqlRow& row : rows) ids << row.value(0).toString();
        say(QStringLiteral("cached ") + ids.join(u','));
        drafts = std::make_unique<DraftsVM>(session.userId(), prefs);
        drafts->load();
        say(QStringLiteral("loaded-draft ") + drafts->draft(conversationId));
        outbox = std::make_unique<OutboxVM>(session, prefs, hub);
        QObject::connect(outbox.get(), &OutboxVM::itemsChanged, outbox.get(),
                         [this] { reportSent(); });
        reportSent();
        co_await hub.connectHub();
        say(QStringLiteral("hub"));
        co_return true;
    }

    // Items that left the outbox unfailed were accepted by the server.
    QSet<QString> pending{};
    void reportSent() {
        QSet<QString> now;
        for (const OutboxItem& i : outbox->items()) now.insert(i.clientId);
        for (const QString& id : std::as_const(pending))
            if (!now.contains(id)) say(QStringLiteral("sent ") + id);
        pending = now;
    }

    QCoro::Task<void> work() {
        for (int i = 0;; ++i) {
            const QString tag = run + u'-' + QString::number(i);
            OutboxItem item;
            item.clientId = newClientId();
            item.conversationId = conversationId;
            item.content = QStringLiteral("bền ") + tag;
            item.createdAt = QDateTime::currentDateTime();
            outbox->enqueue(item);
            say(QStringLiteral("queued ") + item.clientId);

            MessageDto m;
            m.id = QStringLiteral("m") + tag;
            m.conversationId = QStringLiteral("durable-") + run;
            m.content = QStringLiteral("nội dung ") + tag;
            m.sentAt = QDateTime::currentDateTime();
            messages.save({m});
            co_await messages.flush();
            say(QStringLiteral("written ") + m.id);

            drafts->set(conversationId, QStringLiteral("nháp ") + tag);
            drafts->flush();
            say(QStringLiteral("draft nháp ") + tag);
        }
    }

    QCoro::Task<void> drain() {
        QTimer timeout;
        timeout.setSingleShot(true);
        timeout.start(15000);
        while (!outbox->items().isEmpty() && timeout.isActive()) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(20);
            // Awaiting the timer itself: awaiting its timeout signal binds Qt's null private-signal
            // tag to a reference, which the undefined-behaviour checker rightly refuses.
            co_await tick;
        }
        say(outbox->items().isEmpty() ? QStringLiteral("drained") : QStringLiteral("stuck"));
    }
};
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    say(QStringLiteral("started"));
    QCommandLineParser parser;
    parser.addPositionalArgument("url", "server");
    parser.addPositionalArgument("dir", "data folder");
    parser.addPositionalArgument("conversation", "conversation id");
    parser.addPositionalArgument("run", "run tag, or drain");
    parser.process(app);
    const QStringList a = parser.positionalArguments();
    if (a.size() != 4) return 2;
    Client client{a.at(1), QUrl(a.at(0)), a.at(2), a.at(3)};
    const bool drain = a.at(3) == u"drain";
    int code = 0;
    [](Client& c, bool drain, int& code) -> QCoro::Task<void> {
        if (!co_await c.start(QStringLiteral("lan.tran"))) {
            code = 1;
        } else if (drain) {
            co_await c.drain();
        } else {
            co_await c.work();
        }
        QCoreApplication::exit(code);
    }(client, drain, code);
    return app.exec();
}
