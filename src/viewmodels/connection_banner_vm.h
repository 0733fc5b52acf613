#pragma once

#include <QObject>
#include <QTimer>

class SignalRConnectedVM;

// The thin status bar over the lists and chats: nothing for a short loss of the hub connection,
// "connecting" after a moment, "offline" after a longer one, hidden again once connected.
class ConnectionBannerVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)

public:
    enum State { Hidden, Connecting, Offline };
    Q_ENUM(State)

    static constexpr int kConnectingAfterMs = 2000;
    static constexpr int kOfflineAfterMs = 8000;

    explicit ConnectionBannerVM(SignalRConnectedVM& connected, QObject* parent = nullptr,
                                int connectingAfterMs = kConnectingAfterMs,
                                int offlineAfterMs = kOfflineAfterMs);

    State state() const { return m_state; }

Q_SIGNALS:
    void stateChanged(ConnectionBannerVM::State state);

private:
    void onConnected(bool connected);
    void startTimers();
    void setState(State state);

    State m_state = Hidden;
    QTimer m_connectingTimer;
    QTimer m_offlineTimer;
    bool m_timersStarted = false;
};
