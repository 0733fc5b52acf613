#pragma once

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QVariant>

// The message actions that other screens reuse: forwarding over the hub, saving to personal
// storage, the forward picker's preview and the way back from a storage item to its message.
class MessageTools : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Answers true when every send succeeded.
    Q_INVOKABLE QCoro::QmlTask forwardMessage(const QVariant& message, const QString& targetId,
                                              const QString& note);
    Q_INVOKABLE QCoro::QmlTask forwardMessages(const QVariantList& messages,
                                               const QString& targetId, const QString& note);

    // Library items (LibraryItem values) sent on: links as texts, files with their captions.
    Q_INVOKABLE QCoro::QmlTask forwardLibraryItems(const QVariantList& items,
                                                   const QString& targetId, const QString& note);

    Q_INVOKABLE bool canSaveToStorage(const QVariant& message) const;
    Q_INVOKABLE bool confirmsStorageSave(const QVariant& message,
                                         const QVariant& attachmentId = {}) const;
    // {ok, saved, total, error, savedManyText}: error is the toast of a failure.
    Q_INVOKABLE QCoro::QmlTask saveToStorage(const QVariantList& messages,
                                             const QVariant& attachmentId = {});
    // The conversation record, or null.
    Q_INVOKABLE QCoro::QmlTask findSourceConversation(const QVariant& storageItem);
    Q_INVOKABLE QVariant sourceMessageOf(const QVariant& storageItem) const;

    Q_INVOKABLE QVariantMap previewOfMessages(const QVariantList& messages) const;
    Q_INVOKABLE QVariantMap previewOfSelection(const QVariantList& messages) const;
    Q_INVOKABLE QVariantMap previewOfLinks(const QStringList& links) const;
};
