#include "codec.h"

#include <QStringList>

QString Codec::shortName() const {
    return id.section(QLatin1Char('/'), 0, 0);
}

QString Codec::sampleRate() const {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return {};
    bool ok = false;
    const int rate = parts[1].toInt(&ok);
    if (!ok)
        return {};
    const QString number =
        rate % 1000 == 0 ? QString::number(rate / 1000) : QString::number(rate / 1000.0, 'f', 1);
    return number + QStringLiteral(" kHz");
}

int Codec::channels() const {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() < 3)
        return 1;
    bool ok = false;
    const int n = parts[2].toInt(&ok);
    return ok ? n : 1;
}

QString Codec::detail() const {
    return channels() >= 2 ? sampleRate() + QStringLiteral(" · stereo") : sampleRate();
}
