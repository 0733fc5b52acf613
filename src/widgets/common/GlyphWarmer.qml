import QtQuick
import KorviChat

// Draws the letters of the message texts once, out of sight, in each face the chat rows use,
// while the app is idle, then lets them go. A letter drawn for the first time has its glyph
// built in that frame; the scene graph keeps the glyphs, so the first chat opened does not
// wait for them.
Item {
    id: warmer
    width: 0
    height: 0
    clip: true
    property bool done: false
    // Glyphs hold texture memory for as long as the app runs: only the letters of everyday
    // text, in the faces of the message texts and of the senders' names.
    readonly property string letters:
        "aàáảãạăằắẳẵặâầấẩẫậbcdđeèéẻẽẹêềếểễệfghiìíỉĩịjklmnoòóỏõọôồốổỗộơờớởỡợpqrstuùúủũụưừứửữựvwxyỳýỷỹỵz"
        + "ABCDĐEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;!?()-/%"

    function warm() {
        if (!done) parts.active = true
    }

    Loader {
        id: parts
        active: false
        sourceComponent: Column {
            Repeater {
                model: [Font.Normal, Font.Bold]
                Text {
                    required property int modelData
                    objectName: "warmLetters"
                    Accessible.ignored: true
                    text: warmer.letters
                    font.family: Theme.fontFamily
                    font.weight: modelData
                    font.pointSize: 14 * 0.75 * Theme.textScale
                }
            }
        }
    }
    // Gone after the frame that drew them.
    FirstFrameWatch {
        target: parts.item ? warmer.Window.window : null
        onShownChanged: {
            parts.active = false
            warmer.done = true
        }
    }
}
