#include "Views/ElisionCache.h"
#include "Views/MiddleElidedLabel.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace tessik {
namespace {

const QString longName =
    QStringLiteral("Brand colour guidebook for the spring catalogue and the print shop 2");

// An elision is kept by its text, width, font, place of parting and kind:
// asked again it is not worked out again; a change of any one of them is
// worked out anew and shows the change.
TEST(ElisionCache, KeepsAnElisionByEverythingItDependsOn) {
    ElisionCache::clearForTesting();
    int worked = 0;
    const auto elide = [&](const ElisionCache::Key& key) {
        return ElisionCache::elided(key, [&] {
            ++worked;
            return key.text.left(int(key.width)) + QLatin1Char('|') + key.font;
        });
    };
    const ElisionCache::Key base{longName, 20, QStringLiteral("Sans,10"), {5, 0}, ElisionCache::Kind::apart};
    const QString first = elide(base);
    EXPECT_EQ(elide(base), first);
    EXPECT_EQ(worked, 1);

    ElisionCache::Key renamed = base, narrower = base, otherFont = base, partsElsewhere = base,
                      otherKind = base;
    renamed.text = QStringLiteral("Posters for the spring catalogue and the print shop 2");
    narrower.width = 12;
    otherFont.font = QStringLiteral("Serif,10");
    partsElsewhere.apart = {8, 0};
    otherKind.kind = ElisionCache::Kind::name;
    EXPECT_EQ(elide(renamed), renamed.text.left(20) + QStringLiteral("|Sans,10"));
    EXPECT_EQ(elide(narrower), longName.left(12) + QStringLiteral("|Sans,10"));
    EXPECT_EQ(elide(otherFont), longName.left(20) + QStringLiteral("|Serif,10"));
    elide(partsElsewhere);
    elide(otherKind);
    EXPECT_EQ(worked, 6);
    // Each is kept beside the others.
    EXPECT_EQ(elide(base), first);
    EXPECT_EQ(elide(narrower), longName.left(12) + QStringLiteral("|Sans,10"));
    EXPECT_EQ(worked, 6);
}

// The store lets old entries go, but never what is asked for lately: a
// name drawn with every frame while many others come and go is worked out
// once, however many pass through.
TEST(ElisionCache, WhatIsAskedForLatelyOutlastsTheEntriesThatComeAndGo) {
    ElisionCache::clearForTesting();
    const ElisionCache::Key onScreen{longName, 120, QStringLiteral("Sans,10"), {}, ElisionCache::Kind::name};
    int worked = 0;
    const auto draw = [&] {
        return ElisionCache::elided(onScreen, [&] {
            ++worked;
            return QStringLiteral("Brand colour\u2026 2");
        });
    };
    draw();
    for (int n = 0; n < 100000; ++n) {
        ElisionCache::elided(
            {QString::number(n), 120, QStringLiteral("Sans,10"), {}, ElisionCache::Kind::name},
            [] { return QString(); });
        if (n % 1000 == 0) draw();
    }
    EXPECT_EQ(worked, 1);
    EXPECT_LT(ElisionCache::sizeForTesting(), 100000); // the others were let go
}

// Through the label a row shows its name with: a second label for the same
// name at the same width (a row scrolled back into view) works nothing out
// again and shows the same; a rename and a narrower label show what fits
// them, and the kept measure answers as the font does.
TEST(ElisionCache, ALabelsKeptElisionFollowsARenameAndAWidthChange) {
    ElisionCache::clearForTesting();
    QFont font;
    font.setPixelSize(14);
    const QFontMetricsF metrics(font);
    const auto label = [&](const QString& text, int width) {
        auto made = std::make_unique<MiddleElidedLabel>(text);
        made->setFont(font);
        made->setElidesAsName();
        made->resize(width, 20);
        return made;
    };
    const auto first = label(longName, 200);
    const QString shown = first->shownText();
    ASSERT_NE(shown, longName);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026 2"))) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), 200);
    const qsizetype worked = ElisionCache::workedOutForTesting();
    EXPECT_GT(worked, 0); // the label's elision went through the cache
    const auto again = label(longName, 200);
    EXPECT_EQ(again->shownText(), shown);
    EXPECT_EQ(ElisionCache::workedOutForTesting(), worked);

    again->setText(QStringLiteral("Posters for the spring catalogue and the print shop, second edition 3"));
    const QString renamed = again->shownText();
    EXPECT_TRUE(renamed.startsWith(QStringLiteral("Posters"))) << renamed.toStdString();
    EXPECT_TRUE(renamed.endsWith(QStringLiteral("\u2026 3"))) << renamed.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(renamed), 200);

    first->resize(120, 20);
    const QString narrower = first->shownText();
    EXPECT_NE(narrower, shown);
    EXPECT_TRUE(narrower.endsWith(QStringLiteral("\u2026 2"))) << narrower.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(narrower), 120);
    first->resize(200, 20);
    EXPECT_EQ(first->shownText(), shown);

    // Texts with colour emoji are measured in runs around each picture,
    // which adds up to what the font measures for the whole.
    for (const char* text :
         {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 Family",
          "Brand \xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88 spring "
          "\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB 2",
          "\xE6\x98\xA5\xE5\xAD\xA3\xF0\x9F\x8C\xB8\xE7\x9B\xAE\xE5\xBD\x95 1\xEF\xB8\x8F\xE2\x83\xA3",
          "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA AVAWAY"})
        EXPECT_NEAR(ElisionCache::measure(font)(QString::fromUtf8(text)),
                    metrics.horizontalAdvance(QString::fromUtf8(text)), 0.01)
            << text;
    for (const QString& text : {longName, shown, narrower})
        EXPECT_EQ(ElisionCache::measure(font)(text), metrics.horizontalAdvance(text)) << text.toStdString();
}

// A line with colour emoji drawn from its kept layout looks as drawText
// draws it, in rows of several heights, and a second drawing (from what
// was kept) as the first.
TEST(ElisionCache, AKeptLineDrawsAsDrawTextDoes) {
    ElisionCache::clearForTesting();
    QFont font;
    font.setPixelSize(14);
    const QString text =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 Family "
                          "\xE6\x98\xA5\xE5\xAD\xA3 palette\xE2\x80\xA6 2");
    ASSERT_TRUE(ElisionCache::holdsPictures(text));
    EXPECT_FALSE(ElisionCache::holdsPictures(QStringLiteral("Brand 2")));
    for (const int height : {18, 24, 31}) {
        const auto draw = [&](bool kept) {
            QImage image(320, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const QRectF rect(6, 4, 300, height);
            if (kept)
                ElisionCache::drawKeptLine(painter, rect, text, font);
            else
                painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            return image;
        };
        const QImage plain = draw(false);
        EXPECT_EQ(draw(true), plain) << height;
        EXPECT_EQ(draw(true), plain) << height << " (kept)";
    }
}

// A label showing a name with colour emoji draws it from the kept line:
// painted again, or a new label made for the same name (a row scrolled
// back into view), lays nothing out again. Laid out afresh, every paint
// would decode each emoji picture again.
TEST(ElisionCache, ALabelWithColourEmojiDrawsFromTheKeptLine) {
    ElisionCache::clearForTesting();
    const QString name =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "
                          "Family palette for the spring catalogue and the print shop 2");
    QFont font;
    font.setPixelSize(13);
    const auto paintLabel = [&] {
        MiddleElidedLabel label(name);
        label.setElidesAsName();
        label.setFont(font);
        label.resize(140, 24);
        label.grab();
        label.grab();
        return label.shownText();
    };
    const qsizetype before = ElisionCache::linesLaidOutForTesting();
    const QString shown = paintLabel();
    ASSERT_NE(shown, name); // shortened, as in a narrow row
    EXPECT_EQ(ElisionCache::linesLaidOutForTesting(), before + 1);
    EXPECT_EQ(paintLabel(), shown);
    EXPECT_EQ(ElisionCache::linesLaidOutForTesting(), before + 1);
}

} // namespace
} // namespace tessik
