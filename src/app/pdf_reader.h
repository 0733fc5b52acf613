#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

// An opened PDF file on Qt's PDF engine, which lives in its own library (the engine and its
// image codecs), read on the first preview: see LazyLibrary.
class PdfReader {
public:
    static constexpr const char* kLibrary = "libkorvichat_pdf.so";
    static constexpr const char* kFactory = "korvi_open_pdf";
    // The file's reader, or null when it cannot be read as a PDF.
    using Factory = PdfReader* (*)(const QString& path);

    virtual ~PdfReader() = default;
    virtual int pageCount() const = 0;
    // In points.
    virtual QSizeF pagePointSize(int page) const = 0;
    // The page drawn at `size` without paper, or a null image.
    virtual QImage render(int page, QSize size) const = 0;
};
