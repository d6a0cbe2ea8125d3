#include "caller_id.h"

#include "service_texts.h"

#include <QRegularExpression>

QString callerId(const QString &remote) {
    static const QRegularExpression namePattern(QStringLiteral("^\\s*\"?([^\"<]*?)\"?\\s*<"));
    static const QRegularExpression userPattern(QStringLiteral("sips?:([^@>;\\s]+)"));
    static const QRegularExpression numberPattern(QStringLiteral("^\\+?[0-9][0-9\\s\\-()]{2,}$"));
    const QRegularExpressionMatch nameMatch = namePattern.match(remote);
    const QString name = nameMatch.hasMatch() ? nameMatch.captured(1).trimmed() : QString();
    const QRegularExpressionMatch userMatch = userPattern.match(remote);
    const QString user = userMatch.hasMatch() ? userMatch.captured(1).trimmed() : QString();
    const auto looksLikeNumber = [](const QString &text) {
        return numberPattern.match(text).hasMatch();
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
    return whole.isEmpty() ? ServiceTexts::unknownCaller : whole;
}
