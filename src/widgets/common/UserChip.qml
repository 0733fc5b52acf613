import QtQuick
import KorviChat

// A chosen person in a picker: small avatar, name and a remove button.
Rectangle {
    id: chip
    property string name
    property string imageUrl
    signal removeRequested()

    implicitHeight: 32
    implicitWidth: row.implicitWidth + 10
    radius: height / 2
    color: "#E8F0FD"
    border.color: "#C6DAF7"

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 5
        spacing: 6
        UserAvatar {
            anchors.verticalCenter: parent.verticalCenter
            radius: 11
            name: chip.name
            imageUrl: chip.imageUrl
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 140)
            text: chip.name
            color: Theme.text
            font.pointSize: 13 * 0.75
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        RoundIconButton {
            objectName: "removeButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            iconName: "close"
            iconSize: 14
            tooltip: "Bỏ chọn"
            hoverColor: "#22000000"
            onClicked: chip.removeRequested()
        }
    }
}
