#pragma once
// The phone book as CSV text: comma-separated, fields quoted with '"' when
// they hold a comma, a quote or a line feed, a quote inside doubled.

#include "contact.h"

#include <QList>
#include <QString>
#include <QStringList>

// The fields of one line. A quote opens or closes quoting anywhere in a field;
// an unclosed quote runs to the end of the line.
QStringList parseCsvLine(const QString &line);
// The field as written to a file: quoted only when it needs to be.
QString csvEscape(const QString &field);

// "isim,numara,not" and then one line per entry, in the order given.
QString contactsToCsv(const QList<Contact> &contacts);
// The entries of a CSV text (without ids), in file order. A first line that
// starts with "isim,", "name," or "ad," in any case is a header. Lines end
// with CR LF, CR or LF; a final line end starts no further line. A line
// without both a name and a number is skipped; fields are trimmed.
QList<Contact> contactsFromCsv(const QString &text);
