#include "viewmodels/signalr_connected_vm.h"

#include "services/signalr_service.h"

SignalRConnectedVM::SignalRConnectedVM(SignalRService& service, QObject* parent)
    : QObject(parent), m_connected(service.isConnected()) {
    // The connection lives in the service; our subscription ends with this object.
    connect(&service, &SignalRService::connectionChanged, this, &SignalRConnectedVM::setConnected);
}

void SignalRConnectedVM::setConnected(bool connected) {
    if (m_connected == connected) return;
    m_connected = connected;
    emit stateChanged(connected);
}
