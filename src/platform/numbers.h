#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How the program reads numbers that people typed (text boxes, settings,
// registry and setup files) and how it writes numbers back as text. Every
// subsystem uses these rules, so a number means the same everywhere.
namespace numbers {

// The leading number of a text: blanks, tabs and line feeds anywhere in the
// text are skipped; a decimal number with optional sign, fraction and
// exponent, or a hexadecimal number after "&H" (read unsigned: "&HFFFF" is
// 65535). A text without a leading number reads as 0. Numbers too large for a
// double read as plus or minus infinity, which toInt32() refuses.
double leadingNumber(QStringView text);

// Rounds to the nearest whole number, halves to the even neighbour. Nothing
// when the result falls outside the signed 32-bit range.
std::optional<qint32> toInt32(double value);

// leadingNumber() rounded by toInt32().
std::optional<qint32> readInt32(QStringView text);

// The whole text as one decimal number, blanks around it allowed ("12",
// " -3.5 "); nothing when anything else is in the text.
std::optional<double> parseDecimal(QStringView text);

// Writes value through a pattern: the first run of '0' characters stands for
// the digits, padded with leading zeros to the run's length; every other
// pattern character is copied. A negative value gets its minus sign in front
// of the whole result. formatNumber(12, u" (0)") is " (12)".
QString formatNumber(qint64 value, QStringView pattern);

// A number as registry and export files hold it: a blank (or the minus sign),
// the digits and a trailing blank: " 12 ", "-5 ".
QString printNumber(qint64 value);

// The low 8 bits as exactly two upper-case hexadecimal digits.
QString hex2(qint64 value);

} // namespace numbers
