/*
 * Fills a Qt Test data table in which each row gives an option key, a value, a null flag and the
 * result code expected for them. A test function fetches the four columns and turns value and flag
 * into a C string pointer through the helper at the end. Unknown keys and refused values expect
 * different codes, so a row also pins down which of the two is reported.
 */
#pragma once
// One table of account options and what the engine answers them, run against
// the rules on their own, the stand-in engine and the real engine, so that
// the three cannot drift apart. The account is a known one in every row.

#include "torvi_sip.h"

#include <QByteArray>
#include <QTest>

// Call this from a test's _data function, since QTest adds columns and rows to the table being
// built there.
inline void addAccountOptionRows() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("nullValue");
    QTest::addColumn<int>("expected");
    const int ok = TORVI_RESULT_OK;
    const int unknown = TORVI_RESULT_UNKNOWN_OPTION;
    const int refused = TORVI_RESULT_OPTION_REFUSED;
    // Streams in the order of the columns above, and the types must match theirs exactly; the
    // parameters turn string literals into QByteArray for that.
    auto row = [](const char *name, const QByteArray &key, const QByteArray &value, int expected) {
        QTest::newRow(name) << key << value << false << expected;
    };
    row("unknown key", "proxy", "sip:127.0.0.2", unknown);
    row("key in another case", "EXPIRES", "600", unknown);
    row("empty key", "", "1", unknown);
    row("proxy with port and transport", "outbound_proxy", "sip:127.0.0.2:5070;transport=udp", ok);
    row("proxy by name", "outbound_proxy", "sip:proxy.example.com", ok);
    row("proxy over IPv6", "outbound_proxy", "sip:[::1]:5070;transport=tcp", ok);
    // An empty value is accepted here, as for auth_user and stun_server, whereas expires refuses
    // it.
    row("proxy cleared", "outbound_proxy", "", ok);
    row("proxy without scheme", "outbound_proxy", "127.0.0.2:5070", refused);
    row("proxy with a user part", "outbound_proxy", "sip:bob@127.0.0.2", refused);
    row("proxy over sctp", "outbound_proxy", "sip:127.0.0.2;transport=sctp", refused);
    row("proxy port 0", "outbound_proxy", "sip:127.0.0.2:0", refused);
    row("proxy port too high", "outbound_proxy", "sip:127.0.0.2:65536", refused);
    row("proxy with a header break", "outbound_proxy", "sip:127.0.0.2\r\nVia: x", refused);
    row("auth user", "auth_user", "auth-1001", ok);
    row("auth user cleared", "auth_user", "", ok);
    row("auth user with a quote", "auth_user", "a\"b", refused);
    row("auth user with a blank", "auth_user", "a b", refused);
    // Both limits are inclusive: 60 and 86400 pass, 59 and 86401 do not.
    row("expires lowest", "expires", "60", ok);
    row("expires highest", "expires", "86400", ok);
    row("expires too short", "expires", "59", refused);
    row("expires too long", "expires", "86401", refused);
    row("expires negative", "expires", "-600", refused);
    row("expires not a number", "expires", "10m", refused);
    row("expires empty", "expires", "", refused);
    row("stun server with port", "stun_server", "127.0.0.1:3478", ok);
    row("stun server cleared", "stun_server", "", ok);
    row("stun server with scheme", "stun_server", "stun:127.0.0.1", refused);
    row("ice on", "ice", "1", ok);
    row("ice off", "ice", "0", ok);
    row("ice yes", "ice", "yes", refused);
    // Only the exact text counts: "01" is refused although it reads as the number 1.
    row("ice 01", "ice", "01", refused);
    row("turn on", "turn", "1", ok);
    row("turn 2", "turn", "2", refused);
    row("turn user", "turn_user", "relay", ok);
    row("turn password", "turn_password", "s3cret with blanks", ok);
    row("turn password with a line break", "turn_password", "a\nb", refused);
    row("keepalive off", "keepalive", "0", ok);
    row("keepalive highest", "keepalive", "3600", ok);
    row("keepalive too long", "keepalive", "3601", refused);
    // The fill constructor builds a value exactly at the limit; the next row adds one byte to
    // cross it.
    row("auth user at its longest", "auth_user", QByteArray(TORVI_MAX_USER_LENGTH, 'a'), ok);
    row("auth user too long", "auth_user", QByteArray(TORVI_MAX_USER_LENGTH + 1, 'a'), refused);
    row("turn password at its longest", "turn_password", QByteArray(TORVI_MAX_OPTION_LENGTH, 'p'),
        ok);
    row("value too long", "turn_password", QByteArray(TORVI_MAX_OPTION_LENGTH + 1, 'p'), refused);
    // Streamed directly because the lambda always sets nullValue to false.
    QTest::newRow("null value") << QByteArray("expires") << QByteArray() << true << refused;
}

// The row's value as the engine gets it.
inline const char *accountOptionValue(const QByteArray &value, bool nullValue) {
    // The flag is needed because constData() of a null QByteArray still points to an empty string.
    // The pointer is valid only while value lives unchanged.
    return nullValue ? nullptr : value.constData();
}
