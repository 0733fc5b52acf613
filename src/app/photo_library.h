#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariantList>

// One picture or video of the pictures folder.
struct PhotoEntry {
    QString path;
    QDateTime modified;
    bool isVideo = false;
};

// The user's pictures folder seen as a photo library: the album of all photos (every picture
// and video below the folder) and one album per folder directly inside it. The folder is the
// system's pictures location unless KORVI_PICTURES_DIR or `folder` names another. Folders are
// read on a worker thread. The albums' order is kept in the preferences under
// "gallery_album_sort".
class PhotoLibrary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    // "unknown" until asked, then "granted" or "denied" (no readable folder).
    Q_PROPERTY(QString access READ access NOTIFY accessChanged)
    // Records {id, name, isAll, modified, cover, count}; the album of all photos first.
    Q_PROPERTY(QVariantList albums READ albums NOTIFY albumsChanged)
    // nameAscending, nameDescending, dateAscending or dateDescending.
    Q_PROPERTY(QString sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    // The gallery keeps its order in the preferences; the attachment panel lists newest first
    // and leaves the stored order alone.
    Q_PROPERTY(bool remembersOrder READ remembersOrder WRITE setRemembersOrder NOTIFY
                   remembersOrderChanged)

public:
    static inline const QString kSortKey = QStringLiteral("gallery_album_sort");
    static inline const QString kAllAlbumName = QStringLiteral("Tất cả");

    explicit PhotoLibrary(QObject* parent = nullptr);

    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);
    QString access() const { return m_access; }
    QVariantList albums() const { return m_albums; }
    QString sortOrder() const { return m_sortOrder; }
    void setSortOrder(const QString& order);
    bool remembersOrder() const { return m_remembersOrder; }
    void setRemembersOrder(bool remembers);

    // Reads the folder (again) and publishes its albums.
    Q_INVOKABLE void requestAccess();
    // The desktop has no photo permission to grant: shows the nearest existing folder of the
    // pictures location in the file manager, where the user can make or fill it.
    Q_INVOKABLE void openSettings() const;
    static QString defaultFolder();
    // Where a photo taken with the camera goes before it is sent: the application's temporary
    // folder, under a fresh name.
    Q_INVOKABLE static QString cameraPhotoPath();
    static bool isPicture(const QString& suffix);
    static bool isVideo(const QString& suffix);
    // Every picture and video below a folder, newest first; runs off the interface thread.
    static QList<PhotoEntry> listMedia(const QString& folder, bool recursive);
    // The album records in the given order, the album of all photos first.
    static QVariantList sortAlbums(QVariantList albums, const QString& order);

Q_SIGNALS:
    void folderChanged();
    void accessChanged();
    void albumsChanged();
    void sortOrderChanged();
    void remembersOrderChanged();

private:
    QCoro::Task<void> scan();

    QString m_folder;
    QString m_access = QStringLiteral("unknown");
    QVariantList m_albums;
    QString m_sortOrder;
    bool m_remembersOrder = true;
    int m_generation = 0;
};

// The photos of one album, loaded in pages: rows come in a page at a time as the grid nears
// the end of what it has (`rowShown`), never two pages at once, and a page for an album that
// is no longer open is dropped. A page shorter than `pageSize` ends the album.
class PhotoAlbumModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    // A page is asked for when a row this close to the end is shown.
    Q_PROPERTY(int threshold READ threshold WRITE setThreshold NOTIFY thresholdChanged)
    Q_PROPERTY(QString albumId READ albumId NOTIFY albumChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { PhotoIdRole = Qt::UserRole + 1, UrlRole, NameRole, IsVideoRole, DurationRole };

    explicit PhotoAlbumModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int pageSize() const { return m_pageSize; }
    void setPageSize(int size);
    int threshold() const { return m_threshold; }
    void setThreshold(int threshold);
    QString albumId() const { return m_albumId; }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    int count() const { return static_cast<int>(m_rows.size()); }

    // Clears the photos and loads the album's first page; `album` is a record of PhotoLibrary.
    Q_INVOKABLE void open(const QVariant& album);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void rowShown(int row);
    // The photo record {photoId, url, name, isVideo, durationMs} of a row.
    Q_INVOKABLE QVariant photoAt(int row) const;

Q_SIGNALS:
    void pageSizeChanged();
    void thresholdChanged();
    void albumChanged();
    void loadingChanged();
    void countChanged();

private:
    QCoro::Task<void> load(int generation);
    void setLoading(bool loading);

    int m_pageSize = 60;
    int m_threshold = 12;
    QString m_albumId;
    QString m_albumFolder;
    bool m_recursive = true;
    bool m_loading = false;
    bool m_hasMore = false;
    int m_generation = 0;
    // The album's listing, read once per opening; rows are the loaded part of it.
    std::optional<QList<PhotoEntry>> m_listing;
    QList<PhotoEntry> m_rows;
};
