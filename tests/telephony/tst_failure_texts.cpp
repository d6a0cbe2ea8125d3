// The texts shown when a recording cannot start.
#include "failure_texts.h"

#include <QTest>

class TestFailureTexts : public QObject {
    Q_OBJECT

private slots:
    void recordFailureTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("win 2") << -120002 << "Dosya oluşturulamadı:\n/k/a.wav";
        QTest::newRow("win 3") << -120003 << "Kayıt klasörüne erişilemedi:\n/k/a.wav";
        QTest::newRow("win 5") << -120005 << "Kayıt klasörüne yazma izni yok:\n/k/a.wav";
        QTest::newRow("win 32") << -120032 << "Dosya yazılamadı (Windows hatası 32):\n/k/a.wav";
        QTest::newRow("win 112") << -120112 << "Diskte yeterli alan yok:\n/k/a.wav";
        QTest::newRow("top of range")
            << -169999 << "Dosya yazılamadı (Windows hatası 49999):\n/k/a.wav";
        QTest::newRow("-2") << -2 << "Zaten kayıt sürüyor";
        QTest::newRow("-3") << -3 << "Görüşme bağlanmadan kayıt başlatılamaz";
        QTest::newRow("-4") << -4 << "Kayıt klasörünün yolu kullanılamıyor:\n/k/a.wav";
        QTest::newRow("-9") << -9 << "Kayıt başlatılamadı (kod: -9)";
        QTest::newRow("past the range") << -170000 << "Kayıt başlatılamadı (kod: -170000)";
    }

    void recordFailureTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(describeRecordFailure(code, "/k/a.wav"), text);
    }
};

QTEST_GUILESS_MAIN(TestFailureTexts)
#include "tst_failure_texts.moc"
