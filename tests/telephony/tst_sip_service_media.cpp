// Audio-device choices and the codec order against the stand-in engine.
#include "service_access.h"
#include "service_fixture.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <memory>
#include <utility>

namespace {

// Value-initialising the struct zeroes every byte, and copying at most sizeof - 1 characters
// leaves the last one alone. The id is therefore always terminated, and one that is too long is
// cut rather than written past the array.
TorviCodec codec(const char *id, int priority) {
    TorviCodec c{};
    std::strncpy(c.id, id, sizeof c.id - 1);
    c.priority = priority;
    return c;
}

// The index is given apart from the position in any array, so a test can build lists whose engine
// indexes have gaps. A device with both counts above zero is a headset that serves as microphone
// and speaker. The name is cut and terminated as in codec().
TorviAudioDevice device(int index, int in, int out, const char *name) {
    TorviAudioDevice d{};
    d.index = index;
    d.inputCount = in;
    d.outputCount = out;
    std::strncpy(d.name, name, sizeof d.name - 1);
    return d;
}

} // namespace

// Each test sets up what the fake engine will list or answer, drives the service through its
// public calls, stored state or pushed engine events, and then compares the engine calls that were
// recorded, the visible state and the stored preferences. The service is built anew before every
// test and data row, so no choice or error carries over from one to the next.
class TestSipServiceMedia : public QObject, private ServiceFixture {
    Q_OBJECT

private:
    std::unique_ptr<ThrowawayHome> home;

    // Applying an order may also enumerate the codecs, so the codec tests look at the priority
    // calls alone instead of the full call list.
    QStringList priorityCalls() { return fake->callsOf("torvi_set_codec_priority"); }

private slots:
    void initTestCase() { loadBinding(); }

    // Runs before every test function and every data row. The home must exist before the engine
    // starts, and the final reset drops the calls recorded while starting, so that a test can
    // compare fake->calls() with exactly the calls it caused.
    void init() {
        home = std::make_unique<ThrowawayHome>();
        QVERIFY(startEngine());
        fake->reset();
    }

    // Reverse order of init(): the service goes first, so it never outlives the home it was
    // started in.
    void cleanup() {
        service.reset();
        home.reset();
    }

    void devicesAreListedAndSplit() {
        const TorviAudioDevice list[] = {device(0, 2, 0, "Mic"), device(1, 0, 2, "Speaker"),
                                         device(2, 1, 1, "Headset")};
        // List 0 is the one for calls and list 1 the one for ringing. Here the ring list holds a
        // single entry, the Speaker.
        fake->setDevices(0, list, 3);
        fake->setDevices(1, &list[1], 1);
        QSignalSpy changed(service.get(), &SipService::changed);
        QCoro::waitFor(service->refreshAudioDevices());
        // One refresh reads both lists but announces them with a single signal.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(service->audioDevices().size(), 3);
        QCOMPARE(service->ringDevices().size(), 1);
        QCOMPARE(service->microphones().size(), 2); // Mic and Headset
        QCOMPARE(service->speakers().size(), 2);    // Speaker and Headset
        // The split keeps the listing order. Mic has no outputs and drops out, leaving Speaker at
        // 0 and Headset at 1.
        QCOMPARE(service->speakers()[1].name, QStringLiteral("Headset"));
    }

    void choosingDevices() {
        // The arguments are capture, playback and ring. An empty optional means "leave as it is",
        // which is different from -1, the system default. The engine takes capture and playback as
        // a pair, so the untouched playback goes along with its current value -1, and no ring call
        // is made.
        QCoro::waitFor(service->setAudioDevices(3, std::nullopt, std::nullopt));
        QCOMPARE(fake->calls(), QStringList{"torvi_set_audio_devices(3,-1)"});
        QCOMPARE(ServiceAccess::preferences(*service).integer("captureDevice"),
                 std::optional<qint64>(3));

        fake->reset();
        // A ring-only change must neither touch the capture and playback pair nor clear an error
        // that came from something else. The seeded text shows that it survives.
        ServiceAccess::notices(*service).lastError = "earlier";
        QCoro::waitFor(service->setAudioDevices(std::nullopt, std::nullopt, 5));
        QCOMPARE(fake->calls(), QStringList{"torvi_set_ring_device(5)"});
        QCOMPARE(service->lastError(), QStringLiteral("earlier"));

        fake->reset();
        // From here the engine refuses the pair. The expected call is (3,4): the 3 was chosen in
        // the first step and is still in force, the 4 is new.
        fake->setResult("torvi_set_audio_devices", -7);
        QCoro::waitFor(service->setAudioDevices(std::nullopt, 4, std::nullopt));
        QCOMPARE(fake->calls(), QStringList{"torvi_set_audio_devices(3,4)"});
        QCOMPARE(service->lastError(),
                 QStringLiteral("Ses cihazı ayarlanamadı (kod: -7). Cihaz çıkarılmış olabilir."));
        // Refused, but kept for the next start.
        QCOMPARE(ServiceAccess::preferences(*service).integer("playbackDevice"),
                 std::optional<qint64>(4));

        // Once the engine accepts the pair again, the message about the refusal has to go, even
        // though the capture index is the same 3 as before.
        fake->setResult("torvi_set_audio_devices", 0);
        QCoro::waitFor(service->setAudioDevices(3, std::nullopt, std::nullopt));
        QVERIFY(service->lastError().isEmpty());
    }

    // The stored choices at start. A profile with device names finds its
    // devices by name, wherever they are now; an old profile (indexes only)
    // is taken as it is and gets the names of what its indexes stand for.
    void storedDevicesAtStart_data() {
        QTest::addColumn<QList<int>>("indexes");      // capture, playback, ring
        QTest::addColumn<QStringList>("identities");  // as stored
        QTest::addColumn<QStringList>("expected");    // engine calls after the listing
        QTest::addColumn<QStringList>("storedAfter"); // names in the preferences afterwards
        // Three empty names, which together mark a profile that knows only indexes.
        const QStringList none{"", "", ""};
        // Expected whenever a stored choice has to be matched with the present devices: both lists
        // are read before any device is set.
        const QStringList listing{"torvi_enum_audio_devices(32)", "torvi_enum_ring_devices(32)"};
        // With nothing chosen there is nothing to look up, so the lists are not even read. The
        // pair stays at its default without a call, while the ring device is still set. The empty
        // last column tells the test to skip the check of stored names.
        QTest::newRow("defaults") << QList<int>{-1, -1, -1} << none
                                  << QStringList{"torvi_set_ring_device(-1)"} << QStringList();
        // Indexes 2 and 4 go to the engine unchanged, and the listing then supplies their names,
        // Laptop mic and USB speaker. The next start can go by name.
        QTest::newRow("old profile, microphone")
            << QList<int>{2, -1, 4} << none
            << listing + QStringList{"torvi_set_audio_devices(2,-1)", "torvi_set_ring_device(4)"}
            << QStringList{"pulse:laptop_mic", "", "pulse:usb_speaker"};
        QTest::newRow("old profile, speaker")
            << QList<int>{-1, 0, -1} << none
            << listing + QStringList{"torvi_set_audio_devices(-1,0)", "torvi_set_ring_device(-1)"}
            << QStringList{"", "pulse:speaker", ""};
        // The headset's microphone was index 2 in the run that stored it.
        QTest::newRow("by name at a new index")
            << QList<int>{2, -1, -1} << QStringList{"pulse:usb_mic", "", ""}
            << listing + QStringList{"torvi_set_audio_devices(5,-1)", "torvi_set_ring_device(-1)"}
            << QStringList{"pulse:usb_mic", "", ""};
        // Indexes 5 and 4 exist in the listing but now belong to other devices, so the name must
        // win: capture and ring fall back to -1 instead of taking a stranger's device. The names
        // of the missing devices stay stored, so they can be found again later.
        QTest::newRow("named device unplugged")
            << QList<int>{5, 0, 4} << QStringList{"pulse:gone_mic", "pulse:speaker", "pulse:gone"}
            << listing + QStringList{"torvi_set_audio_devices(-1,0)", "torvi_set_ring_device(-1)"}
            << QStringList{"pulse:gone_mic", "pulse:speaker", "pulse:gone"};
        // A single name is enough to make the whole profile count as named. Capture index 3 has no
        // name beside it and is therefore ignored, where an old profile would have sent (3,-1).
        // With both of the pair at the default, no call is made for it.
        QTest::newRow("a name only for the ring device")
            << QList<int>{3, -1, 4} << QStringList{"", "", "pulse:usb_speaker"}
            << listing + QStringList{"torvi_set_ring_device(4)"}
            << QStringList{"", "", "pulse:usb_speaker"};
    }

    void storedDevicesAtStart() {
        QFETCH(QList<int>, indexes);
        QFETCH(QStringList, identities);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, storedAfter);
        // The indexes 0, 2, 4 and 5 have gaps on purpose: code that confused a position in the
        // list with the engine's index would pick the wrong device.
        const TorviAudioDevice list[] = {device(0, 0, 2, "Speaker"), device(2, 2, 0, "Laptop mic"),
                                         device(4, 0, 2, "USB speaker"),
                                         device(5, 1, 0, "USB mic")};
        fake->setDevices(0, list, 4);
        // Only the USB speaker, index 4, can ring.
        fake->setDevices(1, &list[2], 1);
        fake->setDeviceIdentity(0, "pulse:speaker");
        fake->setDeviceIdentity(2, "pulse:laptop_mic");
        fake->setDeviceIdentity(4, "pulse:usb_speaker");
        fake->setDeviceIdentity(5, "pulse:usb_mic");
        // The service has already started in init(), so the stored choice is put straight into its
        // state and the start step is run again by hand.
        ServiceAccess::media(*service).captureDevice = indexes[0];
        ServiceAccess::media(*service).playbackDevice = indexes[1];
        ServiceAccess::media(*service).ringDevice = indexes[2];
        ServiceAccess::media(*service).captureIdentity = identities[0];
        ServiceAccess::media(*service).playbackIdentity = identities[1];
        ServiceAccess::media(*service).ringIdentity = identities[2];
        service->applyStoredAudioDevices();
        QCOMPARE(fake->calls(), expected);
        if (storedAfter.isEmpty())
            return;
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments. The "?" tells a preference that was never written from one stored as an
        // empty name.
        QCOMPARE((QStringList{
                     ServiceAccess::preferences(*service).text("captureDeviceId").value_or("?"),
                     ServiceAccess::preferences(*service).text("playbackDeviceId").value_or("?"),
                     ServiceAccess::preferences(*service).text("ringDeviceId").value_or("?")}),
                 storedAfter);
    }

    // A headset plugged in and out: the lists follow without Refresh, the
    // chosen microphone is taken as soon as it is back (in a call too), and
    // a call that loses it tells the user it goes on without it.
    void devicesFollowPlugging() {
        const TorviAudioDevice speaker = device(0, 0, 2, "Speaker");
        const TorviAudioDevice headset = device(5, 1, 1, "USB headset");
        fake->setDeviceIdentity(0, "pulse:speaker");
        fake->setDeviceIdentity(5, "pulse:usb_headset");
        fake->setDevices(0, &speaker, 1);
        // Only the name is set. The index stays -1 because the device is not in the list, and the
        // name is what later finds it.
        ServiceAccess::media(*service).captureIdentity =
            "pulse:usb_headset"; // chosen earlier, not plugged in
        service->applyStoredAudioDevices();
        QCOMPARE(service->captureDevice(), -1);
        // The call is put directly into the service's state, so the device events below meet a
        // confirmed call without any signalling.
        ActiveCall call;
        call.id = 1;
        call.state = CallState::confirmed;
        ServiceAccess::calls(*service).calls.append(call);

        const TorviAudioDevice both[] = {speaker, headset};
        fake->setDevices(0, both, 2);
        QSignalSpy changed(service.get(), &SipService::changed);
        // The second number after the event type is the mask of lost devices; 0 means that the
        // list changed and nothing in use was lost. The event has to be drained before the checks,
        // because pushing it does not yet update the service.
        fake->pushEvent(EventType::devices, 0, 0, 0, 0, "");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->audioDevices().size(), 2);
        QCOMPARE(service->captureDevice(), 5);
        // Exactly one call in the whole test so far: the start without the headset sent none, and
        // its return sends index 5 with playback left at the default.
        QCOMPARE(fake->callsOf("torvi_set_audio_devices"),
                 QStringList{"torvi_set_audio_devices(5,-1)"});
        QVERIFY(service->lastError().isEmpty());
        QVERIFY(changed.count() >= 1);

        // The gone field is a bit mask, so losing a headset sets the capture and playback bits
        // together and has a message of its own instead of two. An empty message means that
        // lastError must stay empty, as when both are lost with no call to go on.
        struct Case {
            int gone;
            bool inCall;
            const char *message;
        };
        const Case cases[] = {
            {DevicesGone::captureGone, true,
             "Mikrofon çıkarıldı; görüşme sistemin varsayılan mikrofonuyla sürüyor"},
            {DevicesGone::playbackGone, true,
             "Hoparlör çıkarıldı; görüşme sistemin varsayılan hoparlörüyle sürüyor"},
            {DevicesGone::captureGone | DevicesGone::playbackGone, true,
             "Kulaklık çıkarıldı; görüşme sistemin varsayılan mikrofon ve hoparlörüyle sürüyor"},
            {DevicesGone::captureGone | DevicesGone::playbackGone, false, ""},
            {DevicesGone::ringGone, true, ""},
        };
        for (const Case &c : cases) {
            // Each round leaves captureDevice at -1 and possibly a message behind. Both are put
            // back first, otherwise a round could pass on the result of the one before it.
            ServiceAccess::notices(*service).lastError.clear();
            ServiceAccess::media(*service).captureDevice = 5;
            if (!c.inCall)
                ServiceAccess::calls(*service).calls.clear();
            fake->setDevices(0, &speaker, 1);
            fake->pushEvent(EventType::devices, 0, c.gone, 0, 0, "");
            WAIT_FOR_DRAIN();
            QCOMPARE(service->lastError(), QString::fromUtf8(c.message));
            // Holds for every mask, also when only playback is reported gone: the headset is no
            // longer in the list, so its name finds nothing and the index returns to the default.
            QCOMPARE(service->captureDevice(), -1);
            QCOMPARE(service->audioDevices().size(), 1);
            // The choice is kept for when the headset comes back.
            QCOMPARE(service->captureIdentity(), QStringLiteral("pulse:usb_headset"));
            QCOMPARE(ServiceAccess::preferences(*service).text("captureDeviceId"),
                     std::optional<QString>("pulse:usb_headset"));
        }
    }

    // The message about an unplugged speaker goes once it no longer holds:
    // the speaker is back, or the call that used it has ended. It stays
    // while neither has happened.
    void unpluggedMessageLeavesWithItsCause_data() {
        // The text selects the branch taken after the message has appeared; any text other than
        // the first two leads to the branch that plugs in the headset.
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("stays");
        QTest::newRow("speaker back") << "speaker back" << false;
        QTest::newRow("call ends") << "call ends" << false;
        QTest::newRow("another device plugged in") << "headset plugged in" << true;
    }

    void unpluggedMessageLeavesWithItsCause() {
        QFETCH(QString, next);
        QFETCH(bool, stays);
        const TorviAudioDevice mic = device(0, 2, 0, "Mic");
        const TorviAudioDevice speaker = device(1, 0, 2, "Desk speaker");
        const TorviAudioDevice headset = device(5, 1, 1, "USB headset");
        fake->setDeviceIdentity(0, "pulse:mic");
        fake->setDeviceIdentity(1, "pulse:desk_speaker");
        fake->setDeviceIdentity(5, "pulse:usb_headset");
        const TorviAudioDevice both[] = {mic, speaker};
        fake->setDevices(0, both, 2);
        ServiceAccess::media(*service).playbackIdentity = "pulse:desk_speaker";
        service->applyStoredAudioDevices();
        QCOMPARE(service->playbackDevice(), 1);
        ActiveCall call;
        call.id = 1;
        call.state = CallState::confirmed;
        ServiceAccess::calls(*service).calls.append(call);
        // The appended call is also made the active one, and its id 1 is the one that the
        // disconnect event names below.
        ServiceAccess::calls(*service).activeCallId = 1;

        fake->setDevices(0, &mic, 1);
        fake->pushEvent(EventType::devices, 0, DevicesGone::playbackGone, 0, 0, "");
        WAIT_FOR_DRAIN();
        // Kept so that the last check can ask for this same text in the row where it stays.
        const QString message = service->lastError();
        QCOMPARE(message, QStringLiteral("Hoparlör çıkarıldı; görüşme sistemin varsayılan "
                                         "hoparlörüyle sürüyor"));
        if (next == "speaker back") {
            fake->setDevices(0, both, 2);
            fake->pushEvent(EventType::devices, 0, 0, 0, 0, "");
        } else if (next == "call ends") {
            // The first number is the call id. The speaker is still missing here, so only the end
            // of the call can remove the message.
            fake->pushEvent(EventType::callState, 1, CallState::disconnected, 200, 0, "OK");
        } else {
            // The list changes but the Desk speaker is still not in it. A device event alone must
            // not clear the message; the chosen speaker has to be back.
            const TorviAudioDevice withHeadset[] = {mic, headset};
            fake->setDevices(0, withHeadset, 2);
            fake->pushEvent(EventType::devices, 0, 0, 0, 0, "");
        }
        WAIT_FOR_DRAIN();
        // The rows that remove the message expect an empty error, not another text.
        QCOMPARE(service->lastError(), stays ? message : QString());
    }

    // Choosing a device stores its name with its index; the default has none.
    void choicesAreStoredByName() {
        const TorviAudioDevice list[] = {device(0, 0, 2, "Speaker"), device(5, 1, 1, "Headset")};
        fake->setDevices(0, list, 2);
        // The ring list gets the same two devices, so that index 5 can be chosen for ringing as
        // well.
        fake->setDevices(1, list, 2);
        fake->setDeviceIdentity(0, "pulse:speaker");
        fake->setDeviceIdentity(5, "pulse:usb_headset");
        // The devices are listed before the choice, so the indexes chosen next belong to devices
        // whose names can be looked up.
        QCoro::waitFor(service->refreshAudioDevices());
        QCoro::waitFor(service->setAudioDevices(5, 0, 5));
        QCOMPARE(ServiceAccess::preferences(*service).text("captureDeviceId"),
                 std::optional<QString>("pulse:usb_headset"));
        QCOMPARE(ServiceAccess::preferences(*service).text("playbackDeviceId"),
                 std::optional<QString>("pulse:speaker"));
        QCOMPARE(ServiceAccess::preferences(*service).text("ringDeviceId"),
                 std::optional<QString>("pulse:usb_headset"));
        // Here -1 is an explicit choice of the default and not "leave as it is". The name is
        // overwritten with an empty one, since the old name would bring the headset back at the
        // next start.
        QCoro::waitFor(service->setAudioDevices(-1, std::nullopt, std::nullopt));
        QCOMPARE(ServiceAccess::preferences(*service).text("captureDeviceId"),
                 std::optional<QString>(""));
        QCOMPARE(ServiceAccess::preferences(*service).integer("captureDevice"),
                 std::optional<qint64>(-1));
    }

    void storedCodecOrder_data() {
        // A stored entry is "id|flag", with 1 for on, and the position in the list gives the rank.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("expected");
        // The engine's other enabled codecs come after the four, in the
        // engine's order; its disabled ones stay off.
        QTest::newRow("nothing stored: defaults by tens, then the others")
            << QStringList()
            << QStringList{R"(torvi_set_codec_priority("opus/48000/2",250))",
                           R"(torvi_set_codec_priority("G722/16000/1",240))",
                           R"(torvi_set_codec_priority("PCMA/8000/1",230))",
                           R"(torvi_set_codec_priority("PCMU/8000/1",220))",
                           R"(torvi_set_codec_priority("speex/16000/1",219))",
                           R"(torvi_set_codec_priority("speex/8000/1",218))"};
        // Enabled codecs count down from 250, and one that is off gets 0 without using up a
        // number: PCMU 250, opus 0, G722 249. Codecs that the stored list does not mention get no
        // call at all.
        QTest::newRow("order with one off")
            << QStringList{"PCMU/8000/1|1", "opus/48000/2|0", "G722/16000/1|1"}
            << QStringList{R"(torvi_set_codec_priority("PCMU/8000/1",250))",
                           R"(torvi_set_codec_priority("opus/48000/2",0))",
                           R"(torvi_set_codec_priority("G722/16000/1",249))"};
        // Entries without exactly two parts are dropped and take no number, so PCMA still gets
        // 250. The speex entry has two parts and is accepted, but any flag other than 1 turns the
        // codec off.
        QTest::newRow("malformed entries are skipped")
            << QStringList{"garbage", "a|b|c", "PCMA/8000/1|1", "speex/8000/1|yes"}
            << QStringList{R"(torvi_set_codec_priority("PCMA/8000/1",250))",
                           R"(torvi_set_codec_priority("speex/8000/1",0))"};
    }

    void storedCodecOrder() {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected);
        // In the first row the preference is left absent instead of being written as an empty
        // list, which is the state of a new profile.
        if (!stored.isEmpty())
            ServiceAccess::preferences(*service).setTextList("codecOrder", stored);
        // As liblinphone enables them on a fresh start.
        const TorviCodec engine[] = {codec("opus/48000/2", 250), codec("speex/16000/1", 249),
                                     codec("speex/8000/1", 248), codec("G722/16000/1", 247),
                                     codec("PCMU/8000/1", 246),  codec("PCMA/8000/1", 245),
                                     codec("GSM/8000/1", 0)};
        // GSM has priority 0, meaning off. It must get no priority call in the row with the
        // defaults, yet it still counts among the seven codecs read back.
        fake->setCodecs(engine, 7);
        service->applyStoredCodecs();
        QCOMPARE(priorityCalls(), expected);
        QCOMPARE(service->codecs().size(), 7); // read back from the engine
    }

    // Priority 0 switches a codec off, so a long list must not count down to it. Entry 1 is off
    // and uses no number, which makes entry i worth 251 - i from entry 2 on: 249 at 2 and 1 at
    // 250. Entry 299 would come to -48 and is held at 1 instead.
    void counterNeverDropsBelowOne() {
        QList<bool> enabled(300, true);
        enabled[1] = false;
        const QList<int> p = SipService::prioritiesFor(enabled);
        QCOMPARE(p[0], 250);
        QCOMPARE(p[1], 0);
        QCOMPARE(p[2], 249);
        QCOMPARE(p[250], 1);
        QCOMPARE(p[299], 1);
    }

    void newOrderIsAppliedAndStored() {
        const TorviCodec engine[] = {codec("opus/48000/2", 250), codec("G722/16000/1", 249),
                                     codec("PCMA/8000/1", 248)};
        fake->setCodecs(engine, 3);
        // Fills the service's own codec list, which toggleCodec() and the codecs()[1] below work
        // from.
        QCoro::waitFor(service->refreshCodecs());
        fake->reset();
        // Given again after the reset, so the test does not depend on what a reset keeps.
        fake->setCodecs(engine, 3);

        // Switching off the middle one of three.
        QCoro::waitFor(service->toggleCodec(service->codecs()[1], false));
        // The whole order is sent again, not just the changed codec. G722 drops to 0 and PCMA
        // closes the gap with 249.
        QCOMPARE(priorityCalls(), (QStringList{R"(torvi_set_codec_priority("opus/48000/2",250))",
                                               R"(torvi_set_codec_priority("G722/16000/1",0))",
                                               R"(torvi_set_codec_priority("PCMA/8000/1",249))"}));
        // A codec that is off keeps its place in the stored order, so it returns to the same rank
        // when it is switched on again.
        QCOMPARE(ServiceAccess::preferences(*service).textList("codecOrder"),
                 std::optional<QStringList>({"opus/48000/2|1", "G722/16000/1|0", "PCMA/8000/1|1"}));

        // Dragging the last one to the top.
        fake->reset();
        // Of the priorities given here only zero or not zero matters: G722 stays off, and the
        // others are numbered anew by position. PCMA moves from 248 to 250 because it is now
        // first.
        QList<Codec> order = {Codec{"PCMA/8000/1", 248}, Codec{"opus/48000/2", 250},
                              Codec{"G722/16000/1", 0}};
        QCoro::waitFor(service->applyCodecOrder(order));
        QCOMPARE(priorityCalls().first(),
                 QStringLiteral(R"(torvi_set_codec_priority("PCMA/8000/1",250))"));
        QCOMPARE(ServiceAccess::preferences(*service).textList("codecOrder"),
                 std::optional<QStringList>({"PCMA/8000/1|1", "opus/48000/2|1", "G722/16000/1|0"}));
        // The order is followed by one reading of the engine's list, so the service shows what the
        // engine really holds.
        QCOMPARE(fake->callsOf("torvi_enum_codecs").size(), 1); // refreshed

        // Back to the defaults.
        fake->reset();
        QCoro::waitFor(service->resetCodecs());
        // The entry is removed rather than filled with the defaults, so the next start takes the
        // path for a profile with nothing stored.
        QVERIFY(!ServiceAccess::preferences(*service).contains("codecOrder"));
        // One call for each of the four default codecs; no other enabled codec follows them here.
        QCOMPARE(priorityCalls().size(), 4);
        QCOMPARE(priorityCalls()[0],
                 QStringLiteral(R"(torvi_set_codec_priority("opus/48000/2",250))"));
    }

    void codecDisplay_data() {
        // The id has the form name/rate/channels. The detail joins rate and channels, and mono is
        // not mentioned.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("detail");
        QTest::newRow("opus") << "opus/48000/2"
                              << "Opus"
                              << "48 kHz" << 2 << "48 kHz · stereo";
        QTest::newRow("G722") << "G722/16000/1"
                              << "G.722"
                              << "16 kHz" << 1 << "16 kHz";
        // 44100 Hz is shown with its fraction as 44.1 kHz, while whole thousands such as 48000
        // have no decimals.
        QTest::newRow("fraction stereo") << "L16/44100/2"
                                         << "L16"
                                         << "44.1 kHz" << 2 << "44.1 kHz · stereo";
        // A missing channel part counts as one channel.
        QTest::newRow("no channels") << "speex/8000"
                                     << "Speex"
                                     << "8 kHz" << 1 << "8 kHz";
        // Without a rate both the rate and the detail are empty, so no bare unit such as "kHz" is
        // shown.
        QTest::newRow("no rate") << "weird"
                                 << "weird"
                                 << "" << 1 << "";
        // Parts that are not numbers are treated as if they were missing: no rate, one channel.
        QTest::newRow("rate not a number") << "x/abc/x"
                                           << "x"
                                           << "" << 1 << "";
    }

    void codecDisplay() {
        QFETCH(QString, id);
        QFETCH(QString, shortName);
        QFETCH(QString, sampleRate);
        QFETCH(int, channels);
        QFETCH(QString, detail);
        // The priority plays no part in the display; any value would do.
        const Codec c{id, 1};
        QCOMPARE(c.shortName(), shortName);
        QCOMPARE(c.sampleRate(), sampleRate);
        QCOMPARE(c.channels(), channels);
        QCOMPARE(c.detail(), detail);
    }

    // The shown name is the codec's name as its standard writes it, whatever
    // the case of the media type the engine lists; a type without a known
    // name is shown as listed.
    void codecNames_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        // Pairs that differ only in case, such as PCMU and pcmu, must give the same name. A suffix
        // is kept, so G726-32 becomes G.726-32, and x-unknown stands for a type with no entry,
        // which is shown as it came.
        const QList<std::pair<const char *, const char *>> names{
            {"opus/48000/2", "Opus"},
            {"OPUS/48000/2", "Opus"},
            {"PCMU/8000/1", "PCMU"},
            {"pcmu/8000/1", "PCMU"},
            {"PCMA/8000/1", "PCMA"},
            {"G722/8000/1", "G.722"},
            {"G7221/16000/1", "G.722.1"},
            {"G723/8000/1", "G.723.1"},
            {"G726-32/8000/1", "G.726-32"},
            {"g726-40/8000/1", "G.726-40"},
            {"G728/8000/1", "G.728"},
            {"G729/8000/1", "G.729"},
            {"GSM/8000/1", "GSM"},
            {"gsm/8000/1", "GSM"},
            {"iLBC/8000/1", "iLBC"},
            {"ILBC/8000/1", "iLBC"},
            {"speex/16000/1", "Speex"},
            {"AMR/8000/1", "AMR"},
            {"AMR-WB/16000/1", "AMR-WB"},
            {"amr-wb/16000/1", "AMR-WB"},
            {"SILK/24000/1", "SILK"},
            {"silk/16000/1", "SILK"},
            {"BV16/8000/1", "BV16"},
            {"L16/44100/2", "L16"},
            {"isac/16000/1", "iSAC"},
            {"codec2/8000/1", "Codec 2"},
            {"mpeg4-generic/48000/1", "AAC"},
            {"telephone-event/8000/1", "telephone-event"},
            {"CN/8000/1", "CN"},
            {"x-unknown/8000/1", "x-unknown"},
        };
        // The id is also the row's name, so a failure names the codec directly, and ids that
        // differ only in case remain separate rows.
        for (const auto &[id, shown] : names)
            QTest::newRow(id) << QString::fromLatin1(id) << QString::fromLatin1(shown);
    }

    void codecNames() {
        QFETCH(QString, id);
        const Codec c{id, 1};
        // QTEST fetches the "shown" column itself, which is why only the id is fetched above.
        QTEST(c.shortName(), "shown");
    }
};

// Runs the tests under a QCoreApplication, so they have an event loop but need no display. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSipServiceMedia)
#include "tst_sip_service_media.moc"
