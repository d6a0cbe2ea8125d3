// Reading and writing phone-book CSV files: one line, whole files in either
// encoding, and our own export read back.
#include "contacts_csv.h"
#include "test_support.h"

#include <QTest>

// Tests the way from the bytes of a CSV file to contacts, and back. csvTextFromBytes decodes the
// bytes, contactsFromCsv cuts the text into records, skips a header and refuses bad entries, and
// contactsToCsv writes the text that must read back the same. parseCsvLine is tested by itself on
// single lines. Contacts are compared as rows of the form name|number|note, so the expected lists
// show all three fields.
class TestContactsCsv : public QObject {
    Q_OBJECT

private slots:
    void parseCsvLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "Ali,0532,not" << QStringList{"Ali", "0532", "not"};
        QTest::newRow("quoted comma") << "\"Veli, Ali\",1," << QStringList{"Veli, Ali", "1", ""};
        QTest::newRow("doubled quote") << "\"a \"\"b\"\"\",2" << QStringList{"a \"b\"", "2"};
        // A quote inside a field switches quoting on without ending up in the text: in x"y,z"w the
        // comma stands between the quotes, so the field is xy,zw.
        QTest::newRow("quote mid field") << "x\"y,z\"w,3" << QStringList{"xy,zw", "3"};
        QTest::newRow("unclosed quote") << "\"open,1" << QStringList{"open,1"};
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("blanks kept") << " a , b " << QStringList{" a ", " b "};
        QTest::newRow("semicolons") << "a;b;c" << QStringList{"a;b;c"};
    }

    void parseCsvLine() {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        // The :: is needed because the test slot has the same name and would hide the free
        // function.
        QCOMPARE(::parseCsvLine(line), fields);
    }

    void contactsFromFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("contacts");
        QTest::newRow("note over two lines")
            << QByteArray("isim,numara,not\nÖmer,0312,\"ilk\n2,0532 111\"\nAyşe,0532,\n")
            << QStringList{"Ömer|0312|ilk\n2,0532 111", "Ayşe|0532|"};
        QTest::newRow("CR LF inside quotes kept, CR LF between records")
            << QByteArray("isim,numara,not\r\nA,1,\"x\r\ny\"\r\nB,2,z\r\n")
            << QStringList{"A|1|x\r\ny", "B|2|z"};
        QTest::newRow("doubled quotes and a quoted comma across lines")
            << QByteArray("\"Veli, \"\"Ali\"\"\",3,\"a,\n\"\"b\"\"\"\n")
            << QStringList{"Veli, \"Ali\"|3|a,\n\"b\""};
        // An opening quote with no partner in the rest of the file does not swallow the records
        // after it: its field ends with its own line, and C,3 is still read.
        QTest::newRow("unclosed quote at the end of the file")
            << QByteArray("A,1,x\nB,2,\"open\nC,3") << QStringList{"A|1|x", "B|2|open", "C|3|"};
        QTest::newRow("unclosed quote at the very end")
            << QByteArray("A,1,\"open") << QStringList{"A|1|open"};
        QTest::newRow("no final line end") << QByteArray("A,1\nB,2") << QStringList{"A|1|", "B|2|"};
        QTest::newRow("empty lines skipped") << QByteArray("\n\nA,1\n\n") << QStringList{"A|1|"};
        QTest::newRow("UTF-8 with byte-order mark and header")
            << QByteArray("\xEF\xBB\xBFisim,numara,not\nAyşe Yılmaz,0532,Ofis\n")
            << QStringList{"Ayşe Yılmaz|0532|Ofis"};
        // In Windows-1254 0xFE is ş, 0xFD ı, 0xF0 ğ and 0xDD İ. The literal is split after \xFE
        // because the e that follows would otherwise be read as a further hex digit.
        QTest::newRow("Windows-1254 with ş ı ğ İ")
            << QByteArray("isim,numara,not\nAy\xFE"
                          "e Y\xFDlmaz,0532,Do\xF0um g\xFCn\xFC\n\xDDsmail,0533,\n")
            << QStringList{"Ayşe Yılmaz|0532|Doğum günü", "İsmail|0533|"};
        // 0xC7 opens a two-byte UTF-8 sequence, but the file ends there, so it is read as
        // Windows-1254 Ç.
        QTest::newRow("Windows-1254 ending in a UTF-8 lead byte")
            << QByteArray("G\xFCl,1,\xC7") << QStringList{"Gül|1|Ç"};
        // The encoding is chosen line by line: 0xFF spoils only its own line, which becomes
        // Windows-1254 ÿ, while the lines around it stay UTF-8.
        QTest::newRow("UTF-8 with one stray 0xFF")
            << QByteArray("isim,numara,not\n\xC5\x9E\xC3\xBCkr\xC3\xBC,0532,\nAli\xFF,0533,\n"
                          "G\xC3\xBCl,0534,i\xC5\x9F\n")
            << QStringList{"Şükrü|0532|", "Aliÿ|0533|", "Gül|0534|iş"};
        QTest::newRow("one Windows-1254 line among UTF-8 lines")
            << QByteArray("Ay\xC5\x9F"
                          "e,1,\nY\xFDlmaz,2,\n\xC4\xB0smail,3,\n")
            << QStringList{"Ayşe|1|", "Yılmaz|2|", "İsmail|3|"};
        // Decoding works on the lines of the file, before any quotes are read, so one note may
        // hold both encodings.
        QTest::newRow("each line of a quoted note by itself")
            << QByteArray("A,1,\"ilk \xFE\nikinci \xC5\x9F\"\n")
            << QStringList{"A|1|ilk ş\nikinci ş"};
        QTest::newRow("CR line ends, then CR LF") << QByteArray("\xC5\x9E,1\r\xDE,2\r\n\xC3\x87,3")
                                                  << QStringList{"Ş|1|", "Ş|2|", "Ç|3|"};
        QTest::newRow("byte-order mark, then a Windows-1254 line")
            << QByteArray("\xEF\xBB\xBFisim,numara,not\n\xC3\x96mer,1,\n\xD6mer,2,\n")
            << QStringList{"Ömer|1|", "Ömer|2|"};
        // 0x81 has no character in Windows-1254 and comes through as U+0081, not as a replacement
        // character.
        QTest::newRow("Windows-1254 euro and an undefined byte")
            << QByteArray("A,1,\x80\x81") << QStringList{"A|1|€\u0081"};
    }

    void contactsFromFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, contacts);
        const QString text = csvTextFromBytes(bytes);
        QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
        QCOMPARE(contactRows(contactsFromCsv(text)), contacts);
    }

    // What a file cannot give the phone book: control characters in a name
    // or a number, and fields longer than any real one.
    void refusedEntries_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<int>("controlCharacters");
        QTest::addColumn<int>("tooLong");
        // This good record follows the tested one in each row, to show that reading goes on after
        // a refusal.
        const QByteArray kept("Veli,2,\n");
        // The length is given because a QByteArray made from the bare literal would stop at the
        // NUL.
        QTest::newRow("NUL in a name")
            << QByteArray("A\0li,1,\n", 8) + kept << QStringList{"Veli|2|"} << 1 << 0;
        // Split after \0, since \032 would be read as one octal escape.
        QTest::newRow("NUL in a number") << QByteArray("Ali,05\0"
                                                       "32,\n",
                                                       11) +
                                                kept
                                         << QStringList{"Veli|2|"} << 1 << 0;
        QTest::newRow("NUL in a note")
            << QByteArray("Ali,1,a\0b\n", 10) + kept << QStringList{"Veli|2|"} << 1 << 0;
        QTest::newRow("escape in a number")
            << QByteArray("Ali,\x1B[31m1,\n") + kept << QStringList{"Veli|2|"} << 1 << 0;
        QTest::newRow("tab inside a name")
            << QByteArray("Ali\tVeli,1,\n") + kept << QStringList{"Veli|2|"} << 1 << 0;
        QTest::newRow("DEL in a name")
            << QByteArray("Ali\x7F,1,\n") + kept << QStringList{"Veli|2|"} << 1 << 0;
        QTest::newRow("C1 control in a name")
            << QByteArray("Al\xC2\x85i,1,\n") + kept << QStringList{"Veli|2|"} << 1 << 0;
        QTest::newRow("line breaks and tabs in a note are kept")
            << QByteArray("Ali,1,\"a\tb\nc\"\n") + kept << QStringList{"Ali|1|a\tb\nc", "Veli|2|"}
            << 0 << 0;
        // The limits are inclusive, and the pairs of rows stand on either side of them: 200
        // characters for a name, 64 for a number, 2000 for a note.
        QTest::newRow("name of 200 characters")
            << QByteArray(200, 'a') + ",1,\n" + kept
            << QStringList{QString(200, 'a') + "|1|", "Veli|2|"} << 0 << 0;
        QTest::newRow("name of 201 characters")
            << QByteArray(201, 'a') + ",1,\n" + kept << QStringList{"Veli|2|"} << 0 << 1;
        QTest::newRow("number of 64 characters")
            << "Ali," + QByteArray(64, '1') + ",\n" + kept
            << QStringList{"Ali|" + QString(64, '1') + "|", "Veli|2|"} << 0 << 0;
        QTest::newRow("number of 65 characters")
            << "Ali," + QByteArray(65, '1') + ",\n" + kept << QStringList{"Veli|2|"} << 0 << 1;
        QTest::newRow("note of 2000 characters")
            << "Ali,1," + QByteArray(2000, 'n') + "\n" + kept
            << QStringList{"Ali|1|" + QString(2000, 'n'), "Veli|2|"} << 0 << 0;
        QTest::newRow("note of 2001 characters")
            << "Ali,1," + QByteArray(2001, 'n') + "\n" + kept << QStringList{"Veli|2|"} << 0 << 1;
        QTest::newRow("name of 10 MB") << QByteArray(10 * 1024 * 1024, 'a') + ",1,\n" + kept
                                       << QStringList{"Veli|2|"} << 0 << 1;
        // 204 characters in the file, 200 once the blanks are cut off, so the entry is kept.
        QTest::newRow("length counted after trimming")
            << QByteArray("  ") + QByteArray(200, 'a') + "  ,1,\n" + kept
            << QStringList{QString(200, 'a') + "|1|", "Veli|2|"} << 0 << 0;
    }

    void refusedEntries() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, contacts);
        QFETCH(int, controlCharacters);
        QFETCH(int, tooLong);
        // contactsFromCsv fills the counts through the pointer; a refused entry in these rows is
        // counted under one reason only.
        CsvSkipped skipped;
        QCOMPARE(contactRows(contactsFromCsv(csvTextFromBytes(bytes), &skipped)), contacts);
        QCOMPARE(skipped.controlCharacters, controlCharacters);
        QCOMPARE(skipped.tooLong, tooLong);
    }

    void ownExportReadsBackExactly() {
        const QList<Contact> book = {
            {std::nullopt, "Veli, Ali", "0532 111 22 33", ""},
            {std::nullopt, "Zehra \"Hanım\"", "+90 212", "dedi ki \"ara\", sonra"},
            {std::nullopt, "Ömer", "0312", "ilk\n0533 444\nüçüncü"},
            {std::nullopt, "Çağrı", "0212", "satır\r\nsonu ve\rCR"},
            {std::nullopt, "İğdır Şişli", "1", "ğüşıöç İĞÜŞÖÇ"},
        };
        // The notes hold LF, CR LF and a lone CR, so the export must quote them and the import
        // must not unify the line ends.
        const QString csv = contactsToCsv(book);
        QCOMPARE(contactRows(contactsFromCsv(csv)), contactRows(book));
        // Through the bytes of the file, as the import reads it.
        QCOMPARE(contactRows(contactsFromCsv(csvTextFromBytes(csv.toUtf8()))), contactRows(book));
    }
};

QTEST_GUILESS_MAIN(TestContactsCsv)
#include "tst_contacts_csv.moc"
