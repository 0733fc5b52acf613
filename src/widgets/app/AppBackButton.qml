import QtQuick
import KorviChat

// The back arrow of page headers: runs `pressAction` when given, otherwise pops the navigator.
RoundIconButton {
    id: back
    property var pressAction: null
    iconName: "arrow_back"
    iconColor: Theme.primaryDark
    tooltip: "Quay lại"
    onClicked: {
        if (pressAction) {
            pressAction()
            return
        }
        const nav = NavigatorKey.navigator
        if (nav && nav.depth > 1) nav.pop()
    }
}
