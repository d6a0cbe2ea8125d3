#include "contacts_csv.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

struct Record {
    QStringList fields;
    qsizetype next = 0; // where the following record starts
    // The text ended inside quotes. parseCsvRecords then discards this record and reads it again
    // line by line.
    bool unclosed = false;
};

bool isLineEnd(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The record that starts at from. With lineBound, the first line end closes
// the record even inside quotes.
Record readRecord(const QString &text, qsizetype from, bool lineBound) {
    Record record;
    QString buffer;
    bool inQuotes = false;
    qsizetype i = from;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (isLineEnd(c) && (!inQuotes || lineBound)) {
            record.fields.append(buffer);
            // CR followed by LF is one line end: with CR at 5 the next record starts at 7.
            // Starting at 6 would produce an extra empty record.
            const bool crlf = c == QLatin1Char('\r') && i + 1 < text.size() &&
                              text.at(i + 1) == QLatin1Char('\n');
            record.next = i + (crlf ? 2 : 1);
            return record;
        }
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one literal quote; the extra step skips
                // its second half.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    buffer.append(QLatin1Char('"'));
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                buffer.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            // Quotes may open anywhere in a field and are not kept themselves: ab"c,d" gives
            // abc,d.
            inQuotes = true;
        } else if (c == QLatin1Char(',')) {
            record.fields.append(buffer);
            buffer.clear();
        } else {
            buffer.append(c);
        }
        ++i;
    }
    // The text ran out without a line end, so the last field is closed here, even when it is
    // empty.
    record.fields.append(buffer);
    record.next = text.size();
    record.unclosed = inQuotes;
    return record;
}

// Windows-1254 from 0x80 to 0x9F. The five bytes the code page leaves
// undefined keep their own value, as C1 controls, so nothing turns into U+FFFD.
constexpr std::array<char16_t, 32> cp1254High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178};

char16_t fromCp1254(unsigned char byte) {
    if (byte < 0x80)
        return byte;
    // Byte 0x80 gives index 0 and 0x9F gives 31, exactly the bounds of the table.
    if (byte < 0xA0)
        return cp1254High[byte - 0x80];
    // From 0xA0 on it is Latin-1 but for the six Turkish letters.
    switch (byte) {
    case 0xD0:
        return u'Ğ';
    case 0xDD:
        return u'İ';
    case 0xDE:
        return u'Ş';
    case 0xF0:
        return u'ğ';
    case 0xFD:
        return u'ı';
    case 0xFE:
        return u'ş';
    default:
        return byte;
    }
}

} // namespace

QStringList parseCsvLine(const QString &line) {
    return readRecord(line, 0, true).fields;
}

QList<QStringList> parseCsvRecords(const QString &text) {
    QList<QStringList> records;
    qsizetype pos = 0;
    // A line end at the very end of the text sets pos to its size, so no empty record follows.
    while (pos < text.size()) {
        Record record = readRecord(text, pos, false);
        // A stray quote would otherwise swallow everything after it. Read again from the same pos,
        // it affects only its own line, and the next line is parsed normally.
        if (record.unclosed)
            record = readRecord(text, pos, true);
        records.append(record.fields);
        pos = record.next;
    }
    return records;
}

QString csvEscape(const QString &field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    // The field a,"b" becomes "a,""b""", which readRecord turns back into the same text.
    return QLatin1Char('"') + QString(field).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString csvTextFromBytes(const QByteArray &bytes) {
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    QString decoded;
    decoded.reserve(rest.size());
    // Line ends are the same byte in both encodings and never part of a
    // UTF-8 sequence, so every line, with its end, is decoded by itself.
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != '\n' && rest[end] != '\r')
            ++end;
        if (end < rest.size())
            ++end;
        const QByteArrayView line = rest.first(end);
        rest = rest.sliced(end);
        // Stateless, so that a sequence cut off at the line's end counts as
        // an error too; no byte-order mark is dropped inside the file.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
        const QString text = utf8.decode(line);
        if (!utf8.hasError()) {
            decoded += text;
            continue;
        }
        for (const char byte : line)
            decoded.append(QChar(fromCp1254(static_cast<unsigned char>(byte))));
    }
    return decoded;
}

QString contactsToCsv(const QList<Contact> &contacts) {
    QString out = QStringLiteral("isim,numara,not\n");
    for (const Contact &c : contacts)
        out += csvEscape(c.name) + QLatin1Char(',') + csvEscape(c.number) + QLatin1Char(',') +
               csvEscape(c.note) + QLatin1Char('\n');
    return out;
}

namespace {

enum class Refusal { none, controlCharacter, tooLong };

// Tab and line ends belong in a note (a quoted note goes over lines); the
// C1 range too, as the Windows-1254 bytes it does not define arrive so.
bool controlInNote(QChar c) {
    return (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r')) ||
           c.unicode() == 0x7F;
}

bool hasControl(const QString &field) {
    return std::any_of(field.cbegin(), field.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

Refusal refusalOf(const Contact &c) {
    if (c.name.size() > csvLimits::name || c.number.size() > csvLimits::number ||
        c.note.size() > csvLimits::note)
        return Refusal::tooLong;
    if (hasControl(c.name) || hasControl(c.number) ||
        std::any_of(c.note.cbegin(), c.note.cend(), controlInNote))
        return Refusal::controlCharacter;
    return Refusal::none;
}

} // namespace

QList<Contact> contactsFromCsv(const QString &text, CsvSkipped *skipped) {
    const QString body = text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    const QList<QStringList> records = parseCsvRecords(body);
    QList<Contact> out;
    if (records.isEmpty())
        return out;
    qsizetype firstEnd = 0;
    while (firstEnd < body.size() && !isLineEnd(body.at(firstEnd)))
        ++firstEnd;
    const QString first = body.first(firstEnd).toLower();
    const bool header = first.startsWith(QLatin1String("isim,")) ||
                        first.startsWith(QLatin1String("name,")) ||
                        first.startsWith(QLatin1String("ad,"));
    for (qsizetype i = header ? 1 : 0; i < records.size(); ++i) {
        const QStringList &fields = records[i];
        if (fields.size() < 2)
            continue;
        Contact contact;
        contact.name = fields[0].trimmed();
        contact.number = fields[1].trimmed();
        if (contact.name.isEmpty() || contact.number.isEmpty())
            continue;
        contact.note = fields.size() >= 3 ? fields[2].trimmed() : QString();
        switch (refusalOf(contact)) {
        case Refusal::none:
            out.append(contact);
            break;
        case Refusal::controlCharacter:
            if (skipped)
                ++skipped->controlCharacters;
            break;
        case Refusal::tooLong:
            if (skipped)
                ++skipped->tooLong;
            break;
        }
    }
    return out;
}
