import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// The main window. DesktopWindow shows it where the user left it, without the system frame: the
// caption is drawn over the pages, which lay their content out below it.
ApplicationWindow {
    id: window
    width: 1280
    height: 800
    visible: false
    title: "Korvi Chat"
    color: Theme.background
    locale: Qt.locale("vi_VN")

    readonly property alias mainApp: mainApp
    readonly property string currentRoute: mainApp.currentRoute
    // Shown once the start has chosen its first screen past the splash (or the splash's wait
    // runs long, which ClientApp sees to).
    onCurrentRouteChanged: {
        if (DesktopWindow && currentRoute !== "" && currentRoute !== "/splash")
            Qt.callLater(DesktopWindow.reveal)
    }

    MainApp {
        id: mainApp
        anchors.fill: parent
    }

    WindowCaption {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 100
    }

    WindowResizeFrame {
        anchors.fill: parent
        z: 101
    }

    DialogHost { id: dialogHost; objectName: "dialogHost" }
    // In the overlay with the dialogs and menus, above all of them.
    ToastHost { id: toastHost; parent: T.Overlay.overlay }

    Connections {
        target: AppContext
        function onBringToFrontRequested() {
            DesktopWindow.bringToFront()
        }
    }
}
