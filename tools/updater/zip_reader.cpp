#include "zip_reader.h"

#include <zlib.h>

#include <QSet>

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr int kUnixHost = 3;

quint16 u16(const uchar* p) {
    return quint16(p[0] | (p[1] << 8));
}
quint32 u32(const uchar* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

}  // namespace

ZipReader::ZipReader(const QString& path) : m_file(path) {}

bool ZipReader::fail(const QString& why) {
    m_error = why;
    return false;
}

const uchar* ZipReader::bytesAt(quint64 offset, quint64 length) const {
    if (offset > m_size || length > m_size - offset) return nullptr;
    return m_data + offset;
}

bool ZipReader::open() {
    if (!m_file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot open the archive"));
    m_size = quint64(m_file.size());
    if (m_size < 22) return fail(QStringLiteral("not a ZIP archive"));
    m_data = m_file.map(0, qint64(m_size));
    if (!m_data) return fail(QStringLiteral("cannot read the archive"));

    // The end record sits in the last 22 bytes plus a comment of at most 64 KiB.
    qint64 end = -1;
    const quint64 lowest = m_size > 22 + 0xFFFF ? m_size - 22 - 0xFFFF : 0;
    for (quint64 at = m_size - 22 + 1; at-- > lowest;) {
        if (u32(m_data + at) == kEndOfDirectory && at + 22 + u16(m_data + at + 20) == m_size) {
            end = qint64(at);
            break;
        }
    }
    if (end < 0) return fail(QStringLiteral("no central directory"));
    const uchar* e = m_data + end;
    const quint16 count = u16(e + 10);
    const quint32 directorySize = u32(e + 12);
    const quint32 directoryOffset = u32(e + 16);
    if (u16(e + 4) != 0 || u16(e + 6) != 0 || u16(e + 8) != count)
        return fail(QStringLiteral("multi-part archives are not supported"));
    if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF)
        return fail(QStringLiteral("ZIP64 archives are not supported"));
    if (!bytesAt(directoryOffset, directorySize) ||
        directoryOffset + quint64(directorySize) > quint64(end))
        return fail(QStringLiteral("central directory out of bounds"));

    QSet<QString> seen;
    quint64 at = directoryOffset;
    for (int i = 0; i < count; ++i) {
        const uchar* d = bytesAt(at, 46);
        if (!d || u32(d) != kDirectoryEntry)
            return fail(QStringLiteral("broken central directory"));
        const quint16 nameLength = u16(d + 28);
        const quint16 extraLength = u16(d + 30);
        const quint16 commentLength = u16(d + 32);
        const uchar* name = bytesAt(at + 46, nameLength);
        if (!name) return fail(QStringLiteral("broken central directory"));
        ZipEntry entry;
        entry.name = QString::fromUtf8(reinterpret_cast<const char*>(name), nameLength);
        entry.encrypted = (u16(d + 8) & 1) != 0;
        entry.method = u16(d + 10);
        entry.crc = u32(d + 16);
        entry.compressedSize = u32(d + 20);
        entry.size = u32(d + 24);
        entry.localHeaderOffset = u32(d + 42);
        if ((u16(d + 4) >> 8) == kUnixHost) entry.unixMode = u32(d + 38) >> 16;
        if (entry.compressedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF ||
            entry.localHeaderOffset == 0xFFFFFFFF)
            return fail(QStringLiteral("ZIP64 entries are not supported"));
        if (seen.contains(entry.name)) return fail(QStringLiteral("repeated entry ") + entry.name);
        seen.insert(entry.name);
        m_entries.append(entry);
        at += 46 + quint64(nameLength) + extraLength + commentLength;
    }
    return true;
}

bool ZipReader::extract(const ZipEntry& entry, const QString& target) {
    if (entry.encrypted) return fail(QStringLiteral("encrypted entry ") + entry.name);
    if (entry.method != kStored && entry.method != kDeflated)
        return fail(QStringLiteral("unsupported compression in ") + entry.name);
    const uchar* local = bytesAt(entry.localHeaderOffset, 30);
    if (!local || u32(local) != kLocalHeader)
        return fail(QStringLiteral("broken local header of ") + entry.name);
    const quint64 dataOffset =
        entry.localHeaderOffset + 30 + u16(local + 26) + quint64(u16(local + 28));
    const uchar* data = bytesAt(dataOffset, entry.compressedSize);
    if (!data) return fail(QStringLiteral("entry out of bounds: ") + entry.name);

    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("cannot write ") + target);
    quint64 written = 0;
    uLong crc = crc32(0, nullptr, 0);
    auto take = [&](const char* bytes, quint64 length) {
        // Never more than the record says: an archive cannot grow past its declared sizes.
        if (written + length > entry.size) return false;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), uInt(length));
        written += length;
        return out.write(bytes, qint64(length)) == qint64(length);
    };

    if (entry.method == kStored) {
        if (entry.compressedSize != entry.size ||
            !take(reinterpret_cast<const char*>(data), entry.size))
            return fail(QStringLiteral("broken entry ") + entry.name);
    } else {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail(QStringLiteral("zlib failed"));
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(entry.compressedSize);
        char buffer[64 * 1024];
        int status = Z_OK;
        bool ok = true;
        while (ok && status != Z_STREAM_END) {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) ok = false;
            const quint64 produced = sizeof buffer - z.avail_out;
            if (ok && !take(buffer, produced)) ok = false;
            if (ok && status == Z_OK && produced == 0 && z.avail_in == 0) ok = false;  // truncated
        }
        inflateEnd(&z);
        if (!ok) return fail(QStringLiteral("broken entry ") + entry.name);
    }
    if (written != entry.size || crc != entry.crc || !out.flush())
        return fail(QStringLiteral("checksum mismatch in ") + entry.name);
    return true;
}
