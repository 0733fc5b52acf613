pragma Singleton
import QtQuick

// Short floating messages at the bottom of the window. The window's ToastHost registers itself.
QtObject {
    property var host: null

    // options: { error: bool, icon: string }
    function show(message, options) {
        if (!host) {
            console.warn("Toast without a host:", message)
            return
        }
        const opts = options || {}
        host.present(String(message), !!opts.error, opts.icon || "")
    }
}
