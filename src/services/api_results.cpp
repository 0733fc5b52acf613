#include "services/api_results.h"

#include "utils/json_utils.h"

void LibraryFilter::addTo(QUrlQuery& out) const {
    if (senderId) out.addQueryItem(QStringLiteral("senderId"), *senderId);
    if (from) out.addQueryItem(QStringLiteral("from"), json_utils::dateText(*from));
    if (to) out.addQueryItem(QStringLiteral("to"), json_utils::dateText(*to));
    if (fileType) out.addQueryItem(QStringLiteral("fileType"), *fileType);
    const QString q = query.trimmed();
    if (!q.isEmpty()) out.addQueryItem(QStringLiteral("q"), q);
}

void StorageFilter::addTo(QUrlQuery& out) const {
    const QString q = query.trimmed();
    if (!q.isEmpty()) out.addQueryItem(QStringLiteral("q"), q);
    if (!types.isEmpty()) out.addQueryItem(QStringLiteral("types"), types.join(QLatin1Char(',')));
    if (!tags.isEmpty()) out.addQueryItem(QStringLiteral("tags"), tags.join(QLatin1Char(',')));
    if (from) out.addQueryItem(QStringLiteral("from"), json_utils::dateText(*from));
    if (to) out.addQueryItem(QStringLiteral("to"), json_utils::dateText(*to));
    if (trash) out.addQueryItem(QStringLiteral("trash"), QStringLiteral("true"));
}
