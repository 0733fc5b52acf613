import QtQuick
import KorviChat

// Placeholder: the single-pane chat page is built with the chat screens (the desktop layout
// never opens it).
PlaceholderPage {
    heading: "Trò chuyện"
    note: "Trang trò chuyện một cột đang được xây dựng."
}
