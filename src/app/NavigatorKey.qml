pragma Singleton
import QtQuick

// The process-wide way to the navigator, for code without a screen of its own.
QtObject {
    property var navigator: null
}
