// The desktop's opener on Windows: the shell, whose answer QDesktopServices
// passes on.
#include "link_opener.h"

#include <QDesktopServices>

namespace desktop {

QCoro::Task<bool> openLink(QUrl url, std::chrono::milliseconds timeout) {
    Q_UNUSED(timeout);
    co_return QDesktopServices::openUrl(url);
}

} // namespace desktop
