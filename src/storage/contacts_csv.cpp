#include "contacts_csv.h"

#include <QRegularExpression>

QStringList parseCsvLine(const QString &line) {
    QStringList fields;
    QString buffer;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    buffer.append(QLatin1Char('"'));
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                buffer.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(buffer);
            buffer.clear();
        } else {
            buffer.append(c);
        }
    }
    fields.append(buffer);
    return fields;
}

QString csvEscape(const QString &field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')))
        return field;
    return QLatin1Char('"') + QString(field).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString contactsToCsv(const QList<Contact> &contacts) {
    QString out = QStringLiteral("isim,numara,not\n");
    for (const Contact &c : contacts)
        out += csvEscape(c.name) + QLatin1Char(',') + csvEscape(c.number) + QLatin1Char(',') +
               csvEscape(c.note) + QLatin1Char('\n');
    return out;
}

QList<Contact> contactsFromCsv(const QString &text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A final line feed ends the last line; it does not start another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<Contact> out;
    if (lines.isEmpty())
        return out;
    const QString first = lines.first().toLower();
    const bool header = first.startsWith(QLatin1String("isim,")) ||
                        first.startsWith(QLatin1String("name,")) ||
                        first.startsWith(QLatin1String("ad,"));
    for (qsizetype i = header ? 1 : 0; i < lines.size(); ++i) {
        const QStringList fields = parseCsvLine(lines[i]);
        if (fields.size() < 2)
            continue;
        Contact contact;
        contact.name = fields[0].trimmed();
        contact.number = fields[1].trimmed();
        if (contact.name.isEmpty() || contact.number.isEmpty())
            continue;
        contact.note = fields.size() >= 3 ? fields[2].trimmed() : QString();
        out.append(contact);
    }
    return out;
}
