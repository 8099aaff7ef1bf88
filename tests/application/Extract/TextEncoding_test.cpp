// Labels of web text encodings as browsers know them, and the charset of a
// Content-Type value.

#include "Extract/TextEncoding.h"

#include <gtest/gtest.h>

using namespace tessik;

namespace {

// forLabel gives an optional. The rows show that case and surrounding blanks don't matter ("
// UTF8\t" is UTF-8), while an inner blank ("utf-8 x"), an empty label or an unlisted spelling such
// as "latin-1" yields none.
TEST(TextEncodingTest, LabelsAreThoseBrowsersKnow) {
    const struct {
        const char* label;
        const char* encoding; // nullptr: unknown
    } cases[] = {
        {"utf-8", "UTF-8"},
        {" UTF8\t", "UTF-8"},
        {"latin1", "windows-1252"},
        {"ISO-8859-1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"ascii", "windows-1252"},
        {"iso-8859-15", "ISO-8859-15"},
        {"utf-16", "UTF-16LE"},
        {"unicodeFFFE", "UTF-16BE"},
        {"sjis", "Shift_JIS"},
        {"gb2312", "GBK"},
        {"iso-2022-kr", "replacement"},
        {"x-user-defined", "x-user-defined"},
        {"utf-32", nullptr},
        {"latin-1", nullptr},
        {"", nullptr},
        {"utf-8 x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto encoding = TextEncoding::forLabel(c.label);
        if (c.encoding) {
            // An assertion here ends the whole test, so the rows after a failing one are not
            // tried; it keeps the next line from reading an empty optional.
            ASSERT_TRUE(encoding);
            EXPECT_EQ(*encoding, QByteArray(c.encoding));
        } else {
            // The message is evaluated only when the expectation fails, which is when there is a
            // value to dereference.
            EXPECT_FALSE(encoding) << encoding->toStdString();
        }
    }
}

TEST(TextEncodingTest, SingleByteEncodingsReadEveryByte) {
    QByteArray all;
    // The counter is an int because a char could not reach 256. Byte i lands at index i, so below
    // an index into the decoded text is also the byte it came from.
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const QString windows1252 = *TextEncoding::decode(all, "windows-1252");
    ASSERT_EQ(windows1252.size(), 256);
    EXPECT_EQ(windows1252[0x41], QChar(u'A'));
    EXPECT_EQ(windows1252[0x80], QChar(u'\u20ac'));
    // windows-1252 assigns no printable character to 0x81; it becomes the control character of the
    // same number instead of an error or U+FFFD.
    EXPECT_EQ(windows1252[0x81], QChar(u'\u0081'));
    EXPECT_EQ(windows1252[0x9f], QChar(u'\u0178'));
    EXPECT_EQ(windows1252[0xe9], QChar(u'\u00e9'));
    const QString userDefined = *TextEncoding::decode(all, "x-user-defined");
    EXPECT_EQ(userDefined[0x7f], QChar(u'\u007f'));
    // The upper half moves to the private use area as 0xF780 + (byte - 0x80), so 0xff gives 0xF780
    // + 0x7F = 0xF7FF.
    EXPECT_EQ(userDefined[0x80], QChar(u'\uf780'));
    EXPECT_EQ(userDefined[0xff], QChar(u'\uf7ff'));
    // Through ICU: every byte gives one character, ASCII as itself.
    const QString greek = *TextEncoding::decode(all, "ISO-8859-7");
    ASSERT_EQ(greek.size(), 256);
    EXPECT_EQ(greek.left(128), windows1252.left(128));
    EXPECT_EQ(greek[0xe1], QChar(u'\u03b1'));
}

TEST(TextEncodingTest, TheCharsetOfAContentType) {
    const struct {
        const char* type;
        const char* charset;
    } cases[] = {
        {"text/css; charset=utf-8", "utf-8"},
        {"text/css;CHARSET=\"Shift_JIS\"", "Shift_JIS"},
        {"text/css; foo=bar; charset = latin1 ", "latin1"},
        {"text/css", ""},
        {"text/css; charset=", ""},
        {"", ""},
        // Two fields, as joined: the last charset counts.
        {"text/css; charset=utf-8, text/css; charset=koi8-r", "koi8-r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A missing charset and an empty one both compare equal to "". Quotes are removed, but the
        // value keeps its case, as "Shift_JIS" shows.
        EXPECT_EQ(TextEncoding::charsetParameter(c.type), QByteArray(c.charset));
    }
}

} // namespace
