#pragma once

#include "contacts_csv.h"

#include <QString>

#include <optional>

// How a CSV import went: the entries really stored, and when a write failed,
// why (the import stops there; what was stored before stays).
struct ContactsImport {
    int stored = 0;
    std::optional<QString> failure;
    // Records of the file that the phone book does not take, by reason.
    CsvSkipped skipped;
};
