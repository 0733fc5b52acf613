#pragma once

#include <QByteArray>
#include <QList>

// Splits the text the server sends into records ended by the record separator. A record may
// arrive in pieces over several WebSocket frames, and one frame may hold several records.
class HubFrameReader {
public:
    // A peer that never ends its record must not make us hold its bytes for ever.
    static constexpr qsizetype kDefaultMaxPending = 32 * 1024 * 1024;

    explicit HubFrameReader(qsizetype maxPending = kDefaultMaxPending) : m_maxPending(maxPending) {}

    // The complete records found so far (without their separators; empty records are skipped).
    // Sets overflowed() and drops the pending bytes when an unfinished record grows too big.
    QList<QByteArray> feed(QByteArrayView data);

    bool overflowed() const { return m_overflowed; }
    qsizetype pendingSize() const { return m_pending.size(); }
    void reset();

private:
    QByteArray m_pending;
    qsizetype m_maxPending;
    bool m_overflowed = false;
};
