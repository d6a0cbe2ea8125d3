#pragma once

#include <QString>

// Writes one diagnostic line to the console. Callers start the text with
// "[Torvi] " and the operation's name; passwords are never passed here.
void torviLog(const QString &line);
