/*
 * Pulls a display name and a user part out of the remote text with two patterns, then tries them
 * in turn, putting one that looks like a phone number first.
 */
#include "caller_id.h"

#include "l10n.h"
#include "number_layout.h"

#include <QRegularExpression>

namespace {
// QChar::isDigit would also accept digits of other scripts.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
} // namespace

QString callerId(const QString &remote, AppLang lang) {
    // The name needs a following "<", so a bare "sip:1001@host" has none. From "Desk"
    // <sip:1001@host> come the name Desk and the user 1001.
    static const QRegularExpression namePattern(QStringLiteral("^\\s*\"?([^\"<]*?)\"?\\s*<"));
    static const QRegularExpression userPattern(QStringLiteral("sips?:([^@>;\\s]+)"));
    const QRegularExpressionMatch nameMatch = namePattern.match(remote);
    const QString name = nameMatch.hasMatch() ? nameMatch.captured(1).trimmed() : QString();
    const QRegularExpressionMatch userMatch = userPattern.match(remote);
    const QString user = userMatch.hasMatch() ? userMatch.captured(1).trimmed() : QString();
    // An optional "+", a digit, then at least two digits or layout characters.
    const auto looksLikeNumber = [](const QString &text) {
        const qsizetype start = text.startsWith(u'+') ? 1 : 0;
        // The length test comes first so that at(start) stays in range. "112" passes, while "+90"
        // is too short because the plus does not count.
        if (text.size() < start + 3 || !isAsciiDigit(text.at(start)))
            return false;
        for (qsizetype i = start + 1; i < text.size(); ++i)
            if (!isAsciiDigit(text.at(i)) && !isNumberLayout(text.at(i)))
                return false;
        return true;
    };
    if (!user.isEmpty() && looksLikeNumber(user))
        return user;
    if (!name.isEmpty() && looksLikeNumber(name))
        return name;
    if (!user.isEmpty())
        return user;
    if (!name.isEmpty())
        return name;
    const QString whole = remote.trimmed();
    return whole.isEmpty() ? T(lang, TextKey::unknownCaller) : whole;
}
