#include "contact_book.h"

#include "search_fold.h"

namespace {

// SQLite's LIKE works on characters, not UTF-16 units.
using CodePoints = QList<uint>;

CodePoints codePoints(const QString &text) {
    return text.toUcs4();
}

uint foldAscii(uint c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool hasWildcard(const QString &text) {
    return text.contains(u'%') || text.contains(u'_');
}

// SQLite's LIKE without ESCAPE: "%" any run of characters, "_" any one
// character, ASCII letters equal regardless of case, everything else exact.
// Both sides come folded (search_fold.h), as the database compares them.
bool likeMatches(const CodePoints &text, const CodePoints &pattern) {
    qsizetype t = 0, p = 0;
    // The last "%" seen, and where in the text its run was last tried to end.
    qsizetype star = -1, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '_' || foldAscii(pattern[p]) == foldAscii(text[t]))) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

} // namespace

ContactBook::ContactBook(QList<Contact> entries) : all(std::move(entries)) {
    normalized.reserve(all.size());
    folded.reserve(all.size());
    for (const Contact &c : std::as_const(all)) {
        normalized.append(Contact::normalize(c.number));
        folded.append(foldForSearch(c.name));
    }
}

QHash<QString, QString> ContactBook::names() const {
    QHash<QString, QString> out;
    out.reserve(all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        out.insert(normalized.at(i), all.at(i).name);
    return out;
}

QList<Contact> ContactBook::search(const QString &query) const {
    if (query.trimmed().isEmpty())
        return all;
    const QString digits = Contact::normalize(query);
    const QString name = foldForSearch(query);
    QList<Contact> out;
    if (!hasWildcard(query)) {
        // A plain text: "%text%" is a search for the text anywhere. (Valid
        // UTF-16 never matches across a surrogate pair.)
        for (qsizetype i = 0; i < all.size(); ++i)
            if (folded.at(i).contains(name) ||
                (!digits.isEmpty() && normalized.at(i).contains(digits)))
                out.append(all.at(i));
        return out;
    }
    const CodePoints namePattern = codePoints(QStringLiteral("%") + name + QStringLiteral("%"));
    const CodePoints numberPattern = codePoints(QStringLiteral("%") + digits + QStringLiteral("%"));
    for (qsizetype i = 0; i < all.size(); ++i)
        if (likeMatches(codePoints(folded.at(i)), namePattern) ||
            (!digits.isEmpty() && likeMatches(codePoints(normalized.at(i)), numberPattern)))
            out.append(all.at(i));
    return out;
}
