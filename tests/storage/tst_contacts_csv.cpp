// Reading one line of a phone-book CSV file.
#include "contacts_csv.h"

#include <QTest>

class TestContactsCsv : public QObject {
    Q_OBJECT

private slots:
    void parseCsvLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "Ali,0532,not" << QStringList{"Ali", "0532", "not"};
        QTest::newRow("quoted comma") << "\"Veli, Ali\",1," << QStringList{"Veli, Ali", "1", ""};
        QTest::newRow("doubled quote") << "\"a \"\"b\"\"\",2" << QStringList{"a \"b\"", "2"};
        QTest::newRow("quote mid field") << "x\"y,z\"w,3" << QStringList{"xy,zw", "3"};
        QTest::newRow("unclosed quote") << "\"open,1" << QStringList{"open,1"};
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("blanks kept") << " a , b " << QStringList{" a ", " b "};
        QTest::newRow("semicolons") << "a;b;c" << QStringList{"a;b;c"};
    }

    void parseCsvLine() {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(::parseCsvLine(line), fields);
    }
};

QTEST_GUILESS_MAIN(TestContactsCsv)
#include "tst_contacts_csv.moc"
