#include "platform/developer_log.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
const char* levelName(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "DEBUG";
        case QtInfoMsg:
            return "INFO";
        case QtWarningMsg:
            return "WARNING";
        case QtCriticalMsg:
            return "SEVERE";
        case QtFatalMsg:
            return "SHOUT";
    }
    return "WARNING";
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString line =
        QStringLiteral("%1 [%2] %3: %4\n")
            .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                 QString::fromLatin1(context.category ? context.category : "default"),
                 QString::fromLatin1(levelName(type)), message);
#ifdef Q_OS_WIN
    OutputDebugStringW(reinterpret_cast<const wchar_t*>(line.utf16()));
#endif
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
}  // namespace

void DeveloperLog::install() {
    // Our categories default to WARNING; Qt's unnamed one follows the same root level.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    qInstallMessageHandler(handler);
}
