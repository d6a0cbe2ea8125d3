// What the appearance portal's colour-scheme value means: the portal wraps
// the number in variants (once in its signal, twice in its Read reply);
// anything but the number 1 or 2 is no preference.
#include "appearance_portal.h"

#include <QDBusVariant>
#include <QTest>

using Preference = std::optional<bool>;
// Lets the optional travel through a test data column, which finds its type by meta-type.
Q_DECLARE_METATYPE(Preference)

class TestAppearancePortal : public QObject {
    Q_OBJECT

private slots:
    void portalValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Preference>("dark");
        // Each call adds one D-Bus variant layer, so wrapped(wrapped(2u)) has to be opened twice
        // to reach the 2.
        const auto wrapped = [](const QVariant &v) {
            return QVariant::fromValue(QDBusVariant(v));
        };
        QTest::newRow("dark") << QVariant(1u) << Preference(true);
        QTest::newRow("light") << QVariant(2u) << Preference(false);
        // An empty Preference differs from Preference(false), which means light.
        QTest::newRow("no preference") << QVariant(0u) << Preference();
        QTest::newRow("unknown number") << QVariant(7u) << Preference();
        // Same value as the dark row, but an int: only an unsigned number counts.
        QTest::newRow("signed number") << QVariant(1) << Preference();
        QTest::newRow("text") << QVariant(QStringLiteral("dark")) << Preference();
        QTest::newRow("nothing") << QVariant() << Preference();
        QTest::newRow("wrapped once, dark") << wrapped(1u) << Preference(true);
        QTest::newRow("wrapped twice, light") << wrapped(wrapped(2u)) << Preference(false);
        // QVariant could convert this text to 1, so the type must be checked before the value.
        QTest::newRow("wrapped text") << wrapped(QStringLiteral("1")) << Preference();
        // Five layers around a valid 1: unwrapping must give up before reaching it.
        QTest::newRow("wrapped past any sense")
            << wrapped(wrapped(wrapped(wrapped(wrapped(1u))))) << Preference();
    }
    void portalValues() {
        QFETCH(QVariant, value);
        QFETCH(Preference, dark);
        QCOMPARE(AppearancePortal::fromPortalValue(value), dark);
    }
};

// The conversion is static and needs no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestAppearancePortal)
#include "tst_appearance_portal.moc"
