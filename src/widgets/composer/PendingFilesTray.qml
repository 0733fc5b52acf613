import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The files waiting to be sent: a summary line with "Xoá tất cả", then a sideways row of 72 px
// tiles and an add tile. `files` holds {name, size, isImage, isVideo, url}.
Item {
    id: tray
    property var files: []
    signal removeAt(int index)
    signal removeAll()
    signal addRequested()

    // Pictures larger than this show as files: decoding them would stall the tray.
    readonly property real maxThumbnailBytes: 26214400

    // "2 ảnh, 1 video, 3 file": only the parts that are not zero.
    function summaryOf(list) {
        let pictures = 0, videos = 0, others = 0
        for (let i = 0; i < list.length; ++i) {
            if (list[i].isImage) ++pictures
            else if (list[i].isVideo) ++videos
            else ++others
        }
        const parts = []
        if (pictures > 0) parts.push(pictures + " ảnh")
        if (videos > 0) parts.push(videos + " video")
        if (others > 0) parts.push(others + " file")
        return parts.join(", ")
    }
    function showsPicture(file) {
        return file.isImage === true && Number(file.size) <= maxThumbnailBytes && !!file.url
    }

    implicitHeight: header.height + 6 + 72 + 8
    implicitWidth: 400

    Item {
        id: header
        width: parent.width
        height: 24
        Text {
            objectName: "traySummary"
            anchors.left: parent.left
            anchors.right: removeAllButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: tray.summaryOf(tray.files)
            color: Theme.textSecondary
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        Text {
            id: removeAllButton
            objectName: "trayRemoveAll"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Xoá tất cả"
            color: removeAllHover.hovered ? Theme.primaryDark : Theme.primary
            font.pixelSize: 13
            font.weight: Font.DemiBold
            HoverHandler { id: removeAllHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: tray.removeAll() }
        }
    }

    ListView {
        id: tiles
        objectName: "trayTiles"
        y: header.height + 6
        width: parent.width
        height: 72
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: tray.files
        delegate: Item {
            id: tile
            required property var modelData
            required property int index
            readonly property bool asPicture: tray.showsPicture(modelData) && picture.status !== Image.Error
            width: 72
            height: 72
            objectName: "trayTile" + index

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: "#EEF1F5"
                border.color: Theme.outline
                clip: true
                Image {
                    id: picture
                    objectName: "tilePicture"
                    anchors.fill: parent
                    visible: tile.asPicture && status === Image.Ready
                    asynchronous: true
                    cache: false
                    fillMode: Image.PreserveAspectCrop
                    sourceSize: Qt.size(Math.ceil(72 * Screen.devicePixelRatio),
                                        Math.ceil(72 * Screen.devicePixelRatio))
                    source: tray.showsPicture(tile.modelData) ? tile.modelData.url : ""
                }
                Column {
                    objectName: "tileFile"
                    visible: !tile.asPicture
                    anchors.centerIn: parent
                    width: parent.width - 10
                    spacing: 4
                    FileTypeIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 26
                        fileName: tile.modelData.name
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: tile.modelData.name
                        color: Theme.text
                        font.pixelSize: 11
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                }
            }
            HoverHandler { id: tileHover }
            ToolTip.visible: tileHover.hovered && !removeButton.hovered
            ToolTip.delay: Theme.tooltipDelay
            ToolTip.text: tile.modelData.name + " - " + UiText.fileSize(tile.modelData.size)

            RoundIconButton {
                id: removeButton
                objectName: "tileRemove"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 3
                width: 20
                height: 20
                iconName: "close"
                iconSize: 12
                iconColor: "white"
                tooltip: "Bỏ file"
                background: Rectangle { radius: 10; color: removeButton.hovered ? "#E6000000" : "#99000000" }
                onClicked: tray.removeAt(tile.index)
            }
        }
        footer: Item {
            width: 80
            height: 72
            Rectangle {
                objectName: "trayAdd"
                x: 8
                width: 72
                height: 72
                radius: 10
                color: addHover.hovered ? "#E3EEFD" : "transparent"
                border.color: addHover.hovered ? Theme.primary : Theme.outline
                border.width: 1
                AppIcon {
                    anchors.centerIn: parent
                    name: "add"
                    size: 26
                    color: Theme.primary
                }
                HoverHandler { id: addHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: tray.addRequested() }
                ToolTip.visible: addHover.hovered
                ToolTip.delay: Theme.tooltipDelay
                ToolTip.text: "Thêm file"
            }
        }
    }
}
