import QtQuick
import KorviChat

// Placeholder: the desktop home layout (rail, conversation list, chat pane) is built next.
PlaceholderPage {
    heading: "TIN NHẮN"
    note: "Bố cục màn hình chính đang được xây dựng."
}
