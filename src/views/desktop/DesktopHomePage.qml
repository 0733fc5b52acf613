import QtQuick
import KorviChat

// Placeholder: the desktop home layout (rail, conversation list, chat pane) is built next; the
// connection banner already shows the state of the real-time connection.
PlaceholderPage {
    heading: "TIN NHẮN"
    note: "Bố cục màn hình chính đang được xây dựng."

    ConnectionBanner {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        bannerState: AppContext.connectionBanner ? AppContext.connectionBanner.state : 0
    }
}
