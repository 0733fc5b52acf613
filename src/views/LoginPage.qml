import QtQuick
import KorviChat

// Placeholder: the sign-in screen is built with the sign-in service.
PlaceholderPage {
    heading: "Đăng nhập"
    note: "Màn hình đăng nhập đang được xây dựng."
}
