#include "services/api_results.h"

#include "services/api_support.h"
#include "utils/json_utils.h"

// Every value fully percent-encoded: a server reads a bare "+" as a blank.
using api_support::addParam;

void LibraryFilter::addTo(QUrlQuery& out) const {
    if (senderId) addParam(out, QStringLiteral("senderId"), *senderId);
    if (from) addParam(out, QStringLiteral("from"), json_utils::dateText(*from));
    if (to) addParam(out, QStringLiteral("to"), json_utils::dateText(*to));
    if (fileType) addParam(out, QStringLiteral("fileType"), *fileType);
    const QString q = query.trimmed();
    if (!q.isEmpty()) addParam(out, QStringLiteral("q"), q);
}

void StorageFilter::addTo(QUrlQuery& out) const {
    const QString q = query.trimmed();
    if (!q.isEmpty()) addParam(out, QStringLiteral("q"), q);
    if (!types.isEmpty()) addParam(out, QStringLiteral("types"), types.join(QLatin1Char(',')));
    if (!tags.isEmpty()) addParam(out, QStringLiteral("tags"), tags.join(QLatin1Char(',')));
    if (from) addParam(out, QStringLiteral("from"), json_utils::dateText(*from));
    if (to) addParam(out, QStringLiteral("to"), json_utils::dateText(*to));
    if (trash) addParam(out, QStringLiteral("trash"), QStringLiteral("true"));
}
