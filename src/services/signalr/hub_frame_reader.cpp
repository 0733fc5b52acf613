#include "services/signalr/hub_frame_reader.h"

#include "services/signalr/hub_message.h"

QList<QByteArray> HubFrameReader::feed(QByteArrayView data) {
    QList<QByteArray> records;
    if (m_overflowed) return records;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = data.indexOf(kHubRecordSeparator, start);
        if (end < 0) break;
        QByteArray record = m_pending + data.sliced(start, end - start).toByteArray();
        m_pending.clear();
        if (!record.isEmpty()) records.append(std::move(record));
        start = end + 1;
    }
    const qsizetype rest = data.size() - start;
    if (m_pending.size() + rest > m_maxPending) {
        m_overflowed = true;
        m_pending.clear();
        m_pending.squeeze();
        return records;
    }
    m_pending.append(data.sliced(start));
    return records;
}

void HubFrameReader::reset() {
    m_pending.clear();
    m_overflowed = false;
}
