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

// The text of a CSV file's bytes: UTF-8 when they are valid UTF-8 (a leading
// byte-order mark is dropped), otherwise Windows-1254, the code page of older
// Turkish exports. Never holds U+FFFD that the bytes did not spell.
QString csvTextFromBytes(const QByteArray &bytes);

// "isim,numara,not" and then one record per entry, in the order given.
QString contactsToCsv(const QList<Contact> &contacts);
// The entries of a CSV text (without ids), in file order. A first line that
// starts with "isim,", "name," or "ad," in any case is a header; a leading
// byte-order mark is ignored. A record without both a name and a number is
// skipped; fields are trimmed.
QList<Contact> contactsFromCsv(const QString &text);
