/*
 * Implements the program's number reading and writing rules. leadingNumber strips the skipped
 * blanks, then either reads hex digits after &H or measures the decimal prefix with decimalLength
 * and converts it in the C locale with decimalValue. toInt32 and readInt32 round that result into
 * 32 bits. parseDecimal reuses decimalLength but demands that it cover the whole trimmed text. The
 * formatting functions build their text from QString::number.
 */
#include "numbers.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace numbers {

namespace {

bool isSkippedBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text without the characters that number reading skips, as Latin-1;
// anything outside Latin-1 ends the number anyway.
std::string withoutBlanks(QStringView text)
{
    std::string kept;
    kept.reserve(size_t(text.size()));
    for (QChar c : text) {
        if (!isSkippedBlank(c))
            kept.push_back(c.unicode() < 0x80 ? char(c.unicode()) : '\x7f');
    }
    return kept;
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    // Setting bit 0x20 lower-cases ASCII letters, so 'A'..'F' and 'a'..'f' both map to 10..15.
    const char lower = char(c | 0x20);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

double hexNumber(const std::string &text, size_t from)
{
    double value = 0;
    // Stops at the first non-hex character: "&H1F" gives 1*16+15 = 31, and "&H" with no digits
    // gives 0.
    for (size_t i = from; i < text.size() && hexDigit(text[i]) >= 0; ++i)
        value = value * 16 + hexDigit(text[i]);
    return value;
}

// Length of the decimal number at the start of text (sign, digits, fraction,
// exponent), 0 when there is none.
size_t decimalLength(const std::string &text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i)
            ++digits;
    }
    // A lone sign or point, such as "-.", is no number and gives length 0.
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        // The exponent is taken only when a digit follows, so in "12e" the length stops before the
        // 'e' and is 2.
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// Converts a decimal number that decimalLength() accepted, whatever the
// process locale says about decimal points. Overflow gives infinity.
double decimalValue(std::string number)
{
    for (char &c : number) {
        // The 'D' exponent is changed to 'e' for strtod: "1.5D2" becomes "1.5e2", which is 150.
        if (c == 'd' || c == 'D')
            c = 'e';
    }
    // The C numeric locale is created once and kept for the process, so '.' is the decimal point
    // even when the process locale uses a comma.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(number.c_str(), nullptr, cLocale);
}

} // namespace

double leadingNumber(QStringView text)
{
    const std::string kept = withoutBlanks(text);
    // The hex check runs on the blank-stripped text, so "& H 10" also reads as 16.
    if (kept.size() >= 2 && kept[0] == '&' && (kept[1] == 'H' || kept[1] == 'h'))
        return hexNumber(kept, 2);
    const size_t length = decimalLength(kept);
    return length == 0 ? 0.0 : decimalValue(kept.substr(0, length));
}

std::optional<qint32> toInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value); // default rounding: halves to even
    // The range check uses the rounded value: 2147483647.4 rounds to 2147483647 and passes, while
    // 2147483647.5 rounds to the even 2147483648 and is refused.
    if (rounded < double(std::numeric_limits<qint32>::min())
        || rounded > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(rounded);
}

std::optional<qint32> readInt32(QStringView text)
{
    return toInt32(leadingNumber(text));
}

std::optional<double> parseDecimal(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    const std::string number = trimmed.toStdString();
    // A size mismatch means the UTF-8 form is longer, so the text has a non-ASCII character.
    // decimalLength must then cover the whole string, so "1 2" (length 1 of 3) is refused.
    if (number.empty() || trimmed.size() != qsizetype(number.size())
        || decimalLength(number) != number.size())
        return std::nullopt;
    return decimalValue(number);
}

QString formatNumber(qint64 value, QStringView pattern)
{
    const qsizetype first = pattern.indexOf(u'0');
    const QString digits = QString::number(value < 0 ? -value : value);
    QString result;
    if (first < 0) {
        result = pattern.toString();
    } else {
        qsizetype last = first;
        // Only the first run of zeros counts, and longer digits are not cut: 5 with "00-00" gives
        // "05-00", while 123 with "00" gives "123".
        while (last < pattern.size() && pattern[last] == u'0')
            ++last;
        result = pattern.first(first).toString() + digits.rightJustified(last - first, u'0')
                 + pattern.sliced(last).toString();
    }
    // The minus goes in front of any pattern prefix: -12 with " (0)" gives "- (12)".
    return value < 0 ? u'-' + result : result;
}

QString printNumber(qint64 value)
{
    return (value < 0 ? QString::number(value) : u' ' + QString::number(value)) + u' ';
}

QString hex2(qint64 value)
{
    // Masking first makes out-of-range values wrap: -1 gives "FF" and 256 gives "00".
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QChar(u'0')).toUpper();
}

} // namespace numbers
