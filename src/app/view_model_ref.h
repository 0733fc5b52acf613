#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

// A screen's hold on a view model of the registry: made on first use and destroyed with the last
// screen that holds it. `ViewModelRef { kind: "ChatVM"; key: conversationId }` gives `vm`.
class ViewModelRef : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY vmChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY vmChanged)
    Q_PROPERTY(QObject* vm READ vm NOTIFY vmChanged)
    // Holds nothing while the key is empty (a view built before it is given its conversation).
    Q_PROPERTY(bool keyed READ keyed WRITE setKeyed NOTIFY vmChanged)

public:
    explicit ViewModelRef(QObject* parent = nullptr);
    ~ViewModelRef() override;

    QString kind() const { return m_kind; }
    QString key() const { return m_key; }
    QObject* vm() const { return m_vm; }
    bool keyed() const { return m_keyed; }
    void setKeyed(bool keyed);
    void setKind(const QString& kind);
    void setKey(const QString& key);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void vmChanged();

private:
    void rebind();
    void drop();

    QString m_kind;
    QString m_key;
    QString m_heldKind;
    QString m_heldKey;
    QPointer<QObject> m_vm;
    bool m_complete = false;
    bool m_keyed = false;
};
