// The PDF reader on Qt PDF, built into its own library (see PdfReader).
#include <QPdfDocument>
#include <memory>

#include "app/pdf_reader.h"

namespace {

class QtPdfReader : public PdfReader {
public:
    explicit QtPdfReader(std::unique_ptr<QPdfDocument> document)
        : m_document(std::move(document)) {}

    int pageCount() const override { return m_document->pageCount(); }
    QSizeF pagePointSize(int page) const override { return m_document->pagePointSize(page); }
    QImage render(int page, QSize size) const override { return m_document->render(page, size); }

private:
    std::unique_ptr<QPdfDocument> m_document;
};

}  // namespace

extern "C" Q_DECL_EXPORT PdfReader* korvi_open_pdf(const QString& path) {
    auto document = std::make_unique<QPdfDocument>();
    // A broken file is a failure, not a crash.
    document->load(path);
    if (document->status() != QPdfDocument::Status::Ready) return nullptr;
    return new QtPdfReader(std::move(document));
}
