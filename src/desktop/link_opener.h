#pragma once
// Opening a web address in the user's browser, with the opener's own answer
// rather than a hope.

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace desktop {

// How long the desktop's opener may take to say whether it opened an address.
inline constexpr std::chrono::milliseconds linkOpenTimeout{10000};

// Opens url in the desktop's browser; true only when the opener reported that
// it did. On Linux the opener is xdg-open as found on PATH, run with the
// encoded address as its one argument: exit status 0 is success; no opener,
// one that does not start, crashes, exits otherwise or has not ended after
// timeout (it is then stopped) is a failure. On Windows the shell answers.
QCoro::Task<bool> openLink(QUrl url, std::chrono::milliseconds timeout = linkOpenTimeout);

} // namespace desktop
