// chat-devserver: the reference chat server for the demo, tests and benchmarks.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include "dev_server.h"

int main(int argc, char** argv) {
    // Pictures are drawn without fonts, so no GUI application (and no screen) is needed.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("chat-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reference chat server for development and tests"));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), "Address to listen on.", "address",
                                  "127.0.0.1");
    const QCommandLineOption port(QStringLiteral("port"),
                                  "Port to listen on (0 for any free port).", "port", "55874");
    const QCommandLineOption seed(QStringLiteral("seed"), "Initial data: demo or empty.", "name",
                                  "demo");
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     "Folder that keeps uploaded files.", "dir");
    const QCommandLineOption controls(QStringLiteral("test-controls"),
                                      "Serve the test/ control routes.");
    const QCommandLineOption password(QStringLiteral("demo-password"),
                                      "Password of every demo user.", "password", "demo");
    const QCommandLineOption secret(QStringLiteral("jwt-secret"),
                                    "Key that signs access tokens (random when absent).", "secret");
    const QCommandLineOption lifetime(QStringLiteral("access-token-seconds"),
                                      "Access token lifetime.", "seconds", "900");
    const QCommandLineOption ssoUser(QStringLiteral("sso-user"),
                                     "Demo user the printed single sign-on token is for.", "name",
                                     "lan.tran");
    const QCommandLineOption ssoOut(QStringLiteral("sso-token-file"),
                                    "Also write that token to this file (mode 0600).", "file");
    const QCommandLineOption tlsCert(QStringLiteral("tls-cert"),
                                     "PEM certificate chain: serve HTTPS and WSS only.", "file");
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"), "PEM private key of --tls-cert.",
                                    "file");
    const QCommandLineOption publicUrl(
        QStringLiteral("public-url"),
        "Base address clients reach the server at, under which picture addresses are written "
        "(default: the address it listens on).",
        "url");
    parser.addOptions({host, port, seed, dataDir, controls, password, secret, lifetime, ssoUser,
                       ssoOut, tlsCert, tlsKey, publicUrl});
    parser.process(app);

    devserver::DevServerOptions options;
    options.host = QHostAddress(parser.value(host));
    bool ok = false;
    options.port = parser.value(port).toUShort(&ok);
    QTextStream err(stderr);
    QTextStream out(stdout);
    if (!ok || options.host.isNull()) {
        err << "Invalid --host or --port\n";
        return 2;
    }
    options.seed = parser.value(seed);
    if (options.seed != QLatin1String("demo") && options.seed != QLatin1String("empty")) {
        err << "--seed must be demo or empty\n";
        return 2;
    }
    options.dataDir = parser.value(dataDir);
    if (!options.dataDir.isEmpty() && !QDir().mkpath(options.dataDir)) {
        err << "Cannot create " << options.dataDir << "\n";
        return 2;
    }
    options.testControls = parser.isSet(controls);
    options.demoPassword = parser.value(password);
    options.jwtSecret = parser.value(secret).toUtf8();
    options.accessTokenSeconds = parser.value(lifetime).toLongLong(&ok);
    if (!ok || options.accessTokenSeconds <= 0) {
        err << "Invalid --access-token-seconds\n";
        return 2;
    }

    options.tlsCertificateFile = parser.value(tlsCert);
    options.tlsKeyFile = parser.value(tlsKey);
    if (options.tlsCertificateFile.isEmpty() != options.tlsKeyFile.isEmpty()) {
        err << "--tls-cert and --tls-key go together\n";
        return 2;
    }

    if (parser.isSet(publicUrl)) {
        options.publicBaseUrl = QUrl(parser.value(publicUrl), QUrl::StrictMode);
        const QString scheme = options.publicBaseUrl.scheme();
        if (!options.publicBaseUrl.isValid() || options.publicBaseUrl.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            err << "--public-url must be an http or https address\n";
            return 2;
        }
    }

    devserver::DevServer server(options);
    if (!server.start()) {
        err << "Cannot listen on " << parser.value(host) << ":" << parser.value(port) << "\n";
        return 1;
    }
    out << "chat-devserver listening on " << server.url().toString() << "\n";
    if (parser.isSet(publicUrl)) out << "public address " << server.publicUrl().toString() << "\n";
    if (options.seed == QLatin1String("demo")) {
        out << "demo users: lan.tran, minh.le, … (password: " << options.demoPassword << ")\n";
        const QString user = parser.value(ssoUser);
        const QString token = server.mintSsoToken(user, 24 * 3600);
        if (token.isEmpty()) {
            err << "No demo user " << user << "\n";
            return 1;
        }
        out << "single sign-on token for " << user << " (one use, 24 h): " << token << "\n";
        if (parser.isSet(ssoOut)) {
            QFile file(parser.value(ssoOut));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
                file.write(token.toUtf8()) < 0) {
                err << "Cannot write " << parser.value(ssoOut) << "\n";
                return 1;
            }
        }
    }
    if (options.testControls)
        out << "test controls enabled under " << server.url().toString() << "test/\n";
    out.flush();
    return app.exec();
}
