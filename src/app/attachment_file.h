#pragma once

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <memory>

#include "models/message_dto.h"

// The local copy of a message's first attachment for the document viewer: downloads it with
// progress through the application's downloader and, for text, reads its start off the UI
// thread.
class AttachmentFile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant message READ messageValue WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool readText MEMBER m_readText NOTIFY messageChanged)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(qint64 received READ received NOTIFY changed)
    Q_PROPERTY(qint64 total READ total NOTIFY changed)
    Q_PROPERTY(QUrl localUrl READ localUrl NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool truncated READ truncated NOTIFY changed)

public:
    enum Status { Idle, Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit AttachmentFile(QObject* parent = nullptr);
    ~AttachmentFile() override;

    QVariant messageValue() const { return QVariant::fromValue(m_message); }
    void setMessage(const QVariant& message);
    Status status() const { return m_status; }
    qint64 received() const { return m_received; }
    qint64 total() const { return m_total; }
    QUrl localUrl() const { return m_localUrl; }
    QString text() const { return m_text; }
    bool truncated() const { return m_truncated; }

    // Downloads (again after a failure); nothing while a load runs.
    Q_INVOKABLE void load();

Q_SIGNALS:
    void messageChanged();
    void changed();

private:
    QCoro::Task<void> run(quint64 generation);
    void setStatus(Status status);

    MessageDto m_message;
    bool m_readText = false;
    Status m_status = Idle;
    qint64 m_received = 0;
    qint64 m_total = 0;
    QUrl m_localUrl;
    QString m_text;
    bool m_truncated = false;
    quint64 m_generation = 0;
    // A load still running when the viewer closes finds out through this.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
