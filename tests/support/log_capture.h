#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvi::test {

// Collects the warnings logged while it lives, as "<logger>: <text>".
class LogCapture {
public:
    LogCapture() {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QList<QString>& lines() const { return m_lines; }
    // How many lines of that logger start with the text.
    int count(const QString& logger, const QString& text) const {
        int n = 0;
        for (const QString& line : m_lines)
            if (line.startsWith(logger + QStringLiteral(": ") + text)) ++n;
        return n;
    }
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        const bool warning = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
        if (s_current && warning) {
            s_current->m_lines.append(
                QString::fromUtf8(context.category ? context.category : "default") +
                QStringLiteral(": ") + text);
        }
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<QString> m_lines;
};

}  // namespace korvi::test
