#include "platform/desktop_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include "platform/desktop_launch.h"
#include "platform/desktop_notifier.h"
#include "platform/notification_tray.h"
#include "platform/preferences.h"
#include "platform/startup_settings.h"
#include "platform/taskbar_badge.h"

namespace {
DesktopWindow* g_instance = nullptr;

// Whole numbers keep one decimal ("1280.0"), others their shortest exact form.
QString numberText(double value) {
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value)) + QStringLiteral(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
}  // namespace

DesktopWindow::DesktopWindow(Preferences& preferences, QObject* parent)
    : QObject(parent),
      m_preferences(preferences),
      m_tray(new NotificationTray(this)),
      m_notifier(new DesktopNotifier(m_tray, this)) {
    g_instance = this;
    connect(m_tray, &NotificationTray::restoreRequested, this, &DesktopWindow::bringToFront);
    connect(m_tray, &NotificationTray::quitRequested, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &DesktopWindow::_saveBounds);
}

DesktopWindow::~DesktopWindow() {
    if (m_saveTimer.isActive()) _saveBounds();
    if (g_instance == this) g_instance = nullptr;
}

DesktopWindow* DesktopWindow::instance() {
    return g_instance;
}

DesktopWindow* DesktopWindow::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

std::optional<QRect> DesktopWindow::_readBounds(const std::optional<QString>& text,
                                                const QList<QRect>& displays) {
    if (!text) return std::nullopt;
    const QStringList parts = text->split(u',');
    if (parts.size() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v[i]) || std::abs(v[i]) > 1e6) return std::nullopt;
    }
    const QRect bounds(qRound(v[0]), qRound(v[1]), qRound(v[2]), qRound(v[3]));
    for (const QRect& display : displays) {
        const QRect overlap = bounds.intersected(display);
        if (overlap.width() > 0 && overlap.height() > 0) return bounds;
    }
    return std::nullopt;
}

QString DesktopWindow::boundsText(const QRect& bounds) {
    return QStringList{numberText(bounds.x()), numberText(bounds.y()), numberText(bounds.width()),
                       numberText(bounds.height())}
        .join(u',');
}

QString DesktopWindow::titleFor(int count) {
    return count < 1 ? kTitle : QStringLiteral("(%1) ").arg(count) + kTitle;
}

QString DesktopWindow::badgeDescription(int count) {
    return QStringLiteral("%1 tin nhắn chưa đọc").arg(count);
}

void DesktopWindow::reveal() {
    if (!m_window || std::exchange(m_revealed, true)) return;
    QQuickWindow* window = m_window;
    const bool maximized = m_startMaximized;
    if (DesktopLaunch::startHidden() && trayAvailable()) {
        // Started with the session: the tray icon is all there is until the user opens it.
        if (maximized) window->setWindowStates(Qt::WindowMaximized);
        QGuiApplication::setQuitOnLastWindowClosed(false);
    } else if (DesktopLaunch::startHidden()) {
        window->showMinimized();
    } else {
        // Shown at its normal bounds first, so restoring from maximised knows where to go.
        window->show();
        if (maximized) window->showMaximized();
        window->requestActivate();
    }
}

void DesktopWindow::afterFirstFrame(std::function<void()> work) {
    if (!m_window || m_frameSeen || (DesktopLaunch::startHidden() && trayAvailable())) {
        work();
        return;
    }
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    // After the frame's own event, so that its swap is not held up.
    auto once = [this, pending] {
        QTimer::singleShot(0, this, [pending] {
            if (auto run = std::exchange(*pending, {})) run();
        });
    };
    connect(m_window, &QQuickWindow::frameSwapped, this, once, Qt::SingleShotConnection);
    QTimer::singleShot(kFirstFrameWaitMs, this, once);
}

void DesktopWindow::init(QQuickWindow* window, bool revealNow) {
    m_window = window;
    if (!window) return;
    QList<QRect> displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect visible = screen->availableGeometry();
        displays.append(visible.isEmpty() ? screen->geometry() : visible);
    }
    const std::optional<QRect> bounds = _readBounds(m_preferences.value(kBoundsKey), displays);
    window->setFlag(Qt::FramelessWindowHint, true);
    window->setMinimumSize(kMinimumSize);
    window->setTitle(kTitle);
    if (bounds) {
        window->setGeometry(*bounds);
    } else {
        window->resize(kDefaultSize);
        if (const QScreen* screen =
                window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window->setPosition(area.center() -
                                QPoint(kDefaultSize.width() / 2, kDefaultSize.height() / 2));
        }
    }
    const bool maximized = m_preferences.value(kMaximizedKey) == QStringLiteral("true");
    m_wasMaximized = m_startMaximized = maximized;
    window->installEventFilter(this);
    if (revealNow) reveal();
    connect(
        window, &QQuickWindow::frameSwapped, this, [this] { m_frameSeen = true; },
        Qt::SingleShotConnection);
    auto boundsChanged = [this] { m_saveTimer.start(); };
    connect(window, &QWindow::xChanged, this, boundsChanged);
    connect(window, &QWindow::yChanged, this, boundsChanged);
    connect(window, &QWindow::widthChanged, this, boundsChanged);
    connect(window, &QWindow::heightChanged, this, boundsChanged);
    connect(window, &QWindow::windowStateChanged, this, &DesktopWindow::onStateChanged);
}

bool DesktopWindow::trayAvailable() const {
    return m_trayAvailable ? *m_trayAvailable : m_tray->isAvailable();
}

bool DesktopWindow::closesToTray() const {
    return trayAvailable() && StartupSettings::closeToTrayIn(m_preferences);
}

bool DesktopWindow::eventFilter(QObject* watched, QEvent* event) {
    // The event type first: a window being destroyed is no longer a QQuickWindow, and reading
    // the pointer then casts it to one.
    if (event->type() == QEvent::Close && watched == m_window && closesToTray()) {
        // The client keeps running, and its notifications keep coming, from the tray.
        event->ignore();
        if (m_saveTimer.isActive()) _saveBounds();
        // While hidden, a closing balloon or dialog must not count as the last window closed;
        // "Thoát" in the tray ends the client.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_window->hide();
        Q_EMIT hiddenToTray();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool DesktopWindow::isMaximized() const {
    return m_window && (m_window->windowStates() & Qt::WindowMaximized);
}

void DesktopWindow::_saveBounds() {
    // Saved a moment after the last change, so the size a maximise passes through is not kept.
    if (!m_window || m_window->windowStates() != Qt::WindowNoState) return;
    m_preferences.setValue(kBoundsKey, boundsText(m_window->geometry()));
}

void DesktopWindow::onStateChanged(Qt::WindowState state) {
    const bool maximized = state == Qt::WindowMaximized;
    if (state != Qt::WindowMinimized && maximized != m_wasMaximized) {
        m_wasMaximized = maximized;
        m_preferences.setValue(kMaximizedKey,
                               maximized ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (maximized) m_saveTimer.stop();
    Q_EMIT windowStateChanged();
}

void DesktopWindow::showUnreadCount(int count) {
    if (m_window) m_window->setTitle(titleFor(count));
    m_tray->setUnreadCount(count);
    taskbar_badge::show(m_window, count, badgeDescription(count));
}

void DesktopWindow::showNotification(const QString& title, const QString& body,
                                     const QString& conversationId) {
    m_notifier->show(title, body,
                     [conversationId] { DesktopLaunch::requestOpenConversation(conversationId); });
}

void DesktopWindow::flashTaskbar() {
    taskbar_badge::flash(m_window);
}

void DesktopWindow::bringToFront() {
    if (!m_window) return;
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    QGuiApplication::setQuitOnLastWindowClosed(true);
    if (!m_window->isVisible() && isMaximized())
        m_window->showMaximized();
    else
        m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

bool DesktopWindow::isFocused() const {
    return m_window && m_window->isActive();
}

void DesktopWindow::minimize() {
    if (m_window) m_window->showMinimized();
}

void DesktopWindow::toggleMaximized() {
    if (!m_window) return;
    if (isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void DesktopWindow::close() {
    if (m_window) m_window->close();
}

void DesktopWindow::startMove() {
    if (m_window) m_window->startSystemMove();
}

void DesktopWindow::startResize(int edges) {
    if (m_window) m_window->startSystemResize(Qt::Edges(edges));
}
