#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppearancePortal;

// Tonal colours generated from one seed colour, light and dark.
//
// A tone is a colour of a given CIELAB lightness (0 black .. 100 white) at the
// hue of its palette; its chroma is the palette's chroma, reduced as far as
// needed to stay inside sRGB. The roles below take fixed tones of four
// palettes: primary (the seed's hue and chroma), neutral and neutral variant
// (the seed's hue, almost grey) and error (a red).
namespace tonal {

struct Lch {
    double l = 0;
    double c = 0;
    double h = 0; // degrees
};

Lch toLch(QColor color);
// The colour of lightness tone at the hue and, where sRGB allows, the chroma
// of lch.
QColor tone(const Lch &lch, double toneValue);

struct Scheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor onSurface, onSurfaceVariant, outline, outlineVariant;
};

Scheme scheme(QColor seed, bool dark);

} // namespace tonal

// The colour scheme the screens draw with. It follows the desktop's light or
// dark preference unless a mode is forced ("light" or "dark"; "system"
// follows): the appearance portal's where one answers, else the palette's.
// The user's choice is stored with the other options ("colorScheme") and
// taken at the next start. Each engine has its own, the QML singleton `Theme`.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    // Fixed meanings, the same in both schemes.
    Q_PROPERTY(QColor callGreen READ callGreen CONSTANT)
    Q_PROPERTY(QColor hangupRed READ hangupRed CONSTANT)
    Q_PROPERTY(QColor ringingAmber READ ringingAmber CONSTANT)
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)
    Q_PROPERTY(QString textFont READ textFont CONSTANT)

public:
    static constexpr QRgb seedColor = 0xFF1565C0;

    explicit Theme(QObject *parent = nullptr);

    QString mode() const { return forcedMode; }
    // For this run only (the screenshots' light and dark).
    void setMode(const QString &mode);
    // The user's choice: "system", "light" or "dark", stored.
    Q_INVOKABLE void chooseMode(const QString &mode);
    bool dark() const { return isDark; }
    const tonal::Scheme &colors() const { return current; }

    QColor primary() const { return current.primary; }
    QColor onPrimary() const { return current.onPrimary; }
    QColor primaryContainer() const { return current.primaryContainer; }
    QColor onPrimaryContainer() const { return current.onPrimaryContainer; }
    QColor error() const { return current.error; }
    QColor onError() const { return current.onError; }
    QColor errorContainer() const { return current.errorContainer; }
    QColor onErrorContainer() const { return current.onErrorContainer; }
    QColor surface() const { return current.surface; }
    QColor surfaceContainerLow() const { return current.surfaceContainerLow; }
    QColor surfaceContainer() const { return current.surfaceContainer; }
    QColor surfaceContainerHigh() const { return current.surfaceContainerHigh; }
    QColor surfaceContainerHighest() const { return current.surfaceContainerHighest; }
    QColor onSurface() const { return current.onSurface; }
    QColor onSurfaceVariant() const { return current.onSurfaceVariant; }
    QColor outline() const { return current.outline; }
    QColor outlineVariant() const { return current.outlineVariant; }
    static QColor callGreen() { return QColor(0xFF43A047); }
    static QColor hangupRed() { return QColor(0xFFE53935); }
    static QColor ringingAmber() { return QColor(0xFFF9A825); }
    static QString iconFont() { return QStringLiteral("Material Icons"); }
    static QString textFont() { return QStringLiteral("Roboto"); }

    // Whether the platform's palette currently asks for dark colours.
    static bool platformIsDark();
    // Dark or light for a mode, the portal's preference and the palette's.
    static bool wantsDark(const QString &mode, std::optional<bool> portal, bool paletteDark);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    AppearancePortal *portal = nullptr;
    QString forcedMode = QStringLiteral("system");
    bool isDark = false;
    tonal::Scheme current;
};
