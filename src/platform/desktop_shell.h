#pragma once

#include <QString>

// What the desktop home layout asks of the operating-system window (implemented by the window
// integration; tests use their own).
class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    virtual void showUnreadCount(int count) = 0;
    // Clicking the notification asks to open the conversation.
    virtual void showNotification(const QString& title, const QString& body,
                                  const QString& conversationId) = 0;
    virtual void flashTaskbar() = 0;
    virtual void bringToFront() = 0;
    virtual bool isFocused() const = 0;
};
