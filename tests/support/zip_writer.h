#pragma once

#include <zlib.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace korvi::test {

// Writes small ZIP archives for tests, including hostile ones (any entry name, a link, a wrong
// CRC), which ordinary tools refuse to make.
struct ZipFileEntry {
    QString name;
    QByteArray data;
    bool deflate = true;
    quint32 unixMode = 0100644;  // 0120777 makes a symbolic link whose target is `data`
    bool wrongCrc = false;
};

inline QByteArray zipArchive(const QList<ZipFileEntry>& entries) {
    auto u16 = [](QByteArray& out, quint16 v) {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    };
    auto u32 = [](QByteArray& out, quint32 v) {
        for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray body;
    QByteArray directory;
    for (const ZipFileEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        quint32 crc = quint32(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
        if (e.wrongCrc) crc ^= 0xFFFFFFFFu;
        QByteArray stored = e.data;
        if (e.deflate) {
            z_stream z{};
            deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            stored.resize(int(deflateBound(&z, uLong(e.data.size()))) + 16);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.data.constData()));
            z.avail_in = uInt(e.data.size());
            z.next_out = reinterpret_cast<Bytef*>(stored.data());
            z.avail_out = uInt(stored.size());
            deflate(&z, Z_FINISH);
            stored.resize(int(z.total_out));
            deflateEnd(&z);
        }
        const quint16 method = e.deflate ? 8 : 0;
        const quint32 offset = quint32(body.size());
        u32(body, 0x04034b50);
        u16(body, 20);
        u16(body, 0x0800);
        u16(body, method);
        u32(body, 0);
        u32(body, crc);
        u32(body, quint32(stored.size()));
        u32(body, quint32(e.data.size()));
        u16(body, quint16(name.size()));
        u16(body, 0);
        body += name + stored;

        u32(directory, 0x02014b50);
        u16(directory, quint16((3 << 8) | 20));  // made on Unix
        u16(directory, 20);
        u16(directory, 0x0800);
        u16(directory, method);
        u32(directory, 0);
        u32(directory, crc);
        u32(directory, quint32(stored.size()));
        u32(directory, quint32(e.data.size()));
        u16(directory, quint16(name.size()));
        u16(directory, 0);
        u16(directory, 0);
        u16(directory, 0);
        u16(directory, 0);
        u32(directory, e.unixMode << 16);
        u32(directory, offset);
        directory += name;
    }
    QByteArray out = body + directory;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, quint16(entries.size()));
    u16(out, quint16(entries.size()));
    u32(out, quint32(directory.size()));
    u32(out, quint32(body.size()));
    u16(out, 0);
    return out;
}

inline bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

}  // namespace korvi::test
