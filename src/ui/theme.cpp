// Tonal palettes in CIELAB (D65) and the light and dark colour roles.
#include "theme.h"

#include "appearance_portal.h"
#include "preferences.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonal {
namespace {

// The XYZ of sRGB white. Dividing by it brings white to 1, 1, 1, hence lightness 116 * 1 - 16 =
// 100 and almost no chroma.
constexpr double whiteX = 0.95047;
constexpr double whiteY = 1.0;
constexpr double whiteZ = 1.08883;

double toLinear(double channel) {
    // The sRGB curve, straight near black and a power above: 0.5 becomes about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double fromLinear(double channel) {
    // Inverse of toLinear; the limit is 0.04045 / 12.92. Negative input takes the straight part,
    // so pow never sees a negative base.
    return channel <= 0.0031308 ? channel * 12.92 : 1.055 * std::pow(channel, 1 / 2.4) - 0.055;
}

double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    // The line replaces the cube root near zero, where the root is too steep. Black gives 16 /
    // 116, which toLch turns into lightness 0.
    return t > e ? std::cbrt(t) : (k * t + 16) / 116;
}

double labFInverse(double f) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double cube = f * f * f;
    // Tests the cube against labF's own limit, so each value returns through the branch it came
    // from.
    return cube > e ? cube : (116 * f - 16) / k;
}

// Linear sRGB of an LCh colour; channels may fall outside 0..1.
void linearRgb(double l, double c, double hDegrees, double rgb[3]) {
    const double h = hDegrees * std::numbers::pi / 180;
    const double a = c * std::cos(h);
    const double b = c * std::sin(h);
    // Lightness alone sets fy, and a and b only shift fx and fz from it. For l = 50, fy is about
    // 0.569 and y about 0.184.
    const double fy = (l + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - b / 200;
    const double x = whiteX * labFInverse(fx);
    const double y = whiteY * labFInverse(fy);
    const double z = whiteZ * labFInverse(fz);
    // The inverse of the matrix in toLch; the two have to change together.
    rgb[0] = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    rgb[1] = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    rgb[2] = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
}

bool inGamut(const double rgb[3]) {
    // Absorbs the rounding of the matrices, so that white is not rejected for a channel just above
    // 1.
    constexpr double slack = 1e-4;
    return std::all_of(rgb, rgb + 3, [](double v) { return v >= -slack && v <= 1 + slack; });
}

} // namespace

Lch toLch(QColor color) {
    const double r = toLinear(color.redF());
    const double g = toLinear(color.greenF());
    const double b = toLinear(color.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / whiteX);
    const double fy = labF(y / whiteY);
    const double fz = labF(z / whiteZ);
    const double l = 116 * fy - 16;
    const double a = 500 * (fx - fy);
    const double bb = 200 * (fy - fz);
    // atan2 gives -180 to 180 degrees; a hue of -70 becomes 290.
    double h = std::atan2(bb, a) * 180 / std::numbers::pi;
    if (h < 0)
        h += 360;
    return {l, std::hypot(a, bb), h};
}

QColor tone(const Lch &lch, double toneValue) {
    const double l = std::clamp(toneValue, 0.0, 100.0);
    double rgb[3];
    // The largest chroma up to the palette's that sRGB can show at this
    // lightness and hue.
    double low = 0;
    double high = lch.c;
    linearRgb(l, high, lch.h, rgb);
    if (!inGamut(rgb)) {
        // Bisection: low stays at a chroma that fits, starting from grey, and high at one that
        // does not. Thirty halvings leave a gap far below a visible step.
        for (int step = 0; step < 30; ++step) {
            const double mid = (low + high) / 2;
            linearRgb(l, mid, lch.h, rgb);
            (inGamut(rgb) ? low : high) = mid;
        }
        // rgb still holds the last chroma tried, which may not fit, so it is computed again for
        // low.
        linearRgb(l, low, lch.h, rgb);
    }
    auto channel = [](double v) {
        // The inner clamp removes what inGamut's slack let through, the outer one any rounding of
        // the curve.
        return std::clamp(fromLinear(std::clamp(v, 0.0, 1.0)), 0.0, 1.0);
    };
    return QColor::fromRgbF(float(channel(rgb[0])), float(channel(rgb[1])), float(channel(rgb[2])));
}

Scheme scheme(QColor seed, bool dark) {
    const Lch primary = toLch(seed);
    // The lightness of a palette is unused, since tone() sets its own. The fixed chroma tints
    // these two even for a grey seed.
    const Lch neutral{0, 4, primary.h};
    const Lch neutralVariant{0, 10, primary.h};
    const Lch red{0, 80, 35};
    // Light takes the first tone, dark the second.
    auto t = [dark](const Lch &palette, double light, double darkTone) {
        return tone(palette, dark ? darkTone : light);
    };
    Scheme s;
    // For primary and error, text and background lie at least 60 tones apart in both modes: 40 and
    // 100, 80 and 20, 30 and 90.
    s.primary = t(primary, 40, 80);
    s.onPrimary = t(primary, 100, 20);
    s.primaryContainer = t(primary, 90, 30);
    s.onPrimaryContainer = t(primary, 10, 90);
    s.error = t(red, 40, 80);
    s.onError = t(red, 100, 20);
    s.errorContainer = t(red, 90, 30);
    s.onErrorContainer = t(red, 10, 90);
    // From surface to the highest container the tones fall from 98 to 90 in light and rise from 6
    // to 22 in dark.
    s.surface = t(neutral, 98, 6);
    s.surfaceContainerLow = t(neutral, 96, 10);
    s.surfaceContainer = t(neutral, 94, 12);
    s.surfaceContainerHigh = t(neutral, 92, 17);
    s.surfaceContainerHighest = t(neutral, 90, 22);
    s.onSurface = t(neutral, 10, 90);
    s.onSurfaceVariant = t(neutralVariant, 30, 80);
    s.outline = t(neutralVariant, 50, 60);
    s.outlineVariant = t(neutralVariant, 80, 30);
    return s;
}

} // namespace tonal

namespace {
const QString modeKey = QStringLiteral("colorScheme");

bool knownMode(const QString &mode) {
    return mode == QLatin1String("system") || mode == QLatin1String("light") ||
           mode == QLatin1String("dark");
}
} // namespace

Theme::Theme(QObject *parent) : QObject(parent) {
    // A missing or unknown stored value leaves the mode at "system".
    const QString stored = Preferences().text(modeKey).value_or(QString());
    if (knownMode(stored))
        forcedMode = stored;
    portal = new AppearancePortal(this);
    connect(portal, &AppearancePortal::changed, this, &Theme::update);
    update();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

void Theme::setMode(const QString &mode) {
    if (mode == forcedMode || !knownMode(mode))
        return;
    forcedMode = mode;
    update();
}

void Theme::chooseMode(const QString &mode) {
    if (!knownMode(mode))
        return;
    // Stored before setMode, which returns early for the mode in force: a mode already set for
    // this run only is still saved.
    Preferences().setText(modeKey, mode);
    setMode(mode);
}

bool Theme::wantsDark(const QString &mode, std::optional<bool> portalDark, bool paletteDark) {
    if (mode == QLatin1String("light"))
        return false;
    if (mode == QLatin1String("dark"))
        return true;
    // A portal that answers "not dark" wins over a dark palette; the palette counts only without
    // an answer.
    return portalDark.value_or(paletteDark);
}

bool Theme::platformIsDark() {
    // The palette needs a QGuiApplication; without one the answer is light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}

bool Theme::eventFilter(QObject *watched, QEvent *event) {
    // A filter on the application object sees other objects' events too, hence the check. The
    // event is passed on, not consumed.
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void Theme::update() {
    // Both fields are set before the signal, so its receivers read a matching mode and colours.
    isDark = wantsDark(forcedMode, portal ? portal->prefersDark() : std::nullopt, platformIsDark());
    current = tonal::scheme(QColor(seedColor), isDark);
    emit changed();
}
