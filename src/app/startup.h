#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWindow;

// What the command line asks for.
struct StartOptions {
    // A tel:/sip:/sips:/callto: link or number, cleaned; none when there is none.
    std::optional<QString> dialTarget;
    // "--minimized" as a whole argument, and no dial target: a target always
    // shows the window.
    bool startHidden = false;
};

// arguments: the command line without the program path.
StartOptions startOptions(const QStringList &arguments);

// Title, 460 x 780, at least 360 x 520, centred on its screen; always on top
// when asked.
void applyWindowOptions(QWindow &window, bool alwaysOnTop);

class LocaleController;

// Keeps Qt's own texts (dialog buttons, number and date forms) and the
// default locale in the program's language, now and after every change.
void followLanguage(LocaleController &locale);

// Milliseconds since the process was created, where the platform tells.
std::optional<qint64> millisecondsSinceProcessStart();
