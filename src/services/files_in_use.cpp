#include "services/files_in_use.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QMutex g_mutex;
QHash<QString, int>& held() {
    static QHash<QString, int> paths;
    return paths;
}

QString normalised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

#ifdef Q_OS_WIN
bool lockedByAnotherProcess(const QString& path) {
    const HANDLE file =
        CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
                    0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}
#endif

}  // namespace

namespace FilesInUse {

Hold::Hold(QString path) : m_path(normalised(path)) {
    QMutexLocker lock(&g_mutex);
    ++held()[m_path];
}

Hold::Hold(Hold&& other) noexcept : m_path(std::exchange(other.m_path, QString())) {}

Hold::~Hold() {
    if (m_path.isEmpty()) return;
    QMutexLocker lock(&g_mutex);
    auto it = held().find(m_path);
    if (it != held().end() && --it.value() <= 0) held().erase(it);
}

QSet<QString> openByThisProcess() {
    QSet<QString> open;
#ifdef Q_OS_LINUX
    QDirIterator fds(QStringLiteral("/proc/self/fd"), QDir::Files | QDir::System);
    while (fds.hasNext()) {
        const QString target = QFileInfo(fds.next()).symLinkTarget();
        if (target.startsWith(u'/')) open.insert(QDir::cleanPath(target));
    }
#endif
    return open;
}

bool isInUse(const QString& path, const QSet<QString>& openNow) {
    // Descriptors name the resolved path; holds may name it through a link.
    const QString clean = normalised(path);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    {
        QMutexLocker lock(&g_mutex);
        if (held().contains(clean) || held().contains(canonical)) return true;
    }
    if (openNow.contains(clean) || openNow.contains(canonical)) return true;
#ifdef Q_OS_WIN
    if (lockedByAnotherProcess(clean)) return true;
#endif
    return false;
}

}  // namespace FilesInUse
