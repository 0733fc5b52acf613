#pragma once

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QObject>

class ApiService;

// The loads behind the message details and reaction details dialogs. Each answers
// {ok, value, error}: value is the record (or list), error the user text of a failure.
class MessageInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MessageInfo(ApiService* api = nullptr, QObject* parent = nullptr);

    Q_INVOKABLE QCoro::QmlTask loadDetails(const QString& messageId);
    Q_INVOKABLE QCoro::QmlTask loadReactions(const QString& messageId);

private:
    ApiService* api() const;
    ApiService* m_api;
};
