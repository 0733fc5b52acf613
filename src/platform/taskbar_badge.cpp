#include "platform/taskbar_badge.h"

#include <QWindow>

#ifdef Q_OS_WIN
#include <shobjidl.h>
#include <windows.h>

#include <QIcon>
#include <QImage>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#endif

namespace taskbar_badge {

#ifdef Q_OS_WIN

void show(QWindow* window, int count, const QString& description) {
    if (!window) return;
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&taskbar))))
        return;
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    if (SUCCEEDED(taskbar->HrInit())) {
        if (count < 1) {
            taskbar->SetOverlayIcon(hwnd, nullptr, nullptr);
        } else {
            const QIcon icon(QStringLiteral(":/KorviChat/assets/taskbar_badge.ico"));
            const HICON hicon = icon.pixmap(16, 16).toImage().toHICON();
            taskbar->SetOverlayIcon(hwnd, hicon, reinterpret_cast<LPCWSTR>(description.utf16()));
            DestroyIcon(hicon);
        }
    }
    taskbar->Release();
}

void flash(QWindow* window) {
    if (!window) return;
    FLASHWINFO info{};
    info.cbSize = sizeof(info);
    info.hwnd = reinterpret_cast<HWND>(window->winId());
    info.dwFlags = 15;  // caption and button, until the window comes to the foreground
    info.uCount = 5;
    info.dwTimeout = 0;
    FlashWindowEx(&info);
}

#else

void show(QWindow*, int count, const QString&) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kLauncherPath), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), qint64(qMax(count, 0)));
    properties.insert(QStringLiteral("count-visible"), count > 0);
    signal << QLatin1String(kAppUri) << properties;
    bus.send(signal);
}

void flash(QWindow* window) {
    if (window) window->alert(0);  // urgent until the window is activated
}

#endif

}  // namespace taskbar_badge
