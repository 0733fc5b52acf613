#pragma once

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <memory>

class PdfReader;

// A PDF file opened once for its pages. The PDF engine must never run on two threads at once,
// and Qt Quick's own page images render on its picture loader's thread while the screen may be
// closing the document: here every page renders on the thread that draws, with the screen's
// thread waiting, so nothing else touches the engine then.
class PdfFile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY sourceChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY sourceChanged)

public:
    explicit PdfFile(QObject* parent = nullptr);
    ~PdfFile() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    int pageCount() const;
    bool failed() const { return m_failed; }
    // The page's size in points (an empty size for a page that does not exist).
    Q_INVOKABLE QSizeF pagePointSize(int page) const;
    // The page drawn at `size` on white paper, or a null image.
    QImage render(int page, QSize size) const;

Q_SIGNALS:
    void sourceChanged();

private:
    QUrl m_source;
    std::unique_ptr<PdfReader> m_document;
    bool m_failed = false;
};

// One page of a PdfFile, drawn at the item's size.
class PdfPage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PdfFile* file READ file WRITE setFile NOTIFY fileChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    // Whether the page has been drawn once (a page that cannot be drawn never is).
    Q_PROPERTY(bool rendered READ rendered NOTIFY renderedChanged)

public:
    explicit PdfPage(QQuickItem* parent = nullptr);

    PdfFile* file() const { return m_file; }
    void setFile(PdfFile* file);
    int page() const { return m_page; }
    void setPage(int page);
    bool rendered() const { return m_rendered; }
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void fileChanged();
    void pageChanged();
    void renderedChanged();

private:
    QPointer<PdfFile> m_file;
    int m_page = 0;
    QImage m_image;
    int m_imagePage = -1;
    bool m_rendered = false;
};
