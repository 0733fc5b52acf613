import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The home's left column while the storage is shown: "KHO CÁ NHÂN" (or "THÙNG RÁC" with the way
// back) over the filter panel.
Rectangle {
    id: sidebar
    objectName: "storageSidebar"
    color: Theme.surface
    ViewModelRef { id: storageRef; kind: "StorageVM" }
    readonly property bool trash: !!storageRef.vm && storageRef.vm.trash

    Item {
        id: bar
        width: parent.width
        height: 52
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: sidebar.trash ? "THÙNG RÁC" : "KHO CÁ NHÂN"
            font.family: Theme.titleFontFamily
            font.pixelSize: 20
            font.bold: true
            font.letterSpacing: 0.3
            color: Theme.primary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        // BackToStorageButton
        Rectangle {
            id: back
            objectName: "backToStorage"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: sidebar.trash
            width: backRow.implicitWidth + 16
            height: 30
            radius: 15
            color: backHover.hovered ? Theme.background : "transparent"
            activeFocusOnTab: visible
            Accessible.role: Accessible.Button
            Accessible.name: "Quay lại kho"
            function go() { if (storageRef.vm) storageRef.vm.setTrashShown(false) }
            Keys.onReturnPressed: go()
            Keys.onSpacePressed: go()
            Row {
                id: backRow
                anchors.centerIn: parent
                spacing: 4
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow_back"; size: 16; color: Theme.primary }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Quay lại kho"
                    color: Theme.primary
                    font.weight: Font.DemiBold
                }
            }
            HoverHandler { id: backHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: back.go() }
            FocusRing { visible: back.activeFocus }
        }
    }
    StorageFilterPanel {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        showSearch: true
    }
}
