// Languages and texts: the table is complete in every language, the composed
// texts put their arguments in place, the controller takes the stored or
// first-run language, and every text the screens read is a member of Tr.
#include "composed_texts.h"
#include "l10n.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJSEngine>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Checks the text table both as C++ reads it, through T() and l10n, and as QML reads it, through
// the LocaleController that stands in as `Tr`. One group walks the table by index, a second starts
// from names the screens use, taken from a fixed list and from a scan of the QML sources, and a
// third compares exact wordings. The tests of load() and set() work inside a ThrowawayHome, which
// has to exist before anything touches Preferences or the marker file. Data-driven tests take
// their rows from the function of the same name ending in _data. AppLang is declared as a metatype
// here because some of those rows carry it as a column.
Q_DECLARE_METATYPE(AppLang)

namespace {

// Every key the screens use, with the arguments its text takes.
struct KeyUse {
    // The name as QML spells it, so "delete" stands here without any underscore.
    const char *name;
    // An invalid QVariant means the text takes no argument. Validity, not the value, later decides
    // whether the key is asked for as a property or as a function, so a zero would still count as
    // an argument.
    QVariant a;
    // Used only together with `a`: a row that sets `b` is called with both arguments.
    QVariant b;
};

// The list is built once, on the first call, and shared afterwards. Its size is pinned in
// everyScreenKeyResolvesInEveryLanguage, so adding or removing a row means changing the number
// there too.
const QList<KeyUse> &screenKeys() {
    static const QList<KeyUse> keys = {
        {"about", {}, {}},
        {"accountName", {}, {}},
        {"accounts", {}, {}},
        {"activeLine", {}, {}},
        {"addAccount", {}, {}},
        {"addAndConnect", {}, {}},
        {"addContact", {}, {}},
        {"addToContacts", {}, {}},
        {"advanced", {}, {}},
        {"advancedCodecsSubtitle", 3, 8},
        {"allLinesActive", {}, {}},
        {"allLinesOn", {}, {}},
        {"alwaysOnTop", {}, {}},
        {"alwaysOnTopInfo", {}, {}},
        {"answer", {}, {}},
        {"answerDelay", {}, {}},
        {"answerWithHold", {}, {}},
        {"audioDevices", {}, {}},
        {"autoAnswer", {}, {}},
        {"autoAnswerInfo", {}, {}},
        {"autoAnswering", {}, {}},
        {"autoRecord", {}, {}},
        {"autoRecordInfo", {}, {}},
        {"call", {}, {}},
        {"callBack", {}, {}},
        {"callFromThisLine", {}, {}},
        {"calling", {}, {}},
        {"calls", {}, {}},
        {"cancel", {}, {}},
        {"cannotSwitchDuringCall", {}, {}},
        {"chooseFolder", {}, {}},
        {"clear", {}, {}},
        {"close", {}, {}},
        {"codecs", {}, {}},
        {"codecsHint", {}, {}},
        {"codecsNeedAccount", {}, {}},
        {"connected", {}, {}},
        {"connecting", {}, {}},
        {"connectToCall", {}, {}},
        {"contactsTitle", {}, {}},
        {"defaultLocation", {}, {}},
        {"defaultSuffix", {}, {}},
        {"delete", {}, {}},
        {"deleteAccountBody", "Ofis", {}},
        {"deleteAccountTitle", {}, {}},
        {"deleteRecord", {}, {}},
        {"displayName", {}, {}},
        {"edit", {}, {}},
        {"editAccount", {}, {}},
        {"editContact", {}, {}},
        {"enterNumber", {}, {}},
        {"error", {}, {}},
        {"example", {}, {}},
        {"exportContacts", {}, {}},
        {"exportDone", {}, {}},
        {"funnelBody", {}, {}},
        {"funnelTitle", {}, {}},
        {"general", {}, {}},
        {"handOver", {}, {}},
        {"hangup", {}, {}},
        {"history", {}, {}},
        {"historyTitle", {}, {}},
        {"hold", {}, {}},
        {"importContacts", {}, {}},
        {"importedCount", 7, {}},
        {"incoming", {}, {}},
        {"incomingCallLabel", {}, {}},
        {"inConferenceFor", "02:15", {}},
        {"instantly", {}, {}},
        {"keyringLocked", {}, {}},
        {"language", {}, {}},
        {"lineBadgeActive", {}, {}},
        {"lineBadgeOutgoing", {}, {}},
        {"linkOpenFailed", "https://example.invalid", {}},
        {"merge", {}, {}},
        {"microphone", {}, {}},
        {"missed", {}, {}},
        {"mute", {}, {}},
        {"nameFieldRequired", {}, {}},
        {"nameRequired", {}, {}},
        {"noAccount", {}, {}},
        {"noAccountBound", {}, {}},
        {"noContacts", {}, {}},
        {"noHistory", {}, {}},
        {"notAnswered", {}, {}},
        {"notConnected", {}, {}},
        {"note", {}, {}},
        {"numberFieldRequired", {}, {}},
        {"numberRequired", {}, {}},
        {"oneLineOn", {}, {}},
        {"onHoldFor", "00:42", {}},
        {"outgoingLine", {}, {}},
        {"passiveLine", {}, {}},
        {"password", {}, {}},
        {"pickRecordFolderDialog", {}, {}},
        {"record", {}, {}},
        {"recordFolder", {}, {}},
        {"recording", {}, {}},
        {"recordSection", {}, {}},
        {"refresh", {}, {}},
        {"reject", {}, {}},
        {"restoreDefault", {}, {}},
        {"resume", {}, {}},
        {"returnToCall", {}, {}},
        {"ringDevice", {}, {}},
        {"ringInfo", {}, {}},
        {"save", {}, {}},
        {"saveAndConnect", {}, {}},
        {"searchContacts", {}, {}},
        {"searchHistory", {}, {}},
        {"seconds", 10, {}},
        {"serverRequired", {}, {}},
        {"settings", {}, {}},
        {"sipServerRequired", {}, {}},
        {"speaker", {}, {}},
        {"srtp", {}, {}},
        {"srtpDescription", 1, {}},
        {"stop", {}, {}},
        {"switchLine", {}, {}},
        {"switchTo", {}, {}},
        {"targetNumber", {}, {}},
        {"tlsEncrypted", {}, {}},
        {"transfer", {}, {}},
        {"transferCallTitle", {}, {}},
        {"transferInfo", {}, {}},
        {"transferring", {}, {}},
        {"transportType", {}, {}},
        {"udpDefault", {}, {}},
        {"unmute", {}, {}},
        {"usernameFieldRequired", {}, {}},
        {"usernameRequired", {}, {}},
        {"useThisLine", {}, {}},
        {"vaultKeyDamaged", {}, {}},
        {"versionLabel", "1.4.2", {}},
        {"waitingCall", {}, {}},
        {"yesterdayAt", {}, {}},
    };
    return keys;
}

// Collects the distinct argument markers of a text, a percent sign followed by one digit. Being a
// set, it ignores order and repetition: "%1/%2" and "%2 of %1, %2" both give {%1, %2}, so a
// translation may reorder its arguments. A percent sign without a digit after it is not a marker.
QSet<QString> placeholders(const QString &text) {
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &m : marker.globalMatch(text))
        found.insert(m.captured());
    return found;
}

// Where the store is expected to appear under the throwaway home. setNotifiesThenStores checks
// that the file is really there, so this path has to follow any change of the store's location.
QString storeFile(const ThrowawayHome &home) {
    return home.path() + QStringLiteral("/config/Halvora/Torvi.json");
}

// Creates the missing folders first, because QFile::open does not. Existing content is replaced,
// and the file is flushed and closed when `f` goes out of scope, so it can be read as soon as the
// call returns. The function has to return void, since a failing QVERIFY leaves it with a plain
// return.
void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A member of Tr that a QML file reads (a text, a composed text's function
// or the language's own members), and where.
struct KeyInQml {
    // Relative to the scanned folder, which keeps failure messages short and the same on each
    // machine.
    QString file;
    // Counted from 1, as editors do.
    int line;
    // Either a bare name such as "call" or, for a composed text, the name with its prefix, such as
    // "composed.seconds".
    QString key;
    // Lets keysAreFoundInQml compare whole lists, so file, line, name and order all have to agree.
    bool operator==(const KeyInQml &) const = default;
};

// The members of Tr that a QML text reads: every `Tr.name`, whether a plain
// text or the language's own members, and every composed text
// `Tr.composed.name(...)`, named "composed.name".
QList<KeyInQml> keysInQmlText(const QString &file, const QString &text) {
    // The word boundary keeps "myTr.call" out, and the dot right after Tr keeps "Trace.x" out. The
    // inner group does not capture, so capture 1 is the whole name: "Tr.composed.seconds(" gives
    // "composed.seconds", while a bare "Tr.composed" still gives "composed". This is a search in
    // plain text, so a `Tr.name` inside a QML comment or string counts as well.
    static const QRegularExpression member(
        QStringLiteral("\\bTr\\.((?:composed\\.)?[A-Za-z_]\\w*)"));
    const auto lineAt = [&text](qsizetype at) {
        return int(text.left(at).count(u'\n')) + 1;
    };
    QList<KeyInQml> found;
    // A match ends with the name and leaves the parentheses alone, so the search goes on inside
    // the arguments. That is how "Tr.composed.onHoldFor(fmt(Tr.x))" gives two entries, the outer
    // one first.
    for (const QRegularExpressionMatch &m : member.globalMatch(text))
        found.append({file, lineAt(m.capturedStart(1)), m.captured(1)});
    return found;
}

// Every member of Tr that the QML files under `folder` read, file names
// relative to it.
QList<KeyInQml> keysInQmlFiles(const QString &folder) {
    QList<KeyInQml> found;
    // A folder that does not exist gives no files and no error here; the caller notices it by the
    // small number of keys.
    QDirIterator files(folder, {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QStringList paths;
    while (files.hasNext())
        paths.append(files.next());
    // QDirIterator promises no order. Sorting keeps the list of missing names the same from run to
    // run.
    paths.sort();
    for (const QString &path : paths) {
        QFile file(path);
        // A file that cannot be opened is passed over without a message, so its keys are not
        // checked.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        found +=
            keysInQmlText(QDir(folder).relativeFilePath(path), QString::fromUtf8(file.readAll()));
    }
    return found;
}

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template and has to be
// used at global scope. It follows the struct, which must be complete by then. The "keys" column
// of keysAreFoundInQml_data holds this type.
Q_DECLARE_METATYPE(QList<KeyInQml>)

class TestL10n : public QObject {
    Q_OBJECT

private slots:
    // The scan finds each form in which a screen asks for a text, on its line.
    void keysAreFoundInQml_data() {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QList<KeyInQml>>("keys");
        // Uses the same file name, "a.qml", that keysAreFoundInQml passes to the scan; with
        // another name no row would compare equal.
        const auto at = [](int line, const char *key) {
            return KeyInQml{QStringLiteral("a.qml"), line, QString::fromLatin1(key)};
        };
        QTest::newRow("property") << "Text { text: Tr.call }" << QList{at(1, "call")};
        QTest::newRow("composed with arguments")
            << "x\ntext: Tr.composed.seconds(page.delay)" << QList{at(2, "composed.seconds")};
        QTest::newRow("nested in the arguments") << "text: Tr.composed.onHoldFor(fmt(Tr.x, \"y\"))"
                                                 << QList{at(1, "composed.onHoldFor"), at(1, "x")};
        QTest::newRow("two on a line, keyword name") << "subtitle: on ? Tr.allLinesOn : Tr.delete"
                                                     << QList{at(1, "allLinesOn"), at(1, "delete")};
        // The adjacent literals join into three lines of QML, so the row checks that line numbers
        // keep counting through a list broken over lines: a on 1, b on 2, c on 3.
        QTest::newRow("list of texts") << "readonly property var srtpTexts: [Tr.a,\n    "
                                          "Tr.b]\ndisplayText: srtpTexts[i] || Tr.c"
                                       << QList{at(1, "a"), at(2, "b"), at(3, "c")};
        QTest::newRow("the language's own members")
            << "displayText: Tr.languageLabel(Tr.languageIndex)"
            << QList{at(1, "languageLabel"), at(1, "languageIndex")};
        // The expected list is empty: the quoted strings name no Tr member, "myTr" has a letter
        // before Tr, and "Trace" has no dot after it.
        QTest::newRow("other names are none")
            << "objectName: \"callButton\"\nproperty var names: [\"x\"]\nmyTr.call\nTrace.x"
            << QList<KeyInQml>{};
    }
    void keysAreFoundInQml() {
        QFETCH(QString, qml);
        QFETCH(QList<KeyInQml>, keys);
        const QList<KeyInQml> found = keysInQmlText(QStringLiteral("a.qml"), qml);
        // QVERIFY2 prints only the text it is given, so what was found is written out as line and
        // name, for example "1:composed.onHoldFor 1:x".
        QStringList seen;
        for (const KeyInQml &k : found)
            seen.append(QStringLiteral("%1:%2").arg(k.line).arg(k.key));
        QVERIFY2(found == keys, qPrintable(seen.join(u' ')));
    }

    // Every member of Tr that a QML file of the program reads exists: a
    // property (each plain text of l10n_texts.h is one) or a function (the
    // language's label, the composed texts behind `composed`); a missing one is named with its file
    // and line. The QML linter fails the build on the same names.
    void everyKeyInTheQmlFilesExists() {
        const QList<KeyInQml> keys = keysInQmlFiles(QStringLiteral(TORVI_QML_DIR));
        // Without this bound a wrong folder would pass: no keys read means none missing.
        QVERIFY2(keys.size() > 100,
                 qPrintable(QString::number(keys.size()))); // the screens were read
        const QMetaObject &tr = LocaleController::staticMetaObject;
        QSet<QString> functions;
        // Starting at methodOffset() leaves out what QObject itself provides, so a QML file that
        // reads, say, Tr.deleteLater is reported. Signals are methods to the meta-object too and
        // are accepted.
        for (int i = tr.methodOffset(); i < tr.methodCount(); ++i)
            functions.insert(QString::fromLatin1(tr.method(i).name()));
        const QMetaObject &composed = ComposedTexts::staticMetaObject;
        // The prefix is added so that the names compare directly with those of the scan, where
        // "Tr.composed.seconds" is kept as "composed.seconds".
        for (int i = composed.methodOffset(); i < composed.methodCount(); ++i)
            functions.insert(QStringLiteral("composed.") +
                             QString::fromLatin1(composed.method(i).name()));
        QStringList missing;
        for (const KeyInQml &use : keys) {
            // A name passes as a property or as a function. A key with the composed prefix can
            // only pass as a function, since no property name contains a dot.
            if (tr.indexOfProperty(use.key.toLatin1().constData()) < 0 &&
                !functions.contains(use.key))
                missing.append(
                    QStringLiteral("%1:%2: %3").arg(use.file).arg(use.line).arg(use.key));
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("not a member of Tr:\n") + missing.join(u'\n')));
    }

    // Each plain text of the table is a property of Tr named after its key,
    // reading the text of the current language and announcing `changed`; a
    // text that takes arguments is none (it is a function, or C++ fills it).
    void everyPlainTextIsAProperty() {
        // Declared before the controller so that it is in place when set() stores the language
        // below, and is destroyed after the controller.
        ThrowawayHome home;
        LocaleController controller;
        const QMetaObject &tr = LocaleController::staticMetaObject;
        const QMetaMethod changed = QMetaMethod::fromSignal(&LocaleController::changed);
        int plain = 0;
        for (int i = 0; i < l10n::keyCount(); ++i) {
            // Relies on the keys being numbered without gaps from 0 to keyCount() - 1.
            const TextKey key = TextKey(i);
            const QByteArray name = l10n::keyName(key).toLatin1();
            const int index = tr.indexOfProperty(name.constData());
            // The English text alone decides whether a key takes arguments. That is enough because
            // tableHasEveryTextInEveryLanguage requires the same markers in the other languages.
            if (!placeholders(T(AppLang::en, key)).isEmpty()) {
                // As a property, such a text would reach the screen with its "%1" still in it, so
                // it must not be one.
                QVERIFY2(index < 0, name.constData());
                continue;
            }
            ++plain;
            QVERIFY2(index >= 0, name.constData());
            const QMetaProperty property = tr.property(index);
            QCOMPARE(property.metaType(), QMetaType::fromType<QString>());
            // QML re-evaluates a binding when the property's notify signal fires. With another
            // signal, or none, the text would stay in the old language after a switch.
            QVERIFY2(property.notifySignal() == changed, name.constData());
            QVERIFY2(!property.isWritable(), name.constData());
            // Reads the property from the live controller after each switch, which catches a
            // property wired to the wrong key as well as one that does not follow the language.
            for (AppLang lang : l10n::languages) {
                controller.set(lang);
                QCOMPARE(property.read(&controller).toString(), T(lang, key));
            }
        }
        // Guards against a loop that checked next to nothing, for example if keyCount() came back
        // too small or most texts were taken for composed ones.
        QVERIFY2(plain > 150, qPrintable(QString::number(plain)));
        // `delete` is a C++ keyword and cannot be an identifier, so C++ needs another spelling.
        // QML must still see the plain name, and the spelling with the underscore must not show
        // up.
        QVERIFY(tr.indexOfProperty("delete") >= 0);
        QCOMPARE(tr.indexOfProperty("delete_"), -1);
    }

    // Every row has a text in every language, and a composed text takes the
    // same arguments in all three.
    void tableHasEveryTextInEveryLanguage() {
        QSet<QString> names;
        for (int i = 0; i < l10n::keyCount(); ++i) {
            const TextKey key = TextKey(i);
            const QString name = l10n::keyName(key);
            // Two rows with one name could not both be found again by keyByName().
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
            // Name and key have to convert both ways: the name made from a key leads back to that
            // same key.
            QCOMPARE(l10n::keyByName(name), std::optional<TextKey>(key));
            const QSet<QString> english = placeholders(T(AppLang::en, key));
            for (AppLang lang : l10n::languages) {
                const QString text = T(lang, key);
                // Trimmed first, so a text of nothing but spaces counts as missing. The message
                // names key and language, for example "call/de".
                QVERIFY2(!text.trimmed().isEmpty(),
                         qPrintable(name + QLatin1Char('/') + l10n::storedName(lang)));
                // Compares which markers occur, not where. A German text with only "%1" fails
                // against an English one with "%1" and "%2", because one argument would be lost.
                QCOMPARE(placeholders(text), english);
            }
        }
        // The lookup takes the name as QML writes it, not the C++ spelling.
        QCOMPARE(l10n::keyByName(u"delete_"), std::nullopt);
    }

    // The keys the screens ask for all exist, by name and as QML asks (a
    // property, or a composed text's function taking the arguments), and come
    // out complete:
    // no key echoed back, no argument left unfilled.
    void everyScreenKeyResolvesInEveryLanguage() {
        // Pins the size of the list, so that a row lost by accident is noticed.
        QCOMPARE(screenKeys().size(), 136);
        ThrowawayHome home;
        LocaleController controller;
        QJSEngine js;
        // Has to come before newQObject(): an object without a parent otherwise belongs to the
        // engine, whose garbage collector would delete this controller although it lives on the
        // stack.
        QJSEngine::setObjectOwnership(&controller, QJSEngine::CppOwnership);
        js.globalObject().setProperty(QStringLiteral("Tr"), js.newQObject(&controller));
        for (const KeyUse &use : screenKeys()) {
            const QString name = QString::fromLatin1(use.name);
            // Both globals are set anew for each key, so no value from the previous row is left
            // over. For an invalid QVariant the expression below simply does not mention them.
            js.globalObject().setProperty(QStringLiteral("a"), js.toScriptValue(use.a));
            js.globalObject().setProperty(QStringLiteral("b"), js.toScriptValue(use.b));
            // The number of arguments picks the form: "advancedCodecsSubtitle" with 3 and 8
            // becomes Tr.composed.advancedCodecsSubtitle(a, b), "importedCount" with 7 becomes
            // Tr.composed.importedCount(a), and "call" becomes Tr.call.
            const QString expression =
                use.b.isValid()   ? QStringLiteral("Tr.composed.%1(a, b)").arg(name)
                : use.a.isValid() ? QStringLiteral("Tr.composed.%1(a)").arg(name)
                                  : QStringLiteral("Tr.%1").arg(name);
            for (AppLang lang : l10n::languages) {
                // The text as C++ gets it by name. It is checked on its own first and then serves
                // as the expected value for what QML gets.
                const std::optional<QString> text = l10n::textByName(lang, name, use.a, use.b);
                QVERIFY2(text.has_value(), use.name);
                QVERIFY2(!text->trimmed().isEmpty(), use.name);
                QVERIFY2(placeholders(*text).isEmpty(), use.name);
                // The argument has to appear in the text, as "7" does for importedCount.
                // srtpDescription is the exception: its argument chooses a sentence and is not
                // printed.
                if (use.a.isValid() && qstrcmp(use.name, "srtpDescription") != 0)
                    QVERIFY2(text->contains(use.a.toString()), use.name);
                // textByName() is handed the language, but the script asks the controller, which
                // answers in its current one. Without this the two could not be compared.
                controller.set(lang);
                const QJSValue asked = js.evaluate(expression);
                // An unknown property gives undefined and a failed call gives an error object.
                // Neither is a string, so both fail here with the expression in the message.
                QVERIFY2(asked.isString(), qPrintable(expression + u' ' + asked.toString()));
                QCOMPARE(asked.toString(), *text);
            }
        }
        // An unknown name gives no value rather than an empty text or the name itself, so callers
        // can tell it from a real text.
        QCOMPARE(l10n::textByName(AppLang::en, u"noSuchKey"), std::nullopt);
        QVERIFY(js.evaluate(QStringLiteral("Tr.noSuchKey")).isUndefined());
    }

    // Rows whose wording matters exactly, among them words that one language
    // shares between two keys and texts that other text follows.
    void exactTexts_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tr");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("de");
        QTest::newRow("hangup") << "hangup"
                                << "Kapat"
                                << "Hang up"
                                << "Auflegen";
        // Shares "Kapat" with hangup in Turkish, while English and German use two words. The keys
        // must stay apart even though one language cannot tell them apart.
        QTest::newRow("close") << "close"
                               << "Kapat"
                               << "Close"
                               << "Schließen";
        QTest::newRow("save") << "save"
                              << "Kaydet"
                              << "Save"
                              << "Speichern";
        // Turkish has "Kaydet" for both save and record; merging the two keys would break the
        // English and German texts.
        QTest::newRow("record") << "record"
                                << "Kaydet"
                                << "Record"
                                << "Aufnahme";
        QTest::newRow("recording") << "recording"
                                   << "Kaydediliyor"
                                   << "Recording"
                                   << "Aufnahme läuft";
        // Shares "Recording" with the recording key in English and "Aufnahme" with the record key
        // in German, so each language overlaps with a different neighbour.
        QTest::newRow("recordSection") << "recordSection"
                                       << "Kayıt"
                                       << "Recording"
                                       << "Aufnahme";
        // The ellipsis is part of the English and German texts, while the Turkish one has none.
        QTest::newRow("connecting") << "connecting"
                                    << "Bağlanıyor"
                                    << "Connecting…"
                                    << "Verbinde…";
        QTest::newRow("lineBadgeActive") << "lineBadgeActive"
                                         << "AKTİF"
                                         << "ACTIVE"
                                         << "AKTIV";
        // The capitals are in the table itself. Upper-casing "giden" without the Turkish locale
        // would give "GIDEN" and lose the dot on the İ.
        QTest::newRow("lineBadgeOutgoing") << "lineBadgeOutgoing"
                                           << "GİDEN"
                                           << "OUT"
                                           << "AUSGANG";
        QTest::newRow("restoreDefault") << "restoreDefault"
                                        << "Varsayılana dön"
                                        << "Restore default"
                                        << "Standard";
        QTest::newRow("example") << "example"
                                 << "örnek"
                                 << "e.g."
                                 << "z. B.";
        // The space at the end is part of each text, because something is appended directly after
        // it. Trimming it would join the two.
        QTest::newRow("yesterdayAt") << "yesterdayAt"
                                     << "Dün "
                                     << "Yesterday "
                                     << "Gestern ";
        QTest::newRow("codecs") << "codecs"
                                << "Kodekler"
                                << "Codecs"
                                << "Codecs";
        // The asterisk belongs to the text in all three languages.
        QTest::newRow("nameFieldRequired") << "nameFieldRequired"
                                           << "İsim *"
                                           << "Name *"
                                           << "Name *";
        QTest::newRow("calling") << "calling"
                                 << "Aranıyor…"
                                 << "Calling…"
                                 << "Anruf…";
        QTest::newRow("cancel") << "cancel"
                                << "Vazgeç"
                                << "Cancel"
                                << "Abbrechen";
        QTest::newRow("cannotSwitchDuringCall")
            << "cannotSwitchDuringCall"
            << "Görüşme sürerken hat değiştirilemez"
            << "You cannot switch lines during a call"
            << "Leitung kann während eines Anrufs nicht gewechselt werden";
        QTest::newRow("alwaysOnTopInfo") << "alwaysOnTopInfo"
                                         << "Torvi penceresi diğer pencerelerin üzerinde kalır"
                                         << "Torvi window stays above other windows"
                                         << "Torvi-Fenster bleibt über anderen Fenstern";
        QTest::newRow("funnelBody")
            << "funnelBody"
            << "Merindo ile tarayıcı üzerinden, sıfır kurulumla bulut çağrı merkezi: dialer, "
               "kampanya, raporlama ve KVKK dostu AI."
            << "Merindo: a zero-install, browser-based cloud call center — dialer, campaigns, "
               "reporting and privacy-friendly AI."
            << "Merindo: ein browserbasiertes Cloud-Callcenter ohne Installation — Dialer, "
               "Kampagnen, Berichte und datenschutzfreundliche KI.";
    }
    void exactTexts() {
        QFETCH(QString, key);
        QFETCH(QString, tr);
        QFETCH(QString, en);
        QFETCH(QString, de);
        // The name is looked up first and the result checked, because dereferencing an empty
        // optional below would be undefined.
        const std::optional<TextKey> k = l10n::keyByName(key);
        QVERIFY(k);
        QCOMPARE(T(AppLang::tr, *k), tr);
        QCOMPARE(T(AppLang::en, *k), en);
        QCOMPARE(T(AppLang::de, *k), de);
    }

    // The texts of the service, the tray and the notifications were Turkish
    // in every language: each now has an English and a German wording of its
    // own, with the arguments of the Turkish text.
    void serviceTextsHaveTheirOwnWording_data() {
        QTest::addColumn<QString>("key");
// The list macro applies this to each of its rows. Only the key is used, turned into a string for
// the row's tag and its cell, so a text added to the list is tested without a change here. The
// wordings are dropped and read back through T() in the test.
#define TORVI_SERVICE_ROW(key, tr, en, de) QTest::newRow(#key) << QStringLiteral(#key);
        TORVI_SERVICE_TEXTS(TORVI_SERVICE_ROW)
#undef TORVI_SERVICE_ROW
    }

    void serviceTextsHaveTheirOwnWording() {
        QFETCH(QString, key);
        const std::optional<TextKey> k = l10n::keyByName(key);
        QVERIFY(k);
        const QString turkish = T(AppLang::tr, *k);
        const QString english = T(AppLang::en, *k);
        const QString german = T(AppLang::de, *k);
        QVERIFY(!turkish.trimmed().isEmpty());
        QVERIFY(!english.trimmed().isEmpty());
        QVERIFY(!german.trimmed().isEmpty());
        // The three wordings have to differ pairwise. This catches a text copied over
        // untranslated, but it also means that a word two languages happen to share cannot pass.
        QVERIFY2(english != turkish, qPrintable(english));
        QVERIFY2(german != turkish, qPrintable(german));
        QVERIFY2(german != english, qPrintable(german));
        QCOMPARE(placeholders(english), placeholders(turkish));
        QCOMPARE(placeholders(german), placeholders(turkish));
    }

    void composedTexts_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<QString>("expected");
        QTest::newRow("seconds de")
            << AppLang::de << "seconds" << QVariant(10) << QVariant() << "10 Sekunden";
        // A number this large shows that digits are printed plainly: formatting by locale would
        // give "1.234.567" in Turkish.
        QTest::newRow("seconds tr, no digit grouping")
            << AppLang::tr << "seconds" << QVariant(1234567) << QVariant() << "1234567 saniye";
        QTest::newRow("codecs subtitle en")
            << AppLang::en << "advancedCodecsSubtitle" << QVariant(3) << QVariant(8)
            << "3/8 codecs enabled · tap to reorder";
        // Zero is an ordinary count and is printed as such: "0/12", with no wording of its own.
        QTest::newRow("codecs subtitle tr")
            << AppLang::tr << "advancedCodecsSubtitle" << QVariant(0) << QVariant(12)
            << "0/12 kodek aktif · sıralamak için dokun";
        QTest::newRow("imported de") << AppLang::de << "importedCount" << QVariant(5) << QVariant()
                                     << "5 Kontakte importiert";
        QTest::newRow("delete body tr")
            << AppLang::tr << "deleteAccountBody" << QVariant("Ofis 1002") << QVariant()
            << "Ofis 1002 hesabı kaldırılacak. Çağrı kayıtlarınız ve diğer ayarlarınız "
               "etkilenmez.";
        // The inserted title itself contains "%1". It has to come out unchanged, so filling in the
        // arguments must not look for markers in a value already inserted.
        QTest::newRow("delete body keeps a percent sign in the title")
            << AppLang::en << "deleteAccountBody" << QVariant("100%1 line") << QVariant()
            << "100%1 line will be removed. Your call history and other settings are not "
               "affected.";
        QTest::newRow("on hold de")
            << AppLang::de << "onHoldFor" << QVariant("01:05") << QVariant() << "Gehalten · 01:05";
        QTest::newRow("conference tr") << AppLang::tr << "inConferenceFor" << QVariant("12:00")
                                       << QVariant() << "Konferansta · 12:00";
        QTest::newRow("version tr")
            << AppLang::tr << "versionLabel" << QVariant("0.1.0") << QVariant() << "Sürüm 0.1.0";
        QTest::newRow("link de") << AppLang::de << "linkOpenFailed"
                                 << QVariant("https://example.invalid/x") << QVariant()
                                 << "Link konnte nicht geöffnet werden: https://example.invalid/x";
        // The argument selects one of three sentences and does not appear in it: 0 for no
        // encryption, 1 for encryption if the other side can, 2 for a call that fails without it.
        // The three rows cover one value each, in different languages.
        QTest::newRow("srtp disabled tr")
            << AppLang::tr << "srtpDescription" << QVariant(0) << QVariant() << "Ses şifrelenmez";
        QTest::newRow("srtp optional en")
            << AppLang::en << "srtpDescription" << QVariant(1) << QVariant()
            << "Encrypted if the other party supports it";
        QTest::newRow("srtp mandatory de")
            << AppLang::de << "srtpDescription" << QVariant(2) << QVariant()
            << "Anruf schlägt fehl, wenn keine Verschlüsselung möglich ist";
    }
    void composedTexts() {
        QFETCH(AppLang, lang);
        QFETCH(QString, key);
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(QString, expected);
        // Comparing optionals makes an unknown key fail as a plain mismatch, with no separate
        // check.
        QCOMPARE(l10n::textByName(lang, key, a, b), std::optional<QString>(expected));
    }

    // The C++ functions that screen logic calls give the same texts.
    void composedFunctions() {
        // The typed functions are held to literal wordings, not to textByName(), so a mistake
        // common to both ways would still show.
        QCOMPARE(l10n::seconds(AppLang::de, 10), QStringLiteral("10 Sekunden"));
        QCOMPARE(l10n::advancedCodecsSubtitle(AppLang::en, 3, 8),
                 QStringLiteral("3/8 codecs enabled · tap to reorder"));
        QCOMPARE(l10n::srtpDescription(AppLang::en, 2),
                 QStringLiteral("Call fails if encryption is not possible"));
        QCOMPARE(l10n::linkOpenFailed(AppLang::tr, QStringLiteral("https://a.invalid")),
                 QStringLiteral("Bağlantı açılamadı: https://a.invalid"));
    }

    // Selection goes by index: 2 and above German, 1 English, else Turkish,
    // and a language nobody chose is Turkish.
    void languageByIndex() {
        // A value-initialised AppLang is 0, which is Turkish. Below it -1 also falls to Turkish,
        // while 7 falls to German, so T() gives a text for these out-of-range values instead of
        // failing.
        QCOMPARE(T(AppLang{}, TextKey::call), QStringLiteral("Ara"));
        QCOMPARE(T(AppLang(-1), TextKey::call), QStringLiteral("Ara"));
        QCOMPARE(T(AppLang(1), TextKey::call), QStringLiteral("Call"));
        QCOMPARE(T(AppLang(7), TextKey::call), QStringLiteral("Anrufen"));
        QCOMPARE(l10n::storedName(AppLang::de), QStringLiteral("de"));
        QCOMPARE(l10n::label(AppLang::tr), QStringLiteral("Türkçe"));
        QCOMPARE(l10n::locale(AppLang::de).language(), QLocale::German);
        // load() is not called here, so this is the language the controller has before anything
        // has been read.
        LocaleController fresh;
        QCOMPARE(fresh.lang(), AppLang::tr);
    }

    // load(): the stored language decides; on the first run the installer's
    // marker does, once; anything unrecognised is Turkish.
    void load_data() {
        QTest::addColumn<QVariant>("stored");  // text, or invalid for none
        QTest::addColumn<QVariant>("marker");  // file content, or invalid for none
        QTest::addColumn<bool>("markerIsDir"); // a marker that cannot be read
        QTest::addColumn<AppLang>("expected");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<bool>("markerRemains");

        // An invalid QVariant, which load() below takes as "do not create this" for both the
        // stored language and the marker.
        const QVariant none;
        QTest::newRow("first run, no marker")
            << none << none << false << AppLang::tr << "tr" << false;
        // Space around the marker's content is ignored, so a file written with a line break still
        // counts. The marker is gone afterwards and the choice is in the store.
        QTest::newRow("first run, marker en with line break")
            << none << QVariant("en\n") << false << AppLang::en << "en" << false;
        QTest::newRow("first run, marker de padded")
            << none << QVariant("  de \r\n") << false << AppLang::de << "de" << false;
        // The comparison is case-sensitive: "EN" is not "en", so Turkish is taken and stored, and
        // the marker is still used up.
        QTest::newRow("first run, marker EN")
            << none << QVariant("EN") << false << AppLang::tr << "tr" << false;
        QTest::newRow("first run, marker fr")
            << none << QVariant("fr") << false << AppLang::tr << "tr" << false;
        // A folder at the marker's path exists but cannot be read as a file. The result is
        // Turkish, and the folder stays.
        QTest::newRow("first run, unreadable marker")
            << none << none << true << AppLang::tr << "tr" << true;
        // Once a language is stored the marker is neither followed nor removed.
        QTest::newRow("later run ignores marker")
            << QVariant("en") << QVariant("de") << false << AppLang::en << "en" << true;
        QTest::newRow("stored de")
            << QVariant("de") << none << false << AppLang::de << "de" << false;
        // An unrecognised stored value is read as Turkish but not replaced by "tr", unlike an
        // unrecognised marker on the first run, after which "tr" is stored.
        QTest::newRow("stored EN is Turkish, kept as it is")
            << QVariant("EN") << none << false << AppLang::tr << "EN" << false;
        QTest::newRow("stored empty is Turkish, kept as it is")
            << QVariant("") << QVariant("de") << false << AppLang::tr << "" << true;
    }
    void load() {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, marker);
        QFETCH(bool, markerIsDir);
        QFETCH(AppLang, expected);
        QFETCH(QString, storedAfter);
        QFETCH(bool, markerRemains);

        ThrowawayHome home;
        // Writes only when the row has a value. A missing entry is what makes this a first run.
        if (stored.isValid())
            Preferences().setText("appLanguage", stored.toString());
        const QString markerPath = LocaleController::markerPath();
        // Checked before anything is written, because the test creates a file at this path and
        // load() may remove it. Outside the throwaway home that would touch the user's own files.
        QVERIFY(markerPath.startsWith(home.path()));
        if (marker.isValid())
            writeFile(markerPath, marker.toString().toUtf8());
        if (markerIsDir)
            QVERIFY(QDir().mkpath(markerPath));

        LocaleController controller;
        // Has to be attached before load(), or the signal would be missed.
        QSignalSpy changed(&controller, &LocaleController::changed);
        controller.load();
        QCOMPARE(controller.lang(), expected);
        // Exactly one signal in each case, even where the result is Turkish and so equals what a
        // new controller already has.
        QCOMPARE(changed.count(), 1);
        // Reads through a new Preferences object, so what is compared comes from the store and not
        // from the controller's own state.
        QCOMPARE(Preferences().text("appLanguage"), std::optional<QString>(storedAfter));
        QCOMPARE(QFileInfo::exists(markerPath), markerRemains);
        // A marker that stays must also keep its content byte for byte. The row with a folder has
        // no content to compare and is skipped by the second condition.
        if (markerRemains && marker.isValid()) {
            QFile f(markerPath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), marker.toString().toUtf8());
        }
    }

    // set(): notifies while the old value is still stored, then stores; the
    // current language again changes nothing at all.
    void setNotifiesThenStores() {
        ThrowawayHome home;
        LocaleController controller;
        // On this first run load() stores "tr". That gives the store a known old value, which the
        // handler below is expected to still find.
        controller.load();
        QCOMPARE(controller.lang(), AppLang::tr);

        std::optional<QString> storedWhenNotified;
        AppLang langWhenNotified = AppLang::tr;
        int notifications = 0;
        // The handler runs directly inside set(), so it sees the moment between the two steps: the
        // controller already answers "en" while the store still holds "tr". If set() stored first,
        // it would read "en" from both.
        connect(&controller, &LocaleController::changed, this, [&] {
            ++notifications;
            langWhenNotified = controller.lang();
            storedWhenNotified = Preferences().text("appLanguage");
        });
        controller.set(AppLang::en);
        QCOMPARE(notifications, 1);
        QCOMPARE(langWhenNotified, AppLang::en);
        QCOMPARE(storedWhenNotified, std::optional<QString>("tr"));
        QCOMPARE(Preferences().text("appLanguage"), std::optional<QString>("en"));

        // Something else writes the store; setting the current language must
        // neither write nor notify.
        Preferences().setText("appLanguage", "de");
        // The store now says "de" and the controller "en". Calling set() with "en" compares
        // against the controller's own language, so the "de" written from outside stays.
        controller.set(AppLang::en);
        QCOMPARE(notifications, 1);
        QCOMPARE(Preferences().text("appLanguage"), std::optional<QString>("de"));
        QCOMPARE(controller.lang(), AppLang::en);

        // An index out of range from QML is no language.
        controller.setLanguageIndex(3);
        QCOMPARE(notifications, 1);
        controller.setLanguageIndex(2);
        QCOMPARE(controller.lang(), AppLang::de);
        QCOMPARE(notifications, 2);
        QVERIFY(QFile::exists(storeFile(home)));
    }
};

// Runs with a QCoreApplication, so the tests need no display. QJSEngine and the meta-object calls
// work without a GUI.
QTEST_GUILESS_MAIN(TestL10n)
#include "tst_l10n.moc"
