#include "atspi_reader.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include "test_support.h"

namespace {
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
constexpr int kCallTimeoutMs = 10000;
}  // namespace

bool AtspiReader::connect() {
    // The session bus starts the accessibility bus on demand.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage answer =
        QDBusConnection::sessionBus().call(ask, QDBus::Block, kCallTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        m_error = QStringLiteral("no accessibility bus: ") + answer.errorMessage();
        return false;
    }
    m_bus = QDBusConnection::connectToBus(answer.arguments().first().toString(),
                                          QStringLiteral("atspi-reader"));
    if (!m_bus.isConnected()) m_error = m_bus.lastError().message();
    return m_bus.isConnected();
}

QDBusMessage AtspiReader::call(const Ref& ref, const QString& interface, const QString& method,
                               const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(ref.service, ref.path, interface, method);
    message.setArguments(args);
    QDBusPendingCall pending = m_bus.asyncCall(message, kCallTimeoutMs);
    korvi::test::waitUntil([&] { return pending.isFinished(); }, kCallTimeoutMs + 1000);
    return pending.reply();
}

QString AtspiReader::property(const Ref& ref, const QString& name) {
    const QDBusMessage reply = call(ref, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {kAccessible, name});
    if (reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

QList<AtspiReader::Ref> AtspiReader::children(const Ref& ref) {
    QList<Ref> out;
    const QDBusMessage reply = call(ref, kAccessible, QStringLiteral("GetChildren"));
    if (reply.arguments().isEmpty()) return out;
    const QDBusArgument array = reply.arguments().first().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        Ref child;
        QDBusObjectPath path;
        array.beginStructure();
        array >> child.service >> path;
        array.endStructure();
        child.path = path.path();
        out << child;
    }
    array.endArray();
    return out;
}

bool AtspiReader::focused(const Ref& ref) {
    // GetState answers the state set as bits over 32-bit words; "focused" is bit 12.
    constexpr int kStateFocused = 12;
    const QDBusMessage reply = call(ref, kAccessible, QStringLiteral("GetState"));
    if (reply.arguments().isEmpty()) return false;
    const auto words = qdbus_cast<QList<uint>>(reply.arguments().first());
    return !words.isEmpty() && (words.first() & (1u << kStateFocused)) != 0;
}

QList<AtspiReader::Node> AtspiReader::walk(const QString& appName) {
    QList<Node> out;
    const Ref desktop{QStringLiteral("org.a11y.atspi.Registry"),
                      QStringLiteral("/org/a11y/atspi/accessible/root")};
    Ref app;
    for (const Ref& candidate : children(desktop)) {
        if (property(candidate, QStringLiteral("Name")) == appName) app = candidate;
    }
    if (app.service.isEmpty()) {
        m_error = QStringLiteral("application not registered: ") + appName;
        return out;
    }
    QList<Ref> stack{app};
    while (!stack.isEmpty() && out.size() < 5000) {
        const Ref ref = stack.takeLast();
        Node node;
        node.role =
            call(ref, kAccessible, QStringLiteral("GetRoleName")).arguments().value(0).toString();
        node.name = property(ref, QStringLiteral("Name"));
        node.description = property(ref, QStringLiteral("Description"));
        if (node.role == QLatin1String("list item")) {
            node.focused = focused(ref);
            out << node;
            continue;
        }
        out << node;
        const QList<Ref> next = children(ref);
        for (auto it = next.rbegin(); it != next.rend(); ++it) stack << *it;
    }
    return out;
}
