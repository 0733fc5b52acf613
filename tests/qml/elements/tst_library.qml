import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 600
    height: 400

    LibraryFileName { id: fileName; width: 400 }
    LibraryRow { id: row; y: 60; width: 300 }

    TestCase {
        name: "Library"
        when: windowShown

        function test_fileNameKeepsItsEnding_data() {
            return [
                { tag: "six before the dot", name: "abcdef.pdf", head: "abcdef", tail: ".pdf" },
                { tag: "seven before the dot", name: "abcdefg.pdf", head: "abcd", tail: "efg.pdf" },
                { tag: "a year at the end", name: "bao-cao-2024.pdf", head: "bao-cao-2", tail: "024.pdf" },
                { tag: "no extension", name: "README", head: "README", tail: "" },
                { tag: "last dot only", name: "backup.tar.gz", head: "backup.", tail: "tar.gz" },
            ]
        }
        function test_fileNameKeepsItsEnding(data) {
            fileName.width = 400
            fileName.fileName = data.name
            compare(findChild(fileName, "head").text, data.head)
            compare(findChild(fileName, "tail").text, data.tail)
        }

        function test_aNarrowNameIsCutBeforeItsKeptEnding() {
            fileName.fileName = "Biên bản họp tổng kết dự án năm 2024.pdf"
            fileName.width = 120
            const head = findChild(fileName, "head")
            const tail = findChild(fileName, "tail")
            verify(head.truncated)
            compare(tail.text, "024.pdf")
            compare(tail.width, tail.implicitWidth)
            verify(head.width + tail.width <= fileName.width + 0.5)
        }

        function test_linkRowShowsTheLinkWithoutSchemeAndItsHost_data() {
            return [
                { tag: "https", url: "https://doc.qt.io/qt-6/index.html", title: "doc.qt.io/qt-6/index.html", host: "doc.qt.io" },
                { tag: "upper-case scheme", url: "HTTP://Example.com:8080/a?b=1", title: "Example.com:8080/a?b=1", host: "Example.com" },
                { tag: "no host", url: "https://", title: "", host: "https://" },
            ]
        }
        function test_linkRowShowsTheLinkWithoutSchemeAndItsHost(data) {
            row.item = { url: data.url, key: "m|" + data.url,
                         message: { attachments: [], senderName: "Lan", sentAt: new Date() } }
            verify(row.isLink)
            compare(row.linkTitle, data.title)
            compare(row.linkHost, data.host)
        }
    }
}
