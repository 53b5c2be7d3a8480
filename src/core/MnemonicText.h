#pragma once
// Menu and button texts without their keyboard mnemonics. Any thread.

#include <QString>

/// The text as Qt draws it: the single "&" marks left out, "&&" shown as one "&"
/// ("E&xit" -> "Exit", "打开(&O)" -> "打开(O)").
QString drawnText(const QString& text);

/// The text as a command's name: a trailing "(&O)" (also in full-width brackets) left out, then
/// the remaining marks as drawnText leaves them out ("打开(&O)" -> "打开", "E&xit" -> "Exit").
QString withoutMnemonic(const QString& text);
