import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The full gallery over the chat page: the albums page ("THƯ VIỆN", 2 columns of covers in the
// order kept in the preferences, the album of all photos first) and, pushed from it, one
// album's page (4 columns, pages of 80). Sending from an album closes both with the chosen
// photos in order (`finished`); backing out of the albums page gives nothing (`cancelled`).
Rectangle {
    id: gallery
    objectName: "galleryView"
    property alias folder: library.folder
    readonly property alias library: library
    readonly property alias stack: stack
    signal finished(var photos)
    signal cancelled()
    signal previewRequested(var photo, url thumbnail)
    signal previewEnded()
    color: Theme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "Thư viện"

    readonly property var orders: [
        { key: "nameAscending", label: "Tên A-Z" },
        { key: "nameDescending", label: "Tên Z-A" },
        { key: "dateAscending", label: "Ngày tăng dần" },
        { key: "dateDescending", label: "Ngày giảm dần" }
    ]
    function back() {
        if (stack.depth > 1) stack.pop()
        else cancelled()
    }
    function openAlbum(album) { stack.push(albumPage, { album: album }) }

    PhotoLibrary { id: library }
    Component.onCompleted: library.requestAccess()
    Keys.onEscapePressed: back()

    component PageHeader: Rectangle {
        id: head
        property string title
        property alias trailing: trailingSlot.data
        width: parent ? parent.width : 0
        height: 44
        color: Theme.surface
        AppBackButton {
            objectName: "galleryBack"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            pressAction: function() { gallery.back() }
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 120
            horizontalAlignment: Text.AlignHCenter
            text: head.title
            elide: Text.ElideRight
            font.bold: true
            font.pixelSize: 16
            color: Theme.text
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item {
            id: trailingSlot
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outline }
    }

    // The page below takes no pointer through the sheet.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }
    StackView {
        id: stack
        anchors.fill: parent
        initialItem: albumsPage
    }

    Component {
        id: albumsPage
        Item {
            objectName: "galleryAlbumsPage"
            PageHeader {
                id: albumsHeader
                title: "THƯ VIỆN"
                trailing: RoundIconButton {
                    id: sortButton
                    objectName: "gallerySort"
                    iconName: "sort"
                    tooltip: "Sắp xếp"
                    onClicked: sortMenu.popup(sortButton, -sortMenu.implicitWidth + sortButton.width, sortButton.height)
                    Menu {
                        id: sortMenu
                        objectName: "gallerySortMenu"
                        padding: 4
                        background: Rectangle {
                            implicitWidth: 200
                            radius: Theme.menuRadius
                            color: Theme.surface
                            border.color: Theme.outline
                        }
                        Repeater {
                            model: gallery.orders
                            delegate: MenuItem {
                                id: orderItem
                                required property var modelData
                                objectName: "gallerySort_" + modelData.key
                                text: modelData.label
                                checkable: true
                                checked: library.sortOrder === modelData.key
                                height: Theme.px(36)
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: modelData.label
                                Accessible.checked: checked
                                onTriggered: library.sortOrder = modelData.key
                                background: Rectangle {
                                    radius: Theme.menuItemRadius
                                    color: orderItem.highlighted ? "#F1F5F9" : "transparent"
                                }
                            }
                        }
                    }
                }
            }
            BusyIndicatorSmall {
                anchors.centerIn: parent
                width: 28
                height: 28
                visible: library.access === "unknown"
            }
            Column {
                anchors.centerIn: parent
                spacing: 12
                visible: library.access === "denied"
                AppIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "photo_library"; size: 44; color: Theme.textSecondary }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Cho phép truy cập ảnh"; font.pixelSize: 15; color: Theme.text }
                AppButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    outlined: true
                    text: "Mở cài đặt"
                    onClicked: library.openSettings()
                }
            }
            Text {
                anchors.centerIn: parent
                visible: library.access === "granted" && library.albums.length === 0
                text: "Không có ảnh nào"
                color: Theme.textSecondary
                font.pixelSize: 15
            }
            GridView {
                id: albums
                objectName: "galleryAlbums"
                anchors.top: albumsHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                visible: library.access === "granted"
                clip: true
                cellWidth: Math.floor(width / 2)
                cellHeight: cellWidth + 34
                model: library.albums
                activeFocusOnTab: true
                focus: true
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: "Album"
                delegate: AbstractButton {
                    id: albumCell
                    required property var modelData
                    required property int index
                    objectName: "galleryAlbum_" + index
                    width: albums.cellWidth
                    height: albums.cellHeight
                    focus: GridView.isCurrentItem
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.name + ", " + modelData.count + " mục"
                    onClicked: gallery.openAlbum(modelData)
                    Keys.onReturnPressed: gallery.openAlbum(modelData)
                    contentItem: Column {
                        spacing: 6
                        Item {
                            width: albumCell.width - 12
                            height: width
                            Rectangle { id: coverMask; anchors.fill: parent; radius: 18; color: "#E2E6EC" }
                            CachedImage {
                                anchors.fill: parent
                                url: albumCell.modelData.cover
                                cornerRadius: 18
                            }
                            FocusRing { radius: 18; visible: albumCell.visualFocus }
                        }
                        Text {
                            width: albumCell.width - 12
                            text: albumCell.modelData.name
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            font.bold: true
                            color: Theme.text
                        }
                    }
                    background: null
                }
            }
        }
    }

    Component {
        id: albumPage
        Item {
            id: page
            objectName: "galleryAlbumPage"
            property var album: null
            property var chosen: []
            function choiceNumber(photoId) {
                for (let i = 0; i < chosen.length; ++i) if (chosen[i].photoId === photoId) return i + 1
                return 0
            }
            function toggle(photo) {
                const next = chosen.filter(p => p.photoId !== photo.photoId)
                if (next.length === chosen.length) next.push(photo)
                chosen = next
            }
            PhotoAlbumModel { id: albumPhotos; pageSize: 80; threshold: 20 }
            Component.onCompleted: albumPhotos.open(album)
            PageHeader { id: albumHeader; title: page.album ? page.album.name : "" }
            Text {
                anchors.centerIn: parent
                visible: !albumPhotos.loading && albumPhotos.count === 0
                text: "Không có ảnh nào"
                color: Theme.textSecondary
                font.pixelSize: 15
            }
            GridView {
                id: albumGrid
                objectName: "galleryAlbumGrid"
                anchors.top: albumHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                cellWidth: Math.floor(width / 4)
                cellHeight: cellWidth
                model: albumPhotos
                activeFocusOnTab: true
                focus: true
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: "Ảnh và video"
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Item {
                    id: cell
                    required property int index
                    required property string photoId
                    required property url url
                    required property string name
                    required property bool isVideo
                    required property real durationMs
                    width: albumGrid.cellWidth
                    height: albumGrid.cellHeight
                    Component.onCompleted: albumPhotos.rowShown(index)
                    AssetTile {
                        id: tile
                        anchors.fill: parent
                        anchors.margins: 1
                        focus: cell.GridView.isCurrentItem
                        photoId: cell.photoId
                        url: cell.url
                        name: cell.name
                        isVideo: cell.isVideo
                        durationMs: cell.durationMs
                        choiceNumber: page.choiceNumber(cell.photoId)
                        onToggled: page.toggle(albumPhotos.photoAt(cell.index))
                        onPreviewStarted: gallery.previewRequested(albumPhotos.photoAt(cell.index), tile.thumbnail.source)
                        onPreviewEnded: gallery.previewEnded()
                    }
                }
            }
            AppButton {
                objectName: "gallerySend"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                visible: page.chosen.length > 0
                iconName: "send"
                text: "Gửi " + page.chosen.length
                onClicked: gallery.finished(page.chosen)
            }
        }
    }
}
