#pragma once

#include "l10n.h"

#include <QString>

// The telephony service's plain options.
struct ServiceOptions {
    bool autoAnswer = false;
    int autoAnswerDelay = 2; // seconds
    bool autoRecord = false;
    QString recordDir;
    AppLang language = AppLang::tr;
};
