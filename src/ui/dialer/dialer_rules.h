#pragma once
// The dialer's rules, as plain functions over the service's state;
// DialerState is what the dialer page reads.

#include "l10n.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SipService;

namespace screen {

// The dialer's notice under the number field; empty with a registered line.
// Without a line: how to add one. When the selected line failed to register
// or waits for the keyring: its name and why, in lang. Otherwise "No account
// connected".
QString dialerNotice(const SipService &service, AppLang lang);

// The chip of the line in use above the dial pad: shown when there are
// several lines and one is in use, with its title and its status colour.
struct LineChip {
    Q_GADGET
    QML_VALUE_TYPE(lineChip)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QColor color MEMBER color)

public:
    bool shown = false;
    QString title;
    QColor color;
};
LineChip lineChip(const SipService &service);

} // namespace screen
