#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running instance per name. A later start hands its argument list over a local socket as a
// JSON array of texts (length-prefixed) and ends; only peers of the same operating-system user
// are heard.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { Owner, Forwarded };

    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Blocking, with short time-outs: runs once at start, before the event loop and any window.
    Role start(const QStringList& arguments, int timeoutMs = 3000);

    // Where the socket lives: a per-user runtime folder on Unix, a named pipe on Windows.
    QString serverName() const;

    static QByteArray encode(const QStringList& arguments);
    // Whether the process at the other end of a connected local socket runs as that user. On
    // systems without peer credentials the socket's access rights stand in and this is true.
    static bool peerIsUser(qintptr descriptor, uint uid);
    static uint currentUser();
    // Lenient: anything but a JSON array of texts gives an empty list; non-texts are skipped.
    static QStringList decode(const QByteArray& json);

Q_SIGNALS:
    void argumentsReceived(const QStringList& arguments);

private:
    bool forward(const QStringList& arguments, int timeoutMs);
    bool listen();
    void accept();

    QString m_name;
    QLocalServer* m_server = nullptr;
};
