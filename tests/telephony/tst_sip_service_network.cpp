// The health of calls in progress, against the stand-in engine: which calls'
// figures are taken, what a call without figures shows, and the one notice
// of a connection that stays poor, in the language shown.
#include "service_access.h"
#include "service_fixture.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <memory>

Q_DECLARE_METATYPE(AppLang)

namespace {

TorviCallQuality figures(double loss, double jitter, double rtt, const char *codec) {
    TorviCallQuality q{};
    q.loss_percent = loss;
    q.jitter_ms = jitter;
    q.round_trip_ms = rtt;
    std::strncpy(q.codec, codec, sizeof q.codec - 1);
    return q;
}

} // namespace

class TestSipServiceNetwork : public QObject, private ServiceFixture {
    Q_OBJECT

private:
    std::unique_ptr<ThrowawayHome> home;

    ActiveCall &addCall(int id, CallState state) {
        ActiveCall call;
        call.id = id;
        call.state = state;
        call.remote = QStringLiteral("<sip:2002@pbx>");
        ServiceAccess::calls(*service).calls.append(call);
        return ServiceAccess::calls(*service).calls.last();
    }

private slots:
    void initTestCase() { loadBinding(); }

    void init() {
        home = std::make_unique<ThrowawayHome>();
        QVERIFY(startWithLine());
    }

    void cleanup() {
        service.reset();
        home.reset();
    }

    // Only a connected call that is not held is asked; a held one, one still
    // ringing and one the engine no longer knows show nothing measured.
    void figuresOfConnectedCalls() {
        addCall(1, CallState::confirmed);
        addCall(2, CallState::confirmed).held = true;
        addCall(3, CallState::early);
        addCall(4, CallState::confirmed);
        for (int id : {1, 2, 3}) {
            const TorviCallQuality q = figures(2.1, 35, 180, "PCMU/8000");
            fake->setCallQuality(id, &q);
        }
        fake->setCallQuality(4, nullptr);
        ServiceAccess::calls(*service).calls[3].quality = {1, 2, 3, QStringLiteral("old")};
        service->pollCallQuality(0);
        QCOMPARE(service->callById(1)->quality,
                 (CallQuality{2.1, 35, 180, QStringLiteral("PCMU/8000")}));
        QCOMPARE(service->callById(2)->quality, CallQuality{});
        QCOMPARE(service->callById(3)->quality, CallQuality{});
        QCOMPARE(service->callById(4)->quality, CallQuality{});
    }

    // Ten seconds of a poor connection bring one notice, in the language
    // the screens show; it is not repeated while the call stays poor.
    void poorConnectionNoticeOnce_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("tr") << AppLang::tr << "Bağlantı zayıf: ses kesilip gidebilir";
        QTest::newRow("en") << AppLang::en << "Poor connection: the sound may break up";
        QTest::newRow("de") << AppLang::de << "Schlechte Verbindung: Der Ton kann aussetzen";
    }
    void poorConnectionNoticeOnce() {
        QFETCH(AppLang, lang);
        QFETCH(QString, text);
        service->setLanguage(lang);
        addCall(1, CallState::confirmed);
        const TorviCallQuality poor = figures(9, 20, 100, "PCMU/8000");
        fake->setCallQuality(1, &poor);
        QSignalSpy notices(service.get(), &SipService::notice);
        for (int second = 0; second <= 40; ++second)
            service->pollCallQuality(100'000 + second * 1000);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), text);
    }
};

QTEST_GUILESS_MAIN(TestSipServiceNetwork)
#include "tst_sip_service_network.moc"
