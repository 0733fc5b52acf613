#include "pdf_pages.h"

#include <QPainter>
#include <QQuickWindow>

#include "app/lazy_library.h"
#include "app/pdf_reader.h"

PdfFile::PdfFile(QObject* parent) : QObject(parent) {}

PdfFile::~PdfFile() = default;

void PdfFile::setSource(const QUrl& source) {
    if (m_source == source) return;
    m_source = source;
    m_document.reset();
    m_failed = false;
    if (source.isLocalFile()) {
        // Local and small enough to read here.
        if (const auto open = LazyLibrary::factoryOf<PdfReader>())
            m_document.reset(open(source.toLocalFile()));
    }
    m_failed = !source.isEmpty() && !m_document;
    Q_EMIT sourceChanged();
}

int PdfFile::pageCount() const {
    return m_document ? m_document->pageCount() : 0;
}

QSizeF PdfFile::pagePointSize(int page) const {
    if (!m_document || page < 0 || page >= m_document->pageCount()) return {};
    return m_document->pagePointSize(page);
}

QImage PdfFile::render(int page, QSize size) const {
    if (!m_document || page < 0 || page >= m_document->pageCount() || size.isEmpty()) return {};
    QImage image = m_document->render(page, size);
    if (image.isNull()) return image;
    // Pages paint no paper of their own.
    QImage paper(image.size(), QImage::Format_ARGB32_Premultiplied);
    paper.fill(Qt::white);
    QPainter p(&paper);
    p.drawImage(0, 0, image);
    return paper;
}

PdfPage::PdfPage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setFillColor(Qt::white);
}

void PdfPage::setFile(PdfFile* file) {
    if (m_file == file) return;
    m_file = file;
    m_imagePage = -1;
    Q_EMIT fileChanged();
    update();
}

void PdfPage::setPage(int page) {
    if (m_page == page) return;
    m_page = page;
    m_imagePage = -1;
    Q_EMIT pageChanged();
    update();
}

void PdfPage::paint(QPainter* painter) {
    const QSize wanted = (size() * window()->effectiveDevicePixelRatio()).toSize();
    if (m_file && (m_imagePage != m_page || m_image.size() != wanted)) {
        m_image = m_file->render(m_page, wanted);
        m_imagePage = m_page;
        // Painting may run on the drawing thread: the item learns of it on its own.
        if (!m_image.isNull() && !m_rendered)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_rendered = true;
                    Q_EMIT renderedChanged();
                },
                Qt::QueuedConnection);
    }
    if (!m_image.isNull()) painter->drawImage(boundingRect(), m_image);
}
