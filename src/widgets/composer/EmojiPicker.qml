import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The emoji picker shared by the composer's emoji button and the reaction dialog: a category
// bar, a grid of 8 columns, and a bottom bar with search, skin tones and, when asked, a
// backspace key. Opens on the recently used emojis.
Item {
    id: picker
    property bool showBackspace: false
    property string category: "recent"
    property bool searching: false
    readonly property alias grid: grid
    readonly property alias searchField: searchField
    signal picked(string emoji)
    signal backspaceRequested()

    // Skin-tone swatches: none, then light to dark.
    readonly property var toneColors: ["#FFC83D", "#F7DECE", "#F3D2A2", "#D5AB88", "#AF7E57", "#7C533E"]

    function choose(emoji) {
        EmojiCatalog.addRecent(emoji)
        picked(emoji)
    }
    function startSearch() {
        searching = true
        searchField.forceActiveFocus()
    }
    function stopSearch() {
        searching = false
        searchField.text = ""
    }

    implicitWidth: 360
    implicitHeight: 400

    EmojiGridModel {
        id: emojiModel
        category: picker.category
        query: picker.searching ? searchField.text : ""
        skinTone: EmojiCatalog.skinTone
        recents: EmojiCatalog.recents
    }

    // Category bar, or the search field while searching.
    Item {
        id: topBar
        width: parent.width
        height: 42
        Row {
            objectName: "emojiCategories"
            visible: !picker.searching
            anchors.centerIn: parent
            Repeater {
                model: EmojiCatalog.categories
                delegate: Item {
                    id: tab
                    required property var modelData
                    readonly property bool current: picker.category === modelData.key
                    objectName: "emojiCategory_" + modelData.key
                    width: Math.floor(topBar.width / 9)
                    height: 42
                    AppIcon {
                        anchors.centerIn: parent
                        name: tab.modelData.icon
                        size: 20
                        color: tab.current ? Theme.primary : tabHover.hovered ? Theme.text : Theme.hint
                    }
                    Rectangle {
                        visible: tab.current
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 24
                        height: 2
                        radius: 1
                        color: Theme.primary
                    }
                    HoverHandler { id: tabHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler {
                        onTapped: {
                            picker.category = tab.modelData.key
                            grid.positionViewAtBeginning()
                        }
                    }
                }
            }
        }
        Item {
            visible: picker.searching
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            RoundIconButton {
                id: searchBack
                objectName: "emojiSearchClose"
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                iconName: "arrow_back"
                iconSize: 18
                onClicked: picker.stopSearch()
            }
            TextField {
                id: searchField
                objectName: "emojiSearchField"
                anchors.left: searchBack.right
                anchors.leftMargin: 4
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: "Tìm emoji"
                font.pixelSize: 14
                background: Rectangle { radius: 8; color: "#EEF1F5" }
                Keys.onEscapePressed: (event) => { picker.stopSearch(); event.accepted = true }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outline }
    }

    GridView {
        id: grid
        objectName: "emojiGrid"
        anchors.top: topBar.bottom
        anchors.bottom: bottomBar.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 4
        clip: true
        cellWidth: Math.floor(width / 8)
        cellHeight: 40
        boundsBehavior: Flickable.StopAtBounds
        model: emojiModel
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: Item {
            id: cell
            required property string emoji
            required property string name
            width: GridView.view.cellWidth
            height: GridView.view.cellHeight
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 8
                color: cellHover.hovered ? "#EEF1F5" : "transparent"
            }
            Text {
                anchors.centerIn: parent
                text: cell.emoji
                font.family: "Noto Color Emoji"
                font.pixelSize: 26
            }
            HoverHandler { id: cellHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: picker.choose(cell.emoji) }
        }
    }
    Text {
        objectName: "emojiEmptyRecent"
        anchors.centerIn: grid
        visible: !picker.searching && picker.category === "recent" && grid.count === 0
        text: "Chưa có emoji dùng gần đây"
        color: Theme.textSecondary
        font.pixelSize: 13
    }

    Item {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 44
        Rectangle { width: parent.width; height: 1; color: Theme.outline }
        RoundIconButton {
            objectName: "emojiSearchButton"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            iconName: "search"
            iconSize: 18
            iconColor: picker.searching ? Theme.primary : Theme.textSecondary
            onClicked: picker.searching ? picker.stopSearch() : picker.startSearch()
        }
        Row {
            objectName: "emojiTones"
            anchors.centerIn: parent
            spacing: 6
            Repeater {
                model: picker.toneColors
                delegate: Rectangle {
                    id: swatch
                    required property string modelData
                    required property int index
                    objectName: "emojiTone" + index
                    width: 20
                    height: 20
                    radius: 10
                    color: modelData
                    border.width: EmojiCatalog.skinTone === index ? 2 : 1
                    border.color: EmojiCatalog.skinTone === index ? Theme.primary : "#33000000"
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: EmojiCatalog.skinTone = swatch.index }
                }
            }
        }
        RoundIconButton {
            objectName: "emojiBackspace"
            visible: picker.showBackspace
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            iconName: "backspace"
            iconSize: 18
            onClicked: picker.backspaceRequested()
        }
    }
}
