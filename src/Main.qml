import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The main window. The drawn caption, remembered bounds and taskbar count arrive with the
// desktop window integration; until then the system frame is used.
ApplicationWindow {
    id: window
    width: 1200
    height: 760
    minimumWidth: 380
    minimumHeight: 520
    visible: true
    title: "Korvi Chat"
    color: Theme.background
    locale: Qt.locale("vi_VN")

    readonly property alias mainApp: mainApp
    readonly property string currentRoute: mainApp.currentRoute

    MainApp {
        id: mainApp
        anchors.fill: parent
    }

    DialogHost { id: dialogHost }
    ToastHost { id: toastHost }

    Connections {
        target: AppContext
        function onBringToFrontRequested() {
            window.show()
            window.raise()
            window.requestActivate()
        }
    }
}
