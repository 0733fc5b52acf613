// Feeds arbitrary server text through the hub's frame reader and message reader, cut into
// WebSocket frames at places chosen by the input, and checks that the records come out the same
// however the text was cut.

#include <QList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "services/signalr/hub_frame_reader.h"
#include "services/signalr/hub_message.h"

namespace {

void exercise(const QList<QByteArray>& records) {
    for (const QByteArray& record : records) {
        (void)hub_wire::handshakeError(record);
        const std::optional<HubMessage> m = HubMessage::parse(record);
        if (!m) continue;
        // What the connection would send back must stay a well-formed record.
        const QByteArray answer = hub_wire::completionError(m->invocationId, m->target);
        if (answer.isEmpty() || answer.back() != kHubRecordSeparator) std::abort();
        if (!HubMessage::parse(answer.chopped(1))) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the frame length; the rest is the text the server sent.
    const qsizetype step = 1 + data[0] % 17;
    const QByteArrayView text(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);

    HubFrameReader whole;
    const QList<QByteArray> expected = whole.feed(text);
    exercise(expected);

    HubFrameReader pieces;
    QList<QByteArray> got;
    for (qsizetype at = 0; at < text.size(); at += step)
        got += pieces.feed(text.sliced(at, qMin(step, text.size() - at)));
    if (got != expected || pieces.pendingSize() != whole.pendingSize()) {
        std::fprintf(stderr, "records differ when the text arrives in pieces of %lld\n",
                     static_cast<long long>(step));
        std::abort();
    }

    // A small limit exercises the overflow path with the same input.
    HubFrameReader small(64);
    for (qsizetype at = 0; at < text.size(); at += step)
        exercise(small.feed(text.sliced(at, qMin(step, text.size() - at))));
    return 0;
}
