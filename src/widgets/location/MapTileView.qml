import QtQuick
import KorviChat

// A slippy map drawn from raster tiles ("{z}/{x}/{y}" addresses), centred on a point at a
// fractional zoom: tiles of the nearest whole level, scaled. A fixed grid of tile images is
// reused as the map moves, so panning only swaps sources at tile edges. Gestures belong to
// the owner (see LocationPickerDialog); this item only draws and converts.
Item {
    id: map
    property real latitude: 0
    property real longitude: 0
    property real zoom: 15
    property string tileUrl: Places.tileUrl
    readonly property real minZoom: 3
    readonly property real maxZoom: 19
    readonly property int tileSize: 256
    readonly property int tileZoom: Math.max(0, Math.min(maxZoom, Math.round(zoom)))
    readonly property real tileScale: Math.pow(2, zoom - tileZoom)
    readonly property real shownTile: tileSize * tileScale
    // The centre in world pixels of the tile level.
    readonly property real centreX: worldX(longitude, tileZoom)
    readonly property real centreY: worldY(latitude, tileZoom)
    readonly property int columns: Math.ceil(width / shownTile) + 2
    readonly property int rows: Math.ceil(height / shownTile) + 2
    readonly property int firstColumn: Math.floor((centreX - width / 2 / tileScale) / tileSize)
    readonly property int firstRow: Math.floor((centreY - height / 2 / tileScale) / tileSize)
    // How many tile images have loaded (tests wait for it).
    property int tilesReady: 0

    clip: true

    function worldX(lon, z) { return (lon + 180) / 360 * tileSize * Math.pow(2, z) }
    function worldY(lat, z) {
        const s = Math.sin(Math.max(-85.05112878, Math.min(85.05112878, lat)) * Math.PI / 180)
        return (0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI)) * tileSize * Math.pow(2, z)
    }
    function longitudeAt(wx, z) { return wx / (tileSize * Math.pow(2, z)) * 360 - 180 }
    function latitudeAt(wy, z) {
        const n = Math.PI - 2 * Math.PI * wy / (tileSize * Math.pow(2, z))
        return 180 / Math.PI * Math.atan(0.5 * (Math.exp(n) - Math.exp(-n)))
    }
    function clampZoom(z) { return Math.max(minZoom, Math.min(maxZoom, z)) }
    // The point under a pixel of this item: { latitude, longitude }.
    function pointAt(px, py) {
        const z = zoom
        const wx = worldX(longitude, z) + (px - width / 2)
        const wy = worldY(latitude, z) + (py - height / 2)
        return { latitude: latitudeAt(wy, z), longitude: longitudeAt(wx, z) }
    }
    // Moves the centre by screen pixels (the content follows the pointer).
    function panBy(dx, dy) {
        const z = zoom
        const size = tileSize * Math.pow(2, z)
        let wx = worldX(longitude, z) - dx
        wx = ((wx % size) + size) % size
        const wy = Math.max(0, Math.min(size, worldY(latitude, z) - dy))
        longitude = longitudeAt(wx, z)
        latitude = latitudeAt(wy, z)
    }
    // Zooms keeping the point under (px, py) in place.
    function zoomAround(newZoom, px, py) {
        const z = clampZoom(newZoom)
        const point = pointAt(px, py)
        zoom = z
        const wx = worldX(point.longitude, z) - (px - width / 2)
        const wy = worldY(point.latitude, z) - (py - height / 2)
        longitude = longitudeAt(wx, z)
        latitude = latitudeAt(wy, z)
    }
    function tileSource(z, x, y) {
        const count = Math.pow(2, z)
        if (y < 0 || y >= count || tileUrl === "") return ""
        const wrapped = ((x % count) + count) % count
        return tileUrl.replace("{z}", z).replace("{x}", wrapped).replace("{y}", y)
    }

    Rectangle { anchors.fill: parent; color: "#E8EEE4" }
    Repeater {
        model: map.columns * map.rows
        delegate: Image {
            required property int index
            readonly property int tileX: map.firstColumn + index % map.columns
            readonly property int tileY: map.firstRow + Math.floor(index / map.columns)
            x: (tileX * map.tileSize - map.centreX) * map.tileScale + map.width / 2
            y: (tileY * map.tileSize - map.centreY) * map.tileScale + map.height / 2
            width: map.shownTile
            height: map.shownTile
            source: map.tileSource(map.tileZoom, tileX, tileY)
            asynchronous: true
            cache: true
            smooth: true
            onStatusChanged: if (status === Image.Ready) map.tilesReady++
        }
    }
    Text {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 3
        text: "© OpenStreetMap"
        color: "#475569"
        font.pointSize: 9 * 0.75
        Rectangle { z: -1; anchors.fill: parent; anchors.margins: -2; color: "#B3FFFFFF" }
    }
}
