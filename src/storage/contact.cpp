/*
 * Reduces a number to the key used for comparing: "+90 (532) 1" gives "+905321", but a space
 * before the plus drops it.
 */
#include "contact.h"

QString Contact::normalize(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if ((c == QLatin1Char('+') && i == 0) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out.append(c);
    }
    return out;
}
