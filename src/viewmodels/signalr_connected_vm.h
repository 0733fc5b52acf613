#pragma once

#include <QObject>
#include <QPointer>

class SignalRService;

// Whether the real-time hub is connected, for the user interface.
class SignalRConnectedVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY stateChanged)

public:
    explicit SignalRConnectedVM(SignalRService& service, QObject* parent = nullptr);

    bool connected() const { return m_connected; }

Q_SIGNALS:
    void stateChanged(bool connected);

private:
    void setConnected(bool connected);

    bool m_connected = false;
};
