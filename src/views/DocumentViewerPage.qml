import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// A document attachment: PDF pages in a continuous scroll, the start of a text file, or for
// other files an icon with a button that hands the file to the system's program.
RoutePage {
    id: page
    objectName: "documentViewerPage"
    readonly property var message: routeArgs.message || null
    readonly property int kind: routeArgs.kind !== undefined ? routeArgs.kind : Attachments.Other
    readonly property var attachment: message && message.attachments.length > 0 ? message.attachments[0] : null
    readonly property bool downloads: kind === Attachments.Pdf || kind === Attachments.Text
    focus: true
    Accessible.role: Accessible.Window
    Accessible.name: attachment ? attachment.fileName : "Tài liệu"

    function close() {
        const nav = NavigatorKey.navigator
        if (nav && nav.currentItem === page) nav.pop()
    }
    Keys.onEscapePressed: close()

    AttachmentFile {
        id: file
        message: page.message
        readText: page.kind === Attachments.Text
    }
    Component.onCompleted: if (downloads) file.load()

    // Below the window's own caption buttons.
    header: Rectangle {
        height: 56 + DesktopWindow.captionHeight
        color: Theme.surface
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outline }
        AppBackButton {
            id: back
            objectName: "documentBackButton"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            pressAction: page.close
            anchors.verticalCenterOffset: DesktopWindow.captionHeight / 2
        }
        Column {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: actions.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: DesktopWindow.captionHeight / 2
            Text {
                width: parent.width
                text: page.attachment ? page.attachment.fileName : ""
                color: Theme.text
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pointSize: 14 * 0.75 * Theme.textScale
                font.weight: Font.DemiBold
            }
            Text {
                visible: !!page.attachment && page.attachment.sizeBytes > 0
                text: page.attachment ? UiText.fileSize(page.attachment.sizeBytes) : ""
                color: Theme.textSecondary
                font.pointSize: 12 * 0.75 * Theme.textScale
            }
        }
        ViewerActions {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: DesktopWindow.captionHeight / 2
            message: page.message
            light: false
        }
    }

    // Downloading.
    Column {
        anchors.centerIn: parent
        spacing: 10
        visible: page.downloads && (file.status === AttachmentFile.Loading || file.status === AttachmentFile.Idle)
        Rectangle {
            width: 220
            height: 6
            radius: 3
            color: Theme.outline
            Rectangle {
                height: parent.height
                radius: 3
                color: Theme.primary
                width: file.total > 0 ? parent.width * Math.min(1, file.received / file.total) : parent.width * 0.15
            }
        }
        Text {
            objectName: "documentProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            text: file.total > 0 ? "Đang tải file... " + Math.round(100 * file.received / file.total) + "%"
                                 : "Đang tải file..."
            color: Theme.textSecondary
            font.pointSize: 13 * 0.75 * Theme.textScale
        }
    }
    AppErrorView {
        anchors.fill: parent
        visible: page.downloads && file.status === AttachmentFile.Failed
        message: "Không tải được file"
        onRetry: file.load()
    }

    // PDF: continuous pages on grey.
    Loader {
        anchors.fill: parent
        active: page.kind === Attachments.Pdf && file.status === AttachmentFile.Ready
        sourceComponent: Rectangle {
            color: "#E5E7EB"
            PdfFile {
                id: pdfDocument
                source: file.localUrl
            }
            ListView {
                id: pdfView
                objectName: "pdfView"
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                clip: true
                model: pdfDocument.pageCount
                ScrollIndicator.vertical: ScrollIndicator {}
                Accessible.role: Accessible.List
                Accessible.name: "Các trang PDF"
                delegate: Item {
                    id: pageSlot
                    required property int index
                    width: pdfView.width
                    height: pageImage.height
                    readonly property size pointSize: pdfDocument.pagePointSize(index)
                    PdfPage {
                        id: pageImage
                        anchors.horizontalCenter: parent.horizontalCenter
                        file: pdfDocument
                        page: pageSlot.index
                        width: Math.min(pdfView.width, 1000)
                        height: pageSlot.pointSize.width > 0
                                ? width * pageSlot.pointSize.height / pageSlot.pointSize.width : width * 1.414
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "Trang " + (pageSlot.index + 1)
                    }
                }
            }
        }
    }

    // Text: the first mebibyte, selectable, monospace, in a card.
    Loader {
        anchors.fill: parent
        active: page.kind === Attachments.Text && file.status === AttachmentFile.Ready
        sourceComponent: Flickable {
            id: textScroll
            contentWidth: width
            contentHeight: card.height + 32
            clip: true
            ScrollIndicator.vertical: ScrollIndicator {}
            Rectangle {
                id: card
                x: 16
                y: 16
                width: textScroll.width - 32
                height: textColumn.implicitHeight + 32
                radius: 10
                color: Theme.surface
                border.color: Theme.outline
                Column {
                    id: textColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    TextEdit {
                        objectName: "documentText"
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        textFormat: TextEdit.PlainText
                        text: file.text
                        color: Theme.text
                        font.family: "monospace"
                        font.pointSize: 12 * 0.75 * Theme.textScale
                    }
                    Text {
                        visible: file.truncated
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "File quá lớn. Hãy lưu về máy để xem đầy đủ."
                        color: Theme.textSecondary
                        font.italic: true
                        font.pointSize: 12 * 0.75 * Theme.textScale
                    }
                }
            }
        }
    }

    // Other files: an icon and the system's program.
    Column {
        anchors.centerIn: parent
        spacing: 12
        visible: !page.downloads
        FileTypeIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            fileName: page.attachment ? page.attachment.fileName : ""
            contentType: page.attachment ? page.attachment.contentType : ""
            size: 72
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.attachment ? page.attachment.fileName : ""
            color: Theme.text
            font.pointSize: 14 * 0.75 * Theme.textScale
            font.weight: Font.DemiBold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !!page.attachment && page.attachment.sizeBytes > 0
            text: page.attachment ? UiText.fileSize(page.attachment.sizeBytes) : ""
            color: Theme.textSecondary
            font.pointSize: 12 * 0.75 * Theme.textScale
        }
        AppButton {
            objectName: "openExternallyButton"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "open_in_new"
            text: "Mở bằng ứng dụng khác"
            onClicked: if (!Attachments.openUrlExternally(page.message))
                           AppToast.show("Không mở được file", { error: true })
        }
    }
}
