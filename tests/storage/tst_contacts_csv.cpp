// Reading and writing phone-book CSV files: one line, whole files in either
// encoding, and our own export read back.
#include "contacts_csv.h"
#include "test_support.h"

#include <QTest>

// CSV is checked at three levels: one line split into fields, raw file bytes decoded and turned
// into contacts, and an export fed back through the same reader. The tests share no state.
// Contacts are compared as name|number|note strings in file order, so a lost, merged or reordered
// record shows up as a plain text difference.
class TestContactsCsv : public QObject {
    Q_OBJECT

private slots:
    void parseCsvLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "Ali,0532,not" << QStringList{"Ali", "0532", "not"};
        QTest::newRow("quoted comma") << "\"Veli, Ali\",1," << QStringList{"Veli, Ali", "1", ""};
        QTest::newRow("doubled quote") << "\"a \"\"b\"\"\",2" << QStringList{"a \"b\"", "2"};
        // A quote inside a field switches quoting on or off and is dropped itself: x"y,z"w keeps
        // its comma and gives xy,zw.
        QTest::newRow("quote mid field") << "x\"y,z\"w,3" << QStringList{"xy,zw", "3"};
        QTest::newRow("unclosed quote") << "\"open,1" << QStringList{"open,1"};
        // An empty line is one empty field, not an empty list.
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("blanks kept") << " a , b " << QStringList{" a ", " b "};
        QTest::newRow("semicolons") << "a;b;c" << QStringList{"a;b;c"};
    }

    void parseCsvLine() {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        // The leading :: is needed, because this method has the same name and hides the free
        // function.
        QCOMPARE(::parseCsvLine(line), fields);
    }

    void contactsFromFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("contacts");
        // The header gives no contact. The second line of the note looks like a record of its own,
        // but the open quote keeps it in Ömer's note.
        QTest::newRow("note over two lines")
            << QByteArray("isim,numara,not\nÖmer,0312,\"ilk\n2,0532 111\"\nAyşe,0532,\n")
            << QStringList{"Ömer|0312|ilk\n2,0532 111", "Ayşe|0532|"};
        QTest::newRow("CR LF inside quotes kept, CR LF between records")
            << QByteArray("isim,numara,not\r\nA,1,\"x\r\ny\"\r\nB,2,z\r\n")
            << QStringList{"A|1|x\r\ny", "B|2|z"};
        QTest::newRow("doubled quotes and a quoted comma across lines")
            << QByteArray("\"Veli, \"\"Ali\"\"\",3,\"a,\n\"\"b\"\"\"\n")
            << QStringList{"Veli, \"Ali\"|3|a,\n\"b\""};
        // A quote that never closes ends with its own line instead of swallowing the rest of the
        // file, so C is still read as a contact.
        QTest::newRow("unclosed quote at the end of the file")
            << QByteArray("A,1,x\nB,2,\"open\nC,3") << QStringList{"A|1|x", "B|2|open", "C|3|"};
        QTest::newRow("unclosed quote at the very end")
            << QByteArray("A,1,\"open") << QStringList{"A|1|open"};
        // Records with only two fields are accepted and get an empty note.
        QTest::newRow("no final line end") << QByteArray("A,1\nB,2") << QStringList{"A|1|", "B|2|"};
        QTest::newRow("empty lines skipped") << QByteArray("\n\nA,1\n\n") << QStringList{"A|1|"};
        QTest::newRow("UTF-8 with byte-order mark and header")
            << QByteArray("\xEF\xBB\xBFisim,numara,not\nAyşe Yılmaz,0532,Ofis\n")
            << QStringList{"Ayşe Yılmaz|0532|Ofis"};
        // The literal is split after \xFE because a hex escape takes every hex digit that follows,
        // and the next letter, e, is one.
        QTest::newRow("Windows-1254 with ş ı ğ İ")
            << QByteArray("isim,numara,not\nAy\xFE"
                          "e Y\xFDlmaz,0532,Do\xF0um g\xFCn\xFC\n\xDDsmail,0533,\n")
            << QStringList{"Ayşe Yılmaz|0532|Doğum günü", "İsmail|0533|"};
        // 0xC7 is Ç in Windows-1254 but also opens a two-byte UTF-8 sequence, which the end of the
        // input cuts short. It must still come out as a letter.
        QTest::newRow("Windows-1254 ending in a UTF-8 lead byte")
            << QByteArray("G\xFCl,1,\xC7") << QStringList{"Gül|1|Ç"};
        // 0x81 has no character in Windows-1254 and is passed on as U+0081 rather than replaced.
        QTest::newRow("Windows-1254 euro and an undefined byte")
            << QByteArray("A,1,\x80\x81") << QStringList{"A|1|€\u0081"};
    }

    void contactsFromFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, contacts);
        const QString text = csvTextFromBytes(bytes);
        // A replacement character would mean that bytes were decoded in the wrong encoding and
        // their content lost.
        QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
        QCOMPARE(contactRows(contactsFromCsv(text)), contacts);
    }

    void ownExportReadsBackExactly() {
        // The fields hold what an export has to quote or double: commas, quotes, LF, CR LF and a
        // lone CR. One note has a line that starts like a phone number.
        const QList<Contact> book = {
            {std::nullopt, "Veli, Ali", "0532 111 22 33", ""},
            {std::nullopt, "Zehra \"Hanım\"", "+90 212", "dedi ki \"ara\", sonra"},
            {std::nullopt, "Ömer", "0312", "ilk\n0533 444\nüçüncü"},
            {std::nullopt, "Çağrı", "0212", "satır\r\nsonu ve\rCR"},
            {std::nullopt, "İğdır Şişli", "1", "ğüşıöç İĞÜŞÖÇ"},
        };
        const QString csv = contactsToCsv(book);
        // This first comparison stays in text, so if only the next one fails, the cause lies in
        // the encoding step.
        QCOMPARE(contactRows(contactsFromCsv(csv)), contactRows(book));
        // Through the bytes of the file, as the import reads it.
        QCOMPARE(contactRows(contactsFromCsv(csvTextFromBytes(csv.toUtf8()))), contactRows(book));
    }
};

QTEST_GUILESS_MAIN(TestContactsCsv)
#include "tst_contacts_csv.moc"
