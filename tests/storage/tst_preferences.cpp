// The preference store: values keep their types on disk, a file written by
// something else is read by type, and an unreadable file is kept.
#include "preferences.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

// Where Preferences is expected to keep its file under this home. The first slot compares it with
// fileName(); the others rely on it to plant a file before a store exists, or to read the file
// behind the store's back.
QString storeFile(const ThrowawayHome &home) {
    return home.path() + QStringLiteral("/config/Halvora/Torvi.json");
}

// Creates the folder too, since no store has run yet when a test plants its file. QVERIFY returns
// only from this helper: on failure the test is marked failed but the caller goes on. The file is
// closed on return, so a store built next sees the whole content.
void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Parses the file on its own, without Preferences. A file that is missing, is not JSON or has no
// object at its root gives an empty object, in which no key is found.
QJsonObject readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

// Checks the store from both sides: a test writes through Preferences and parses the file itself,
// or plants a file and reads it through Preferences. Each test makes its own ThrowawayHome before
// the store, so no file passes from one test or data row to the next.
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
            p.setText("recordDir", QString());
        }
        // Written through at once, with JSON types.
        const QJsonObject o = readFile(storeFile(home));
        QVERIFY(o.value("alwaysOnTop").isBool());
        QVERIFY(o.value("appLanguage").isString());
        // JSON numbers are read as doubles. This one lies far below 2^53, about 9.0e15, so it
        // comes back exact to the last digit.
        QCOMPARE(o.value("missedSeenAt").toDouble(), 1765790000123.0);
        QVERIFY(o.value("codecOrder").isArray());

        // The first store is gone by now, so these values can only come from the file.
        Preferences again;
        QCOMPARE(again.flag("alwaysOnTop"), std::optional<bool>(true));
        QCOMPARE(again.text("appLanguage"), std::optional<QString>("de"));
        QCOMPARE(again.integer("missedSeenAt"), std::optional<qint64>(1765790000123));
        QCOMPARE(again.integer("captureDevice"), std::optional<qint64>(-1));
        QCOMPARE(again.textList("codecOrder"),
                 std::optional<QStringList>({"opus/48000/2", "PCMA/8000/1"}));
        // An empty text is a stored value of its own: the key stays and reads as empty, not as
        // absent.
        QCOMPARE(again.text("recordDir"), std::optional<QString>(QString()));
        QVERIFY(again.contains("recordDir"));
    }

    // Each row names which of the three typed reads may give a value for "k". At most one may, and
    // for a fraction or null none does, so nothing is converted or rounded: 2.5 does not become 2.
    void readsAreByType_data() {
        QTest::addColumn<QByteArray>("json");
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
        writeFile(storeFile(home), json);
        Preferences p;
        // Asks whether there is a value, not what it is: {"k": false} must give an optional that
        // holds false, which differs from no flag at all.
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
        // Removing a key that was never stored must be harmless.
        p.remove("never_there");
        QVERIFY(!p.contains("sip_pw_x"));
        // Read while the store is still alive, so the removal must have reached the disk without
        // waiting for the destructor.
        QVERIFY(!readFile(storeFile(home)).contains("sip_pw_x"));
    }

    void unreadableFileIsKeptBeforeAnyWrite() {
        ThrowawayHome home;
        const QByteArray damaged = "{\"accounts\": \"[...]\", broken";
        writeFile(storeFile(home), damaged);
        {
            // Set up before the store, so that a message from loading the file is caught too.
            LogCapture log;
            Preferences p;
            QVERIFY(!p.text("accounts"));
            QVERIFY(p.keptCopy());
            QVERIFY(QFile::exists(*p.keptCopy()));
            QVERIFY(p.keptCopy()->startsWith(storeFile(home) + ".unreadable-"));
            // The first write after the failed load. It puts a new file under the usual name,
            // which is why the copy must already exist by this point.
            p.setText("appLanguage", "en");
            QCOMPARE(log.lines.filter("[Torvi] preferences: unreadable file kept as").size(), 1);
        }
        const QStringList copies = QDir(home.path() + "/config/Halvora")
                                       .entryList({"Torvi.json.unreadable-*"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QFile copy(home.path() + "/config/Halvora/" + copies.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Byte for byte, so text that does not parse is kept exactly and can still be rescued by
        // hand.
        QCOMPARE(copy.readAll(), damaged);
        QCOMPARE(readFile(storeFile(home)).value("appLanguage").toString(), QStringLiteral("en"));
    }

    // A value of a shape this store does not hold (an array of other than
    // texts, an object) is neither read as something else nor dropped: the
    // next write keeps its JSON text under a key of its own beside it.
    void valuesOfOtherShapesAreKeptAside_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        // A prefix, not the whole name: the last row expects something after the dash that the
        // test does not fix.
        QTest::addColumn<QString>("asideKey");
        QTest::newRow("lines as an array of objects")
            << QByteArray(R"({"accounts": [{"uid": "k1", "domain": "pbx"}, {"uid": "k2"}]})")
            << "accounts"
            << "accounts.unreadable";
        QTest::newRow("numbers in a text list")
            << QByteArray(R"({"codecOrder": [8, 0, "opus/48000/2"]})") << "codecOrder"
            << "codecOrder.unreadable";
        QTest::newRow("an object") << QByteArray(R"({"window": {"w": 640, "h": 480}})") << "window"
                                   << "window.unreadable";
        QTest::newRow("the first place beside it is taken")
            << QByteArray(R"({"accounts": [{"uid": "k1"}], "accounts.unreadable": "older"})")
            << "accounts"
            << "accounts.unreadable-";
    }

    void valuesOfOtherShapesAreKeptAside() {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QString, asideKey);
        ThrowawayHome home;
        writeFile(storeFile(home), json);
        // Parsed from the same bytes the store gets, so the later comparison is by JSON value and
        // spacing does not matter.
        const QJsonValue original = QJsonDocument::fromJson(json).object().value(key);
        QString keptUnder;
        {
            LogCapture log;
            Preferences p;
            QVERIFY(!p.textList(key));
            QVERIFY(!p.text(key));
            QVERIFY(p.keptValue(key));
            // The store names the new key before anything is written; the file must later hold the
            // value under this very name.
            keptUnder = *p.keptValue(key);
            QVERIFY(!p.keptValue("appLanguage"));
            QVERIFY(p.setText("appLanguage", "en"));
            QCOMPARE(log.lines.filter("[Torvi] preferences: the value of \"" + key).size(), 1);
        }
        const QJsonObject o = readFile(storeFile(home));
        QCOMPARE(o.value("appLanguage").toString(), QStringLiteral("en"));
        QStringList kept;
        for (const QString &k : o.keys()) {
            // With "accounts.unreadable" taken, the prefix ends in a dash, so the older entry does
            // not match and only the new one is collected.
            if (k.startsWith(asideKey) && o.value(k).toString() != QLatin1String("older"))
                kept.append(k);
        }
        QCOMPARE(kept, QStringList{keptUnder});
        // As it was, not as text list or a shape of ours.
        QCOMPARE(QJsonDocument::fromJson(o.value(kept.first()).toString().toUtf8()).array(),
                 original.isArray() ? original.toArray() : QJsonArray());
        // A document that holds an object gives an empty array, which the comparison above expects
        // in that case, so the object's content is compared here.
        if (original.isObject())
            QCOMPARE(QJsonDocument::fromJson(o.value(kept.first()).toString().toUtf8()).object(),
                     original.toObject());
        // Moved, not copied: the value no longer stands under its old key.
        QVERIFY(!o.contains(key));
        // Only the row with the taken place contains this word; there the earlier entry must not
        // be overwritten.
        if (json.contains("older"))
            QCOMPARE(o.value("accounts.unreadable").toString(), QStringLiteral("older"));
    }

    // A write the disk refuses changes nothing: the store goes on saying
    // what the file holds, and the refused value does not reach the file
    // with a later write either.
    void refusedWriteKeepsWhatIsStored_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("folder replaced by a file") << false;
        QTest::newRow("folder read-only") << true;
    }

    void refusedWriteKeepsWhatIsStored() {
        QFETCH(bool, readOnly);
        // Only the read-only row depends on permissions; the row with the folder replaced runs for
        // root as well.
        if (readOnly && geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        ThrowawayHome home;
        Preferences p;
        p.setFlag("autoAnswer", false);
        p.setText("recordDir", "/home/ayşe/Kayıtlar");
        {
            // Blocks the folder only after the two writes above have succeeded, and only until the
            // end of this scope.
            UnwritableFolder blocked(QFileInfo(p.fileName()).path(), readOnly);
            QVERIFY(blocked.ok());
            LogCapture log;
            // Three kinds of refused write: changing a value, adding a key and removing one. Each
            // must return false and leave the value in memory as it was, and each logs one line,
            // hence the 3 below.
            QVERIFY(!p.setFlag("autoAnswer", true));
            QVERIFY(!p.setText("appLanguage", "de"));
            QVERIFY(!p.remove("recordDir"));
            QCOMPARE(p.flag("autoAnswer"), std::optional(false));
            QVERIFY(!p.contains("appLanguage"));
            QCOMPARE(p.text("recordDir"), std::optional<QString>("/home/ayşe/Kayıtlar"));
            QCOMPARE(log.lines.filter("[Torvi] preferences: could not write").size(), 3);
        }
        // Writable again: the next write stores itself and nothing refused.
        QVERIFY(p.setInteger("ringDevice", 2));
        const QJsonObject o = readFile(storeFile(home));
        // Compared as a JSON value because toBool() would also give false for a missing key.
        QCOMPARE(o.value("autoAnswer"), QJsonValue(false));
        QVERIFY(!o.contains("appLanguage"));
        QCOMPARE(o.value("recordDir").toString(), QStringLiteral("/home/ayşe/Kayıtlar"));
        QCOMPARE(o.value("ringDevice").toInt(), 2);
        // A new store loads the same state, so memory and file agree after the refusals.
        Preferences again;
        QCOMPARE(again.flag("autoAnswer"), std::optional(false));
        QCOMPARE(again.integer("ringDevice"), std::optional<qint64>(2));
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp file and
// not in a header.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
