#pragma once
// The phone book as CSV text: comma-separated, fields quoted with '"' when
// they hold a comma, a quote or a line break, a quote inside doubled.

#include "contact.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The fields of one line. A quote opens or closes quoting anywhere in a field;
// an unclosed quote runs to the end of the line.
QStringList parseCsvLine(const QString &line);
// The records of a whole text, in order. Records end with CR LF, CR or LF
// outside quotes; a quoted field goes on across line ends and keeps them as
// written. A quote that is never closed runs to the end of its own line only,
// so that one stray quote cannot swallow the lines after it. A final line end
// starts no further record.
QList<QStringList> parseCsvRecords(const QString &text);
// The field as written to a file: quoted only when it needs to be.
QString csvEscape(const QString &field);

// The text of a CSV file's bytes, decided line by line: a line that is valid
// UTF-8 is UTF-8, any other is Windows-1254, the code page of older Turkish
// exports, so that one stray byte changes its own line only. A leading
// byte-order mark is dropped. Never holds U+FFFD that the bytes did not spell.
QString csvTextFromBytes(const QByteArray &bytes);

// The longest fields the phone book takes from a file, in characters after
// trimming: far beyond any real name, number or note.
namespace csvLimits {
constexpr qsizetype name = 200;
constexpr qsizetype number = 64;
constexpr qsizetype note = 2000;
} // namespace csvLimits

// The records of a file that the phone book does not take, by reason.
struct CsvSkipped {
    // A control character in the name or the number (NUL, tab, escape, DEL,
    // C1), or in the note one other than tab and line ends.
    int controlCharacters = 0;
    int tooLong = 0; // a field beyond csvLimits
    bool operator==(const CsvSkipped &) const = default;
};

// "isim,numara,not" and then one record per entry, in the order given.
QString contactsToCsv(const QList<Contact> &contacts);
// The entries of a CSV text (without ids), in file order. A first line that
// starts with "isim,", "name," or "ad," in any case is a header; a leading
// byte-order mark is ignored. A record without both a name and a number is
// skipped; fields are trimmed. So is a record that the phone book does not
// take, counted in skipped by its reason.
QList<Contact> contactsFromCsv(const QString &text, CsvSkipped *skipped = nullptr);
