#include "photo_library.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "app_context.h"
#include "platform/preferences.h"
#include "services/temp_files.h"
#include "services/upload_source.h"
#include "utils/search_text.h"

namespace {

const QString kAllId = QStringLiteral("all");
const QStringList kOrders{QStringLiteral("nameAscending"), QStringLiteral("nameDescending"),
                          QStringLiteral("dateAscending"), QStringLiteral("dateDescending")};
const QString kDefaultOrder = QStringLiteral("dateDescending");

Preferences* preferences() {
    AppContext* context = AppContext::instance();
    return context ? &context->preferences() : nullptr;
}

struct AlbumScan {
    bool readable = false;
    QVariantList albums;
};

QVariantMap albumRecord(const QString& id, const QString& name, bool isAll, const QString& folder,
                        const QList<PhotoEntry>& media) {
    QVariantMap album;
    album.insert(QStringLiteral("id"), id);
    album.insert(QStringLiteral("name"), name);
    album.insert(QStringLiteral("isAll"), isAll);
    album.insert(QStringLiteral("folder"), folder);
    const QDateTime modified = QFileInfo(folder).lastModified();
    album.insert(QStringLiteral("modified"),
                 modified.isValid() ? modified.toMSecsSinceEpoch() : qint64(0));
    album.insert(QStringLiteral("count"), media.size());
    // The cover is the album's first photo (a video has no still picture to show).
    QString cover;
    for (const PhotoEntry& e : media) {
        if (!e.isVideo) {
            cover = QUrl::fromLocalFile(e.path).toString();
            break;
        }
    }
    album.insert(QStringLiteral("cover"), cover);
    return album;
}

AlbumScan scanFolder(const QString& folder) {
    AlbumScan scan;
    const QFileInfo root(folder);
    if (folder.isEmpty() || !root.isDir() || !root.isReadable()) return scan;
    scan.readable = true;
    scan.albums.append(albumRecord(kAllId, PhotoLibrary::kAllAlbumName, true, folder,
                                   PhotoLibrary::listMedia(folder, true)));
    const QFileInfoList subfolders =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable);
    for (const QFileInfo& sub : subfolders) {
        const QList<PhotoEntry> media = PhotoLibrary::listMedia(sub.absoluteFilePath(), true);
        if (media.isEmpty()) continue;
        scan.albums.append(albumRecord(sub.absoluteFilePath(), sub.fileName(), false,
                                       sub.absoluteFilePath(), media));
    }
    return scan;
}

}  // namespace

// ---- PhotoLibrary ---------------------------------------------------------------------------

PhotoLibrary::PhotoLibrary(QObject* parent) : QObject(parent), m_folder(defaultFolder()) {
    const Preferences* prefs = preferences();
    const QString stored = prefs ? prefs->value(kSortKey).value_or(QString()) : QString();
    m_sortOrder = kOrders.contains(stored) ? stored : kDefaultOrder;
}

QString PhotoLibrary::defaultFolder() {
    const QString fromEnvironment = qEnvironmentVariable("KORVI_PICTURES_DIR");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString PhotoLibrary::cameraPhotoPath() {
    QDir dir(appTempDirectory());
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(UploadSource::pastedName(QStringLiteral("jpg")));
}

void PhotoLibrary::setFolder(const QString& folder) {
    if (folder == m_folder) return;
    m_folder = folder;
    emit folderChanged();
    if (m_access != QStringLiteral("unknown")) requestAccess();
}

void PhotoLibrary::setRemembersOrder(bool remembers) {
    if (remembers == m_remembersOrder) return;
    m_remembersOrder = remembers;
    emit remembersOrderChanged();
    const Preferences* prefs = preferences();
    const QString stored =
        remembers && prefs ? prefs->value(kSortKey).value_or(QString()) : QString();
    const QString order = kOrders.contains(stored) ? stored : kDefaultOrder;
    if (order == m_sortOrder) return;
    m_sortOrder = order;
    m_albums = sortAlbums(m_albums, m_sortOrder);
    emit sortOrderChanged();
    emit albumsChanged();
}

void PhotoLibrary::setSortOrder(const QString& order) {
    if (!kOrders.contains(order) || order == m_sortOrder) return;
    m_sortOrder = order;
    if (Preferences* prefs = m_remembersOrder ? preferences() : nullptr)
        prefs->setValue(kSortKey, order);
    m_albums = sortAlbums(m_albums, m_sortOrder);
    emit sortOrderChanged();
    emit albumsChanged();
}

bool PhotoLibrary::isPicture(const QString& suffix) {
    static const QSet<QString> formats = [] {
        QSet<QString> out;
        for (const QByteArray& f : QImageReader::supportedImageFormats())
            out.insert(QString::fromLatin1(f).toLower());
        // Vector and icon formats are no photos.
        out.remove(QStringLiteral("svg"));
        out.remove(QStringLiteral("svgz"));
        out.remove(QStringLiteral("ico"));
        out.remove(QStringLiteral("cur"));
        return out;
    }();
    return formats.contains(suffix.toLower());
}

bool PhotoLibrary::isVideo(const QString& suffix) {
    static const QSet<QString> videos{
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("webm"),
        QStringLiteral("mkv"), QStringLiteral("avi"), QStringLiteral("3gp")};
    return videos.contains(suffix.toLower());
}

QList<PhotoEntry> PhotoLibrary::listMedia(const QString& folder, bool recursive) {
    QList<PhotoEntry> out;
    QDirIterator it(folder, QDir::Files | QDir::Readable,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Links could lead out of the folder.
        if (info.isSymLink()) continue;
        const bool video = isVideo(info.suffix());
        if (!video && !isPicture(info.suffix())) continue;
        out.append(PhotoEntry{info.absoluteFilePath(), info.lastModified(), video});
    }
    std::stable_sort(out.begin(), out.end(), [](const PhotoEntry& a, const PhotoEntry& b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.path < b.path;
    });
    return out;
}

QVariantList PhotoLibrary::sortAlbums(QVariantList albums, const QString& order) {
    const auto isAll = [](const QVariant& a) { return a.toMap().value("isAll").toBool(); };
    const auto allIt = std::stable_partition(albums.begin(), albums.end(), isAll);
    const bool byName = order.startsWith(QStringLiteral("name"));
    const bool ascending = order.endsWith(QStringLiteral("Ascending"));
    std::stable_sort(allIt, albums.end(), [&](const QVariant& va, const QVariant& vb) {
        const QVariantMap a = va.toMap();
        const QVariantMap b = vb.toMap();
        if (byName) {
            const int c = QString::compare(search_text::foldForSearch(a.value("name").toString()),
                                           search_text::foldForSearch(b.value("name").toString()));
            return ascending ? c < 0 : c > 0;
        }
        // A missing time counts as the start of 1970 (0).
        const qint64 ta = a.value("modified").toLongLong();
        const qint64 tb = b.value("modified").toLongLong();
        return ascending ? ta < tb : ta > tb;
    });
    return albums;
}

void PhotoLibrary::requestAccess() {
    scan();
}

void PhotoLibrary::openSettings() const {
    QString path = QDir::cleanPath(m_folder.isEmpty() ? QDir::homePath() : m_folder);
    while (!QFileInfo(path).isDir()) {
        const QString up = QFileInfo(path).absolutePath();
        if (up == path) break;
        path = up;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QCoro::Task<void> PhotoLibrary::scan() {
    const int generation = ++m_generation;
    QPointer self(this);
    const QString folder = m_folder;
    auto work = [folder] { return scanFolder(folder); };
    const AlbumScan result = co_await QtConcurrent::run(work);
    if (!self || generation != m_generation) co_return;
    m_albums = sortAlbums(result.albums, m_sortOrder);
    const QString access = result.readable ? QStringLiteral("granted") : QStringLiteral("denied");
    emit albumsChanged();
    if (access != m_access) {
        m_access = access;
        emit accessChanged();
    }
}

// ---- PhotoAlbumModel ------------------------------------------------------------------------

PhotoAlbumModel::PhotoAlbumModel(QObject* parent) : QAbstractListModel(parent) {}

int PhotoAlbumModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant PhotoAlbumModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const PhotoEntry& e = m_rows.at(index.row());
    switch (role) {
        case PhotoIdRole:
            return e.path;
        case UrlRole:
            return QUrl::fromLocalFile(e.path);
        case NameRole:
            return QFileInfo(e.path).fileName();
        case IsVideoRole:
            return e.isVideo;
        case DurationRole:
            // Not read from the file: the tile then shows the video mark alone.
            return qint64(0);
        default:
            return {};
    }
}

QHash<int, QByteArray> PhotoAlbumModel::roleNames() const {
    return {{PhotoIdRole, "photoId"},
            {UrlRole, "url"},
            {NameRole, "name"},
            {IsVideoRole, "isVideo"},
            {DurationRole, "durationMs"}};
}

QVariant PhotoAlbumModel::photoAt(int row) const {
    if (row < 0 || row >= m_rows.size()) return {};
    QVariantMap photo;
    const QModelIndex i = index(row);
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        photo.insert(QString::fromLatin1(it.value()), data(i, it.key()));
    return photo;
}

void PhotoAlbumModel::setPageSize(int size) {
    if (size < 1 || size == m_pageSize) return;
    m_pageSize = size;
    emit pageSizeChanged();
}

void PhotoAlbumModel::setThreshold(int threshold) {
    if (threshold < 0 || threshold == m_threshold) return;
    m_threshold = threshold;
    emit thresholdChanged();
}

void PhotoAlbumModel::setLoading(bool loading) {
    if (loading == m_loading) return;
    m_loading = loading;
    emit loadingChanged();
}

void PhotoAlbumModel::open(const QVariant& album) {
    const QVariantMap record = album.toMap();
    ++m_generation;
    if (!m_rows.isEmpty()) {
        beginRemoveRows({}, 0, count() - 1);
        m_rows.clear();
        endRemoveRows();
        emit countChanged();
    }
    m_listing.reset();
    m_albumId = record.value(QStringLiteral("id")).toString();
    m_albumFolder = record.value(QStringLiteral("folder")).toString();
    m_hasMore = !m_albumFolder.isEmpty();
    m_loading = false;
    emit albumChanged();
    emit loadingChanged();
    loadMore();
}

void PhotoAlbumModel::loadMore() {
    if (m_loading || !m_hasMore) return;
    setLoading(true);
    load(m_generation);
}

void PhotoAlbumModel::rowShown(int row) {
    if (row >= count() - m_threshold) loadMore();
}

QCoro::Task<void> PhotoAlbumModel::load(int generation) {
    QPointer self(this);
    if (!m_listing) {
        const QString folder = m_albumFolder;
        auto work = [folder] { return PhotoLibrary::listMedia(folder, true); };
        QList<PhotoEntry> listing = co_await QtConcurrent::run(work);
        // A page of an album that is no longer open is dropped.
        if (!self || generation != m_generation) co_return;
        m_listing = std::move(listing);
    } else {
        // A page of what was read comes on a later turn, as a page from the disk does.
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await turn;
        if (!self || generation != m_generation) co_return;
    }
    const QList<PhotoEntry> page = m_listing->mid(count(), m_pageSize);
    if (!page.isEmpty()) {
        beginInsertRows({}, count(), count() + static_cast<int>(page.size()) - 1);
        m_rows.append(page);
        endInsertRows();
        emit countChanged();
    }
    m_hasMore = page.size() == m_pageSize;
    m_loading = false;
    emit loadingChanged();
}
