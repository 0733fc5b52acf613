#include "platform/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtEndian>

#include "utils/log_categories.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
constexpr quint32 kMaxFrame = 1 << 20;
constexpr char kAck = '\x06';
}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
}

QString SingleInstance::serverName() const {
#ifdef Q_OS_WIN
    return m_name;
#else
    // The runtime folder belongs to the user alone (mode 0700), so another user cannot reach it.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return QDir(dir).filePath(m_name);
#endif
}

QByteArray SingleInstance::encode(const QStringList& arguments) {
    return QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
}

QStringList SingleInstance::decode(const QByteArray& json) {
    QStringList out;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isArray()) return out;
    for (const QJsonValue& v : doc.array()) {
        if (v.isString()) out.append(v.toString());
    }
    return out;
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments, int timeoutMs) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (forward(arguments, timeoutMs)) return Role::Forwarded;
        if (listen()) return Role::Owner;
    }
    // Neither reachable nor ownable (for example a folder we cannot write): run on our own.
    qCWarning(lcLaunch) << "Single instance unavailable, running without it";
    return Role::Owner;
}

bool SingleInstance::forward(const QStringList& arguments, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs)) return false;
    // The list may carry a sign-in token: never hand it to a listener of another user.
    if (!peerIsUser(socket.socketDescriptor(), currentUser())) {
        qCWarning(lcLaunch) << "The instance socket belongs to another user, not forwarding";
        socket.abort();
        return false;
    }
    const QByteArray payload = encode(arguments);
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The owner acknowledges after it has read the whole list; a hung owner still owns the name.
    socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen() {
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName())) {
        if (server->serverError() == QAbstractSocket::AddressInUseError) {
            // Either a live owner (we retry forwarding) or a stale file of a crashed owner.
            QLocalSocket probe;
            probe.connectToServer(serverName());
            if (!probe.waitForConnected(500)) QLocalServer::removeServer(serverName());
        }
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

uint SingleInstance::currentUser() {
#ifdef Q_OS_UNIX
    return uint(getuid());
#else
    return 0;
#endif
}

bool SingleInstance::peerIsUser(qintptr descriptor, uint uid) {
#ifdef Q_OS_LINUX
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return uint(cred.uid) == uid;
#else
    // Elsewhere the socket's access rights (UserAccessOption) already admit only this user.
    Q_UNUSED(descriptor);
    Q_UNUSED(uid);
    return true;
#endif
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsUser(socket->socketDescriptor(), currentUser())) {
            qCWarning(lcLaunch) << "Refused a start handed over by another user";
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray buffered = socket->peek(socket->bytesAvailable());
            if (buffered.size() < 4) return;
            const quint32 size = qFromBigEndian<quint32>(buffered.constData());
            if (size > kMaxFrame) {
                socket->abort();
                return;
            }
            if (buffered.size() < qsizetype(4 + size)) return;
            socket->read(4);
            const QStringList arguments = decode(socket->read(size));
            socket->write(&kAck, 1);
            socket->flush();
            Q_EMIT argumentsReceived(arguments);
        });
    }
}
