#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class ClientCore;
class DesktopShell;
class OutboxVM;
class SelectedConversationVM;
struct MessageDto;

// The desktop home layout's state and its duties while it is shown: the unread count in the
// caption and on the taskbar, notifications for new messages, and opening conversations asked
// for from outside (launch argument, second start, notification click).
class DesktopHomeVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool storageVisited READ storageVisited NOTIFY tabChanged)
    Q_PROPERTY(
        bool infoPanelOpen READ infoPanelOpen WRITE setInfoPanelOpen NOTIFY infoPanelOpenChanged)
    Q_PROPERTY(QString lastOpenedId READ lastOpenedId NOTIFY lastOpenedIdChanged)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY unreadTotalChanged)

public:
    enum Tab { Messages = 0, Contacts = 1, Storage = 2, System = 3 };
    Q_ENUM(Tab)

    DesktopHomeVM(ClientCore& core, DesktopShell& shell, QObject* parent = nullptr);
    // The caption count goes back to none with the page.
    ~DesktopHomeVM() override;

    // After the first frame: the count, then a conversation asked for at launch.
    Q_INVOKABLE void start();

    int tab() const { return m_tab; }
    void setTab(int tab);
    bool storageVisited() const { return m_storageVisited; }
    bool infoPanelOpen() const { return m_infoPanelOpen; }
    void setInfoPanelOpen(bool open);
    QString lastOpenedId() const { return m_lastOpenedId; }
    int unreadTotal() const { return m_unreadTotal; }

    // Selects the conversation in the layout, on the messages tab.
    Q_INVOKABLE void openConversation(const QString& conversationId);

    // The requested-conversation step; completes when the conversation is open or refused.
    QCoro::Task<void> openRequestedConversation();

Q_SIGNALS:
    void tabChanged();
    void infoPanelOpenChanged();
    void lastOpenedIdChanged();
    void unreadTotalChanged();
    // A failure the screen shows as an error toast.
    void errorToast(const QString& text);

private:
    void onMessage(const MessageDto& message);
    void refreshUnreadTotal();

    ClientCore& m_core;
    DesktopShell& m_shell;
    QPointer<OutboxVM> m_outbox;  // held so unsent messages go out whenever the hub connects
    QPointer<SelectedConversationVM> m_selected;
    QList<QMetaObject::Connection> m_subscriptions;
    int m_tab = Messages;
    bool m_storageVisited = false;
    bool m_infoPanelOpen = false;
    QString m_lastOpenedId;
    int m_unreadTotal = -1;
    bool m_started = false;
};
