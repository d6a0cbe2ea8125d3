/*
 * Strips layout characters from phone numbers: withoutNumberLayout() copies across, in order, just
 * the characters that isNumberLayout() rejects.
 */
#include "number_layout.h"

bool isNumberLayout(QChar c) {
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Punctuation_Dash:
    case QChar::Other_Format:
        return true;
    default:
        // Tabs and line feeds count as control characters and U+2212 as a math symbol, so the
        // categories above miss them.
        return c.isSpace() || c == u'(' || c == u')' || c == u'\u2212';
    }
}

QString withoutNumberLayout(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isNumberLayout(c))
            out.append(c);
    return out;
}
