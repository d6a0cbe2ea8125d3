// The caller shown and stored for a SIP remote-party text.
#include "caller_id.h"

#include <QTest>

class TestCallerId : public QObject {
    Q_OBJECT

private slots:
    // Rows run from the first choice to the last: a numeric user part, a numeric display name, a
    // user part in letters, the display name when the user part is empty, and finally a fixed
    // word.
    void callerId_data() {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted name, numeric user")
            << "\"Ayşe Yılmaz\" <sip:+905321112233@pbx.example.com>"
            << "+905321112233";
        QTest::newRow("numeric display name with blanks")
            << "\"0532 111 22 33\" <sip:anonymous@pbx.example.com>"
            << "0532 111 22 33";
        // The no-break spaces (U+00A0, U+202F) and the en dash (U+2013) still count as part of a
        // number, and come back unchanged rather than turned into plain blanks.
        QTest::newRow("numeric display name with no-break spaces and dashes")
            << QStringLiteral("\"0532\u00a0111\u201322\u202f33\" <sip:anonymous@pbx.example.com>")
            << QStringLiteral("0532\u00a0111\u201322\u202f33");
        QTest::newRow("neither numeric") << "\"Ali\" <sip:ali@example.com>"
                                         << "ali";
        QTest::newRow("sips and parameters") << "<sips:1001;user=phone@x>"
                                             << "1001";
        QTest::newRow("name without quotes") << "Reception <sip:desk@x>"
                                             << "desk";
        QTest::newRow("name only") << "\"Kapı\" <tel:>"
                                   << "Kapı";
        QTest::newRow("bare number") << "  1002 "
                                     << "1002";
        QTest::newRow("blank") << "   "
                               << "Bilinmeyen";
    }

    void callerId() {
        QFETCH(QString, remote);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot has the same name and hides the free
        // function.
        QCOMPARE(::callerId(remote), expected);
    }
};

QTEST_GUILESS_MAIN(TestCallerId)
#include "tst_caller_id.moc"
