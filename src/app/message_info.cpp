#include "app/message_info.h"

#include <QPointer>
#include <QVariantMap>

#include "app/app_context.h"
#include "services/api_exception.h"
#include "services/api_service.h"

namespace {

QVariantMap failed(const QString& error) {
    QVariantMap out;
    out.insert(QStringLiteral("ok"), false);
    out.insert(QStringLiteral("error"), error);
    return out;
}

QVariantMap succeeded(const QVariant& value) {
    QVariantMap out;
    out.insert(QStringLiteral("ok"), true);
    out.insert(QStringLiteral("value"), value);
    return out;
}

// The value the load gives, or the failure's text for the dialog ("" for a fixed text).
template <typename Load>
QCoro::Task<QVariant> answer(Load load) {
    try {
        const QVariant value = co_await load();
        QVariantMap out = succeeded(value);
        co_return out;
    } catch (const ApiException& e) {
        QVariantMap out = failed(e.message());
        co_return out;
    } catch (const std::exception&) {
        QVariantMap out = failed(QString());
        co_return out;
    }
}

QCoro::Task<QVariant> details(ApiService* api, QString messageId) {
    if (!api) co_return failed(QString());
    const QVariant out = co_await answer([api, messageId]() -> QCoro::Task<QVariant> {
        const MessageDetailsDto d = co_await api->getMessageDetails(messageId);
        co_return QVariant::fromValue(d);
    });
    co_return out;
}

QCoro::Task<QVariant> reactions(ApiService* api, QString messageId) {
    if (!api) co_return failed(QString());
    const QVariant out = co_await answer([api, messageId]() -> QCoro::Task<QVariant> {
        const QList<ReactionUserDto> list = co_await api->getReactions(messageId);
        QVariantList values;
        for (const auto& r : list) values.append(QVariant::fromValue(r));
        co_return values;
    });
    co_return out;
}

}  // namespace

MessageInfo::MessageInfo(ApiService* api, QObject* parent) : QObject(parent), m_api(api) {}

ApiService* MessageInfo::api() const {
    if (m_api) return m_api;
    return AppContext::instance() ? AppContext::instance()->api() : nullptr;
}

QCoro::QmlTask MessageInfo::loadDetails(const QString& messageId) {
    return details(api(), messageId);
}

QCoro::QmlTask MessageInfo::loadReactions(const QString& messageId) {
    return reactions(api(), messageId);
}
