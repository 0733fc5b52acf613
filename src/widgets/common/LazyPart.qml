import QtQuick

// An optional part, built only while `active`. Unlike a bare Loader it takes no room once it goes
// (a Loader keeps its last item's size), so the rows and columns around it close up behind it.
Loader {
    visible: active
}
