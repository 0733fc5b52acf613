import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The attachment sheet of the single-pane page, dragged up from the bottom: the photo grid of
// the user's pictures (3 columns, pages of 60), the albums in its header once raised, the send
// button for the chosen photos and the host's quick actions along the bottom. Its normal height
// is the host's panel height; above 98 % of the room it counts as expanded.
Item {
    id: panel
    objectName: "attachmentPanel"
    // The collapsed height in pixels and the room the sheet may take.
    property real panelHeight: 300
    property real availableHeight: parent ? parent.height : 600
    // Records { icon, label, onTap }.
    property var quickActions: []
    property var sendLabel: function(count) { return "Gửi " + count }
    // The pictures folder; the environment's or the system's unless set.
    property alias folder: library.folder
    readonly property alias library: library
    readonly property alias photos: photos
    readonly property alias grid: grid
    signal sendRequested(var photos)
    signal galleryRequested()
    signal closeRequested()
    signal previewRequested(var photo, url thumbnail)
    signal previewEnded()

    // The chosen photos, in the order they were chosen.
    property var chosen: []
    property var currentAlbum: null
    readonly property real normalFraction: Math.max(0.1, Math.min(1.0, panelHeight / Math.max(1, availableHeight)))
    property real fraction: normalFraction
    readonly property bool expanded: fraction > 0.98
    // 0 while folded, 1 once raised to the full height: the handle fades out, the header in.
    readonly property real raise: Math.max(0, Math.min(1, (fraction - 0.9) / 0.1))

    function choiceNumber(photoId) {
        for (let i = 0; i < chosen.length; ++i) if (chosen[i].photoId === photoId) return i + 1
        return 0
    }
    function toggle(photo) {
        const next = chosen.filter(p => p.photoId !== photo.photoId)
        if (next.length === chosen.length) next.push(photo)
        chosen = next
    }
    function send() {
        if (chosen.length === 0) return
        const list = chosen
        chosen = []
        sendRequested(list)
    }
    function openAlbum(album) {
        currentAlbum = album
        photos.open(album)
    }
    // The host's back gesture: an expanded sheet goes back to its normal height and answers true.
    function collapse() {
        if (!expanded) return false
        settle.to = normalFraction
        settle.restart()
        return true
    }

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    implicitHeight: availableHeight * fraction
    height: implicitHeight
    Accessible.role: Accessible.Pane
    Accessible.name: "Đính kèm"

    NumberAnimation { id: settle; target: panel; property: "fraction"; duration: 160; easing.type: Easing.OutCubic }
    onNormalFractionChanged: if (!expanded && !drag.active) fraction = normalFraction

    PhotoLibrary {
        id: library
        remembersOrder: false
        onAlbumsChanged: {
            if (albums.length === 0) return
            // The album of all photos, or the first one.
            let chosenAlbum = albums[0]
            for (const a of albums) if (a.isAll) chosenAlbum = a
            if (!panel.currentAlbum || albums.every(a => a.id !== panel.currentAlbum.id)) panel.openAlbum(chosenAlbum)
        }
    }
    PhotoAlbumModel { id: photos; pageSize: 60; threshold: 12 }
    Component.onCompleted: library.requestAccess()

    // The page below takes no pointer through the sheet.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.surface
        radius: panel.expanded ? 0 : 14
        Rectangle { width: parent.width; height: 1; color: Theme.outline; visible: panel.expanded }
    }

    // The grab handle, and the drag that raises or lowers the sheet; it snaps on release.
    Item {
        id: top
        width: parent.width
        height: 48
        activeFocusOnTab: true
        Accessible.role: Accessible.Grip
        Accessible.name: panel.expanded ? "Thu gọn bảng đính kèm" : "Mở rộng bảng đính kèm"
        Accessible.description: "Mũi tên lên để mở rộng, mũi tên xuống để thu gọn"
        FocusRing { visible: top.activeFocus; inset: 2 }
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 5
            radius: 2.5
            color: "#CBD2DC"
            opacity: 1 - panel.raise
        }
        DragHandler {
            id: drag
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            property real startFraction
            onActiveChanged: {
                if (active) { startFraction = panel.fraction; return }
                // Snap to the nearer of the two heights.
                settle.to = panel.fraction > (panel.normalFraction + 1) / 2 ? 1 : panel.normalFraction
                settle.restart()
            }
            onTranslationChanged: {
                if (!active) return
                const f = startFraction - translation.y / Math.max(1, panel.availableHeight)
                panel.fraction = Math.max(panel.normalFraction, Math.min(1, f))
            }
        }
        Row {
            id: header
            objectName: "attachmentHeader"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8
            opacity: panel.raise
            visible: opacity > 0
            RoundIconButton {
                objectName: "attachmentClose"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                tooltip: "Đóng"
                onClicked: panel.closeRequested()
            }
            AppDropdown {
                objectName: "attachmentAlbums"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(260, parent.width - 180)
                items: library.albums
                value: panel.currentAlbum
                labelOf: function(a) { return a ? a.name : "" }
                sameItem: function(a, b) { return !!a && !!b && a.id === b.id }
                onSelected: (a) => panel.openAlbum(a)
            }
            AppButton {
                anchors.verticalCenter: parent.verticalCenter
                outlined: true
                text: "Thư viện"
                onClicked: panel.galleryRequested()
            }
        }
        // Keys that do what the drag does.
        Keys.onUpPressed: { settle.to = 1; settle.restart() }
        Keys.onDownPressed: panel.collapse()
    }

    // Access not yet known, refused, or the grid.
    BusyIndicatorSmall {
        anchors.centerIn: body
        width: 28
        height: 28
        visible: library.access === "unknown"
    }
    Column {
        objectName: "attachmentNoAccess"
        anchors.centerIn: body
        spacing: 12
        visible: library.access === "denied"
        AppIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "photo_library"; size: 44; color: Theme.textSecondary }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Cho phép truy cập ảnh, video"
            color: Theme.text
            font.pixelSize: 15
        }
        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            outlined: true
            text: "Mở cài đặt"
            onClicked: library.openSettings()
        }
    }
    Item {
        id: body
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: actions.top
        GridView {
            id: grid
            objectName: "attachmentGrid"
            anchors.fill: parent
            visible: library.access === "granted"
            clip: true
            cellWidth: Math.floor(width / 3)
            cellHeight: cellWidth
            model: photos
            activeFocusOnTab: true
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
                width: grid.cellWidth
                height: grid.cellHeight
                Component.onCompleted: photos.rowShown(index)
                AssetTile {
                    id: assetTile
                    anchors.fill: parent
                    anchors.margins: 1
                    focus: cell.GridView.isCurrentItem
                    photoId: cell.photoId
                    url: cell.url
                    name: cell.name
                    isVideo: cell.isVideo
                    durationMs: cell.durationMs
                    choiceNumber: panel.choiceNumber(cell.photoId)
                    onToggled: panel.toggle(photos.photoAt(cell.index))
                    onPreviewStarted: panel.previewRequested(photos.photoAt(cell.index),
                                                             assetTile.thumbnail.source)
                    onPreviewEnded: panel.previewEnded()
                }
            }
        }
    }
    AppButton {
        objectName: "attachmentSend"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: actions.top
        anchors.bottomMargin: 12
        visible: panel.chosen.length > 0
        iconName: "send"
        text: panel.sendLabel(panel.chosen.length)
        onClicked: panel.send()
    }

    Row {
        id: actions
        objectName: "attachmentActions"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 92
        Repeater {
            model: panel.quickActions
            delegate: AbstractButton {
                id: action
                required property var modelData
                width: actions.width / Math.max(1, panel.quickActions.length)
                height: actions.height
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                onClicked: modelData.onTap()
                contentItem: Column {
                    spacing: 6
                    topPadding: 8
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56
                        height: 56
                        radius: 16
                        color: action.hovered || action.visualFocus ? "#DCE6F5" : "#EEF1F5"
                        AppIcon { anchors.centerIn: parent; name: action.modelData.icon; size: 26; color: Theme.primary }
                        FocusRing { radius: 16; visible: action.visualFocus }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: action.modelData.label
                        color: Theme.text
                        font.pixelSize: 12
                    }
                }
                background: null
            }
        }
    }
}
