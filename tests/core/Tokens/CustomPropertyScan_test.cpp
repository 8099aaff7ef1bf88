// The declaration scanner against the pattern it stands in for, with the
// names a colour census takes (ASCII letters, digits, "_" and "-").

#include "Tokens/CustomPropertyScan.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <random>

using namespace tessik;

namespace {

std::vector<std::pair<QString, QString>> withThePattern(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(--([A-Za-z0-9_-]+)\s*:\s*([^;{}]+);)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    std::vector<std::pair<QString, QString>> found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        found.emplace_back(m.captured(1), m.captured(2));
    }
    return found;
}

std::vector<std::pair<QString, QString>> scanned(const QString& text) {
    std::vector<std::pair<QString, QString>> found;
    for (const auto& d : CustomPropertyScan::declarations(text, CustomPropertyScan::Names::ascii))
        found.emplace_back(d.name, d.value);
    return found;
}

TEST(CustomPropertyScanTest, ASCIINamesAreFoundAsThePatternFindsThem) {
    // Short pieces that make and break declarations: hyphens, names, colons,
    // the three delimiters, ASCII and Unicode white space (U+0085 is white
    // space to the pattern too), a letter beyond ASCII and a backslash, which
    // end an ASCII name.
    const QStringList pieces = {"-",  "--",   "a",     "Z9_", ":",      ";",      "{",
                                "}",  " ",    "\t",    "\n",  "\u00a0", "\u0085", "\u00e9",
                                "\\", "#f00", "--x: ", "v",   "--a:",   ": ;",    "\u2028"};
    std::mt19937 random(20260417);
    std::uniform_int_distribution<qsizetype> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i)
            text += pieces[piece(random)];
        ASSERT_EQ(scanned(text), withThePattern(text)) << text.toStdString();
    }
}

TEST(CustomPropertyScanTest, ValuesAreCapturedAsThePatternCapturesThem) {
    for (const char16_t* text : {u"--a: ;", u"--a:\u00a0\u00a0;", u"--a :\t#fff \n;", u"--a:#fff",
                                 u"--a:x}--b:y;", u"---:1;", u"--a--b:c;", u"x--y:z;--q:{;}"}) {
        const QString css = QString::fromUtf16(text);
        EXPECT_EQ(scanned(css), withThePattern(css)) << css.toStdString();
    }
}

} // namespace
