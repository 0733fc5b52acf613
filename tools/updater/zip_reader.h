#pragma once

#include <QFile>
#include <QList>
#include <QString>

// One file or folder of a ZIP archive, as its central directory describes it.
struct ZipEntry {
    QString name;  // as stored: '/'-separated, not yet checked
    quint16 method = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint64 localHeaderOffset = 0;
    quint32 unixMode = 0;  // 0 when the archive was not made on a Unix system
    bool encrypted = false;

    bool isDirectory() const { return name.endsWith(u'/'); }
    bool isSymlink() const { return (unixMode & 0170000) == 0120000; }
};

// Reads ZIP archives (stored and deflated entries; no ZIP64, no encryption) over zlib. Every
// size and offset is checked against the file, and every entry's length and CRC against its
// record, so a damaged or hostile archive fails instead of being misread.
class ZipReader {
public:
    explicit ZipReader(const QString& path);

    // Reads the central directory; false with `error` set for anything unreadable.
    bool open();
    const QList<ZipEntry>& entries() const { return m_entries; }
    // Writes the entry's content to `target` (a new file).
    bool extract(const ZipEntry& entry, const QString& target);
    QString error() const { return m_error; }

private:
    bool fail(const QString& why);
    const uchar* bytesAt(quint64 offset, quint64 length) const;

    QFile m_file;
    const uchar* m_data = nullptr;
    quint64 m_size = 0;
    QList<ZipEntry> m_entries;
    QString m_error;
};
