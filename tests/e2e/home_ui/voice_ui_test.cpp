// Voice notes in the real window: recorded from a private PulseAudio server whose default
// microphone is a null sink's monitor fed with a 440 Hz tone, uploaded to the development
// server, received by minh.le's client and played to the end.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QQmlComponent>
#include <QSignalSpy>

#include "open_chat_fixture.h"

namespace {

// A PulseAudio server of the test's own, in its own runtime folder; its default microphone
// hears a 440 Hz tone.
class PrivatePulse {
public:
    bool start() {
        if (!folder.isValid()) return false;
        const QString socket = folder.filePath(QStringLiteral("pulse.sock"));
        QFile script(folder.filePath(QStringLiteral("default.pa")));
        if (!script.open(QIODevice::WriteOnly)) return false;
        script.write(
            QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                           "load-module module-null-sink sink_name=tone\n"
                           "load-module module-sine sink=tone frequency=440\n"
                           // Qt lists no monitor sources: a plain one over it.
                           "load-module module-remap-source master=tone.monitor "
                           "source_name=microphone\n"
                           "set-default-source microphone\n"
                           "set-default-sink tone\n")
                .arg(socket)
                .toUtf8());
        script.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), folder.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("-F"), script.fileName()});
        if (!process.waitForStarted()) return false;
        qputenv("PULSE_SERVER", "unix:" + socket.toUtf8());
        if (!waitUntil([&] { return QFile::exists(socket); }, 10000)) return false;
        // With only the tone playing, the null sink renders in blocks of two seconds, and a
        // reader that joins after the last one left hears nothing until the block is over.
        // Silence played with a short latency keeps it rendering in small steps.
        QProcessEnvironment client = env;
        client.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
        steady.setProcessEnvironment(client);
        steady.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        steady.start(QStringLiteral("pacat"),
                     {QStringLiteral("--playback"), QStringLiteral("--raw"),
                      QStringLiteral("--latency-msec=20"), QStringLiteral("--device=tone"),
                      QStringLiteral("/dev/zero")});
        return steady.waitForStarted();
    }
    ~PrivatePulse() {
        for (QProcess* p : {&steady, &process}) {
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
        }
    }
    // Module arguments are split at spaces: the path must have none.
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/korvi-pulse-XXXXXX")};
    QProcess process;
    QProcess steady;
};

class VoiceUi : public OpenChatUi {
protected:
    void SetUp() override {
        // Up before the window: the device list is read once, when media is first used.
        if (qEnvironmentVariableIsEmpty("KORVI_NO_MICROPHONE")) {
            ASSERT_TRUE(pulse.start());
        }
        OpenChatUi::SetUp();
        if (HasFatalFailure()) return;
        // Recordings of this run only, not the machine's temporary folder shared by every run.
        ASSERT_TRUE(recordingsFolder.isValid());
        recorder()->setProperty("folder", recordingsFolder.path());
        recordings = QDir(recordingsFolder.path());
    }
    QStringList leftRecordings() const {
        return recordings.entryList({QStringLiteral("voice_*.m4a")}, QDir::Files);
    }
    QObject* recorder() const { return find("composer")->property("recorder").value<QObject*>(); }

    PrivatePulse pulse;
    QTemporaryDir recordingsFolder;
    QDir recordings;
};

TEST_F(VoiceUi, ANoteIsRecordedSentReceivedAndPlayedToItsEnd) {
    if (!qEnvironmentVariableIsEmpty("KORVI_NO_MICROPHONE")) GTEST_SKIP() << "no audio server";
    ASSERT_TRUE(waitUntil([] { return !QMediaDevices::audioInputs().isEmpty(); }, 10000));

    // Too short: nothing is sent and nothing is left behind.
    click(find("composerMic"));
    ASSERT_TRUE(waitUntil([&] { return recorder()->property("recording").toBool(); }, 15000));
    click(find("recordingSend"));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("Tin nhắn thoại quá ngắn")); }));
    ASSERT_TRUE(waitUntil([&] { return leftRecordings().isEmpty(); }));

    // Cancelled and at once started again: the new recording is not undone by the end of the
    // cancelled one, whose file goes.
    click(find("composerMic"));
    ASSERT_TRUE(waitUntil([&] { return recorder()->property("recording").toBool(); }, 15000));
    click(find("recordingCancel"));
    click(find("composerMic"));

    QSignalSpy minhGot(&minh->hub(), &SignalRService::messageReceived);
    ASSERT_TRUE(
        waitUntil([&] { return recorder()->property("elapsed").toLongLong() >= 1600; }, 15000));
    EXPECT_EQ(leftRecordings().size(), 1);
    EXPECT_EQ(find("recordingTimer")->property("text").toString(), QStringLiteral("00:01"));
    click(find("recordingSend"));

    ASSERT_TRUE(waitUntil([&] { return !minhGot.isEmpty(); }, 20000));
    const MessageDto received = minhGot.last()[0].value<MessageDto>();
    ASSERT_EQ(received.attachments.size(), 1);
    const AttachmentDto note = received.attachments.first();
    ASSERT_TRUE(note.durationMs);
    EXPECT_GE(*note.durationMs, 1600);
    EXPECT_TRUE(note.fileName.endsWith(QStringLiteral(".m4a")));
    // A steady tone: every slice as loud as the loudest.
    EXPECT_EQ(note.waveform.size(), 40);
    EXPECT_GE(note.waveform.count(u'9'), 30) << note.waveform.toStdString();
    ASSERT_TRUE(waitUntil([&] { return leftRecordings().isEmpty(); }));

    // minh's record plays to its end in a player of its own.
    QQmlComponent component(client->engine(),
                            QUrl(QStringLiteral("qrc:/KorviChat/VoiceNoteBody.qml")));
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({{"attachment", QVariant::fromValue(note)}}));
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto* body = qobject_cast<QQuickItem*>(made.get());
    body->setParentItem(window->contentItem());
    QMetaObject::invokeMethod(body, "toggle");
    QObject* player = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (player = body->property("player").value<QObject*>()); }));
    QSignalSpy positions(player, SIGNAL(positionChanged(qint64)));
    ASSERT_TRUE(waitUntil([&] { return body->property("completed").toBool(); }, 20000));
    qint64 furthest = 0;
    for (const QList<QVariant>& p : positions) furthest = std::max(furthest, p[0].toLongLong());
    const qint64 duration = player->property("duration").toLongLong();
    EXPECT_GT(duration, 1000);
    EXPECT_GE(furthest, duration - 150);
    EXPECT_EQ(body->property("shownMs").toDouble(), 0.0);  // back to the start
    made.reset();

#ifdef SCREENS_DIR
    // The sender's own bubble, playing.
    QQuickItem* play = below(newestRow(), "voicePlay");
    ASSERT_TRUE(play);
    click(play);
    ASSERT_TRUE(
        waitUntil([&] { return play->parentItem()->property("shownMs").toDouble() > 500; }));
    shoot("voice_playing.png");
#endif
}

// Without any microphone the composer says so and stays as it was.
TEST_F(VoiceUi, WithoutAMicrophoneTheReasonIsShown) {
    if (qEnvironmentVariableIsEmpty("KORVI_NO_MICROPHONE"))
        GTEST_SKIP() << "run with no audio server";
    click(find("composerMic"));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("Chưa được cấp quyền dùng micro")); }));
    EXPECT_FALSE(find("composer")->property("recording").toBool());
    EXPECT_TRUE(find("composerInput")->isVisible());
}

}  // namespace
