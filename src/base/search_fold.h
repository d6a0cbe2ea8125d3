#pragma once
// The form in which searched texts are compared: a name typed in any case
// finds the entry however it was written.

#include <QString>

// `text` with its case folded for Turkish and German readers alike: the four
// Turkish i letters (i, ı, I, İ) are one letter, ß and ẞ are "ss", every other
// letter is folded as Unicode folds it; composed and decomposed letters are
// one. Other characters (digits, SQL's % and _) stay as they are.
QString foldForSearch(const QString &text);
