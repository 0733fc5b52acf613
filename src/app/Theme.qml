pragma Singleton
import QtQuick
import KorviChat

// The application-wide look (light theme).
QtObject {
    readonly property color primary: "#1B72E8"
    readonly property color primaryDark: "#0F4FAF"
    readonly property color textOnPrimary: "#FFFFFF"
    readonly property color background: "#EDF0F4"
    readonly property color surface: "#FBFCFD"
    readonly property color text: "#1E293B"
    readonly property color textSecondary: "#64748B"
    readonly property color hint: "#94A3B8"
    readonly property color outline: "#DCE2EA"
    readonly property color error: "#B00020"
    readonly property color toastBackground: "#1E293B"
    readonly property color danger: "#EF4444"
    readonly property color success: "#10B981"

    readonly property string fontFamily: "Be Vietnam Pro"
    readonly property string titleFontFamily: "Oswald"

    // Font sizes and the heights that hold text follow the system's text size.
    readonly property real textScale: UiText.textScale
    function px(size) { return Math.round(size * textScale) }

    readonly property int tooltipDelay: 350
    readonly property int menuRadius: 10
    readonly property int menuItemRadius: 6
    readonly property int pageTransitionMs: 160
}
