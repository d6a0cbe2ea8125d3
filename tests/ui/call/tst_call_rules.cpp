// The call panel's description of the connection: the level and the known
// figures in each language's words and numbers, and what a codec name from
// the far end may not put there.
#include "call_rules.h"

#include <QTest>

// Checks one text function against a table: each row pairs the connection's figures and a language
// with the whole expected sentence, and the test compares the two as strings. The declarations
// here let both types serve as columns of that table. Neither a service nor a window takes part,
// so a main without GUI is enough.
Q_DECLARE_METATYPE(AppLang)
Q_DECLARE_METATYPE(CallQuality)

class TestCallRules : public QObject {
    Q_OBJECT

private slots:
    void qualityDescription_data() {
        QTest::addColumn<CallQuality>("quality");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("expected");
        const CallQuality fair{2.1, 35, 180, QStringLiteral("PCMU/8000")};
        QTest::newRow("fair, English")
            << fair << AppLang::en
            << "Connection: fair · loss 2.1% · jitter 35 ms · delay 180 ms · PCMU";
        QTest::newRow("fair, Turkish")
            << fair << AppLang::tr
            << "Bağlantı: orta · kayıp %2,1 · titreşim 35 ms · gecikme 180 ms · PCMU";
        QTest::newRow("fair, German")
            << fair << AppLang::de
            << "Verbindung: mäßig · Verlust 2,1 % · Jitter 35 ms · Verzögerung 180 ms · PCMU";
        QTest::newRow("nothing measured yet")
            << CallQuality{} << AppLang::en << "Connection: measuring";
        // A negative figure means "not known", so loss and delay vanish from the text instead of
        // showing as -1. 12.6 rounds to 13, and the codec loses the part after its slash.
        QTest::newRow("only some figures known, rounded")
            << CallQuality{-1, 12.6, -1, QStringLiteral("opus/48000")} << AppLang::en
            << "Connection: good · jitter 13 ms · opus";
        QTest::newRow("poor by its delay")
            << CallQuality{0, 4, 512.4, {}} << AppLang::en
            << "Connection: poor · loss 0.0% · jitter 4 ms · delay 512 ms";
        // 1e300 fits no integer type, so the cap has to come before any conversion to one.
        QTest::newRow("figures past reason are capped")
            << CallQuality{250, 1e12, 1e300, QStringLiteral("G722/8000")} << AppLang::en
            << "Connection: poor · loss 100.0% · jitter 60,000 ms · delay 60,000 ms · G722";
        QTest::newRow("a codec name with a line break is left out")
            << CallQuality{0.5, 10, 50, QStringLiteral("PC\nMU/8000")} << AppLang::en
            << "Connection: good · loss 0.5% · jitter 10 ms · delay 50 ms";
        // With no slash to end the name, only a limit on its length can shorten these forty
        // letters.
        QTest::newRow("an endless codec name is cut")
            << CallQuality{0.5, 10, 50, QString(40, u'x')} << AppLang::en
            << "Connection: good · loss 0.5% · jitter 10 ms · delay 50 ms · xxxxxxxxxxxxxxxx";
    }
    void qualityDescription() {
        QFETCH(CallQuality, quality);
        QFETCH(AppLang, lang);
        QFETCH(QString, expected);
        QCOMPARE(screen::qualityDescription(quality, lang), expected);
    }
};

QTEST_GUILESS_MAIN(TestCallRules)
#include "tst_call_rules.moc"
