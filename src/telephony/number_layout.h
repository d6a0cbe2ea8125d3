#pragma once

#include <QString>

// Characters that only lay a phone number out and are never dialled: every
// Unicode blank (spaces of any width, no-break spaces, line breaks, tabs),
// every dash and the minus sign, round brackets, and the invisible marks
// (direction, zero-width, soft hyphen) that text pasted from web pages,
// e-mail signatures and word processors carries.
bool isNumberLayout(QChar c);

// The text with every such character removed.
QString withoutNumberLayout(const QString &text);
