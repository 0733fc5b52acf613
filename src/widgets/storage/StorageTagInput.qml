import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// Edits a tag list: a chip per tag with its remove button, then the field that adds tags on
// Enter, comma or space, with suggestions from the user's own tags. It keeps no list of its
// own: every change goes out through `changed` and comes back as `tags`.
Item {
    id: input
    property var tags: []
    property bool autoFocus: false
    signal tagsEdited(var tags)

    readonly property int maxTags: 10
    readonly property bool full: tags.length >= maxTags
    ViewModelRef { id: overviewRef; kind: "StorageOverviewVM" }

    function normalizeTag(text) {
        let t = String(text).trim()
        while (t.startsWith("#")) t = t.substring(1)
        return t
    }
    function hasTag(list, tag) {
        const lower = tag.toLowerCase()
        return list.some(function(t) { return t.toLowerCase() === lower })
    }
    // The list with `text` added, unchanged when it adds nothing.
    function withTag(list, text) {
        const tag = normalizeTag(text)
        if (tag === "" || list.length >= maxTags || hasTag(list, tag)) return list
        return list.concat([tag])
    }
    function add(text) {
        const next = withTag(tags, text)
        if (next !== tags) tagsEdited(next)
    }
    function removeAt(index) {
        const next = tags.slice()
        next.splice(index, 1)
        tagsEdited(next)
        field.forceActiveFocus()
    }
    function focusField() { field.forceActiveFocus() }
    readonly property var suggestions: {
        const vm = overviewRef.vm
        if (!vm || full || !field.activeFocus) return []
        const typed = normalizeTag(field.text)
        return vm.tags.filter(function(t) {
            return !hasTag(input.tags, t.name) && (typed === "" || UiText.matches(t.name, typed))
        }).sort(function(a, b) { return b.count - a.count }).slice(0, 8)
    }

    implicitWidth: 400
    implicitHeight: flow.implicitHeight + (suggestionPanel.visible ? suggestionPanel.height + 6 : 0)
    Component.onCompleted: if (autoFocus) Qt.callLater(focusField)

    Flow {
        id: flow
        width: parent.width
        spacing: 6
        Repeater {
            model: input.tags
            delegate: StorageTagChip {
                required property var modelData
                required property int index
                name: modelData
                removeAction: function() { input.removeAt(index) }
            }
        }
        Rectangle {
            visible: !input.full
            width: Math.max(120, Math.min(220, field.implicitWidth + 24))
            height: 28
            radius: 6
            color: "white"
            border.color: field.activeFocus ? Theme.primary : Theme.outline
            Text {
                id: hash
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "#"
                font.bold: true
                color: Theme.textSecondary
            }
            TextField {
                id: field
                objectName: "tagField"
                anchors.left: hash.right
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                background: null
                leftPadding: 4
                maximumLength: 31
                placeholderText: input.tags.length === 0 ? "Thêm tag, Enter để thêm" : "Thêm tag"
                font.pointSize: 12.5 * 0.75 * Theme.textScale
                Accessible.name: "Thêm tag"
                onAccepted: { input.add(text); text = "" }
                onTextChanged: {
                    if (!/[\s,]/.test(text)) return
                    const pieces = text.split(/[\s,]+/)
                    let next = input.tags
                    for (let i = 0; i < pieces.length - 1; ++i) next = input.withTag(next, pieces[i])
                    const rest = pieces[pieces.length - 1]
                    if (next !== input.tags) input.tagsEdited(next)
                    text = rest
                }
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Backspace && text === "" && input.tags.length > 0) {
                        input.removeAt(input.tags.length - 1)
                        event.accepted = true
                    }
                }
            }
        }
    }

    Rectangle {
        id: suggestionPanel
        objectName: "tagSuggestions"
        anchors.top: flow.bottom
        anchors.topMargin: 6
        width: parent.width
        visible: input.suggestions.length > 0
        height: visible ? suggestionColumn.implicitHeight + 16 : 0
        radius: 8
        color: "#F5F8FC"
        border.color: Theme.outline
        Accessible.role: Accessible.List
        Accessible.name: "Gợi ý tag"
        Column {
            id: suggestionColumn
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 6
            Text {
                text: "GỢI Ý"
                font.pointSize: 11 * 0.75 * Theme.textScale
                font.bold: true
                font.letterSpacing: 0.8
                color: Theme.textSecondary
            }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: input.suggestions
                    delegate: StorageTagChip {
                        required property var modelData
                        name: modelData.name
                        count: modelData.count
                        addStyle: true
                        // A tap on a suggestion keeps the focus in the field.
                        activeFocusOnTab: false
                        tapAction: function() {
                            input.add(modelData.name)
                            field.text = ""
                            field.forceActiveFocus()
                        }
                    }
                }
            }
        }
    }
}
