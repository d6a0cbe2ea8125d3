#include "search_fold.h"

QString foldForSearch(const QString &text) {
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString folded;
    folded.reserve(composed.size());
    for (const QChar c : composed) {
        switch (c.unicode()) {
        case u'I':
        case u'\u0130': // İ
        case u'\u0131': // ı
            folded.append(QLatin1Char('i'));
            break;
        case u'\u00DF': // ß
        case u'\u1E9E': // ẞ
            folded.append(QLatin1String("ss"));
            break;
        default:
            folded.append(c);
            break;
        }
    }
    return folded.toCaseFolded();
}
