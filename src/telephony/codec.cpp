/*
 * Turns a codec id such as "opus/48000/2" into the texts shown for it. Each method splits the id
 * again on its slashes, so nothing is cached, and a missing or non-numeric part leads to a
 * fallback instead of an error.
 */
#include "codec.h"

#include <QHash>
#include <QStringList>

QString Codec::mimeType() const {
    // An id without a slash is returned whole.
    return id.section(QLatin1Char('/'), 0, 0);
}

QString Codec::shortName() const {
    return codecDisplayName(mimeType());
}

QString codecDisplayName(const QString &mimeType) {
    // Media types are case-insensitive; the names are written as the codecs'
    // standards write them.
    static const QHash<QString, QString> names{
        {QStringLiteral("opus"), QStringLiteral("Opus")},
        {QStringLiteral("pcmu"), QStringLiteral("PCMU")},
        {QStringLiteral("pcma"), QStringLiteral("PCMA")},
        {QStringLiteral("g722"), QStringLiteral("G.722")},
        {QStringLiteral("g7221"), QStringLiteral("G.722.1")},
        {QStringLiteral("g723"), QStringLiteral("G.723.1")},
        {QStringLiteral("g726-16"), QStringLiteral("G.726-16")},
        {QStringLiteral("g726-24"), QStringLiteral("G.726-24")},
        {QStringLiteral("g726-32"), QStringLiteral("G.726-32")},
        {QStringLiteral("g726-40"), QStringLiteral("G.726-40")},
        {QStringLiteral("g728"), QStringLiteral("G.728")},
        {QStringLiteral("g729"), QStringLiteral("G.729")},
        {QStringLiteral("gsm"), QStringLiteral("GSM")},
        {QStringLiteral("ilbc"), QStringLiteral("iLBC")},
        {QStringLiteral("speex"), QStringLiteral("Speex")},
        {QStringLiteral("amr"), QStringLiteral("AMR")},
        {QStringLiteral("amr-wb"), QStringLiteral("AMR-WB")},
        {QStringLiteral("silk"), QStringLiteral("SILK")},
        {QStringLiteral("bv16"), QStringLiteral("BV16")},
        {QStringLiteral("l16"), QStringLiteral("L16")},
        {QStringLiteral("isac"), QStringLiteral("iSAC")},
        {QStringLiteral("codec2"), QStringLiteral("Codec 2")},
        {QStringLiteral("mpeg4-generic"), QStringLiteral("AAC")},
        {QStringLiteral("cn"), QStringLiteral("CN")},
    };
    // Only the lookup uses lower case: "G722" finds "g722" and gives "G.722", while an unknown
    // type comes back with its own spelling. New keys in the table must therefore be lower case.
    return names.value(mimeType.toLower(), mimeType);
}

QString Codec::sampleRate() const {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return {};
    bool ok = false;
    const int rate = parts[1].toInt(&ok);
    if (!ok)
        return {};
    // Whole kilohertz are shown without a decimal, so 48000 gives "48". Otherwise the division by
    // 1000.0 keeps the fraction, so 44100 gives "44.1"; dividing by the integer 1000 would drop
    // it.
    const QString number =
        rate % 1000 == 0 ? QString::number(rate / 1000) : QString::number(rate / 1000.0, 'f', 1);
    return number + QStringLiteral(" kHz");
}

int Codec::channels() const {
    const QStringList parts = id.split(QLatin1Char('/'));
    // The channel count is the third part, so "PCMU/8000" counts as mono.
    if (parts.size() < 3)
        return 1;
    bool ok = false;
    const int n = parts[2].toInt(&ok);
    return ok ? n : 1;
}

QString Codec::detail() const {
    // "opus/48000/2" gives "48 kHz · stereo" and "PCMU/8000/1" gives "8 kHz".
    return channels() >= 2 ? sampleRate() + QStringLiteral(" · stereo") : sampleRate();
}
