// The line record: its stored JSON form, reading rules, title and uid.
#include "sip_account.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// Checks SipAccount as a plain value: records are built by hand or read from JSON text, then
// compared with exact strings or problem lists. Most behaviour is tested as a round trip,
// fromJson() to toJson() or listToJson() to listFromJson(), so a change in member order or
// defaults shows up as a text difference. Slots ending in _data fill a table, and Qt Test runs the
// slot of the same name once per row. Each test builds its own record, so nothing is shared
// between tests and their order does not matter.
class TestSipAccount : public QObject {
    Q_OBJECT

private slots:
    void toJsonIsCompactOrderedAndWithoutPassword() {
        SipAccount a;
        a.uid = "m3x9k2";
        a.label = "Ofis \"A\"";
        a.domain = "pbx.example.com:5070";
        a.user = "1001";
        a.password = "never in JSON";
        a.displayName = "Çağla Işık";
        a.transport = Transport::tls;
        a.srtp = SrtpMode::mandatory;
        a.nativeId = 4;
        QCOMPARE(a.toJson(), QStringLiteral("{\"uid\":\"m3x9k2\",\"label\":\"Ofis \\\"A\\\"\","
                                            "\"domain\":\"pbx.example.com:5070\",\"user\":\"1001\","
                                            "\"displayName\":\"Çağla Işık\",\"transport\":\"tls\","
                                            "\"srtp\":2}"));
        // An empty list is still a JSON array, not an empty text, which listFromJson() needs
        // because it refuses anything but an array.
        QCOMPARE(SipAccount::listToJson({}), QStringLiteral("[]"));

        QString error;
        // The same record is stored twice, uid included: listFromJson() keeps both and does not
        // reject or merge duplicates.
        const auto back = SipAccount::listFromJson(SipAccount::listToJson({a, a}), &error);
        // The result is an optional, so this check must come before the dereferences below; on
        // failure it prints the reader's own message.
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->size(), 2);
        QCOMPARE(back->at(0).label, a.label);
        QCOMPARE(back->at(0).displayName, a.displayName);
        QCOMPARE(back->at(0).srtp, SrtpMode::mandatory);
        // What toJson() leaves out comes back empty or unset, so a caller has to supply the
        // password from elsewhere after loading.
        QVERIFY(back->at(0).password.isEmpty());
        QVERIFY(!back->at(0).nativeId);
    }

    // Missing and null members take the same defaults: udp, SRTP 0 and empty texts. A number
    // outside 0 to 2 is moved to the nearest end instead of failing the line, so 7 becomes 2 and
    // -1 becomes 0.
    void fromJsonDefaultsAndClamps_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("srtp");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("password");
        QTest::newRow("only uid") << QByteArray(R"({"uid":"a"})") << "udp" << 0 << ""
                                  << "";
        QTest::newRow("nulls") << QByteArray(
                                      R"({"uid":"a","domain":null,"transport":null,"srtp":null})")
                               << "udp" << 0 << ""
                               << "";
        QTest::newRow("transport in capitals")
            << QByteArray(R"({"uid":"a","transport":"TLS"})") << "tls" << 0 << ""
            << "";
        QTest::newRow("transport empty")
            << QByteArray(R"({"uid":"a","transport":""})") << "udp" << 0 << ""
            << "";
        QTest::newRow("srtp 7") << QByteArray(R"({"uid":"a","srtp":7})") << "udp" << 2 << ""
                                << "";
        QTest::newRow("srtp -1") << QByteArray(R"({"uid":"a","srtp":-1})") << "udp" << 0 << ""
                                 << "";
        // 1e12 does not fit a 32-bit int, so the value has to be limited before it is narrowed;
        // the other order could end up anywhere in the range instead of at 2.
        QTest::newRow("srtp huge") << QByteArray(R"({"uid":"a","srtp":1e12})") << "udp" << 2 << ""
                                   << "";
        // Reading and writing differ here: fromJson() still takes a password member when one is
        // present, although toJson() does not write one.
        QTest::newRow("earlier password member")
            << QByteArray(
                   R"({"uid":"a","domain":"d","password":"şifre","transport":"tcp","srtp":1})")
            << "tcp" << 1 << "d"
            << "şifre";
    }

    void fromJsonDefaultsAndClamps() {
        QFETCH(QByteArray, json);
        QFETCH(QString, transport);
        QFETCH(int, srtp);
        QFETCH(QString, domain);
        QFETCH(QString, password);
        QString error;
        // object() gives an empty object when the text does not parse, and that has no uid. A
        // typing mistake in a row therefore fails at the next check instead of passing as a line
        // full of defaults.
        const auto a = SipAccount::fromJson(QJsonDocument::fromJson(json).object(), &error);
        QVERIFY2(a, qPrintable(error));
        QCOMPARE(a->uid, QStringLiteral("a"));
        // The enum is compared through its name, which also shows that "TLS" is read without
        // regard to case and comes out in lower case.
        QCOMPARE(LineSettings::transportName(a->transport), transport);
        QCOMPARE(int(a->srtp), srtp);
        QCOMPARE(a->domain, domain);
        QCOMPARE(a->password, password);
        // The registration status is run-time state, so a line that was just read starts idle
        // whatever its stored members say.
        QCOMPARE(a->status, RegistrationStatus::idle);
    }

    // Texts are trimmed, the password is kept exactly; the uid is untouched.
    void tidyTrimsAllButThePassword() {
        // The values carry blanks or tabs on one or both sides, so trimming only one end or only
        // spaces would be noticed. Blanks in a password may be part of it, which is why that field
        // has to come through unchanged.
        SipAccount a;
        a.uid = QStringLiteral("u1");
        a.label = QStringLiteral("  Ofis hattı ");
        a.domain = QStringLiteral(" 203.0.113.10:7000\t");
        a.user = QStringLiteral(" 1017 ");
        a.password = QStringLiteral(" s3cret  ");
        a.displayName = QStringLiteral("  Ayşe ");
        a.voicemailNumber = QStringLiteral(" *97 ");
        a.pickupCode = QStringLiteral("\t*8 ");
        a.tidy();
        QCOMPARE(a.uid, QStringLiteral("u1"));
        QCOMPARE(a.label, QStringLiteral("Ofis hattı"));
        QCOMPARE(a.domain, QStringLiteral("203.0.113.10:7000"));
        QCOMPARE(a.user, QStringLiteral("1017"));
        QCOMPARE(a.password, QStringLiteral(" s3cret  "));
        QCOMPARE(a.displayName, QStringLiteral("Ayşe"));
        QCOMPARE(a.voicemailNumber, QStringLiteral("*97"));
        QCOMPARE(a.pickupCode, QStringLiteral("*8"));
        // Blank optional fields end up empty: stored as absent.
        a.voicemailNumber = QStringLiteral("  ");
        // Two blanks are trimmed to an empty text, and toJson() leaves the member out for an empty
        // text. Without tidy() first, the blanks themselves would count as a value.
        a.tidy();
        QVERIFY(a.voicemailNumber.isEmpty());
        QVERIFY(!a.toJson().contains(QStringLiteral("voicemailNumber")));
    }

    // The voicemail number and the pick-up code are stored only when set:
    // a line without them is written as before, and reads back without them.
    void voicemailAndPickupRoundTrip_data() {
        QTest::addColumn<QString>("voicemailNumber");
        QTest::addColumn<QString>("pickupCode");
        // Only the end of the stored text is compared. That is enough to fix the order,
        // voicemailNumber before pickupCode and both after srtp, and to show through the closing
        // brace that nothing follows.
        QTest::addColumn<QString>("tail");
        QTest::newRow("neither: stored as before")
            << ""
            << ""
            << R"("displayName":"","transport":"udp","srtp":0})";
        QTest::newRow("both") << "*97"
                              << "*8"
                              << R"("srtp":0,"voicemailNumber":"*97","pickupCode":"*8"})";
        QTest::newRow("pick-up code only") << ""
                                           << "**"
                                           << R"("srtp":0,"pickupCode":"**"})";
        // The quotes are escaped twice in this literal, once for C++ and once for JSON, so the
        // stored text holds \"vm\" and must read back as plain quotes.
        QTest::newRow("voicemail address with quotes")
            << "sip:\"vm\"@pbx"
            << ""
            << "\"srtp\":0,\"voicemailNumber\":\"sip:\\\"vm\\\"@pbx\"}";
    }
    void voicemailAndPickupRoundTrip() {
        QFETCH(QString, voicemailNumber);
        QFETCH(QString, pickupCode);
        SipAccount a;
        a.uid = "u";
        a.domain = "pbx.example.com";
        a.voicemailNumber = voicemailNumber;
        a.pickupCode = pickupCode;
        // Both run-time fields are filled before writing, so the checks on the record read back
        // would catch them if they leaked into the JSON.
        a.voicemailNew = 3; // run-time state, never stored
        a.voicemailAccount = "sip:*97@pbx.example.com";
        const QString json = a.toJson();
        QFETCH(QString, tail);
        QVERIFY2(json.endsWith(tail), qPrintable(json));
        QString error;
        const auto back = SipAccount::listFromJson(SipAccount::listToJson({a}), &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->at(0).voicemailNumber, voicemailNumber);
        QCOMPARE(back->at(0).pickupCode, pickupCode);
        QVERIFY(!back->at(0).voicemailNew);
        QVERIFY(back->at(0).voicemailAccount.isEmpty());
        // Writing the record that was read must give the same text again, so repeated loading and
        // saving does not alter a stored line.
        QCOMPARE(back->at(0).toJson(), json);
    }

    // A line stored by an earlier version, or with null members, reads
    // without them and is written back unchanged.
    void storedLineWithoutThemStaysWithout_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        // The two raw literals join into one text. It has every basic member in writing order,
        // including the empty label and displayName, because toJson() writes those even when they
        // are empty.
        const QString plain = R"({"uid":"a","label":"","domain":"d","user":"1","displayName":"",)"
                              R"("transport":"udp","srtp":1})";
        QTest::newRow("absent") << plain << plain;
        // The stored text here also lacks label, displayName and transport. The expected result
        // fills them in with defaults, while the two null members disappear altogether.
        QTest::newRow("null members")
            << R"({"uid":"a","domain":"d","user":"1","srtp":1,"voicemailNumber":null,)"
               R"("pickupCode":null})"
            << plain;
        QTest::newRow("empty texts")
            << R"({"uid":"a","domain":"d","user":"1","srtp":1,"voicemailNumber":"",)"
               R"("pickupCode":""})"
            << plain;
    }
    void storedLineWithoutThemStaysWithout() {
        QFETCH(QString, stored);
        QString error;
        const auto a =
            SipAccount::fromJson(QJsonDocument::fromJson(stored.toUtf8()).object(), &error);
        QVERIFY2(a, qPrintable(error));
        QVERIFY(a->voicemailNumber.isEmpty());
        QVERIFY(a->pickupCode.isEmpty());
        // QTEST compares with the "written" column of the current row, so that column needs no
        // QFETCH.
        QTEST(a->toJson(), "written");
    }

    // One bad element makes the complete list unreadable, even when the elements before it are
    // fine. A wrong type is an error, unlike null or a missing optional member, which read as
    // defaults; so "2" as a text for srtp is refused and not converted.
    void listThatFailsAsAWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << R"([{"uid":"a"})";
        QTest::newRow("not an array") << R"({"uid":"a"})";
        QTest::newRow("element not an object") << R"([{"uid":"a"}, 3])";
        QTest::newRow("uid missing") << R"([{"uid":"a"}, {"domain":"d"}])";
        QTest::newRow("uid not text") << R"([{"uid":12}])";
        QTest::newRow("domain a number") << R"([{"uid":"a","domain":5}])";
        QTest::newRow("srtp a text") << R"([{"uid":"a","srtp":"2"}])";
        QTest::newRow("transport an array") << R"([{"uid":"a","transport":["udp"]}])";
        // The transport is one of three names; any other is not a line the
        // engine could register.
        QTest::newRow("transport unknown") << R"([{"uid":"a","transport":"sctp"}])";
        // A transport of 70,000 characters has to fail like any other unknown name, still with a
        // message for the caller.
        QTest::newRow("transport endless")
            << "[{\"uid\":\"a\",\"transport\":\"" + QString(70000, QLatin1Char('u')) + "\"}]";
        QTest::newRow("voicemail number a number") << R"([{"uid":"a","voicemailNumber":97}])";
        QTest::newRow("pick-up code an object") << R"([{"uid":"a","pickupCode":{"c":"*8"}}])";
        QTest::newRow("pick-up code true") << R"([{"uid":"a","pickupCode":true}])";
    }

    void listThatFailsAsAWhole() {
        QFETCH(QString, text);
        QString error;
        // Failure is an empty optional plus a message. An empty list is a valid result, so callers
        // must test the optional and not the number of lines.
        QVERIFY(!SipAccount::listFromJson(text, &error));
        QVERIFY(!error.isEmpty());
    }

    // Every text member is bounded: at its limit it reads, one character
    // more makes the stored line unreadable (a 70,000-character domain
    // froze the window at every start).
    void fieldsAreBoundedAtLoad_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("limit");
        namespace limits = SipAccountLimits;
        // The limits come from the header, so raising one there moves the test with it. The domain
        // limit is written out as 253 and has to be changed here by hand.
        QTest::newRow("uid") << "uid" << limits::uid;
        QTest::newRow("label") << "label" << limits::label;
        QTest::newRow("domain") << "domain" << 253;
        QTest::newRow("user") << "user" << limits::user;
        QTest::newRow("password") << "password" << limits::password;
        QTest::newRow("display name") << "displayName" << limits::displayName;
        QTest::newRow("voicemail number") << "voicemailNumber" << limits::voicemailNumber;
        QTest::newRow("pick-up code") << "pickupCode" << limits::pickupCode;
    }
    void fieldsAreBoundedAtLoad() {
        QFETCH(QString, member);
        QFETCH(int, limit);
        // The three lengths are the last that fits, the first that does not, and one far beyond.
        // For the domain that is 253, 254 and 70000.
        for (const int length : {limit, limit + 1, 70000}) {
            // A uid is required, so the object starts with a short one; in the uid row the next
            // assignment replaces it with the long text.
            QJsonObject object{{"uid", "a"}};
            // Multi-byte characters count as one each.
            object[member] = QString(length, QChar(0x015F));
            QString error;
            const std::optional<SipAccount> a = SipAccount::fromJson(object, &error);
            QCOMPARE(bool(a), length <= limit);
            // The message must name both the member and its limit when the text is too long, and
            // must not do so when it fits. The limit check therefore cannot be swapped for a
            // general "invalid line" error.
            QCOMPARE(error.contains(member) && error.contains(QString::number(limit)),
                     length > limit);
            // The same object is wrapped as a list of one, because the limit has to hold on the
            // way through listFromJson() too.
            const QString list = "[" + QJsonDocument(object).toJson(QJsonDocument::Compact) + "]";
            QCOMPARE(bool(SipAccount::listFromJson(list, &error)), length <= limit);
        }
    }

    // The network settings are stored only when set: a line without them is
    // written byte for byte as before, and each set one reads back as it
    // was (the TURN password never: it lives in the vault).
    void networkSettingsRoundTrip_data() {
        QTest::addColumn<QString>("stored");
        // The head stops before the closing brace, so each row adds its own members and the brace.
        // Rows must list members in the order toJson() writes them, since the whole text is
        // compared.
        const QString head = R"({"uid":"a","label":"","domain":"d","user":"u","displayName":"",)"
                             R"("transport":"udp","srtp":0)";
        QTest::newRow("none: as before") << head + "}";
        QTest::newRow("none, with voicemail: as before")
            << head + R"(,"voicemailNumber":"*97","pickupCode":"*8"})";
        QTest::newRow("outbound proxy")
            << head + R"(,"outboundProxy":"sip:[2001:db8::1]:5061;transport=tls"})";
        QTest::newRow("auth user") << head + R"(,"authUser":"auth-ş"})";
        QTest::newRow("expires") << head + R"(,"expires":600})";
        QTest::newRow("STUN, ICE, TURN")
            << head + R"(,"stunServer":"stun.example.com:3478","ice":true,"turn":true,)"
                      R"("turnUser":"relay"})";
        // Zero is a set value and is stored. Treating it as "not set" would drop the member, and
        // the line would go back to the engine's default instead of keeping keep-alive off.
        QTest::newRow("keep-alive off") << head + R"(,"keepalive":0})";
    }
    void networkSettingsRoundTrip() {
        QFETCH(QString, stored);
        QString error;
        const auto a =
            SipAccount::fromJson(QJsonDocument::fromJson(stored.toUtf8()).object(), &error);
        QVERIFY2(a, qPrintable(error));
        QCOMPARE(a->toJson(), stored);
        // copy() has to carry the network settings along; they are compared as one value, so a
        // newly added setting is covered once the comparison includes it.
        QCOMPARE(a->copy().network, a->network);
        SipAccount withPassword = *a;
        // The password is put into a second record and the JSON must stay the same, which matters
        // most in the row where TURN is on and its user name is stored.
        withPassword.network.turnPassword = QStringLiteral("röle");
        QCOMPARE(withPassword.toJson(), stored);
    }

    // Network members are stricter than srtp: a fraction or a negative number fails the list and
    // is not rounded or clamped. Booleans must be real JSON booleans, so neither 1 nor "true" is
    // taken.
    void networkMembersOfTheWrongType_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("expires a text") << R"([{"uid":"a","expires":"600"}])";
        QTest::newRow("expires a fraction") << R"([{"uid":"a","expires":60.5}])";
        QTest::newRow("keep-alive negative") << R"([{"uid":"a","keepalive":-1}])";
        QTest::newRow("ice a number") << R"([{"uid":"a","ice":1}])";
        QTest::newRow("turn a text") << R"([{"uid":"a","turn":"true"}])";
        QTest::newRow("outbound proxy endless")
            << "[{\"uid\":\"a\",\"outboundProxy\":\"sip:" + QString(70000, QLatin1Char('p')) +
                   "\"}]";
    }
    void networkMembersOfTheWrongType() {
        QFETCH(QString, text);
        QString error;
        QVERIFY(!SipAccount::listFromJson(text, &error));
        QVERIFY(!error.isEmpty());
    }

    // What the line's own rules refuse in its network settings; each row
    // sets one thing on an otherwise fine line.
    void networkProblems_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // The enum values travel as int so that -1, which stands for no problem, can share the
        // column.
        QTest::addColumn<int>("problem"); // -1: fine
        const int fine = -1;
        const int proxy = int(LineProblem::outboundProxyInvalid);
        const int stun = int(LineProblem::stunServerInvalid);
        const int expires = int(LineProblem::expiresOutOfRange);
        const int keepalive = int(LineProblem::keepaliveOutOfRange);
        const int auth = int(LineProblem::authUserInvalid);
        const int turnUser = int(LineProblem::turnUserInvalid);
        const int turnPassword = int(LineProblem::turnPasswordInvalid);
        QTest::newRow("proxy host") << "proxy"
                                    << "sip:proxy.example.com" << fine;
        // Scheme and transport are matched without regard to case.
        QTest::newRow("proxy port, transport") << "proxy"
                                               << "SIP:198.51.100.7:5070;transport=TCP" << fine;
        QTest::newRow("proxy IPv6") << "proxy"
                                    << "sip:[2001:db8::1]:5061;transport=tls" << fine;
        // Blanks alone count as no proxy, even though tidy() has not been called on this record.
        QTest::newRow("proxy blank") << "proxy"
                                     << "   " << fine;
        QTest::newRow("proxy without scheme") << "proxy"
                                              << "proxy.example.com" << proxy;
        QTest::newRow("proxy sips") << "proxy"
                                    << "sips:proxy.example.com" << proxy;
        QTest::newRow("proxy with user") << "proxy"
                                         << "sip:a@proxy.example.com" << proxy;
        // Ports 0 and 65536 sit just outside the usable range of 1 to 65535, so these two rows pin
        // both ends.
        QTest::newRow("proxy port 0") << "proxy"
                                      << "sip:proxy.example.com:0" << proxy;
        QTest::newRow("proxy port 65536") << "proxy"
                                          << "sip:proxy.example.com:65536" << proxy;
        QTest::newRow("proxy transport sctp") << "proxy"
                                              << "sip:p.example.com;transport=sctp" << proxy;
        QTest::newRow("proxy other parameter") << "proxy"
                                               << "sip:p.example.com;lr" << proxy;
        QTest::newRow("proxy with a newline") << "proxy"
                                              << "sip:p.example.com\n;lr" << proxy;
        QTest::newRow("proxy too long") << "proxy"
                                        << "sip:" + QString(252, QLatin1Char('a')) << proxy;
        QTest::newRow("stun host:port") << "stun"
                                        << "stun.example.com:3478" << fine;
        QTest::newRow("stun address") << "stun"
                                      << "203.0.113.9" << fine;
        QTest::newRow("stun with scheme") << "stun"
                                          << "stun:stun.example.com" << stun;
        // A DNS label may have at most 63 characters; this one has 64 while the name as a whole is
        // still short.
        QTest::newRow("stun label too long")
            << "stun" << QString(64, QLatin1Char('a')) + ".example.com" << stun;
        QTest::newRow("stun with a space") << "stun"
                                           << "stun .example.com" << stun;
        // Both ends of the range are allowed: 60 and 86400 pass, 59 and 86401 do not. Keep-alive
        // works the same way from 0 to 3600, with 0 meaning off.
        QTest::newRow("expires lowest") << "expires"
                                        << "60" << fine;
        QTest::newRow("expires highest") << "expires"
                                         << "86400" << fine;
        QTest::newRow("expires below") << "expires"
                                       << "59" << expires;
        QTest::newRow("expires above") << "expires"
                                       << "86401" << expires;
        QTest::newRow("keep-alive off") << "keepalive"
                                        << "0" << fine;
        QTest::newRow("keep-alive highest") << "keepalive"
                                            << "3600" << fine;
        QTest::newRow("keep-alive negative") << "keepalive"
                                             << "-1" << keepalive;
        QTest::newRow("keep-alive above") << "keepalive"
                                          << "3601" << keepalive;
        QTest::newRow("auth user") << "auth"
                                   << "auth-ş.1" << fine;
        QTest::newRow("auth user with a tab") << "auth"
                                              << "a\tb" << auth;
        QTest::newRow("auth user with a space") << "auth"
                                                << "a b" << auth;
        // U+202E reverses the direction of the text after it, so a name containing it could be
        // shown differently from what is sent.
        QTest::newRow("auth user with a bidi mark")
            << "auth" << QString::fromUtf8("a\u202Eb") << auth;
        QTest::newRow("auth user too long") << "auth" << QString(65, QLatin1Char('a')) << auth;
        QTest::newRow("TURN user") << "turnUser"
                                   << "relay" << fine;
        // The hex escape ends before the l, which is not a hex digit, so the value is "re", the
        // control character 0x1B and "lay".
        QTest::newRow("TURN user with an escape") << "turnUser"
                                                  << "re\x1blay" << turnUser;
        QTest::newRow("TURN password with blanks") << "turnPassword"
                                                   << " a b " << fine;
        // The text is joined from pieces because a plain C string would end at the NUL and leave
        // only "a", which is a valid password.
        QTest::newRow("TURN password with a NUL")
            << "turnPassword" << QString(QStringLiteral("a") + QChar(0) + "b") << turnPassword;
        QTest::newRow("TURN password too long")
            << "turnPassword" << QString(257, QLatin1Char('x')) << turnPassword;
    }
    void networkProblems() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, problem);
        SipAccount a;
        a.domain = QStringLiteral("pbx.example.com");
        a.user = QStringLiteral("1001");
        LineNetwork &n = a.network;
        // TURN needs a server, so one is set here; otherwise rows that do not touch the server
        // would report turnNeedsServer as well.
        n.stunServer = QStringLiteral("stun.example.com");
        n.turn = true; // the TURN credentials count only with TURN on
        // The row's value replaces one setting and the rest stays valid. The numeric rows arrive
        // as text and are converted with toInt().
        if (field == "proxy")
            n.outboundProxy = value;
        else if (field == "stun")
            n.stunServer = value;
        else if (field == "expires")
            n.expires = value.toInt();
        else if (field == "keepalive")
            n.keepalive = value.toInt();
        else if (field == "auth")
            n.authUser = value;
        else if (field == "turnUser")
            n.turnUser = value;
        else if (field == "turnPassword")
            n.turnPassword = value;
        const QList<LineProblem> expected =
            problem < 0 ? QList<LineProblem>{} : QList<LineProblem>{LineProblem(problem)};
        // The complete list is compared, so a bad value must give exactly one problem and must not
        // trigger a second one elsewhere.
        QCOMPARE(a.problems(), expected);
    }

    // TURN needs a server; with TURN off its credentials neither count nor
    // are kept.
    void turnRules() {
        SipAccount a;
        a.domain = QStringLiteral("pbx.example.com");
        a.user = QStringLiteral("1001");
        a.network.turn = true;
        // Empty TURN credentials are not a problem in themselves: the missing server is the only
        // thing reported.
        QCOMPARE(a.problems(), QList<LineProblem>{LineProblem::turnNeedsServer});
        a.network.turn = false;
        // With TURN on, the newline would make this name invalid. It is ignored while TURN is off,
        // so leftovers in unused fields do not block a line.
        a.network.turnUser = QStringLiteral("bad\nname");
        a.network.turnPassword = QStringLiteral("x");
        QVERIFY(a.problems().isEmpty());
        // tidy() is what removes the unused credentials; until it runs they stay in the record,
        // because problems() does not change anything.
        a.tidy();
        QVERIFY(a.network.turnUser.isEmpty());
        QVERIFY(a.network.turnPassword.isEmpty());
    }

    // Only the settings that are set become engine options; the TURN
    // credentials only with TURN on.
    void engineOptions() {
        LineNetwork n;
        // Default settings give no options at all, which leaves the engine's own defaults in
        // force.
        QVERIFY(n.engineOptions().isEmpty());
        n.turnUser = QStringLiteral("relay");
        n.turnPassword = QStringLiteral("p");
        n.keepalive = 0;
        using Option = std::pair<QString, QString>;
        // The user and password are already set but TURN is off, so only keepalive comes out. Its
        // 0 must be passed on, as it is a choice and not an absence.
        QCOMPARE(n.engineOptions(), (QList<Option>{{"keepalive", "0"}}));
        n.turn = true;
        n.ice = true;
        // The list is compared in order. Switches are sent as the text "1", and the option names
        // use underscores, unlike the stored members turnUser and turnPassword.
        QCOMPARE(n.engineOptions(), (QList<Option>{{"ice", "1"},
                                                   {"turn", "1"},
                                                   {"turn_user", "relay"},
                                                   {"turn_password", "p"},
                                                   {"keepalive", "0"}}));
    }

    // The title falls back to user@domain as long as the label is empty. Being configured does not
    // depend on the label or the password: clearing the domain is enough to lose it, even with a
    // label set.
    void titleAndConfigured() {
        SipAccount a;
        a.domain = "sip.example.com";
        a.user = "1001";
        QCOMPARE(a.title(), QStringLiteral("1001@sip.example.com"));
        QVERIFY(a.isConfigured());
        a.label = "Ev";
        QCOMPARE(a.title(), QStringLiteral("Ev"));
        a.domain.clear();
        QVERIFY(!a.isConfigured());
    }

    void copyKeepsStoredFieldsOnly() {
        SipAccount a;
        a.uid = "u";
        a.label = "l";
        a.domain = "d";
        a.user = "x";
        a.password = "p";
        a.displayName = "n";
        a.transport = Transport::tcp;
        a.srtp = SrtpMode::optional;
        a.nativeId = 3;
        a.status = RegistrationStatus::failed;
        a.statusText = "Kayıt başarısız (SIP 0)";
        const SipAccount c = a.copy();
        // The JSON comparison covers the stored members, but toJson() omits the password, so the
        // next line has to check that separately.
        QCOMPARE(c.toJson(), a.toJson());
        QCOMPARE(c.password, QStringLiteral("p"));
        // The copy must not inherit the engine's id or the failed status, or two records would
        // claim the same registration.
        QVERIFY(!c.nativeId);
        QCOMPARE(c.status, RegistrationStatus::idle);
        QVERIFY(c.statusText.isEmpty());
    }

    void newUidIsBase36Microseconds() {
        const QString first = SipAccount::newUid();
        // The uid comes from the clock, so two calls close together could give the same value. The
        // wait makes sure time has moved on before the second one.
        QTest::qWait(2);
        const QString second = SipAccount::newUid();
        QVERIFY(QRegularExpression("^[0-9a-z]+$").match(first).hasMatch());
        bool ok = false;
        const qint64 micros = first.toLongLong(&ok, 36);
        QVERIFY(ok);
        // The clock is read in milliseconds and scaled up, which can round down by up to 999
        // microseconds. The 2 ms wait above covers that, so the first uid cannot appear to lie in
        // the future.
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
        // The window is 10,000,000 microseconds, or 10 seconds: wide enough for a slow machine,
        // yet a uid counted in milliseconds or seconds would fall far outside it.
        QVERIFY(micros <= now && micros > now - 10'000'000);
        QVERIFY(second.toLongLong(nullptr, 36) > micros);
    }
};

// The guiless main creates no GUI application, so the test runs without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSipAccount)
#include "tst_sip_account.moc"
