import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 900
    height: 760

    Component { id: loginComponent; LoginPage { anchors.fill: parent } }

    TestCase {
        name: "LoginPage"
        when: windowShown

        function init() {
            AppContext.login.setUsername("")
            AppContext.login.setPassword("")
        }

        function test_userNameLosesSpacesAndCapitalsAsItIsTyped() {
            const page = createTemporaryObject(loginComponent, root)
            const field = findChild(page, "usernameField")
            field.forceActiveFocus()
            for (const ch of " Lan Tran")
                keyClick(ch)
            compare(field.text, "lantran")
            compare(AppContext.login.username, "lantran")
        }

        function test_passwordIsHiddenUntilRevealed() {
            const page = createTemporaryObject(loginComponent, root)
            const field = findChild(page, "passwordField")
            field.forceActiveFocus()
            for (const ch of "Abc ")
                keyClick(ch)
            compare(AppContext.login.password, "Abc ", "sent as typed, trailing space kept")
            compare(field.echoMode, TextInput.Password)
            mouseClick(findChild(page, "revealButton"))
            compare(field.echoMode, TextInput.Normal)
        }

        function test_missingInputShowsTheErrorBoxWithoutARequest() {
            const page = createTemporaryObject(loginComponent, root)
            const box = findChild(page, "errorBox")
            verify(!box.visible)
            mouseClick(findChild(page, "signInButton"))
            tryVerify(() => box.visible)
            compare(findChild(page, "errorText").text, "Vui lòng nhập đầy đủ")
            // Typing clears the flag, so the box goes.
            findChild(page, "usernameField").forceActiveFocus()
            keyClick("a")
            verify(!box.visible)
        }

        function test_versionLine() {
            const page = createTemporaryObject(loginComponent, root)
            compare(findChild(page, "versionLine").text,
                    "Phiên bản " + AppContext.versionName + " (build " + AppContext.versionCode + ")")
        }
    }
}
