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
    EXPECT_THAT(text, HasSubstr("Left out 2 custom formats (Big, Huge) because a format’s template may be at most 64 KB."));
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
