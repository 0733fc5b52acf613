import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// "HỆ THỐNG": the signed-in user's card and the client's settings: updates, notifications, the
// app lock and signing out.
Rectangle {
    id: page
    objectName: "profilePage"
    color: Theme.background
    property bool alive: true
    property bool checkingUpdate: false
    Component.onDestruction: alive = false

    readonly property var user: AppContext.currentUser
    readonly property var notifications: AppContext.notificationSettings
    readonly property var quiet: AppContext.quietHours
    readonly property var startup: AppContext.startup
    readonly property var update: AppContext.update
    readonly property bool canUpdate: !!update && update.isSupported
    readonly property string versionText:
        "Phiên bản " + AppContext.versionName + " (build " + AppContext.versionCode + ")"
    ViewModelRef { id: lockRef; kind: "AppLockVM" }
    readonly property bool lockOn: !!lockRef.vm && lockRef.vm.enabled

    AvatarChanger { id: avatarChanger }
    QuietHoursDialog {
        id: quietDialog
        onSaved: (start, end) => {
            if (page.quiet) page.quiet.setDailyPeriod(start, end)
            quietPeriodTile.forceActiveFocus()
        }
        onClosed: if (!quietPeriodTile.activeFocus) quietPeriodTile.forceActiveFocus()
    }
    Menu {
        id: pauseMenu
        objectName: "pauseMenu"
        padding: 4
        background: Rectangle {
            implicitWidth: 220
            radius: Theme.menuRadius
            color: Theme.surface
            border.color: Theme.outline
        }
        Repeater {
            model: pauseMenu.entries
            delegate: AppMenuItem {}
        }
        property var entries: []
        onClosed: quietPauseTile.forceActiveFocus()
    }

    // ------------------------------------------------------------------ actions
    function checkForUpdate() {
        if (checkingUpdate || !update) return
        checkingUpdate = true
        update.check().then(function(version) {
            if (!page.alive) return
            page.checkingUpdate = false
            if (page.update.errorMessage !== "")
                AppToast.show(page.update.errorMessage, { error: true })
            else if (!version)
                AppToast.show("Bạn đang dùng phiên bản mới nhất")
            else
                AppDialogs.showUpdateDialog(version, function() { return page.alive })
        })
    }
    readonly property var currentPinStep: ({
        title: "Nhập mã PIN hiện tại",
        check: function(pin, earlier, answer) {
            if (!lockRef.vm) { answer("Sai mã PIN"); return }
            lockRef.vm.verify(pin).then(function(ok) { answer(ok === true ? "" : "Sai mã PIN") })
        }
    })
    readonly property var newPinStep: ({ title: "Tạo mã PIN", check: null })
    readonly property var repeatPinStep: ({
        title: "Nhập lại mã PIN",
        check: function(pin, earlier, answer) {
            answer(earlier.length > 0 && earlier[earlier.length - 1] === pin
                   ? "" : "Mã PIN không khớp, hãy nhập lại")
        }
    })
    function storePin(pins, toast) {
        const vm = lockRef.vm
        if (!vm) return
        vm.storePin(pins[pins.length - 1]).then(function(ok) {
            if (!page.alive) return
            if (ok === true) AppToast.show(toast)
            else AppToast.show("Không lưu được mã PIN, vui lòng thử lại", { error: true })
        })
    }
    function toggleLock() {
        if (!lockRef.vm) return
        if (!lockOn) {
            AppDialogs.showPinSteps([newPinStep, repeatPinStep]).then(function(pins) {
                if (pins && page.alive) page.storePin(pins, "Đã bật khoá ứng dụng")
            })
        } else {
            AppDialogs.showPinSteps([currentPinStep]).then(function(pins) {
                if (!pins || !page.alive || !lockRef.vm) return
                lockRef.vm.turnOff().then(function() {
                    if (page.alive) AppToast.show("Đã tắt khoá ứng dụng")
                })
            })
        }
    }
    function changePin() {
        AppDialogs.showPinSteps([currentPinStep, newPinStep, repeatPinStep]).then(function(pins) {
            if (pins && page.alive) page.storePin(pins, "Đã đổi mã PIN")
        })
    }
    function openPauseMenu() {
        const q = page.quiet
        if (!q) return
        const out = [
            { icon: "schedule", label: "Trong 1 giờ", accessibleName: "Tạm dừng thông báo trong 1 giờ",
              action: function() { q.pauseForOneHour(); AppToast.show(q.statusText) } },
            { icon: "bedtime", label: "Đến sáng mai", accessibleName: "Tạm dừng thông báo đến sáng mai",
              action: function() { q.pauseUntilTomorrowMorning(); AppToast.show(q.statusText) } }
        ]
        if (q.paused) out.push({ icon: "notifications", label: "Tiếp tục nhận thông báo",
                                 action: function() { q.resume(); AppToast.show("Đã bật lại thông báo") } })
        pauseMenu.entries = out
        pauseMenu.popup(quietPauseTile, 40, quietPauseTile.height)
        pauseMenu.currentIndex = 0
    }
    function toggleAutostart() {
        if (!startup) return
        const want = !startup.autostart
        if (!startup.setAutostart(want))
            AppToast.show("Không thay đổi được khởi động cùng hệ thống", { error: true })
    }
    function lockNow() {
        const nav = NavigatorKey.navigator
        if (nav) nav.pushNamedAndRemoveAll("/lock")
    }
    function signOut() {
        AppDialogs.showAppConfirm("Đăng xuất", "Đăng xuất khỏi Korvi Chat?", { danger: true })
            .then(function(yes) {
                if (!yes || !page.alive) return
                AppContext.signOut().then(function() {
                    const nav = NavigatorKey.navigator
                    if (nav) nav.pushNamedAndRemoveAll("/login")
                })
            })
    }

    // ------------------------------------------------------------------ layout
    Text {
        id: heading
        x: 16
        y: 12
        height: 36
        verticalAlignment: Text.AlignVCenter
        text: "HỆ THỐNG"
        font.family: Theme.titleFontFamily
        font.pointSize: 20 * 0.75
        font.bold: true
        color: Theme.primary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Flickable {
        id: scroller
        anchors.top: heading.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: content.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: 16
            width: scroller.width - 32
            spacing: 18

            // The user card.
            Item {
                width: parent.width
                height: 96
                Rectangle { // soft blue shadow
                    anchors.fill: parent
                    anchors.topMargin: 4
                    anchors.bottomMargin: -4
                    radius: 16
                    color: "#331B72E8"
                }
                Rectangle {
                    id: card
                    anchors.fill: parent
                    radius: 16
                    clip: true
                    color: Theme.primary
                    Image {
                        anchors.fill: parent
                        source: "image://asset/card_bg.jpg"
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                }
                AbstractButton {
                    id: avatarButton
                    objectName: "profileAvatar"
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 60
                    height: 60
                    enabled: !!page.user && !page.user.isUploading
                    Accessible.role: Accessible.Button
                    Accessible.name: "Đổi ảnh đại diện"
                    onClicked: avatarChanger.start()
                    Keys.onReturnPressed: avatarChanger.start()
                    HoverHandler { cursorShape: avatarButton.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
                    FocusRing { visible: avatarButton.visualFocus; radius: width / 2 }
                    background: Rectangle { radius: width / 2; color: "white" }
                    contentItem: Item {
                        UserAvatar {
                            anchors.centerIn: parent
                            radius: 28
                            imageUrl: page.user ? page.user.avatarUrl : ""
                            name: AppContext.session.displayName
                        }
                        Rectangle {
                            visible: !!page.user && page.user.isUploading
                            anchors.centerIn: parent
                            width: 56
                            height: 56
                            radius: 28
                            color: "#99000000"
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 28
                                height: 28
                                running: parent.visible
                                palette.dark: "white"
                            }
                        }
                    }
                }
                Column {
                    anchors.left: avatarButton.right
                    anchors.leftMargin: 14
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Text {
                        width: parent.width
                        text: AppContext.session.displayName !== "" ? AppContext.session.displayName : "-"
                        color: "white"
                        font.pointSize: 17 * 0.75
                        font.bold: true
                        maximumLineCount: 1
                        fontSizeMode: Text.HorizontalFit
                        minimumPointSize: 9
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        width: statusRow.implicitWidth + 16
                        height: 22
                        radius: 11
                        color: "#33FFFFFF"
                        Row {
                            id: statusRow
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 8; height: 8; radius: 4
                                color: "#22C55E"
                            }
                            Text {
                                text: "Đang hoạt động"
                                color: "white"
                                font.pointSize: 11.5 * 0.75
                            }
                        }
                    }
                }
            }

            SettingsGroup {
                visible: page.canUpdate
                width: parent.width
                title: "ỨNG DỤNG"
                SettingsTile {
                    objectName: "updateTile"
                    divider: false
                    text: "Kiểm tra cập nhật"
                    subtitle: page.versionText
                    iconName: "system_update"
                    chevron: true
                    busy: page.checkingUpdate
                    onClicked: page.checkForUpdate()
                }
            }

            SettingsGroup {
                width: parent.width
                title: "THÔNG BÁO"
                SettingsTile {
                    objectName: "notificationTile"
                    divider: false
                    readonly property bool isOn: !!page.notifications && page.notifications.enabled
                    text: "Thông báo tin nhắn mới"
                    subtitle: isOn ? "Đang bật" : "Đang tắt"
                    iconName: isOn ? "notifications" : "notifications_off"
                    tint: "#F59E0B"
                    hasSwitch: true
                    switchOn: isOn
                    onClicked: if (page.notifications) page.notifications.enabled = !isOn
                }
                SettingsTile {
                    id: quietPauseTile
                    objectName: "quietPauseTile"
                    text: "Tạm dừng thông báo"
                    subtitle: page.quiet ? page.quiet.statusText : ""
                    iconName: "bedtime"
                    tint: "#6366F1"
                    chevron: true
                    onClicked: page.openPauseMenu()
                }
                SettingsTile {
                    objectName: "quietDailyTile"
                    readonly property bool isOn: !!page.quiet && page.quiet.dailyEnabled
                    text: "Giờ yên lặng hằng ngày"
                    subtitle: isOn ? page.quiet.periodText : "Đang tắt"
                    iconName: "schedule"
                    tint: "#6366F1"
                    hasSwitch: true
                    switchOn: isOn
                    onClicked: if (page.quiet) page.quiet.setDailyEnabled(!isOn)
                }
                SettingsTile {
                    id: quietPeriodTile
                    objectName: "quietPeriodTile"
                    visible: !!page.quiet && page.quiet.dailyEnabled
                    text: "Khung giờ yên lặng"
                    subtitle: page.quiet ? page.quiet.periodText : ""
                    iconName: "edit"
                    tint: "#6366F1"
                    chevron: true
                    onClicked: if (page.quiet) quietDialog.openWith(page.quiet.dailyStart, page.quiet.dailyEnd)
                }
            }

            SettingsGroup {
                width: parent.width
                title: "KHỞI ĐỘNG"
                SettingsTile {
                    objectName: "autostartTile"
                    divider: false
                    readonly property bool isOn: !!page.startup && page.startup.autostart
                    text: "Khởi động cùng hệ thống"
                    subtitle: isOn ? "Chạy ẩn dưới khay khi mở máy" : "Đang tắt"
                    iconName: "power_settings_new"
                    tint: Theme.primary
                    hasSwitch: true
                    switchOn: isOn
                    onClicked: page.toggleAutostart()
                }
                SettingsTile {
                    objectName: "closeToTrayTile"
                    readonly property bool isOn: !!page.startup && page.startup.closeToTray
                    text: "Đóng vào khay hệ thống"
                    subtitle: isOn ? "Vẫn nhận thông báo khi đóng" : "Đóng cửa sổ là thoát"
                    iconName: "inbox"
                    tint: Theme.primary
                    hasSwitch: true
                    switchOn: isOn
                    onClicked: if (page.startup) page.startup.setCloseToTray(!isOn)
                }
            }

            SettingsGroup {
                width: parent.width
                title: "BẢO MẬT"
                SettingsTile {
                    objectName: "lockTile"
                    divider: false
                    text: "Khoá ứng dụng"
                    subtitle: page.lockOn ? "Đã thiết lập mã PIN" : "Đang tắt"
                    iconName: page.lockOn ? "lock" : "lock_open"
                    tint: "#10B981"
                    hasSwitch: true
                    switchOn: page.lockOn
                    onClicked: page.toggleLock()
                }
                SettingsTile {
                    objectName: "changePinTile"
                    visible: page.lockOn
                    text: "Đổi mã PIN"
                    iconName: "edit"
                    tint: "#10B981"
                    chevron: true
                    onClicked: page.changePin()
                }
                SettingsTile {
                    objectName: "lockNowTile"
                    visible: page.lockOn
                    text: "Khoá ngay"
                    iconName: "lock"
                    tint: "#10B981"
                    chevron: true
                    onClicked: page.lockNow()
                }
            }

            SettingsGroup {
                width: parent.width
                title: "TÀI KHOẢN"
                SettingsTile {
                    objectName: "signOutTile"
                    divider: false
                    text: "Đăng xuất"
                    iconName: "exit_to_app"
                    tint: Theme.danger
                    titleColor: Theme.danger
                    onClicked: page.signOut()
                }
            }

            Text {
                objectName: "versionLine"
                visible: !page.canUpdate
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.versionText
                color: Theme.hint
                font.pointSize: 12 * 0.75
            }
        }
    }
}
