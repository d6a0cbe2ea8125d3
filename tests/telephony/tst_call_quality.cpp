// The call's health: which figures make a connection good, fair or poor, and
// when a poor one is worth the notice.
#include "call_quality.h"
#include "poor_quality_watch.h"

#include <QTest>

#include <limits>

// A test table stores its cells by meta-type, so the enum is declared to it before it can be the
// type of a column and be fetched again in level().
Q_DECLARE_METATYPE(QualityLevel)

class TestCallQuality : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on both sides of each limit: loss is good up to 1, fair up to 5 and poor above
    // that, jitter changes at 30 and 60, the delay at 250 and 400. A value equal to a limit still
    // has the better level. The worst known figure decides, and a negative, NaN or infinite one is
    // left out; with none left the level is unknown.
    void level_data() {
        QTest::addColumn<double>("loss");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<double>("rtt");
        QTest::addColumn<QualityLevel>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("nothing measured yet") << -1.0 << -1.0 << -1.0 << QualityLevel::unknown;
        QTest::newRow("not a number is not a figure")
            << nan << -1.0 << nan << QualityLevel::unknown;
        QTest::newRow("all clean") << 0.0 << 0.0 << 0.0 << QualityLevel::good;
        QTest::newRow("just good at every limit") << 1.0 << 30.0 << 250.0 << QualityLevel::good;
        QTest::newRow("loss just fair") << 1.1 << 5.0 << 50.0 << QualityLevel::fair;
        QTest::newRow("jitter just fair") << 0.0 << 30.5 << 50.0 << QualityLevel::fair;
        QTest::newRow("delay just fair") << 0.0 << 5.0 << 251.0 << QualityLevel::fair;
        QTest::newRow("fair at every poor limit") << 5.0 << 60.0 << 400.0 << QualityLevel::fair;
        QTest::newRow("loss poor") << 5.1 << 5.0 << 50.0 << QualityLevel::poor;
        QTest::newRow("jitter poor") << 0.0 << 61.0 << 50.0 << QualityLevel::poor;
        QTest::newRow("delay poor") << 0.0 << 5.0 << 401.0 << QualityLevel::poor;
        QTest::newRow("one poor figure among good ones")
            << 0.2 << 4.0 << 900.0 << QualityLevel::poor;
        QTest::newRow("only the delay known, good") << -1.0 << -1.0 << 80.0 << QualityLevel::good;
        QTest::newRow("only the loss known, poor") << 12.0 << -1.0 << -1.0 << QualityLevel::poor;
        QTest::newRow("unknown figures do not make it poor")
            << -1.0 << -100.0 << 20.0 << QualityLevel::good;
        QTest::newRow("endless figure is not a figure") << 0.5 << inf << -1.0 << QualityLevel::good;
    }
    void level() {
        QFETCH(double, loss);
        QFETCH(double, jitter);
        QFETCH(double, rtt);
        QFETCH(QualityLevel, expected);
        // The codec is the same in each row, so only the three figures can change the level.
        QCOMPARE(qualityLevel({loss, jitter, rtt, QStringLiteral("PCMU")}), expected);
    }

    // One tick a second, a letter per tick: P poor, F fair, G good, U nothing
    // measured. `notices` are the ticks (from 0) at which the notice shows.
    void notice_data() {
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<QList<int>>("notices");
        const QString poor10 = QString(10, u'P');
        // Ten ticks span only nine seconds, from 0 to 9, so this text alone gives no notice. The
        // rows that need one add at least an eleventh P.
        QTest::newRow("poor for 9 s is not enough") << QString(10, u'P') << QList<int>{};
        QTest::newRow("poor for 10 s shows it once")
            << poor10 + QString(30, u'P') << QList<int>{10};
        // The good tick is number 8, so the poor time starts again at 9 and reaches ten seconds at
        // 19.
        QTest::newRow("a good second starts the 10 s again")
            << QString(8, u'P') + u'G' + QString(11, u'P') << QList<int>{19};
        QTest::newRow("an unmeasured second starts the 10 s again")
            << QString(8, u'P') + u'U' + QString(11, u'P') << QList<int>{19};
        QTest::newRow("fair for 29 s is not a recovery")
            << u'P' + poor10 + QString(29, u'F') + poor10 + u'P' << QList<int>{10};
        // The notice shows at tick 10. G fills ticks 11 to 41, which are 30 seconds apart, and
        // that allows a second notice. Poor starts again at 42 and has lasted ten seconds at 52.
        QTest::newRow("30 s better, then poor again: shown again")
            << u'P' + poor10 + QString(31, u'G') + poor10 + u'P' << QList<int>{10, 52};
        // Each run of 20 good ticks spans 19 seconds, and the poor tick 31 between them keeps them
        // from adding up to a recovery. The last poor stretch is therefore still part of the first
        // trouble.
        QTest::newRow("recovery broken by a poor second counts afresh")
            << u'P' + poor10 + QString(20, u'G') + u'P' + QString(20, u'G') + poor10 + u'P'
            << QList<int>{10};
        QTest::newRow("a gap in the figures breaks the recovery")
            << u'P' + poor10 + QString(20, u'G') + u'U' + QString(20, u'G') + poor10 + u'P'
            << QList<int>{10};
        QTest::newRow("never poor") << QString(60, u'F') << QList<int>{};
    }
    void notice() {
        QFETCH(QString, ticks);
        QFETCH(QList<int>, notices);
        PoorQualityWatch watch;
        QList<int> shown;
        // The watch gets its time from the caller, so a minute of call passes here without
        // waiting. Tick 10 is 5010000, ten seconds after the start.
        const qint64 start = 5'000'000; // any steady clock
        for (int i = 0; i < ticks.size(); ++i) {
            const QChar c = ticks.at(i);
            // A letter other than P, F or G counts as unmeasured, not as an error in the row.
            const QualityLevel level = c == u'P'   ? QualityLevel::poor
                                       : c == u'F' ? QualityLevel::fair
                                       : c == u'G' ? QualityLevel::good
                                                   : QualityLevel::unknown;
            if (watch.update(level, start + i * 1000))
                shown.append(i);
        }
        QCOMPARE(shown, notices);
    }
};

QTEST_GUILESS_MAIN(TestCallQuality)
#include "tst_call_quality.moc"
