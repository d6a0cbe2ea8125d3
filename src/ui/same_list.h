#pragma once

#include <QList>

// The same list: a model's copy still shares the service's storage. The
// service replaces or edits its lists only through copy-on-write, so this is
// enough to tell that a list changed.
template <typename T> bool sameList(const QList<T> &ours, const QList<T> &theirs) {
    return ours.size() == theirs.size() && ours.constData() == theirs.constData();
}
