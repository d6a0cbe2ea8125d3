// The stand-in engine's later additions: it refuses account options as the
// engine does (the same table runs against the real engine in
// tst_engine_peers), records what was taken, and serves call figures.
#include "account_option_rows.h"
#include "fake_engine.h"

#include <QTest>

#include <cstring>
#include <string>

namespace {

// The first call passes no buffer and only gets the log's length, which leaves out the NUL; the
// second gets one byte more so that the whole text fits. Each record ends in a newline, so
// splitting leaves an empty last piece, which SkipEmptyParts drops.
QStringList callLog() {
    const int length = fake_call_log(nullptr, 0);
    std::string buffer(size_t(length) + 1, '\0');
    fake_call_log(buffer.data(), length + 1);
    return QString::fromStdString(buffer.substr(0, size_t(length))).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestFakeEngineAdditions : public QObject {
    Q_OBJECT

private slots:
    void init() { fake_reset(); }

    void optionsOfAKnownAccount_data() { addAccountOptionRows(); }

    void optionsOfAKnownAccount() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, nullValue);
        QFETCH(int, expected);
        fake_set_result("torvi_account_add", 4);
        QCOMPARE(torvi_account_add("127.0.0.1", "1001", "pw", "", "udp", 0), 4);
        QCOMPARE(torvi_account_set_option(4, key.constData(), accountOptionValue(value, nullValue)),
                 expected);
    }

    // The account is checked before the key and the value, and a removed one
    // is unknown again.
    void unknownAccounts() {
        QCOMPARE(torvi_account_set_option(0, "expires", "600"), TORVI_RESULT_UNKNOWN_ACCOUNT);
        // After a reset nothing is scripted, so the add returns the default 0 and account 0
        // becomes known.
        QCOMPARE(torvi_account_add("127.0.0.1", "1001", "pw", "", "udp", 0), 0);
        // Both the account and the key are wrong here; getting the account's code back proves the
        // order of the checks.
        QCOMPARE(torvi_account_set_option(1, "no such key", "x"), TORVI_RESULT_UNKNOWN_ACCOUNT);
        QCOMPARE(torvi_account_set_option(0, "expires", "600"), TORVI_RESULT_OK);
        QCOMPARE(torvi_account_remove(0), TORVI_RESULT_OK);
        QCOMPARE(torvi_account_set_option(0, "expires", "600"), TORVI_RESULT_UNKNOWN_ACCOUNT);
        // A failed add must register nothing, so the returned error code is then tried as an
        // account id.
        fake_set_result("torvi_account_add", TORVI_RESULT_BAD_ACCOUNT);
        QCOMPARE(torvi_account_add("", "1001", "pw", "", "udp", 0), TORVI_RESULT_BAD_ACCOUNT);
        QCOMPARE(torvi_account_set_option(TORVI_RESULT_BAD_ACCOUNT, "expires", "600"),
                 TORVI_RESULT_UNKNOWN_ACCOUNT);
    }

    // A taken option returns the scripted result; every call is recorded.
    void recordedAndScripted() {
        QCOMPARE(torvi_account_add("127.0.0.1", "1001", "pw", "", "udp", 0), 0);
        // The queued result serves one call only: the keepalive call takes it and the
        // outbound_proxy call falls back to the default.
        fake_queue_result("torvi_account_set_option", TORVI_RESULT_NOT_RUNNING);
        QCOMPARE(torvi_account_set_option(0, "keepalive", "2"), TORVI_RESULT_NOT_RUNNING);
        QCOMPARE(torvi_account_set_option(0, "outbound_proxy", "sip:127.0.0.2:5070"),
                 TORVI_RESULT_OK);
        QCOMPARE(torvi_network_changed(), TORVI_RESULT_OK);
        // mid(1) skips the line of the torvi_account_add call above.
        const QStringList log = callLog();
        QCOMPARE(log.mid(1), (QStringList{"torvi_account_set_option(0,\"keepalive\",\"2\")",
                                          "torvi_account_set_option(0,\"outbound_proxy\","
                                          "\"sip:127.0.0.2:5070\")",
                                          "torvi_network_changed()"}));
    }

    void callQuality() {
        TorviCallQuality out;
        // The filler differs from every figure expected below, so a field that was not written
        // cannot pass by chance.
        std::memset(&out, 0x5a, sizeof out);
        QCOMPARE(torvi_call_quality(3, &out), TORVI_RESULT_UNKNOWN_CALL);
        QCOMPARE(torvi_call_quality(3, nullptr), -1);
        TorviCallQuality given{};
        given.loss_percent = 2.5;
        given.jitter_ms = 11;
        given.round_trip_ms = -1;
        std::strcpy(given.codec, "PCMU/8000");
        fake_set_call_quality(3, &given);
        QCOMPARE(torvi_call_quality(3, &out), TORVI_RESULT_OK);
        QCOMPARE(out.loss_percent, 2.5);
        QCOMPARE(out.jitter_ms, 11.0);
        QCOMPARE(out.round_trip_ms, -1.0);
        QCOMPARE(QByteArray(out.codec), QByteArray("PCMU/8000"));
        // Figures are kept per call: those given for call 3 do not answer for call 4.
        QCOMPARE(torvi_call_quality(4, &out), TORVI_RESULT_UNKNOWN_CALL);
        fake_set_call_quality(3, nullptr);
        QCOMPARE(torvi_call_quality(3, &out), TORVI_RESULT_UNKNOWN_CALL);
        // Set again after being forgotten, so that the reset has an entry to clear.
        fake_set_call_quality(3, &given);
        fake_reset();
        QCOMPARE(torvi_call_quality(3, &out), TORVI_RESULT_UNKNOWN_CALL);
        QVERIFY(callLog().isEmpty()); // the lookups are not recorded
    }
};

QTEST_GUILESS_MAIN(TestFakeEngineAdditions)
#include "tst_fake_engine_additions.moc"
