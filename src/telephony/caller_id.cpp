#include "caller_id.h"

#include "l10n.h"
#include "number_layout.h"

#include <QRegularExpression>

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Characters that set, embed, override or isolate a writing direction.
bool isDirectionControl(char16_t u) {
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E ||
           u == 0x200F || u == 0x061C;
}

// A remote-party text taken apart: the display name (unquoted, escapes
// resolved) and the SIP address between the angle brackets. An address that
// was cut short (no ">") runs to the end of the text.
struct NameAddress {
    QString name;
    QString address;
};

NameAddress parseNameAddress(const QString &remote) {
    NameAddress out;
    qsizetype i = 0;
    const qsizetype n = remote.size();
    while (i < n && remote.at(i).isSpace())
        ++i;
    qsizetype open = -1;
    if (i < n && remote.at(i) == u'"') {
        QString name;
        bool closed = false;
        for (++i; i < n; ++i) {
            const QChar c = remote.at(i);
            if (c == u'\\' && i + 1 < n) {
                name += remote.at(++i);
            } else if (c == u'"') {
                closed = true;
                ++i;
                break;
            } else {
                name += c;
            }
        }
        out.name = name;
        // Without its closing quote, nothing in the text can be told apart
        // from the name: there is no address.
        if (!closed)
            return out;
        while (i < n && remote.at(i).isSpace())
            ++i;
        if (i < n && remote.at(i) == u'<')
            open = i;
    } else {
        open = remote.indexOf(u'<', i);
        if (open < 0) {
            // A bare SIP address, or no address at all.
            const QString bare = remote.mid(i).trimmed();
            if (bare.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ||
                bare.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
                out.address = bare;
            return out;
        }
        out.name = remote.mid(i, open - i);
    }
    if (open >= 0) {
        const qsizetype close = remote.indexOf(u'>', open + 1);
        out.address = remote.mid(open + 1, close < 0 ? -1 : close - open - 1);
    }
    return out;
}

} // namespace

QString screenSafe(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isDirectionControl(u))
            continue;
        if (c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029)
            out += u' ';
        else
            out += c;
    }
    return out;
}

QString nameAddress(const QString &displayName, const QString &address) {
    const QString angle = u'<' + address + u'>';
    if (displayName.isEmpty())
        return angle;
    QString quoted = displayName;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + quoted + QStringLiteral("\" ") + angle;
}

QString callerId(const QString &remote) {
    static const QRegularExpression userPattern(QStringLiteral("^sips?:([^@>;\\s]+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    const NameAddress parts = parseNameAddress(remote);
    const QString name = screenSafe(parts.name).trimmed();
    const QRegularExpressionMatch userMatch = userPattern.match(parts.address.trimmed());
    const QString user =
        userMatch.hasMatch() ? screenSafe(userMatch.captured(1)).trimmed() : QString();
    // An optional "+", a digit, then at least two digits or layout characters.
    const auto looksLikeNumber = [](const QString &text) {
        const qsizetype start = text.startsWith(u'+') ? 1 : 0;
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
    return screenSafe(remote).trimmed();
}

QString callerLabel(const QString &shown, AppLang lang) {
    return shown.isEmpty() ? T(lang, TextKey::unknownNumber) : shown;
}
