import QtQuick
import KorviChat

// "/login": the sign-in page, left only by a second back press.
DoubleBackExit {
    LoginPage { anchors.fill: parent }
}
