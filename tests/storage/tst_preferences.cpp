// The preference store: values keep their types on disk, a file written by
// something else is read by type, and an unreadable file is kept.
#include "preferences.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// Preferences is constructed without a path, so a ThrowawayHome has to exist before it for both to
// mean the same file. The first test checks that they do.
QString storeFile(const ThrowawayHome &home) {
    return home.path() + QStringLiteral("/config/Halvora/Torvi.json");
}

// The folder may not exist yet in a new home, so it is made first. A failing QVERIFY leaves only
// this helper; the calling test goes on, already marked as failed.
void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A file that cannot be opened and one that is not valid JSON both give an empty object.
QJsonObject readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

// Each test makes its own home and then its own Preferences, so nothing carries over between
// tests. Results are checked through the class and, where the stored form matters, by parsing the
// file separately.
class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void valuesKeepTheirTypesOnDisk() {
        ThrowawayHome home;
        {
            Preferences p;
            QCOMPARE(p.fileName(), storeFile(home));
            p.setFlag("alwaysOnTop", true);
            p.setText("appLanguage", "de");
            p.setInteger("missedSeenAt", 1765790000123); // beyond 32 bits
            p.setInteger("captureDevice", -1);
            p.setTextList("codecOrder", {"opus/48000/2", "PCMA/8000/1"});
            // An empty text is a value, not a removal: it must later read back as present and
            // empty.
            p.setText("recordDir", QString());
        }
        // Written through at once, with JSON types.
        const QJsonObject o = readFile(storeFile(home));
        QVERIFY(o.value("alwaysOnTop").isBool());
        QVERIFY(o.value("appLanguage").isString());
        // Qt's JSON value is read as a double here, which is exact for whole numbers up to 2^53,
        // far above this one.
        QCOMPARE(o.value("missedSeenAt").toDouble(), 1765790000123.0);
        QVERIFY(o.value("codecOrder").isArray());

        // A second object, made after the first is gone, can only know these values from the file.
        Preferences again;
        QCOMPARE(again.flag("alwaysOnTop"), std::optional<bool>(true));
        QCOMPARE(again.text("appLanguage"), std::optional<QString>("de"));
        QCOMPARE(again.integer("missedSeenAt"), std::optional<qint64>(1765790000123));
        QCOMPARE(again.integer("captureDevice"), std::optional<qint64>(-1));
        QCOMPARE(again.textList("codecOrder"),
                 std::optional<QStringList>({"opus/48000/2", "PCMA/8000/1"}));
        QCOMPARE(again.text("recordDir"), std::optional<QString>(QString()));
        QVERIFY(again.contains("recordDir"));
    }

    void readsAreByType_data() {
        QTest::addColumn<QByteArray>("json");
        // At most one of the three columns is true in a row: a stored value answers to its own
        // JSON type and is not converted.
        QTest::addColumn<bool>("isFlag");
        QTest::addColumn<bool>("isText");
        QTest::addColumn<bool>("isInteger");
        QTest::newRow("flag true") << QByteArray(R"({"k": true})") << true << false << false;
        QTest::newRow("flag false") << QByteArray(R"({"k": false})") << true << false << false;
        QTest::newRow("text true is no flag")
            << QByteArray(R"({"k": "true"})") << false << true << false;
        QTest::newRow("number 1 is no flag") << QByteArray(R"({"k": 1})") << false << false << true;
        QTest::newRow("text 2 is no integer")
            << QByteArray(R"({"k": "2"})") << false << true << false;
        // 2.5 is a JSON number but not a whole one, so it is refused rather than rounded to 2 or
        // 3.
        QTest::newRow("fraction is no integer")
            << QByteArray(R"({"k": 2.5})") << false << false << false;
        QTest::newRow("null is nothing") << QByteArray(R"({"k": null})") << false << false << false;
    }

    void readsAreByType() {
        QFETCH(QByteArray, json);
        QFETCH(bool, isFlag);
        QFETCH(bool, isText);
        QFETCH(bool, isInteger);
        ThrowawayHome home;
        // Written before p exists, so p meets content that it did not store itself.
        writeFile(storeFile(home), json);
        Preferences p;
        QCOMPARE(p.flag("k").has_value(), isFlag);
        QCOMPARE(p.text("k").has_value(), isText);
        QCOMPARE(p.integer("k").has_value(), isInteger);
        QVERIFY(!p.flag("absent"));
    }

    void removeDeletesTheKeyOnDisk() {
        ThrowawayHome home;
        Preferences p;
        p.setText("sip_pw_x", "c2VhbGVk");
        p.remove("sip_pw_x");
        // Removing a key that is not there must do no harm.
        p.remove("never_there");
        QVERIFY(!p.contains("sip_pw_x"));
        // p is still alive here, so the removal has to reach the disk without waiting for its
        // destructor.
        QVERIFY(!readFile(storeFile(home)).contains("sip_pw_x"));
    }

    void unreadableFileIsKeptBeforeAnyWrite() {
        ThrowawayHome home;
        // The last word is not a quoted key, so the whole text fails to parse although its first
        // entry looks complete.
        const QByteArray damaged = "{\"accounts\": \"[...]\", broken";
        writeFile(storeFile(home), damaged);
        {
            // Capturing starts before Preferences is constructed, so a message logged while
            // loading is caught too.
            LogCapture log;
            Preferences p;
            QVERIFY(!p.text("accounts"));
            QVERIFY(p.keptCopy());
            // Checked before the first setText: the copy must already exist when the write
            // replaces the damaged file.
            QVERIFY(QFile::exists(*p.keptCopy()));
            QVERIFY(p.keptCopy()->startsWith(storeFile(home) + ".unreadable-"));
            p.setText("appLanguage", "en");
            // Counted after the write, so reading and writing together report the damage once.
            QCOMPARE(log.lines.filter("[Torvi] preferences: unreadable file kept as").size(), 1);
        }
        const QStringList copies = QDir(home.path() + "/config/Halvora")
                                       .entryList({"Torvi.json.unreadable-*"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QFile copy(home.path() + "/config/Halvora/" + copies.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy is byte for byte the damaged input, while the store file itself is valid JSON
        // again with the new value.
        QCOMPARE(copy.readAll(), damaged);
        QCOMPARE(readFile(storeFile(home)).value("appLanguage").toString(), QStringLiteral("en"));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
