import QtQuick

// A dialog built the first time it is asked for, not with the screen that holds it.
Loader {
    active: false
    // Opens the dialog after setting the given properties on it.
    function show(properties) {
        active = true
        for (const key in properties) item[key] = properties[key]
        item.open()
    }
}
