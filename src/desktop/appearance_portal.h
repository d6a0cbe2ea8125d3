#pragma once
// The desktop's light or dark preference as the freedesktop appearance
// portal tells it ("org.freedesktop.appearance" "color-scheme" of
// org.freedesktop.portal.Settings on the session bus), asked once and then
// followed as it changes. Without a portal it knows nothing.

#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

class AppearancePortal : public QObject {
    Q_OBJECT

public:
    explicit AppearancePortal(QObject *parent = nullptr);

    // True: the desktop prefers dark; false: light; none: no preference
    // (or no portal, or an answer that was no colour scheme).
    std::optional<bool> prefersDark() const { return preference; }

    // The portal's value, however deeply wrapped in variants (Read wraps it
    // once more than the signal does): 1 dark, 2 light, anything else none.
    static std::optional<bool> fromPortalValue(const QVariant &value);

signals:
    void changed();

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void take(const QVariant &value);

    std::optional<bool> preference;
};
