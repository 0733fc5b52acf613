import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import KorviChat

// Takes one photo with the computer's camera for the single-pane page: the live picture, a
// shutter button and a cancel button. Without a camera, or when it fails, `failed` comes at
// once; the photo is written into the application's temporary folder.
Rectangle {
    id: capture
    objectName: "cameraCapture"
    signal captured(string path)
    signal cancelled()
    signal failed()
    color: "black"
    Accessible.role: Accessible.Pane
    Accessible.name: "Chụp ảnh"

    MediaDevices { id: devices }
    PhotoLibrary { id: paths }
    Component.onCompleted: {
        if (devices.videoInputs.length === 0) Qt.callLater(capture.failed)
        else forceActiveFocus()
    }
    Keys.onEscapePressed: cancelled()

    CaptureSession {
        camera: Camera {
            id: camera
            active: devices.videoInputs.length > 0
            onErrorOccurred: (error, text) => capture.failed()
        }
        imageCapture: ImageCapture {
            id: shot
            onImageSaved: (requestId, path) => capture.captured(path)
            onErrorOccurred: (requestId, error, text) => capture.failed()
        }
        videoOutput: output
    }
    VideoOutput { id: output; anchors.fill: parent }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        spacing: 24
        AppButton {
            outlined: true
            text: "Hủy"
            onClicked: capture.cancelled()
        }
        AppButton {
            objectName: "cameraShutter"
            iconName: "photo_camera"
            text: "Chụp"
            focus: true
            enabled: shot.readyForCapture
            onClicked: shot.captureToFile(paths.cameraPhotoPath())
        }
    }
}
