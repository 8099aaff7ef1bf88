// Web text from its bytes: labels of encodings as browsers know them, the
// charset of a Content-Type value, the decoders, and how a page's and a
// stylesheet's encoding is found.

#include "Tokens/TextEncoding.h"

#include <gtest/gtest.h>

using namespace tessik;

namespace {

// The cases pin how loosely a label matches: case and white space around it are ignored, so "
// UTF8" with a tab after it is UTF-8, but "latin-1" is not "latin1" and "utf-8 x" is nothing. What
// comes back is the encoding's own name, not the label given.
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
            // Ends the test here, since the next line dereferences the result.
            ASSERT_TRUE(encoding);
            EXPECT_EQ(*encoding, QByteArray(c.encoding));
        } else {
            // The message is built only if the expectation fails, which is when there is a value
            // to dereference.
            EXPECT_FALSE(encoding) << encoding->toStdString();
        }
    }
}

TEST(TextEncodingTest, SingleByteEncodingsReadEveryByte) {
    QByteArray all;
    // Byte i stands at index i, so the subscripts below are the byte values themselves.
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const QString windows1252 = *TextEncoding::decode(all, "windows-1252");
    // Must hold before the subscripts below, which reach up to 0xe9. It also shows that no byte
    // was dropped or turned into two characters.
    ASSERT_EQ(windows1252.size(), 256);
    EXPECT_EQ(windows1252[0x41], QChar(u'A'));
    EXPECT_EQ(windows1252[0x80], QChar(u'\u20ac'));
    // windows-1252 assigns no printable character to 0x81; it comes through as the control
    // character of the same number, not as U+FFFD.
    EXPECT_EQ(windows1252[0x81], QChar(u'\u0081'));
    EXPECT_EQ(windows1252[0x9f], QChar(u'\u0178'));
    EXPECT_EQ(windows1252[0xe9], QChar(u'\u00e9'));
    const QString userDefined = *TextEncoding::decode(all, "x-user-defined");
    EXPECT_EQ(userDefined[0x7f], QChar(u'\u007f'));
    // The upper half moves as a block to U+F780 and on: 0x80 gives U+F780, and 0xff, 127 further,
    // gives U+F7FF.
    EXPECT_EQ(userDefined[0x80], QChar(u'\uf780'));
    EXPECT_EQ(userDefined[0xff], QChar(u'\uf7ff'));
    // Through ICU: every byte gives one character, ASCII as itself.
    const QString greek = *TextEncoding::decode(all, "ISO-8859-7");
    ASSERT_EQ(greek.size(), 256);
    // The lower 128 characters of the windows-1252 text serve as the reference for ASCII.
    EXPECT_EQ(greek.left(128), windows1252.left(128));
    EXPECT_EQ(greek[0xe1], QChar(u'\u03b1'));
}

// The value comes back as written, "Shift_JIS" with its capitals, but without its quotes and the
// spaces around it. It is not checked against known labels here. A missing parameter and an empty
// one both compare equal to an empty array.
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
        EXPECT_EQ(TextEncoding::charsetParameter(c.type), QByteArray(c.charset));
    }
}

TEST(TextEncodingTest, DecodingPagesAndStylesheets) {
    // 0xe9 is é in windows-1252 but an incomplete sequence in UTF-8, so the same bytes show where
    // the two fallbacks part: a page turns to windows-1252, a sheet stays with UTF-8.
    const QByteArray latin1 = "<style>p{content:'\xe9'}</style>";
    EXPECT_EQ(TextEncoding::decodePage(latin1).text, QStringLiteral("<style>p{content:'\u00e9'}</style>"));
    EXPECT_EQ(TextEncoding::decodePage("caf\xc3\xa9").text, QStringLiteral("caf\u00e9"));
    // A sheet with nothing to say of its encoding is UTF-8, its bad bytes U+FFFD.
    EXPECT_EQ(TextEncoding::decodeStylesheet(latin1)->text,
              QStringLiteral("<style>p{content:'\ufffd'}</style>"));
    EXPECT_EQ(TextEncoding::decodeStylesheet("a{color:red}")->text, QStringLiteral("a{color:red}"));
}

} // namespace

namespace {

// Writes each UTF-16 unit as two bytes, without a byte order mark; callers put one in front where
// they want it. Surrogates are written as two separate units. The letter a (U+0061) becomes 61 00,
// or 00 61 when big-endian.
QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xff);
        // The explicit length of 1 keeps a zero byte, which is the high half of each ASCII letter.
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                           : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

} // namespace

// A stylesheet's encoding as a browser finds it: byte order mark, then the
// Content-Type's charset, then an exact @charset rule, then what referred to
// it, else UTF-8; a label no browser knows is passed over.
TEST(TextEncodingTest, AStylesheetIsDecodedAsABrowserDecodesIt) {
    // The é makes a wrong choice visible: its UTF-8 bytes C3 A9 would read as two characters in
    // windows-1252.
    const QString sheet = QStringLiteral("a{content:'\u00e9';color:#e63946}");
    // Most rows set two sources against each other, so the text shows which one won. Rows with
    // binary data give their length, because a literal alone would end at its first zero: the
    // brace closing the rule is byte 16 and the NUL byte 17. In the Shift_JIS row the second byte,
    // 5C, is a backslash in ASCII, yet 95 5C must give one character.
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray contentType;
        QByteArray referrer;
        const char16_t* text; // nullptr: not read
        const char* encoding;
    } cases[] = {
        {"UTF-8 mark over the header", "\xEF\xBB\xBF" + sheet.toUtf8(), "text/css; charset=iso-8859-1",
         "windows-1252", u"a{content:'\u00e9';color:#e63946}", "UTF-8"},
        {"UTF-16LE mark", "\xFF\xFE" + utf16(sheet, false), "text/css; charset=utf-8", "",
         u"a{content:'\u00e9';color:#e63946}", "UTF-16LE"},
        {"UTF-16BE mark", "\xFE\xFF" + utf16(sheet, true), "", "", u"a{content:'\u00e9';color:#e63946}",
         "UTF-16BE"},
        {"only the first mark goes",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a{}",
         "", "", u"\ufeffa{}", "UTF-8"},
        {"UTF-16 by header", utf16(sheet, false), "text/css; charset=utf-16", "",
         u"a{content:'\u00e9';color:#e63946}", "UTF-16LE"},
        {"windows-1252 by header", "q{content:'\x93\x80\x94 caf\xe9'}", "text/css; charset=windows-1252", "",
         u"q{content:'\u201c\u20ac\u201d caf\u00e9'}", "windows-1252"},
        {"Latin-1 is windows-1252", "q{content:'\x80\x81'}", "text/css;CHARSET=\"Latin1\"", "",
         u"q{content:'\u20ac\u0081'}", "windows-1252"},
        {"header over @charset", "@charset \"iso-8859-1\";q{content:'\xc3\xa9'}", "text/css; charset=utf-8",
         "", u"@charset \"iso-8859-1\";q{content:'\u00e9'}", "UTF-8"},
        {"@charset", "@charset \"ISO-8859-1\";\n/* caf\xe9 \xa9 2009 */ a{color:#e63946}", "text/css", "",
         u"@charset \"ISO-8859-1\";\n/* caf\u00e9 \u00a9 2009 */ a{color:#e63946}", "windows-1252"},
        {"@charset naming UTF-16 means UTF-8", "@charset \"utf-16\";q{content:'\xc3\xa9'}", "",
         "windows-1252", u"@charset \"utf-16\";q{content:'\u00e9'}", "UTF-8"},
        {"an @charset in other words is no rule", "@CHARSET \"latin1\";q{content:'\xe9'}", "", "",
         u"@CHARSET \"latin1\";q{content:'\ufffd'}", "UTF-8"},
        {"single quotes neither", "@charset 'latin1';q{content:'\xe9'}", "", "",
         u"@charset 'latin1';q{content:'\ufffd'}", "UTF-8"},
        {"@charset over the referrer", "@charset \"koi8-r\";q{content:'\xc1'}", "", "windows-1252",
         u"@charset \"koi8-r\";q{content:'\u0430'}", "KOI8-R"},
        {"the referrer's", "/* caf\xe9 */a{color:#e63946}", "text/css", "windows-1252",
         u"/* caf\u00e9 */a{color:#e63946}", "windows-1252"},
        {"UTF-8 by default, a bad byte as U+FFFD", "a{color:#e63946}/*\xff*/b{color:#1d3557}\xc3", "", "",
         u"a{color:#e63946}/*\ufffd*/b{color:#1d3557}\ufffd", "UTF-8"},
        {"an unknown header label passes to @charset", "@charset \"latin1\";q{content:'\xe9'}",
         "text/css; charset=klingon", "", u"@charset \"latin1\";q{content:'\u00e9'}", "windows-1252"},
        {"an unknown @charset passes to the referrer", "@charset \"klingon\";q{content:'\xe9'}", "",
         "windows-1252", u"@charset \"klingon\";q{content:'\u00e9'}", "windows-1252"},
        {"a multi-byte legacy encoding", "q{content:\"\x95\x5c\"}", "text/css; charset=shift_jis", "",
         u"q{content:\"\u8868\"}", "Shift_JIS"},
        {"a NUL in UTF-8", QByteArray("a{color:#e63946}\0", 17), "", "", nullptr, ""},
        {"a NUL in windows-1252", QByteArray("a{color:#e63946}\0", 17), "text/css; charset=windows-1252", "",
         nullptr, ""},
        {"compressed bytes", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd", 13), "", "",
         nullptr, ""},
        {"an encoding no browser decodes", "a{color:#e63946}", "text/css; charset=iso-2022-kr", "", nullptr,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = TextEncoding::decodeStylesheet(c.bytes, c.contentType, c.referrer);
        // A null text expects the sheet to be refused; its encoding column is then empty and must
        // not be compared.
        if (!c.text) {
            EXPECT_FALSE(decoded) << decoded->text.toStdString();
            continue;
        }
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->text, QStringView(c.text).toString());
        // The name is reported in its standard form, so a header saying "Latin1" gives
        // "windows-1252".
        EXPECT_EQ(decoded->encoding, QByteArray(c.encoding));
    }
}

// A page's encoding as a browser finds it: byte order mark, then the
// Content-Type's charset, then a meta tag among its first 1024 bytes, else
// UTF-8 when it reads as such, else windows-1252; its stylesheets take it.
TEST(TextEncodingTest, APageIsDecodedAsABrowserDecodesIt) {
    // No row expects a refusal, as decodePage returns its result directly. The last two rows show
    // the guess: C3 A9 is a whole UTF-8 sequence and gives é, while E9 80 lacks its third byte, so
    // the page is read as windows-1252 and gives é and the euro sign.
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray contentType;
        const char16_t* text;
        const char* encoding;
    } cases[] = {
        {"UTF-16LE mark", "\xFF\xFE" + utf16(QStringLiteral("<p>\u00e9</p>"), false),
         "text/html; charset=utf-8", u"<p>\u00e9</p>", "UTF-16LE"},
        {"header", "<p>\xe9</p>", "text/html; charset=ISO-8859-1", u"<p>\u00e9</p>", "windows-1252"},
        {"meta charset", "<meta charset=\"windows-1252\"><p>\x80</p>", "text/html",
         u"<meta charset=\"windows-1252\"><p>\u20ac</p>", "windows-1252"},
        {"meta http-equiv", "<META HTTP-EQUIV=Content-Type CONTENT='text/html; charset=koi8-r'>\xc1", "",
         u"<META HTTP-EQUIV=Content-Type CONTENT='text/html; charset=koi8-r'>\u0430", "KOI8-R"},
        {"meta naming UTF-16 means UTF-8", "<meta charset=utf-16><p>\xc3\xa9</p>", "",
         u"<meta charset=utf-16><p>\u00e9</p>", "UTF-8"},
        {"UTF-8 that reads", "<p>\xc3\xa9</p>", "", u"<p>\u00e9</p>", "UTF-8"},
        {"else windows-1252", "<p>\xe9\x80</p>", "text/html", u"<p>\u00e9\u20ac</p>", "windows-1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextEncoding::Decoded page = TextEncoding::decodePage(c.bytes, c.contentType);
        EXPECT_EQ(page.text, QStringView(c.text).toString());
        EXPECT_EQ(page.encoding, QByteArray(c.encoding));
    }
}

// Whatever the bytes, the text is valid UTF-16: a browser reads an unpaired
// surrogate and an odd byte at the end as U+FFFD.
TEST(TextEncodingTest, TheTextIsAlwaysValid) {
    // U+1F600 is the pair D83D DE00.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    // The halves of that pair as raw bytes, low byte first for LE. The length of 2 is needed for
    // the low half, which begins with a zero byte.
    const QByteArray highLE("\x3d\xd8", 2), lowLE("\x00\xde", 2), highBE("\xd8\x3d", 2);
    // A replacement must take in the lone half and nothing beside it. With two high halves, the
    // first becomes U+FFFD while the second still joins the low half after it. ED A0 BD would be
    // D83D in UTF-8, which does not allow surrogates, so each of its three bytes gives its own
    // U+FFFD.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* encoding;
        QString text;
    } cases[] = {
        {"a pair is kept", utf16(QStringLiteral("a") + pair, false), "UTF-16LE", QStringLiteral("a") + pair},
        {"half a pair at the end", utf16(QStringLiteral("a{}"), false) + highLE, "UTF-16LE",
         QStringLiteral("a{}\ufffd")},
        {"half a pair at the start", lowLE + utf16(QStringLiteral("a{}"), false), "UTF-16LE",
         QStringLiteral("\ufffda{}")},
        {"two high halves", highLE + highLE + lowLE, "UTF-16LE", QStringLiteral("\ufffd") + pair},
        {"big-endian", highBE + utf16(QStringLiteral("a"), true), "UTF-16BE", QStringLiteral("\ufffda")},
        {"an odd byte at the end", utf16(QStringLiteral("a"), false) + "b", "UTF-16LE",
         QStringLiteral("a\ufffd")},
        {"a surrogate written in UTF-8",
         "a\xed\xa0\xbd"
         "b",
         "UTF-8", QStringLiteral("a\ufffd\ufffd\ufffdb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused decode turns into "none", which matches no row, so the case fails without
        // stopping the others.
        const QString text = TextEncoding::decode(c.bytes, c.encoding).value_or(QStringLiteral("none"));
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(text.isValidUtf16());
    }
    // A page and a sheet in UTF-16 ending in half a pair.
    const QByteArray page = "\xff\xfe" + utf16(QStringLiteral("<p>"), false) + highLE;
    // The mark chooses UTF-16LE and leaves the text; the unpaired half after it gives one U+FFFD.
    EXPECT_EQ(TextEncoding::decodePage(page).text, QStringLiteral("<p>\ufffd"));
    EXPECT_EQ(TextEncoding::decodeStylesheet("\xfe\xff" + utf16(QStringLiteral("a{}"), true) + highBE)->text,
              QStringLiteral("a{}\ufffd"));
}
