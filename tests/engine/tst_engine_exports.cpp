// The engine's interface as built: the engine library and the stand-in
// engine export exactly the torvi_ functions that torvi_sip.h declares (the
// stand-in besides its fake_ controls), and the first 31 keep their numbers.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The torvi_ functions that a shared library exports, read with nm.
QSet<QString> exportsOf(const QString &library, const QString &prefix) {
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", library});
    if (!nm.waitForFinished(10000) || nm.exitCode() != 0)
        return {};
    QSet<QString> names;
    for (const QString &line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n')) {
        const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
        if (cols.size() == 3 && cols[1] == "T" && cols[2].startsWith(prefix))
            names.insert(cols[2]);
    }
    return names;
}

QString headerText() {
    QFile file(QStringLiteral(TORVI_HEADER));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The functions the header declares, in order.
QStringList declared() {
    static const QRegularExpression declaration("TORVI_API[^;(]*\\b(torvi_\\w+)\\s*\\(");
    QStringList names;
    for (auto it = declaration.globalMatch(headerText()); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

} // namespace

class TestEngineExports : public QObject {
    Q_OBJECT

private slots:
    void librariesExportWhatTheHeaderDeclares_data() {
        QTest::addColumn<QString>("library");
        QTest::newRow("engine") << QStringLiteral(ENGINE_LIBRARY);
        QTest::newRow("stand-in engine") << QStringLiteral(FAKE_ENGINE_LIBRARY);
    }

    void librariesExportWhatTheHeaderDeclares() {
        QFETCH(QString, library);
        const QStringList names = declared();
        QVERIFY(names.size() > 31);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        const QSet<QString> exported = exportsOf(library, "torvi_");
        const QSet<QString> wanted(names.begin(), names.end());
        QCOMPARE(QStringList((exported - wanted).values()), QStringList());
        QCOMPARE(QStringList((wanted - exported).values()), QStringList());
    }

    // The 31 functions of the first interface stay the header's first 31,
    // each under its number.
    void theFirst31KeepTheirNumbers() {
        const QStringList names = declared();
        QVERIFY(names.size() > 31);
        static const QRegularExpression numbered(
            "/\\* (\\d+)\\. [^*]*(?:\\*(?!/)[^*]*)*\\*/\\s*TORVI_API[^;(]*\\b(torvi_\\w+)\\s*\\(");
        QStringList inOrder;
        int expected = 1;
        for (auto it = numbered.globalMatch(headerText()); it.hasNext();) {
            const auto match = it.next();
            QCOMPARE(match.captured(1).toInt(), expected++);
            inOrder << match.captured(2);
        }
        QCOMPARE(inOrder.size(), 31);
        QCOMPARE(inOrder, names.mid(0, 31));
        QCOMPARE(inOrder.first(), QString("torvi_init"));
        QCOMPARE(inOrder.last(), QString("torvi_play_sound_stop"));
    }
};

QTEST_GUILESS_MAIN(TestEngineExports)
#include "tst_engine_exports.moc"
