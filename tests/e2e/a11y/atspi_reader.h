#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>

// Reads accessible objects over AT-SPI the way a screen reader does: from the registry's
// desktop through the applications' own trees on the accessibility bus. Every call waits with
// the event loop running, so the client in this very process can answer.
class AtspiReader {
public:
    struct Node {
        QString role;  // AT-SPI role name: "list item", "push button", "text" ...
        QString name;
        QString description;
        bool focused = false;  // read for list items only
    };

    // Connects to the accessibility bus named by the session bus; false when there is none.
    bool connect();
    // Every shown object of the application registered under `appName`, depth first; children
    // of list items are left out (a row is read as one).
    QList<Node> walk(const QString& appName);
    QString error() const { return m_error; }

private:
    struct Ref {
        QString service;
        QString path;
    };
    QDBusMessage call(const Ref& ref, const QString& interface, const QString& method,
                      const QVariantList& args = {});
    QString property(const Ref& ref, const QString& name);
    QList<Ref> children(const Ref& ref);
    bool focused(const Ref& ref);

    QDBusConnection m_bus{QString()};
    QString m_error;
};
