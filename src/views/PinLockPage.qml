import QtQuick
import KorviChat

// Placeholder: the PIN lock screen is built with the app lock.
PlaceholderPage {
    heading: "Khoá ứng dụng"
    note: "Màn hình mở khoá bằng mã PIN đang được xây dựng."
}
