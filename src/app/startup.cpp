/*
 * Reads the start options, sizes and places the window, keeps Qt's locale and translator in step
 * with the program's language, and works out the process's age from the kernel's figures. The
 * functions work independently; followLanguage alone keeps state between calls, the translator now
 * installed.
 */
#include "startup.h"

#include "click_to_call.h"
#include "l10n.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QWindow>

#if defined(Q_OS_LINUX)
#include <time.h>
#include <unistd.h>
#endif

StartOptions startOptions(const QStringList &arguments) {
    StartOptions options;
    options.dialTarget = parseDialTarget(arguments);
    // A dial target outranks the flag: "--minimized tel:123" yields a target, so startHidden stays
    // false.
    options.startHidden = !options.dialTarget && arguments.contains(QStringLiteral("--minimized"));
    return options;
}

void applyWindowOptions(QWindow &window, bool alwaysOnTop) {
    window.setTitle(QStringLiteral("Halvora Torvi"));
    window.setMinimumSize(QSize(360, 520));
    window.resize(460, 780);
    if (const QScreen *screen =
            window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Half the size set by resize above, so both change together: an area of 1920 x 1040 at
        // 0,0 has its centre at 959,519 and puts the window at 729,129.
        window.setPosition(area.center() - QPoint(460 / 2, 780 / 2));
    }
    if (alwaysOnTop)
        window.setFlag(Qt::WindowStaysOnTopHint, true);
}

void followLanguage(LocaleController &locale) {
    static QTranslator *qtTexts = nullptr;
    const auto apply = [&locale] {
        const QLocale chosen(locale.localeName());
        QLocale::setDefault(chosen);
        // Removed before the new one loads, and the pointer cleared, so a language without a Qt
        // file leaves no stale translator behind.
        if (qtTexts) {
            QCoreApplication::removeTranslator(qtTexts);
            delete qtTexts;
            qtTexts = nullptr;
        }
        auto *translator = new QTranslator;
        if (translator->load(chosen, QStringLiteral("qt"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            qtTexts = translator;
        } else {
            delete translator; // English needs none
        }
    };
    apply();
    QObject::connect(&locale, &LocaleController::changed, &locale, apply);
}

std::optional<qint64> millisecondsSinceProcessStart() {
#if defined(Q_OS_LINUX)
    // Field 22 of /proc/self/stat: start time in clock ticks after boot.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')'); // the command name may hold blanks
    // Skipping ") " makes fields[0] field 3 of the line, so field 22 is fields[19].
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const double startedSec = fields[19].toDouble() / ticks;
    timespec now{};
    // The boot clock counts suspended time, as the start time does. With 100 ticks a second,
    // 500000 ticks is 5000 s; at 5001.25 s the result is 1250.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowSec = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    return qint64((nowSec - startedSec) * 1000.0);
#else
    return std::nullopt;
#endif
}
