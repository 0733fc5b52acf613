import QtQuick
import KorviChat

// The user's own avatar change: the choice dialog, the system file dialog for a picture, the
// upload or the removal, and the failure toasts. Nothing happens while an upload runs.
Item {
    id: changer
    readonly property var user: AppContext.currentUser
    property bool alive: true
    Component.onDestruction: alive = false

    function start() {
        if (!user || user.isUploading) return
        choice.show({ canRemove: user.avatarUrl !== "" })
    }
    function pickFile() { files.show() }
    function upload(path) {
        if (!user || user.isUploading) return
        user.uploadAvatarFile(path).then(function(ok) {
            if (changer.alive && ok !== true)
                AppToast.show("Cập nhật ảnh đại diện thất bại", { error: true })
        })
    }
    function remove() {
        if (!user) return
        user.deleteAvatar().then(function(ok) {
            if (changer.alive && ok !== true)
                AppToast.show("Không xoá được ảnh đại diện, vui lòng thử lại", { error: true })
        })
    }

    DialogLoader {
        id: choice
        source: "AvatarChoiceDialog.qml"
        Connections {
            target: choice.item
            function onChosen(action) {
                if (action === "remove") changer.remove()
                else if (action === "gallery") changer.pickFile()
            }
        }
    }
    DialogLoader {
        id: files
        source: "AvatarFileDialog.qml"
        Connections {
            target: files.item
            function onAccepted() {
                const paths = UiText.localPathsOf([files.item.selectedFile])
                if (paths.length > 0) changer.upload(paths[0])
            }
        }
    }
}
