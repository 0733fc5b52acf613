#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <optional>

#include "platform/desktop_shell.h"

class QQmlEngine;
class QJSEngine;
#include <QQuickWindow>
class Preferences;
class DesktopNotifier;
class NotificationTray;

// The desktop client's operating-system window: opened where the user left it, bounds and
// maximised state remembered, a drawn caption instead of the system title bar, the unread count
// in the title, on the taskbar and in the tray icon's tooltip, notifications, flashing and
// bringing to the front (also from the tray icon).
class DesktopWindow : public QObject, public DesktopShell {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int captionHeight READ captionHeight CONSTANT)
    Q_PROPERTY(bool maximized READ isMaximized NOTIFY windowStateChanged)

public:
    static constexpr int kCaptionHeight = 32;
    static constexpr QSize kDefaultSize{1280, 800};
    static constexpr QSize kMinimumSize{960, 600};
    static constexpr int kSaveDelayMs = 250;
    static constexpr int kFirstFrameWaitMs = 1000;
    static inline const QString kTitle = QStringLiteral("Korvi Chat");
    static inline const QString kBoundsKey = QStringLiteral("window_bounds");
    static inline const QString kMaximizedKey = QStringLiteral("window_maximized");

    explicit DesktopWindow(Preferences& preferences, QObject* parent = nullptr);
    ~DesktopWindow() override;

    static DesktopWindow* instance();
    static DesktopWindow* create(QQmlEngine*, QJSEngine*);

    // Prepares the window and, unless told to wait, reveals it; called once at start.
    void init(QQuickWindow* window, bool revealNow = true);
    // Shows the window, once; a start with "--hidden" leaves it in the tray (minimised where the
    // desktop has no tray).
    Q_INVOKABLE void reveal();
    // Runs `work` just after the window's first frame: at once when one was drawn already or
    // none will be (kept in the tray), and after a moment at most.
    void afterFirstFrame(std::function<void()> work);
    // Closing hides the window into the tray instead of ending the client (the profile's
    // choice, where the desktop has a tray).
    bool closesToTray() const;
    // For tests: the desktop has a tray or not, whatever the platform says.
    void setTrayAvailableForTests(bool available) { m_trayAvailable = available; }
    QQuickWindow* window() const { return m_window; }

    // The saved rectangle when it is four numbers and overlaps one of the displays' visible areas.
    static std::optional<QRect> _readBounds(const std::optional<QString>& text,
                                            const QList<QRect>& displays);
    static QString boundsText(const QRect& bounds);
    static QString titleFor(int count);
    static QString badgeDescription(int count);

    int captionHeight() const { return kCaptionHeight; }
    bool isMaximized() const;

    Q_INVOKABLE void showUnreadCount(int count) override;
    // Clicking the notification asks to open the conversation (as a second start would).
    Q_INVOKABLE void showNotification(const QString& title, const QString& body,
                                      const QString& conversationId) override;
    Q_INVOKABLE void flashTaskbar() override;
    Q_INVOKABLE void bringToFront() override;
    Q_INVOKABLE bool isFocused() const override;

    // The drawn caption's buttons and dragging.
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximized();
    Q_INVOKABLE void close();
    Q_INVOKABLE void startMove();
    Q_INVOKABLE void startResize(int edges);

    DesktopNotifier& notifier() const { return *m_notifier; }
    NotificationTray& tray() const { return *m_tray; }

Q_SIGNALS:
    void windowStateChanged();
    // The window went into the tray on a close.
    void hiddenToTray();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool trayAvailable() const;
    void _saveBounds();
    void onStateChanged(Qt::WindowState state);

    Preferences& m_preferences;
    QPointer<QQuickWindow> m_window;
    NotificationTray* m_tray;
    DesktopNotifier* m_notifier;
    QTimer m_saveTimer;
    bool m_revealed = false;
    bool m_startMaximized = false;
    bool m_frameSeen = false;
    bool m_wasMaximized = false;
    std::optional<bool> m_trayAvailable;
};
