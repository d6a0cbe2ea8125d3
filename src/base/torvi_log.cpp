/*
 * Logs through Qt's info channel, with noquote leaving text unescaped.
 */
#include "torvi_log.h"

#include <QDebug>

void torviLog(const QString &line) {
    qInfo().noquote() << line;
}
