// Telling the user, once the library is in, which custom formats were left
// out for the size of their template.
#include "LibraryTestSupport.h"
#include "Palettes/JSONCoding.h"
#include "Platform/FakeNotices.h"
#include "Platform/Notices.h"
#include "State/FormatsLeftOutNotice.h"

#include <QJsonArray>
#include <gmock/gmock.h>

using namespace tessik;
using namespace tessik::testing;
using ::testing::HasSubstr;

namespace {

void writeFormats(const FileStore& store, const std::vector<ColorFormat>& formats) {
    QJsonArray records;
    for (const ColorFormat& format : formats)
        records.append(format.toJSON());
    QFile file(store.formatsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(JSONCoding::encode(records));
}

const ColorFormat small("custom-00000001", "Small", "{hex}", "Custom", false);
const ColorFormat big("custom-00000002", "Big", QString(70'000, u'x'), "Custom", false);
const ColorFormat huge("custom-00000003", "Huge", QString(100'000, u'y'), "Custom", false);

} // namespace

TEST_F(LibraryTest, TheUserIsToldOnceWhichCustomFormatsWereLeftOutWhenTheLibraryIsIn) {
    writeFormats(*store, {big, small, huge});
    FakeNotices notices;
    Library& lib = open(200, {}, true); // read after the launch
    FormatsLeftOutNotice notice(lib, notices);
    EXPECT_TRUE(notices.shown.isEmpty());

    lib.adoptForTesting(store->loadContents());
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].first, FormatsLeftOutNotice::noticeKey);
    const std::string text = notices.shown[0].second.informativeText.toStdString();
    EXPECT_THAT(
        text,
        HasSubstr("Left out 2 custom formats (Big, Huge) because a format’s template may be at most 64 KB."));
    EXPECT_THAT(text, HasSubstr(("They stay as they are in " + store->formatsPath() + ".").toStdString()));

    // Edited formats are saved with the others kept; nothing more is said.
    lib.saveCustomFormat(ColorFormat("custom-00000001", "Small, renamed", "{hex}", "Custom", false));
    lib.reloadFromStoreForTesting();
    EXPECT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(store->loadContents().formatsLeftOut, (QStringList{"Big", "Huge"}));
}

TEST_F(LibraryTest, NothingIsSaidWhenEveryCustomFormatFits) {
    writeFormats(*store, {small});
    FakeNotices notices;
    Library& lib = open();
    FormatsLeftOutNotice notice(lib, notices);
    EXPECT_TRUE(notices.shown.isEmpty());
    EXPECT_EQ(lib.customFormats().size(), 1u);
}

// A formats file that does not read is told when the library is in. Half
// a file (another program still writing it, a hand edit under way) stays
// where it is: the formats save waits, and once the file is whole its
// formats join the library's. Whole JSON that is no list of formats is
// kept aside whole at the next formats save. A link whose target is away is
// no damage.
TEST_F(LibraryTest, AFormatsFileThatDoesNotReadIsToldAndKeptAside) {
    const ColorFormat theirs("custom-00000009", "Theirs", "{rgb}", "Custom", false);
    QJsonArray records{theirs.toJSON()};
    const QByteArray whole = JSONCoding::encode(records);
    QFile file(store->formatsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(whole.left(30));
    file.close();
    FakeNotices notices;
    Library& lib = open();
    FormatsLeftOutNotice notice(lib, notices);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].second.message, "Your custom formats could not be read");
    EXPECT_THAT(notices.shown[0].second.informativeText.toStdString(),
                HasSubstr((store->formatsPath() + " could not be read (not JSON)").toStdString()));
    EXPECT_THAT(notices.shown[0].second.informativeText.toStdString(),
                HasSubstr("The file is left as it is"));

    lib.saveCustomFormat(small);
    lib.flush();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), whole.left(30));
    file.close();
    EXPECT_TRUE(QDir(store->baseURL()).entryList({"formats.json.unreadable-*"}, QDir::Files).isEmpty());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(whole.mid(30));
    file.close();
    lib.flush();
    EXPECT_EQ(lib.customFormats(), (std::vector<ColorFormat>{theirs, small}));
    EXPECT_EQ(store->loadCustomFormats(), (std::vector<ColorFormat>{theirs, small}));

    library.reset();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[{\"id\": \"custom-00000001\", \"name\": \"Half\"}]");
    file.close();
    FakeNotices wholeButNoFormats;
    Library& again = open();
    FormatsLeftOutNotice told(again, wholeButNoFormats);
    ASSERT_EQ(wholeButNoFormats.shown.size(), 1);
    EXPECT_THAT(wholeButNoFormats.shown[0].second.informativeText.toStdString(),
                HasSubstr("formats.json.unreadable-"));
    again.saveCustomFormat(small);
    again.flush();
    const QStringList aside = QDir(store->baseURL()).entryList({"formats.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(store->baseURL() + "/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().endsWith("\"Half\"}]"));

    library.reset();
    ASSERT_TRUE(QFile::remove(store->formatsPath()));
    ASSERT_TRUE(QFile::link(store->baseURL() + "/away/formats.json", store->formatsPath()));
    FakeNotices later;
    FormatsLeftOutNotice linked(open(), later);
    EXPECT_TRUE(later.shown.isEmpty());
}
