// The engine binding against the stand-in engine: text and records crossing
// the boundary, the bounded drain and the enumerations.
#include "fake_engine_client.h"
#include "sip_ffi.h"

#include <QTest>

#include <cstring>

namespace {

// Drives the one SipFfi binding of the process against FakeEngine, which plays the C side. A test
// first loads the fake with events, records or return values, then calls the binding, then checks
// the converted result or the fake's log of calls. Both objects are shared by all tests, so init()
// resets the fake before each one. The two helpers build fixed-size C records whose text fields
// may lack a closing NUL, the case the binding has to read without running past the field.
TorviAudioDevice device(int index, int in, int out, const QByteArray &name) {
    TorviAudioDevice d{};
    d.index = index;
    d.inputCount = in;
    d.outputCount = out;
    std::memcpy(d.name, name.constData(), size_t(std::min<qsizetype>(name.size(), 128)));
    return d;
}

TorviCodec codec(const QByteArray &id, int priority) {
    TorviCodec c{};
    // The record was zeroed first, so a shorter id is followed by NUL bytes. An id of 64 bytes or
    // more fills the copied range and leaves no terminator there.
    std::memcpy(c.id, id.constData(), size_t(std::min<qsizetype>(id.size(), 64)));
    c.priority = priority;
    return c;
}

} // namespace

class TestSipFfi : public QObject {
    Q_OBJECT

private:
    // Both pointers refer to process-wide objects and are not owned here. They are set in
    // initTestCase(), which Qt Test runs once before the other tests.
    SipFfi *ffi = nullptr;
    FakeEngine *fake = nullptr;

private slots:
    void initTestCase() {
        ffi = &SipFfi::instance();
        fake = &FakeEngine::get();
        QCOMPARE(&SipFfi::instance(), ffi); // one binding for the process
    }

    // Runs before every test and every data row, so queued events, preset results and logged calls
    // do not carry over. Tests that compare the full call log rely on this.
    void init() { fake->reset(); }

    void eventText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QByteArray full(256, 'x');
        // All 256 bytes are in use, so the reader has to stop at the end of the field and cannot
        // search for a NUL.
        QTest::newRow("fills the field without NUL") << full << QString(256, 'x');
        // The explicit length keeps the bytes after the NUL: 9 for "Busy Here", 1 for the NUL and
        // 4 for "tail" make 14. Without it the array would end at the NUL and the row would prove
        // nothing.
        QTest::newRow("ends at NUL") << QByteArray("Busy Here\0tail", 14) << "Busy Here";
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("name-address in UTF-8")
            << QByteArray("\"Çağrı Öztürk\" <sip:1001@example.com>")
            << QString::fromUtf8("\"Çağrı Öztürk\" <sip:1001@example.com>");
        // The literal is split before "cd" because c and d are hex digits and would be taken into
        // the \xfe escape. Each of the two invalid bytes becomes its own replacement character,
        // U+FFFD.
        QTest::newRow("malformed UTF-8 replaced") << QByteArray("ab\xff\xfe"
                                                                "cd")
                                                  << QString::fromUtf8("ab\xef\xbf\xbd\xef\xbf\xbd"
                                                                       "cd");
        // Event text keeps its outer blanks, in contrast to device names, which are trimmed.
        QTest::newRow("not trimmed") << QByteArray("  OK  ") << "  OK  ";
    }

    void eventText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        fake->pushEvent(EventType::incomingCall, 7, 0, 0, 2, bytes);
        const QList<SipEvent> events = ffi->drainEvents();
        // The count is checked first because the next line indexes the list.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].text, expected);
    }

    void eventFieldsAreCopied() {
        // The code is negative and must keep its sign; each number is different, so swapped fields
        // would show up.
        fake->pushEvent(EventType::callState, 11, CallState::disconnected, -486, 4, "Busy Here");
        const QList<SipEvent> events = ffi->drainEvents();
        QCOMPARE(events.size(), 1);
        const SipEvent &e = events[0];
        QCOMPARE(e.type, EventType::callState);
        QCOMPARE(e.id, 11);
        QCOMPARE(e.state, int(CallState::disconnected));
        QCOMPARE(e.code, -486);
        QCOMPARE(e.accountId, 4);
        QCOMPARE(
            e.toString(),
            QStringLiteral("SipEvent(type: 2, id: 11, state: 6, code: -486, text: Busy Here)"));
    }

    // One drain takes at most 64 events, which keeps a flood from holding up the caller. Of 100
    // events the first call returns ids 0 to 63 and the second 64 to 99.
    void drainIsBoundedAndOrdered() {
        QVERIFY(ffi->drainEvents().isEmpty());
        for (int i = 0; i < 100; ++i)
            fake->pushEvent(EventType::callState, i, CallState::early, 180, 0, "Ringing");
        const QList<SipEvent> first = ffi->drainEvents();
        QCOMPARE(first.size(), 64);
        // The other 36 stay queued in the engine, so the limit delays events but does not lose
        // them.
        QCOMPARE(fake->queuedEvents(), 36);
        const QList<SipEvent> second = ffi->drainEvents();
        QCOMPARE(second.size(), 36);
        QCOMPARE(first.first().id, 0);
        QCOMPARE(first.last().id, 63);
        QCOMPARE(second.first().id, 64);
        QCOMPARE(second.last().id, 99);
        QVERIFY(ffi->drainEvents().isEmpty());
    }

    void deviceNames_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing spaces") << QByteArray("Headset   ") << "Headset";
        QTest::newRow("both sides") << QByteArray(" \tUSB Mic \n") << "USB Mic";
        QTest::newRow("empty") << QByteArray() << QString();
        // A name of 128 bytes has no NUL in the field, so its length must come from the field
        // size.
        QTest::newRow("fills the field") << QByteArray(128, 'D') << QString(128, 'D');
        QTest::newRow("UTF-8") << QByteArray("Hoparlör (Yerleşik)") << "Hoparlör (Yerleşik)";
    }

    void deviceNames() {
        QFETCH(QByteArray, raw);
        QFETCH(QString, expected);
        const TorviAudioDevice d = device(3, 1, 2, raw);
        // The first argument selects the list: 0 feeds enumAudioDevices() and 1 feeds
        // enumRingDevices().
        fake->setDevices(0, &d, 1);
        const QList<AudioDevice> devices = ffi->enumAudioDevices();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices[0].name, expected);
        QCOMPARE(devices[0].index, 3);
        QCOMPARE(devices[0].inputCount, 1);
        QCOMPARE(devices[0].outputCount, 2);
    }

    void enumerations() {
        const TorviAudioDevice ring[] = {device(-1, 0, 2, "Default"), device(5, 0, 2, "Bell")};
        fake->setDevices(1, ring, 2);
        const QList<AudioDevice> ringDevices = ffi->enumRingDevices();
        QCOMPARE(ringDevices.size(), 2);
        // An index of -1 is a valid entry here and must not be filtered out as an error.
        QCOMPARE(ringDevices[0].index, -1);
        QCOMPARE(ringDevices[1].name, QStringLiteral("Bell"));
        // Only the ring list was filled, so this shows that the two enumerations do not share
        // their results.
        QVERIFY(ffi->enumAudioDevices().isEmpty());
        // The logged 32 is the capacity the binding offers, which is also the most records it may
        // read back.
        QCOMPARE(fake->callsOf("torvi_enum_ring_devices"),
                 QStringList{"torvi_enum_ring_devices(32)"});

        // Results of 0 or less give empty lists.
        QVERIFY(ffi->enumCodecs().isEmpty());
        // A negative return must be caught before it is used as a count.
        fake->setEnumReturn("torvi_enum_ring_devices", -3);
        QVERIFY(ffi->enumRingDevices().isEmpty());
    }

    void enumerationNeverReadsPastTheArray() {
        QList<TorviAudioDevice> many;
        for (int i = 0; i < 32; ++i)
            many.append(device(i, 1, 0, QByteArray("mic ") + QByteArray::number(i)));
        fake->setDevices(0, many.constData(), int(many.size()));
        // The engine claims 500 devices while the binding's array holds 32. The count has to be
        // cut to the capacity, or the loop would read memory behind the array.
        fake->setEnumReturn("torvi_enum_audio_devices", 500);
        QCOMPARE(ffi->enumAudioDevices().size(), 32);

        QList<TorviCodec> codecs;
        for (int i = 0; i < 64; ++i)
            codecs.append(codec(QByteArray("c") + QByteArray::number(i) + "/8000/1", 100 - i));
        fake->setCodecs(codecs.constData(), int(codecs.size()));
        // One more than the capacity of 64 catches a limit that is off by one.
        fake->setEnumReturn("torvi_enum_codecs", 65);
        QCOMPARE(ffi->enumCodecs().size(), 64);
        QCOMPARE(fake->callsOf("torvi_enum_codecs"), QStringList{"torvi_enum_codecs(64)"});
    }

    void codecIds() {
        const TorviCodec list[] = {codec("opus/48000/2", 250), codec(" G722/16000/1 ", 0),
                                   codec(QByteArray(64, 'Z'), 7)};
        fake->setCodecs(list, 3);
        const QList<Codec> codecs = ffi->enumCodecs();
        QCOMPARE(codecs.size(), 3);
        QCOMPARE(codecs[0], (Codec{QStringLiteral("opus/48000/2"), 250}));
        QCOMPARE(codecs[1].id, QStringLiteral(" G722/16000/1 ")); // ids are not trimmed
        QCOMPARE(codecs[2].id, QString(64, 'Z'));
    }

    void textGoesInAsUtf8InOrder() {
        // A null QString has to arrive as an empty C string. The 4 in the logged call is added by
        // the binding itself.
        ffi->init(QString());
        ffi->accountAdd("sip.example.com:5070", "1001", "p@ss wörd", "Ayşe", "tls", 2);
        ffi->makeCall(0, QStringLiteral("+90 212"));
        ffi->sendDtmf(4, "#");
        ffi->setCodecPriority("PCMA/8000/1", 249);
        ffi->transfer(4, "sip:bob@example.com");
        ffi->recordStart(4, "/tmp/kayıt.wav");
        ffi->playSound("/x/call_end.mp3");
        ffi->ringStart("/x/ringtone.wav");
        QCOMPARE(
            fake->calls(),
            (QStringList{
                R"(torvi_init(4,""))",
                R"(torvi_account_add("sip.example.com:5070","1001","p@ss wörd","Ayşe","tls",2))",
                R"(torvi_make_call(0,"+90 212"))",
                R"(torvi_send_dtmf(4,"#"))",
                R"(torvi_set_codec_priority("PCMA/8000/1",249))",
                R"(torvi_transfer(4,"sip:bob@example.com"))",
                R"(torvi_record_start(4,"/tmp/kayıt.wav"))",
                R"(torvi_play_sound("/x/call_end.mp3"))",
                R"(torvi_ring_start("/x/ringtone.wav"))",
            }));
    }

    // The binding does not interpret results: negative codes stay as they are, and 9 from
    // setHold() is not reduced to 0 or 1. Booleans going in become the ints 1 and 0.
    void resultsPassThroughUnchanged() {
        fake->setResult("torvi_make_call", -5);
        fake->setResult("torvi_account_add", 17);
        fake->setResult("torvi_set_hold", 9);
        fake->setResult("torvi_conference", -2);
        fake->setResult("torvi_record_start", -120005);
        QCOMPARE(ffi->makeCall(1, "100"), -5);
        QCOMPARE(ffi->accountAdd("d", "u", "p", "", "udp", 0), 17);
        QCOMPARE(ffi->setHold(1, true), 9);
        QCOMPARE(ffi->conference(1, 2), -2);
        QCOMPARE(ffi->recordStart(1, "x.wav"), -120005);
        ffi->setMute(1, false);
        QCOMPARE(fake->callsOf("torvi_set_hold"), QStringList{"torvi_set_hold(1,1)"});
        QCOMPARE(fake->callsOf("torvi_set_mute"), QStringList{"torvi_set_mute(1,0)"});
    }

    // A call's figures come across as they are; the codec field is read up
    // to its NUL or its end, and a call the engine does not know has none.
    void callFigures() {
        TorviCallQuality q{};
        q.loss_percent = 2.5;
        q.jitter_ms = -1;
        q.round_trip_ms = 180.25;
        std::memset(q.codec, 'x', sizeof q.codec); // no NUL anywhere
        fake->setCallQuality(4, &q);
        const std::optional<CallQuality> read = ffi->callQuality(4);
        QVERIFY(read);
        // The -1 for jitter is handed on as it is, so whoever shows these figures has to deal with
        // negative values.
        QCOMPARE(*read, (CallQuality{2.5, -1, 180.25, QString(int(sizeof q.codec), u'x')}));
        // strcpy() writes the name and a NUL, but the x bytes behind it remain. Reading the whole
        // field would therefore give the name followed by leftovers.
        std::strcpy(q.codec, "PCMU/8000");
        fake->setCallQuality(4, &q);
        QCOMPARE(ffi->callQuality(4)->codec, QStringLiteral("PCMU/8000"));
        QCOMPARE(ffi->callQuality(5), std::nullopt);
        // A null pointer takes the figures away again, so the same call id goes from known to
        // unknown.
        fake->setCallQuality(4, nullptr);
        QCOMPARE(ffi->callQuality(4), std::nullopt);
    }

    void networkChangeIsPassedOn() {
        QCOMPARE(ffi->networkChanged(), 0);
        fake->setResult("torvi_network_changed", -1);
        QCOMPARE(ffi->networkChanged(), -1);
        QCOMPARE(fake->callsOf("torvi_network_changed").size(), 2);
    }

    // Only the answer 1 counts as yes. A plain conversion to bool would also accept 2.
    void tlsIsOnlyOne() {
        QVERIFY(ffi->hasTls());
        fake->setResult("torvi_has_tls", 2);
        QVERIFY(!ffi->hasTls());
        fake->setResult("torvi_has_tls", 0);
        QVERIFY(!ffi->hasTls());
    }

    void versionIsStrictUtf8() {
        fake->setVersion("liblinphone 5.1.65");
        QCOMPARE(ffi->stackVersion(), QStringLiteral("liblinphone 5.1.65"));
        fake->setVersion("bad \xff version");
        // The byte 0xFF cannot occur in UTF-8. Here it raises SipFfiError, whereas event text
        // replaces such bytes, so callers of stackVersion() must be ready for an exception.
        QVERIFY_THROWS_EXCEPTION(SipFfiError, ffi->stackVersion());
    }
};

QTEST_GUILESS_MAIN(TestSipFfi)
#include "tst_sip_ffi.moc"
