#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

// A certificate authority and two server certificates it signed: one for loopback, one for a
// name the client never asks for.
class TestAuthority {
public:
    TestAuthority() {
        ok =
            run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2", "-subj",
                 "/CN=Korvi Test Authority", "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
            issue("loopback", "subjectAltName=IP:127.0.0.1,DNS:localhost") &&
            issue("elsewhere", "subjectAltName=DNS:chat.elsewhere.example");
    }
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QList<QSslCertificate> authority() const {
        QFile file(path("ca.pem"));
        return file.open(QIODevice::ReadOnly) ? QSslCertificate::fromData(file.readAll())
                                              : QList<QSslCertificate>{};
    }
    bool ok = false;

    // Another certificate it signs, for these subject alternative names.
    bool issue(const QString& name, const QString& altNames) {
        QFile extensions(path(name + ".ext"));
        if (!extensions.open(QIODevice::WriteOnly)) return false;
        extensions.write(
            (altNames + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n").toUtf8());
        extensions.close();
        return run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", path(name + ".key"), "-out", path(name + ".csr"), "-subj",
                    "/CN=" + name}) &&
               run({"x509", "-req", "-in", path(name + ".csr"), "-CA", path("ca.pem"), "-CAkey",
                    path("ca.key"), "-CAcreateserial", "-out", path(name + ".pem"), "-days", "2",
                    "-extfile", path(name + ".ext")});
    }

private:
    bool run(const QStringList& arguments) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            ADD_FAILURE() << "openssl " << arguments.join(' ').toStdString() << ": "
                          << openssl.readAllStandardError().toStdString();
            return false;
        }
        return true;
    }
    QTemporaryDir m_folder;
};
