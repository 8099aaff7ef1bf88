// Telling the user, once the library is in, which custom formats were left
// out for the size of their template.
#include "LibraryTestSupport.h"
#include "Palettes/JSONCoding.h"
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

    lib.adopt(store->loadContents());
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].first, FormatsLeftOutNotice::noticeKey);
    const std::string text = notices.shown[0].second.informativeText.toStdString();
    EXPECT_THAT(
        text,
        HasSubstr("Left out 2 custom formats (Big, Huge) because a format’s template may be at most 64 KB."));
    EXPECT_THAT(text, HasSubstr(("They stay as they are in " + store->formatsPath() + ".").toStdString()));

    // Edited formats are saved with the others kept; nothing more is said.
    lib.saveCustomFormat(ColorFormat("custom-00000001", "Small, renamed", "{hex}", "Custom", false));
    lib.reloadFromStore();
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

// A formats file half edited by hand reads as nothing: the user hears of it
// when the library is in, before the next formats save moves it aside, and
// the file is kept aside whole; a link whose target is away is not damage.
TEST_F(LibraryTest, AFormatsFileThatDoesNotReadIsToldAndKeptAside) {
    QFile file(store->formatsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[{\"id\": \"custom-00000001\", \"name\": \"Half");
    file.close();
    FakeNotices notices;
    Library& lib = open();
    FormatsLeftOutNotice notice(lib, notices);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].second.message, "Your custom formats could not be read");
    EXPECT_THAT(notices.shown[0].second.informativeText.toStdString(),
                HasSubstr((store->formatsPath() + " could not be read (not JSON)").toStdString()));

    lib.saveCustomFormat(small);
    lib.flush();
    const QStringList aside = QDir(store->baseURL()).entryList({"formats.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(store->baseURL() + "/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().endsWith("\"Half"));

    library.reset();
    ASSERT_TRUE(QFile::remove(store->formatsPath()));
    ASSERT_TRUE(QFile::link(store->baseURL() + "/away/formats.json", store->formatsPath()));
    FakeNotices later;
    FormatsLeftOutNotice again(open(), later);
    EXPECT_TRUE(later.shown.isEmpty());
}
