#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <optional>

#include "test_support.h"

// A real HTTP proxy (tinyproxy) of the test's own: a free port on loopback, its own configuration
// and log, optionally asking for a user name and password.
class Tinyproxy {
public:
    struct Login {
        QString user;
        QString password;
    };

    ~Tinyproxy() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(10'000);
    }

    // Starts it and waits until its log says it accepts connections.
    bool start(std::optional<Login> login = {}) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
        if (program.isEmpty() || !m_dir.isValid()) return false;
        // Any free port; another program taking it in between fails the wait below.
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost)) return false;
            m_port = probe.serverPort();
        }
        m_log = m_dir.filePath(QStringLiteral("tinyproxy.log"));
        QByteArray conf = "Port " + QByteArray::number(m_port) +
                          "\nListen 127.0.0.1\nTimeout 60\nLogLevel Info\nMaxClients 50\n"
                          "Allow 127.0.0.1\nDisableViaHeader Yes\nLogFile \"" +
                          m_log.toUtf8() + "\"\n";
        if (login)
            conf += "BasicAuth " + login->user.toUtf8() + ' ' + login->password.toUtf8() + '\n';
        const QString confPath = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
        QFile file(confPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size()) return false;
        file.close();
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("-d"), QStringLiteral("-c"), confPath});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted(10'000)) return false;
        return korvi::test::waitUntil([this] {
                   return m_process.state() != QProcess::Running ||
                          log().contains("Accepting connections");
               }) &&
               m_process.state() == QProcess::Running;
    }

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString name() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // The log so far. tinyproxy writes each line unbuffered before it forwards the request, so
    // a request answered through it is in the log by the time its answer arrives.
    QByteArray log() const {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The requests it took: "GET http://…", "POST http://…", "CONNECT host:port".
    QList<QByteArray> requests() const {
        QList<QByteArray> out;
        for (const QByteArray& line : log().split('\n')) {
            const int at = line.indexOf("]: Request (file descriptor ");
            if (at < 0) continue;
            const int text = line.indexOf("): ", at);
            if (text > 0) out.append(line.mid(text + 3).trimmed());
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_log;
    quint16 m_port = 0;
};
