#pragma once
// Opening a web address in the user's browser, with the opener's own answer
// rather than a hope.

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace desktop {

// How long the desktop's opener may take to say whether it opened an address.
inline constexpr std::chrono::milliseconds linkOpenTimeout{10000};

// Opens url in the desktop's browser; false when the opener reported that it
// could not. On Linux the opener is xdg-open as found on PATH, run with the
// encoded address as its one argument: exit status 0 is success; no opener,
// one that does not start, crashes or exits otherwise is a failure. One still
// running after timeout has started a browser that keeps it waiting (some
// desktops do): that counts as opened, and it is left to end by itself. On
// Windows the shell answers.
QCoro::Task<bool> openLink(QUrl url, std::chrono::milliseconds timeout = linkOpenTimeout);

} // namespace desktop
