#include "viewmodels/connection_banner_vm.h"

#include "viewmodels/signalr_connected_vm.h"

ConnectionBannerVM::ConnectionBannerVM(SignalRConnectedVM& connected, QObject* parent,
                                       int connectingAfterMs, int offlineAfterMs)
    : QObject(parent) {
    m_connectingTimer.setSingleShot(true);
    m_connectingTimer.setInterval(connectingAfterMs);
    m_offlineTimer.setSingleShot(true);
    m_offlineTimer.setInterval(offlineAfterMs);
    connect(&m_connectingTimer, &QTimer::timeout, this, [this] { setState(Connecting); });
    connect(&m_offlineTimer, &QTimer::timeout, this, [this] { setState(Offline); });
    connect(&connected, &SignalRConnectedVM::stateChanged, this, &ConnectionBannerVM::onConnected);
    if (!connected.connected()) startTimers();
}

void ConnectionBannerVM::onConnected(bool connected) {
    if (!connected) {
        // A loss that is already being timed keeps its original start.
        if (!m_timersStarted) startTimers();
        return;
    }
    m_connectingTimer.stop();
    m_offlineTimer.stop();
    m_timersStarted = false;
    setState(Hidden);
}

void ConnectionBannerVM::startTimers() {
    m_timersStarted = true;
    m_connectingTimer.start();
    m_offlineTimer.start();
}

void ConnectionBannerVM::setState(State state) {
    if (m_state == state) return;
    m_state = state;
    emit stateChanged(state);
}
