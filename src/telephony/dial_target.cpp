#include "dial_target.h"

#include <QStringList>

bool hasControlCharacters(const QString &text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            return true;
    }
    return false;
}

std::optional<QString> dialableTarget(const QString &target) {
    if (hasControlCharacters(target))
        return std::nullopt;
    qsizetype schemeEnd = 0;
    if (target.startsWith(QStringLiteral("sip:"), Qt::CaseInsensitive))
        schemeEnd = 4;
    else if (target.startsWith(QStringLiteral("sips:"), Qt::CaseInsensitive))
        schemeEnd = 5;
    // Without a scheme and without a host the engine makes the address
    // itself, with the text as its user part only.
    if (schemeEnd == 0 && !target.contains(u'@'))
        return target;

    QString address = target;
    if (const qsizetype headers = address.indexOf(u'?'); headers >= 0)
        address.truncate(headers);
    // Parameters follow the host part; the user part may hold ';' of its own.
    const qsizetype at = address.lastIndexOf(u'@');
    const qsizetype parameters = address.indexOf(u';', at >= 0 ? at : schemeEnd);
    if (parameters < 0)
        return address;
    const QStringList given = address.mid(parameters + 1).split(u';');
    address.truncate(parameters);
    for (const QString &parameter : given) {
        if (parameter.compare(QStringLiteral("user=phone"), Qt::CaseInsensitive) == 0) {
            address += QStringLiteral(";user=phone");
            break;
        }
    }
    return address;
}
