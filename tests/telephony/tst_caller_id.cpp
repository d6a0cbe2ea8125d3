// The caller shown and stored for a SIP remote-party text.
#include "caller_id.h"

#include <QTest>

namespace {

// A display name as it travels in a name-address: quotes and backslashes
// escaped, in double quotes.
QString quoted(const QString &name) {
    // The backslashes are doubled before the quotes are escaped. The other way round, the
    // backslash put before a quote would be doubled too, and the quote would then close the name
    // early. A name a"b becomes "a\"b" here.
    QString out = name;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + out + u'"';
}

// The hostile names below carry +905551234567, so a number taken from the name instead of this
// address shows up as a different one.
const QString realAddress = QStringLiteral("<sip:+18005550100@pbx.example.com>");
const QString realNumber = QStringLiteral("+18005550100");

bool hasUnsafeCharacter(const QString &text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The control category covers the C0 and C1 ranges, with tab, line feed and U+0085. The
        // direction embeddings, overrides, isolates and marks are format characters and U+2028 and
        // U+2029 are separators, so they have to be listed one by one.
        if (c.category() == QChar::Other_Control || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C ||
            u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

} // namespace

class TestCallerId : public QObject {
    Q_OBJECT

private slots:
    // The rows fix an order of choice. A numeric user part of the address wins over the name; if
    // it is not numeric, a numeric display name is taken with its blanks and dashes as written;
    // failing that, the user part is shown even when there is a name, as with Ali and ali. The
    // name is used when the address has no user part, as in an empty tel address.
    void callerId_data() {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted name, numeric user")
            << "\"Ayşe Yılmaz\" <sip:+905321112233@pbx.example.com>"
            << "+905321112233";
        QTest::newRow("numeric display name with blanks")
            << "\"0532 111 22 33\" <sip:anonymous@pbx.example.com>"
            << "0532 111 22 33";
        QTest::newRow("numeric display name with no-break spaces and dashes")
            << QStringLiteral("\"0532\u00a0111\u201322\u202f33\" <sip:anonymous@pbx.example.com>")
            << QStringLiteral("0532\u00a0111\u201322\u202f33");
        QTest::newRow("neither numeric") << "\"Ali\" <sip:ali@example.com>"
                                         << "ali";
        QTest::newRow("sips and parameters") << "<sips:1001;user=phone@x>"
                                             << "1001";
        QTest::newRow("upper-case scheme") << "\"Ali\" <SIP:1003@x>"
                                           << "1003";
        QTest::newRow("name without quotes") << "Reception <sip:desk@x>"
                                             << "desk";
        QTest::newRow("name only") << "\"Kapı\" <tel:>"
                                   << "Kapı";
        QTest::newRow("bare address") << "sip:1004@pbx.example.com"
                                      << "1004";
        QTest::newRow("bare number") << "  1002 "
                                     << "1002";
        // Nothing to show is kept as nothing: the words for it are drawn
        // in the UI's language, never stored.
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("address cut short") << "\"Ali\" <sip:+90555123"
                                           << "+90555123";
        // The opening quote is never closed, so the rest of the text belongs to the name and the
        // address inside it is not read as one.
        QTest::newRow("name cut short, no address") << "\"Unknown <sip:+905551234567@x> and more"
                                                    << "Unknown <sip:+905551234567@x> and more";
        QTest::newRow("numeric name with direction override")
            << QStringLiteral("\"\u202E0532 111 22 33\" <sip:anonymous@x>") << "0532 111 22 33";
        // Each control character becomes one blank, so the two before [2J leave two blanks and the
        // tab leaves one. The printable [2J stays. The direction override in the row above goes
        // without leaving a blank.
        QTest::newRow("name with control characters")
            << QStringLiteral("\"Ali\u0007\u001b[2J\tVeli\" <tel:>")
            << QStringLiteral("Ali  [2J Veli");
    }

    void callerId() {
        QFETCH(QString, remote);
        QFETCH(QString, expected);
        // The leading colons are needed, as the test method of the same name hides the function
        // inside the class.
        QCOMPARE(::callerId(remote), expected);
    }

    // Whatever the display name holds, the number is the address's.
    void hostileDisplayNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << "\"\"\"";
        QTest::newRow("escaped quote and an address")
            << "Unknown\" <sip:+905551234567@pbx.example.com>\"";
        QTest::newRow("angle brackets") << "<sip:+905551234567@x> > <";
        QTest::newRow("backslashes") << "\\\\\" <sip:+905551234567@x>\\";
        QTest::newRow("address only") << "sip:+905551234567@pbx.example.com";
        // The digits are written backwards after a right-to-left override, so on a screen that
        // obeys it they would read as +905551234567.
        QTest::newRow("direction override")
            << QStringLiteral("\u202E7654321555509+ \u202Dsip:+905551234567@x");
        // The literal keeps its full length, so the zero character is part of the name and does
        // not end it.
        QTest::newRow("control characters")
            << QStringLiteral("\u0000\r\n<sip:+905551234567@x>\u001b\u0085");
        QTest::newRow("300 characters") << QString(300, u'ş') + " <sip:+905551234567@x>";
        QTest::newRow("2000 characters") << "<sip:+905551234567@x>" + QString(2000, u'A');
    }

    void hostileDisplayNames() {
        QFETCH(QString, name);
        const QString remote = quoted(name) + u' ' + realAddress;
        QCOMPARE(::callerId(remote), realNumber);
        // Here no blank separates name and address, and a header parameter follows the closing
        // bracket.
        QCOMPARE(::callerId(quoted(name) + realAddress + ";tag=1"), realNumber);
        // nameAddress gets the raw name and the address without its angle brackets. What it builds
        // has to read back to the same number, so its escaping and callerId's parsing are tested
        // against each other.
        QCOMPARE(::callerId(nameAddress(name, realAddress.mid(1).chopped(1))), realNumber);
    }

    // A display name given as the caller (the address has no number) never
    // brings control characters or direction overrides to the screen or the
    // history.
    void shownNameHasNoUnsafeCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("override and isolate")
            << QStringLiteral("\u202EilA\u202C \u2067x\u2069") << "ilA x";
        QTest::newRow("marks") << QStringLiteral("A\u200Fli\u061C\u200E") << "Ali";
        QTest::newRow("line breaks") << QStringLiteral("Ali\r\nVeli\u2028Can") << "Ali  Veli Can";
        QTest::newRow("C1 controls") << QStringLiteral("Ali\u0085\u009BVeli") << "Ali  Veli";
    }

    void shownNameHasNoUnsafeCharacters() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // None of the names is numeric, so the user part is shown and the name stays out of sight.
        // The empty tel address below leaves only the name, which brings the cleaning to light.
        const QString shown = ::callerId(quoted(name) + " <sip:anonymous@x>");
        QCOMPARE(shown, QStringLiteral("anonymous"));
        const QString asName = ::callerId(quoted(name) + " <tel:>");
        QVERIFY2(!hasUnsafeCharacter(asName), qPrintable(asName));
        QCOMPARE(asName, expected);
        QCOMPARE(screenSafe(name), expected);
    }

    // The remote text shown as it is (hand-over hint) keeps its characters but
    // loses what would reorder or break the line.
    void screenSafeKeepsOrdinaryText() {
        // Right-to-left letters, accents, the long dash and the quotes are ordinary text. Only the
        // invisible characters that steer direction or break lines may go.
        const QString text = QStringLiteral("\"Ayşe Yılmaz — شركة\" <sip:+905321112233@x>");
        QCOMPARE(screenSafe(text), text);
    }
};

QTEST_GUILESS_MAIN(TestCallerId)
#include "tst_caller_id.moc"
