import QtQuick

// A dialog built the first time it is asked for, not with the screen that holds it. Named by
// file (`source`), so that its types are read then too; `properties` are set on it every time it
// opens, before the ones given to show(). Its signals are taken with a Connections on `item`.
Loader {
    active: false
    property var properties: ({})
    // Opens the dialog after setting the given properties on it.
    function show(given) {
        active = true
        for (const key in properties) item[key] = properties[key]
        for (const key in given) item[key] = given[key]
        item.open()
    }
}
