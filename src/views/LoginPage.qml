import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KorviChat

// The sign-in screen: a centred card on a scrolling page.
Item {
    id: page
    readonly property var vm: AppContext.login
    property bool passwordHidden: true

    function signIn() {
        if (vm.isLoading) return
        page.forceActiveFocus()
        AppContext.signIn().then(function(ok) {
            const nav = NavigatorKey.navigator
            // Only while this screen is still the one shown.
            if (ok !== true || !nav || nav.currentName !== "/login") return
            nav.replaceNamed("/home")
        })
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 32, 400)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            spacing: 16

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 56
                radius: 20
                color: Theme.surface
                border.color: Theme.outline

                ColumnLayout {
                    id: card
                    anchors.fill: parent
                    anchors.margins: 28
                    spacing: 14

                    Image {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 160
                        Layout.preferredHeight: 160
                        source: "image://asset/logo.png"
                        sourceSize: Qt.size(320, 320)
                        fillMode: Image.PreserveAspectFit
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "Talmont Korvi Chat"
                        color: Theme.text
                        font.family: Theme.titleFontFamily
                        font.pixelSize: 26
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    Item { implicitHeight: 4 }

                    LoginField {
                        id: usernameField
                        objectName: "usernameField"
                        Layout.fillWidth: true
                        iconName: "person"
                        placeholderText: "Tên đăng nhập"
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhPreferLowercase
                        text: vm.username
                        onTextEdited: {
                            const formatted = AppContext.formatUsername(text)
                            if (formatted !== text) {
                                const cursor = cursorPosition - (text.length - formatted.length)
                                text = formatted
                                cursorPosition = Math.max(0, Math.min(cursor, formatted.length))
                            }
                            vm.setUsername(formatted)
                        }
                        onAccepted: passwordField.forceActiveFocus()
                    }
                    LoginField {
                        id: passwordField
                        objectName: "passwordField"
                        Layout.fillWidth: true
                        iconName: "lock"
                        placeholderText: "Mật khẩu"
                        echoMode: page.passwordHidden ? TextInput.Password : TextInput.Normal
                        passwordCharacter: "•"
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                        text: vm.password
                        onTextEdited: vm.setPassword(text)
                        onAccepted: page.signIn()
                        trailing: ToolButton {
                            objectName: "revealButton"
                            focusPolicy: Qt.NoFocus
                            implicitWidth: 36
                            implicitHeight: 36
                            background: null
                            contentItem: AppIcon {
                                name: page.passwordHidden ? "visibility_off" : "visibility"
                                color: Theme.textSecondary
                                size: 20
                            }
                            onClicked: page.passwordHidden = !page.passwordHidden
                        }
                    }

                    Rectangle {
                        objectName: "errorBox"
                        visible: vm.hasError
                        Layout.fillWidth: true
                        implicitHeight: errorRow.implicitHeight + 20
                        radius: 10
                        color: "#FDECEE"
                        border.color: "#F6C4CB"
                        RowLayout {
                            id: errorRow
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 8
                            AppIcon {
                                Layout.alignment: Qt.AlignTop
                                Layout.preferredWidth: 20
                                Layout.preferredHeight: 20
                                name: "error_outline"
                                color: Theme.error
                                size: 20
                            }
                            Text {
                                objectName: "errorText"
                                Layout.fillWidth: true
                                text: vm.errorMessage
                                color: Theme.error
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                            }
                        }
                    }

                    Button {
                        id: signInButton
                        objectName: "signInButton"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 50
                        enabled: !vm.isLoading
                        onClicked: page.signIn()
                        background: Rectangle {
                            radius: 12
                            color: signInButton.down ? Theme.primaryDark : Theme.primary
                            opacity: signInButton.enabled || vm.isLoading ? 1 : 0.6
                        }
                        contentItem: Item {
                            Text {
                                anchors.centerIn: parent
                                visible: !vm.isLoading
                                text: "Đăng nhập"
                                color: "white"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                            BusyIndicator {
                                anchors.centerIn: parent
                                visible: vm.isLoading
                                running: visible
                                implicitWidth: 22
                                implicitHeight: 22
                                palette.dark: "white"
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "versionLine"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: AppContext.versionName ? "Phiên bản " + AppContext.versionName
                                               + " (build " + AppContext.versionCode + ")" : ""
                color: Theme.hint
                font.pixelSize: 12
            }
        }
    }
}
