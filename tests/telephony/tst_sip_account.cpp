// The line record: its stored JSON form, reading rules, title and uid.
#include "sip_account.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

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
        a.transport = "tls";
        a.srtp = SrtpMode::mandatory;
        a.nativeId = 4;
        QCOMPARE(a.toJson(), QStringLiteral("{\"uid\":\"m3x9k2\",\"label\":\"Ofis \\\"A\\\"\","
                                            "\"domain\":\"pbx.example.com:5070\",\"user\":\"1001\","
                                            "\"displayName\":\"Çağla Işık\",\"transport\":\"tls\","
                                            "\"srtp\":2}"));
        QCOMPARE(SipAccount::listToJson({}), QStringLiteral("[]"));

        QString error;
        const auto back = SipAccount::listFromJson(SipAccount::listToJson({a, a}), &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->size(), 2);
        QCOMPARE(back->at(0).label, a.label);
        QCOMPARE(back->at(0).displayName, a.displayName);
        QCOMPARE(back->at(0).srtp, SrtpMode::mandatory);
        QVERIFY(back->at(0).password.isEmpty());
        QVERIFY(!back->at(0).nativeId);
    }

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
        QTest::newRow("srtp 7") << QByteArray(R"({"uid":"a","srtp":7})") << "udp" << 2 << ""
                                << "";
        QTest::newRow("srtp -1") << QByteArray(R"({"uid":"a","srtp":-1})") << "udp" << 0 << ""
                                 << "";
        QTest::newRow("srtp huge") << QByteArray(R"({"uid":"a","srtp":1e12})") << "udp" << 2 << ""
                                   << "";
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
        const auto a = SipAccount::fromJson(QJsonDocument::fromJson(json).object(), &error);
        QVERIFY2(a, qPrintable(error));
        QCOMPARE(a->uid, QStringLiteral("a"));
        QCOMPARE(a->transport, transport);
        QCOMPARE(int(a->srtp), srtp);
        QCOMPARE(a->domain, domain);
        QCOMPARE(a->password, password);
        QCOMPARE(a->status, RegistrationStatus::idle);
    }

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
    }

    void listThatFailsAsAWhole() {
        QFETCH(QString, text);
        QString error;
        QVERIFY(!SipAccount::listFromJson(text, &error));
        QVERIFY(!error.isEmpty());
    }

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
        a.transport = "tcp";
        a.srtp = SrtpMode::optional;
        a.nativeId = 3;
        a.status = RegistrationStatus::failed;
        a.statusText = "Kayıt başarısız (SIP 0)";
        const SipAccount c = a.copy();
        QCOMPARE(c.toJson(), a.toJson());
        QCOMPARE(c.password, QStringLiteral("p"));
        QVERIFY(!c.nativeId);
        QCOMPARE(c.status, RegistrationStatus::idle);
        QVERIFY(c.statusText.isEmpty());
    }

    void newUidIsBase36Microseconds() {
        const QString first = SipAccount::newUid();
        QTest::qWait(2);
        const QString second = SipAccount::newUid();
        QVERIFY(QRegularExpression("^[0-9a-z]+$").match(first).hasMatch());
        bool ok = false;
        const qint64 micros = first.toLongLong(&ok, 36);
        QVERIFY(ok);
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
        QVERIFY(micros <= now && micros > now - 10'000'000);
        QVERIFY(second.toLongLong(nullptr, 36) > micros);
    }
};

QTEST_GUILESS_MAIN(TestSipAccount)
#include "tst_sip_account.moc"
