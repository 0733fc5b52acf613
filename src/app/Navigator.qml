import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The navigator with named routes. Pages come from the route table, and "/chat" from its generator.
StackView {
    id: nav

    // name -> Component
    property var routes: ({})
    // (name, args) -> Component or null; for names outside the table
    property var generator: null
    readonly property string currentName: currentItem ? currentItem.routeName || "" : ""

    // Pages are named by file: a page's types load when it is first shown, not at start.
    property var _components: ({})
    function _component(route) {
        if (!route || typeof route.createObject === "function") return route
        const key = String(route)
        let component = _components[key]
        if (!component) {
            component = Qt.createComponent(key)
            _components[key] = component
        }
        return component
    }

    function _page(name, args) {
        const component = _component(routes[name] || (generator ? generator(name, args) : null))
        if (!component) {
            console.warn("No route named", name)
            return null
        }
        const page = component.createObject(null, args ? { routeArgs: args } : {})
        if (!page) {
            console.warn("Route failed to build", name, component.errorString())
            return null
        }
        page.routeName = name
        return page
    }

    function topName() { return currentName }

    function pushNamed(name, args) {
        const page = _page(name, args)
        if (page) push(page)
        return page !== null
    }

    function replaceNamed(name, args) {
        const page = _page(name, args)
        if (page) replace(currentItem, page)
        return page !== null
    }

    // Push the route and remove every other route.
    function pushNamedAndRemoveAll(name, args) {
        const page = _page(name, args)
        if (page) replace(null, page)
        return page !== null
    }

    // One fast transition everywhere: the incoming page fades in and slides 4 % from the right;
    // the covered page stays still.
    readonly property int transitionMs: Theme.pageTransitionMs
    pushEnter: enterTransition
    replaceEnter: enterTransition
    pushExit: stayTransition
    replaceExit: stayTransition
    popEnter: stayTransition
    popExit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: nav.transitionMs; easing.type: Easing.OutCubic }
        }
    }

    Transition {
        id: enterTransition
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: nav.transitionMs; easing.type: Easing.OutCubic }
            NumberAnimation { property: "x"; from: nav.width * 0.04; to: 0; duration: nav.transitionMs; easing.type: Easing.OutCubic }
        }
    }
    Transition {
        id: stayTransition
        PauseAnimation { duration: nav.transitionMs }
    }
}
