#pragma once

#include <QString>

#include <optional>

// Whether the text holds a character that means nothing in a number or an
// address: C0 controls (NUL among them), DEL and the C1 controls.
bool hasControlCharacters(const QString &text);

// What may be dialled of a target that a link, another process or the user
// gave: a SIP address keeps its user, host and port, and of its parameters
// only user=phone; URI headers (?Subject=…, ?Route=…) and every other
// parameter (;maddr=, ;transport=, …) are dropped, so that nobody can add
// to or reroute the request through the text of a target. A bare number is
// kept as it is. None when the target holds control characters.
std::optional<QString> dialableTarget(const QString &target);
