/*
 * Data-driven tests that pin down the number helpers: reading the number at the start of free
 * text, rounding it into a 32-bit integer, parsing a whole string as a decimal, formatting through
 * a digit pattern, and writing print-style and two-digit hex text. Each _data slot builds a table
 * whose rows the matching slot fetches and checks against one call, so a failure names the exact
 * input. No application object is created, since none of the calls needs one.
 */
#include "platform/numbers.h"

#include <QTest>

#include <cmath>
#include <optional>

class TestNumbers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsLeadingNumber_data();
    void readsLeadingNumber();
    void roundsToInt32_data();
    void roundsToInt32();
    void parsesWholeDecimal_data();
    void parsesWholeDecimal();
    void formatsThroughPattern_data();
    void formatsThroughPattern();
    void writesHexAndPrintStyle();
};

void TestNumbers::readsLeadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << "42" << 42.0;
    // Blanks, tabs and newlines are skipped even between digits, so " 1 2\t3\n4 " reads as 1234.
    // The text must start with the number, as "apples 12" giving 0 shows.
    QTest::newRow("blanks anywhere") << " 1 2\t3\n4 " << 1234.0;
    QTest::newRow("trailing words") << "12 apples" << 12.0;
    QTest::newRow("no number") << "apples 12" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("negative") << "-7" << -7.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("fraction") << "2.5" << 2.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("exponent") << "1.5E3" << 1500.0;
    QTest::newRow("exponent D") << "2d2" << 200.0;
    // An exponent marker with no digits after it is dropped without spoiling the number, and D
    // works as a marker just like E.
    QTest::newRow("exponent without digits") << "3E" << 3.0;
    QTest::newRow("hex") << "&H1F" << 31.0;
    QTest::newRow("hex lower case") << "&hff" << 255.0;
    // Hex is read unsigned: &HFFFF gives 65535, not -1.
    QTest::newRow("hex unsigned") << "&HFFFF" << 65535.0;
    QTest::newRow("hex stops at non-digit") << "&H1G2" << 1.0;
    QTest::newRow("hex without digits") << "&H" << 0.0;
    // Only a full stop is a decimal point; a comma ends the number, here at 1.
    QTest::newRow("comma is not a point") << "1,5" << 1.0;
    QTest::newRow("non-ASCII ends number") << "12\u00e9" << 12.0;
}

void TestNumbers::readsLeadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(numbers::leadingNumber(text), expected);
}

void TestNumbers::roundsToInt32_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint32>>("expected");
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Anything above
    // a half rounds away from zero.
    QTest::newRow("half to even down") << "2.5" << std::optional<qint32>(2);
    QTest::newRow("half to even up") << "3.5" << std::optional<qint32>(4);
    QTest::newRow("negative half") << "-2.5" << std::optional<qint32>(-2);
    QTest::newRow("above half") << "2.51" << std::optional<qint32>(3);
    QTest::newRow("largest") << "2147483647" << std::optional<qint32>(2147483647);
    // Written this way because the literal 2147483648 does not fit an int before it is negated.
    QTest::newRow("smallest") << "-2147483648" << std::optional<qint32>(-2147483647 - 1);
    QTest::newRow("overflow") << "2147483648" << std::optional<qint32>();
    // The value fits before rounding, but 2147483647.5 rounds to the even 2147483648, one past the
    // largest int, so no value comes back.
    QTest::newRow("rounds into overflow") << "2147483647.5" << std::optional<qint32>();
    QTest::newRow("underflow") << "-2147483649" << std::optional<qint32>();
    QTest::newRow("huge exponent") << "1E999" << std::optional<qint32>();
    QTest::newRow("tiny exponent") << "1E-999" << std::optional<qint32>(0);
    QTest::newRow("hex beyond 32 bits") << "&H1FFFFFFFF" << std::optional<qint32>();
}

void TestNumbers::roundsToInt32()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint32>, expected);
    QCOMPARE(numbers::readInt32(text), expected);
}

void TestNumbers::parsesWholeDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");
    QTest::newRow("number") << "12" << std::optional<double>(12);
    QTest::newRow("blanks around") << "  -3.5 " << std::optional<double>(-3.5);
    // Unlike leadingNumber, the whole text must be a number. Blanks at the ends are allowed, but
    // trailing words or a blank inside give no value.
    QTest::newRow("words") << "yes" << std::optional<double>();
    QTest::newRow("number then words") << "12abc" << std::optional<double>();
    QTest::newRow("blank inside") << "1 2" << std::optional<double>();
    QTest::newRow("empty") << "" << std::optional<double>();
}

void TestNumbers::parsesWholeDecimal()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(numbers::parseDecimal(text), expected);
}

void TestNumbers::formatsThroughPattern_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << qint64(7) << "0"
                           << "7";
    QTest::newRow("no leading zeros") << qint64(123) << "0"
                                      << "123";
    // Each 0 in the pattern is one minimum digit, and a wider value is not cut, as 123 through
    // "00" shows. Other pattern characters are copied around the digits.
    QTest::newRow("two digits") << qint64(7) << "00"
                                << "07";
    QTest::newRow("two digits wide") << qint64(123) << "00"
                                     << "123";
    QTest::newRow("copied characters") << qint64(12) << " (0)"
                                       << " (12)";
    // The minus sign goes before the zero padding: -5 through "00" gives "-05".
    QTest::newRow("negative") << qint64(-5) << "00"
                              << "-05";
    QTest::newRow("zero") << qint64(0) << "0"
                          << "0";
}

void TestNumbers::formatsThroughPattern()
{
    QFETCH(qint64, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(numbers::formatNumber(value, pattern), expected);
}

void TestNumbers::writesHexAndPrintStyle()
{
    // Zero and positive numbers get a blank where the sign would go, and each result ends with one
    // blank.
    QCOMPARE(numbers::printNumber(12), QStringLiteral(" 12 "));
    QCOMPARE(numbers::printNumber(0), QStringLiteral(" 0 "));
    QCOMPARE(numbers::printNumber(-5), QStringLiteral("-5 "));
    QCOMPARE(numbers::hex2(0xA1), QStringLiteral("A1"));
    QCOMPARE(numbers::hex2(5), QStringLiteral("05"));
    // Only the low byte is written: 0x1FF and -1 both give "FF", and 5 is padded to "05".
    QCOMPARE(numbers::hex2(0x1FF), QStringLiteral("FF"));
    QCOMPARE(numbers::hex2(-1), QStringLiteral("FF"));
}

QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
