# Writes the header that gives QML one typed property per plain text of
# l10n_texts.h, so that qmllint knows every key and a wrong one fails the
# lint: for each row whose texts take no argument, a
#     Q_PROPERTY(QString <name> READ <key>Text NOTIFY changed)
# and its reader. The name is the key without a trailing underscore, as the
# lookup by name has it. Rows with %1 (or %2) are left out: the screens reach
# the composed texts through the typed functions of LocaleController, and the
# other ones are filled in by C++.
#
#     cmake -DINPUT=l10n_texts.h -DOUTPUT=l10n_text_properties.h -P text_properties.cmake
#
# LocaleController includes the result inside its class body; moc reads it
# there.
if(NOT INPUT OR NOT OUTPUT)
    message(FATAL_ERROR "text_properties.cmake: INPUT and OUTPUT are required")
endif()

file(READ "${INPUT}" content)
# Semicolons, brackets and backslashes (the macro's line ends) in the texts
# would split or join list entries.
string(REPLACE ";" "," content "${content}")
string(REPLACE "\\" "/" content "${content}")
string(REPLACE "[" "(" content "${content}")
string(REPLACE "]" ")" content "${content}")
string(REGEX MATCHALL "\n[ \t]*X\\([A-Za-z_][A-Za-z0-9_]*,[^\n]*" rows "${content}")
if(NOT rows)
    message(FATAL_ERROR "text_properties.cmake: no rows X(key, ...) in ${INPUT}")
endif()

set(properties "")
set(readers "")
set(count 0)
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\n[ \t]*X\\(([A-Za-z_][A-Za-z0-9_]*),.*$" "\\1" key "${row}")
    if(row MATCHES "%[0-9]")
        continue()
    endif()
    string(REGEX REPLACE "_$" "" name "${key}")
    string(APPEND properties "    Q_PROPERTY(QString ${name} READ ${key}Text NOTIFY changed)\n")
    string(APPEND readers
           "    QString ${key}Text() const { return T(current, TextKey::${key}); }\n")
    math(EXPR count "${count} + 1")
endforeach()

set(text "// Generated from l10n_texts.h by text_properties.cmake; do not edit.
// ${count} plain texts, one property each, inside the class LocaleController.
// clang-format off
${properties}
public:
${readers}// clang-format on
")

file(WRITE "${OUTPUT}" "${text}")
