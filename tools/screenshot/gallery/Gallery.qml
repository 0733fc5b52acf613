import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The gallery's window: one page at a time, each sized to what it shows.
Window {
    id: win
    visible: true
    width: 900
    height: 600
    color: Theme.background

    readonly property var pages: [
        "elements", "toast", "toast_error", "toast_narrow", "confirm", "confirm_title",
        "dropdown_open", "popover_edges", "error_view", "bubbles_1", "bubbles_2", "bubbles_3", "bubbles_narrow",
        "reaction_picker", "message_details", "reaction_details"
    ]
    readonly property var fx: Fixtures.data
    readonly property string me: fx.me
    property string page

    function fakeLoad(value) {
        return function() { return { then: function(done) { done({ ok: true, value: value }) } } }
    }

    function show(name) {
        if (dialogHost.current) dialogHost.current.close()
        if (toastHost.current) toastHost.current.destroy()
        toastHost.current = null
        page = name
        const setup = {
            "elements": [900, elementsPage],
            "toast": [1200, blankPage],
            "toast_error": [1200, blankPage],
            "toast_narrow": [380, blankPage],
            "confirm": [720, blankPage],
            "confirm_title": [720, blankPage],
            "dropdown_open": [520, dropdownPage],
            "popover_edges": [700, popoverPage],
            "error_view": [520, errorPage],
            "bubbles_1": [860, bubblesPage],
            "bubbles_2": [860, bubblesPage],
            "bubbles_3": [860, bubblesPage],
            "bubbles_narrow": [360, bubblesPage],
            "reaction_picker": [700, pickerPage],
            "message_details": [720, blankPage],
            "reaction_details": [720, blankPage],
        }[name]
        win.width = setup[0]
        loader.sourceComponent = null
        loader.sourceComponent = setup[1]
        const item = loader.item
        const least = name.startsWith("toast") ? 240 : name === "message_details" ? 760
                    : name.endsWith("details") || name.startsWith("confirm") ? 560 : 120
        // Pictures arrive later and make pages taller: the window follows.
        win.height = Qt.binding(function() { return Math.max(item.implicitHeight, least) })
        if (name === "toast") AppToast.show("Đã lưu vào kho cá nhân")
        if (name === "toast_error") AppToast.show("Không tải được danh sách cảm xúc, vui lòng thử lại", { error: true })
        if (name === "toast_narrow") AppToast.show("Nhấn back lần nữa để thoát", { icon: "exit_to_app" })
        if (name === "confirm") AppDialogs.showAppConfirm("Xoá", "Xoá tin nhắn này?", { danger: true })
        if (name === "confirm_title")
            AppDialogs.showAppConfirm("Đóng nhóm", "Thành viên sẽ không gửi được tin nhắn mới cho đến khi nhóm được mở lại.",
                                      { title: "Đóng nhóm" })
        if (name === "message_details")
            AppDialogs.showMessageDetails(Fixtures.message(fx.details.message), true, {
                load: fakeLoad(Fixtures.details(fx.details.details)),
                isOnline: function(id) { return id === "u-minh" }
            })
        if (name === "reaction_details")
            AppDialogs.showReactionDetails("m3", "❤", { load: fakeLoad(Fixtures.reactors(fx.reactors)) })
        if (item.afterShow) item.afterShow()
    }

    Loader { id: loader; width: win.width }
    DialogHost { id: dialogHost }
    ToastHost { id: toastHost }

    Component { id: blankPage; Item { implicitHeight: 0 } }

    Component {
        id: bubblesPage
        Item {
            readonly property var entries: win.page === "bubbles_1" ? win.fx.bubbles.slice(0, 10)
                                          : win.page === "bubbles_2" ? win.fx.bubbles.slice(10, 15)
                                          : win.page === "bubbles_3" ? win.fx.bubbles.slice(15)
                                          : [0, 2, 3, 9, 12].map(i => win.fx.bubbles[i])
            implicitHeight: column.implicitHeight + 24
            Column {
                id: column
                y: 12
                width: parent.width
                spacing: 8
                Repeater {
                    model: entries
                    delegate: Column {
                        required property var modelData
                        width: column.width
                        spacing: 2
                        Text {
                            x: 12
                            text: modelData.title
                            color: Theme.hint
                            font.pointSize: 10 * 0.75
                        }
                        MessageBubble {
                            width: parent.width
                            message: Fixtures.message(modelData.message)
                            own: !!modelData.own
                            currentUserId: win.me
                            maxWidth: win.page === "bubbles_narrow" ? 280 : 520
                            Component.onCompleted: {
                                const props = modelData.props || {}
                                for (const key in props) this[key] = props[key]
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: elementsPage
        Item {
            implicitHeight: column.implicitHeight + 32
            Column {
                id: column
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 18

                Text { text: "UserAvatar: chữ cái, ảnh, trực tuyến, tên trống, r = 11 / 18 / 28"; color: Theme.textSecondary; font.pointSize: 9 }
                Row {
                    spacing: 14
                    UserAvatar { radius: 18; name: "đức Nguyễn" }
                    UserAvatar { radius: 18; name: "Minh"; imageUrl: win.fx.bubbles[0].message.senderAvatarUrl }
                    UserAvatar { radius: 18; name: "Lan"; online: true }
                    UserAvatar { radius: 28; name: "Hà"; imageUrl: win.fx.bubbles[0].message.senderAvatarUrl; online: true }
                    UserAvatar { radius: 18; name: "" }
                    UserAvatar { radius: 11; name: "Tuấn"; online: true }
                }
                Text { text: "UserChip"; color: Theme.textSecondary; font.pointSize: 9 }
                Row {
                    spacing: 8
                    UserChip { name: "Minh Lê"; imageUrl: win.fx.bubbles[0].message.senderAvatarUrl }
                    UserChip { name: "Nguyễn Thị Phương Thảo Một Tên Rất Dài" }
                }
                Text { text: "FileTypeIcon (40 px)"; color: Theme.textSecondary; font.pointSize: 9 }
                Row {
                    spacing: 10
                    Repeater {
                        model: ["a.png", "a.mp4", "a.mp3", "a.pdf", "a.docx", "REPORT.XLSX", "a.pptx", "a.zip", "a.md", "a.bin"]
                        Column {
                            required property string modelData
                            spacing: 4
                            FileTypeIcon { fileName: modelData; size: 40 }
                            Text { text: modelData.split(".")[1]; color: Theme.textSecondary; font.pointSize: 8; anchors.horizontalCenter: parent.horizontalCenter }
                        }
                    }
                }
                Text { text: "HighlightText: \"dang\""; color: Theme.textSecondary; font.pointSize: 9 }
                HighlightText {
                    width: 600
                    plainText: "Anh Đặng Văn Lâm gửi chị Đang, đang chờ duyệt"
                    query: "dang"
                    color: Theme.text
                    font.pointSize: 14 * 0.75
                }
                Text { text: "ReplyQuoteBox: thường, trong bong bóng của mình"; color: Theme.textSecondary; font.pointSize: 9 }
                Row {
                    spacing: 12
                    ReplyQuoteBox { senderName: "Lan Trần"; content: "Chị thấy bảng tổng hợp còn thiếu cột doanh thu tháng 2, em bổ sung giúp chị"; maxWidth: 300; width: implicitWidth }
                    Rectangle {
                        color: "#DBE9FF"; border.color: "#C6DAF7"; radius: 12
                        width: q.width + 20; height: q.height + 20
                        ReplyQuoteBox { id: q; x: 10; y: 10; tinted: true; senderName: "Hà Phạm"; content: ""; width: implicitWidth }
                    }
                }
                Text { text: "DeliveryStatus: đang gửi, lỗi, đã gửi, đã nhận, đã xem (nhóm)"; color: Theme.textSecondary; font.pointSize: 9 }
                Column {
                    spacing: 6
                    DeliveryStatus { message: Fixtures.message({ id: "a", sendStatus: "sending" }) }
                    DeliveryStatus { message: Fixtures.message({ id: "a", sendStatus: "failed" }) }
                    DeliveryStatus { message: Fixtures.message({ id: "a" }); stage: DeliveryStages.DeliveryStage.Sent; label: "Đã gửi" }
                    DeliveryStatus { message: Fixtures.message({ id: "a" }); stage: DeliveryStages.DeliveryStage.Received; label: "Đã nhận" }
                    DeliveryStatus { message: Fixtures.message({ id: "a" }); stage: DeliveryStages.DeliveryStage.Seen; label: "3 người đã xem" }
                }
                Text { text: "AppBackButton, AppDropdown (có giá trị, có biểu tượng, trống), nút"; color: Theme.textSecondary; font.pointSize: 9 }
                Row {
                    spacing: 12
                    AppBackButton {}
                    AppDropdown { width: 200; items: ["Tất cả", "Ảnh"]; value: "Tất cả" }
                    AppDropdown { width: 200; items: ["Mới nhất"]; value: "Mới nhất"; iconName: "table_chart" }
                    AppDropdown { width: 160; items: ["A"] }
                }
                Row {
                    spacing: 12
                    AppButton { text: "Lưu" }
                    AppButton { text: "Xoá"; fill: Theme.danger }
                    AppButton { text: "Hủy"; outlined: true }
                    AppButton { text: "Thử lại"; elevated: true; iconName: "refresh" }
                }
            }
        }
    }

    Component {
        id: dropdownPage
        Item {
            implicitHeight: 260
            function afterShow() { dd.openList() }
            AppDropdown {
                id: dd
                x: 24
                y: 24
                width: 260
                iconName: "table_chart"
                items: ["Tất cả", "Ảnh và video", "Tệp", "Liên kết"]
                value: "Tệp"
            }
        }
    }

    Component {
        id: popoverPage
        Item {
            implicitHeight: 300
            function afterShow() { top.show(); right.show() }
            AppPopover {
                id: top
                x: 60
                y: 10
                popoverWidth: 220
                popoverHeight: 90
                preferAbove: true
                radius: 16
                content: Text { anchors.centerIn: parent; text: "Ưu tiên phía trên,\nkhông đủ chỗ: mở bên dưới"; color: Theme.text; horizontalAlignment: Text.AlignHCenter }
                Rectangle { width: 80; height: 30; radius: 6; color: Theme.primary }
            }
            AppPopover {
                id: right
                x: 640
                y: 200
                popoverWidth: 220
                popoverHeight: 90
                preferAbove: true
                radius: 16
                content: Text { anchors.centerIn: parent; text: "Sát mép phải:\ncách 8 px"; color: Theme.text; horizontalAlignment: Text.AlignHCenter }
                Rectangle { width: 50; height: 30; radius: 6; color: Theme.danger }
            }
        }
    }

    Component {
        id: errorPage
        Item {
            implicitHeight: 300
            AppErrorView {
                anchors.fill: parent
                message: "Không tải được danh sách hội thoại, vui lòng thử lại"
            }
        }
    }

    Component {
        id: pickerPage
        Item {
            implicitHeight: 220
            function afterShow() { picker.toggle() }
            MessageBubble {
                y: 110
                width: 560
                message: Fixtures.message({ id: "r1", senderId: "u-minh", senderName: "Minh Lê", content: "Cả nhà xem lịch họp tuần sau nhé",
                                            sentAt: "2026-03-04T02:05:00Z",
                                            reactions: [{ emoji: "👍", count: 2, hasReacted: true }] })
                currentUserId: win.me
            }
            ReactionPickerButton {
                id: picker
                x: 420
                y: 150
                currentReaction: "👍"
            }
        }
    }
}
