#pragma once
// The window's pages, as C++ and QML name them (Pages.Dialer, ...).

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Pages {
Q_NAMESPACE
QML_ELEMENT

// In this order. `History` is never the chosen page: asking for it opens or
// closes the history panel.
enum class Page { Dialer, History, Contacts, Settings };
Q_ENUM_NS(Page)

} // namespace Pages

using Page = Pages::Page;
