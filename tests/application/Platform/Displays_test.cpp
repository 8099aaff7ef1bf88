#include "Platform/Displays.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tessik {
namespace {

void put32(QByteArray& data, qsizetype at, quint32 value) {
    qToBigEndian(value, reinterpret_cast<uchar*>(data.data() + at));
}

// A profile of a header and one "desc" tag holding `tag`.
QByteArray profileWith(const QByteArray& tag) {
    QByteArray icc(128 + 4 + 12, '\0');
    put32(icc, 128, 1);
    icc.replace(132, 4, "desc");
    put32(icc, 136, quint32(icc.size()));
    put32(icc, 140, quint32(tag.size()));
    return icc + tag;
}

QByteArray version2(const QByteArray& text) {
    QByteArray tag("desc\0\0\0\0", 8);
    tag.append(QByteArray(4, '\0'));
    put32(tag, 8, quint32(text.size() + 1));
    return tag + text + '\0' + QByteArray(70, '\0');
}

QByteArray version4(const QString& text) {
    QByteArray tag("mluc\0\0\0\0", 8);
    tag.append(QByteArray(8 + 12, '\0'));
    put32(tag, 8, 1);
    put32(tag, 12, 12);
    tag.replace(16, 4, "enUS");
    put32(tag, 20, quint32(text.size() * 2));
    put32(tag, 24, 28);
    for (QChar c : text) {
        tag.append(char(c.unicode() >> 8));
        tag.append(char(c.unicode() & 0xff));
    }
    return tag;
}

TEST(Displays, ProfileDescriptionOfBothTagForms) {
    EXPECT_EQ(Displays::profileDescription(profileWith(version2("Studio Display"))), "Studio Display");
    EXPECT_EQ(Displays::profileDescription(profileWith(version4(QStringLiteral("Écran P3")))), "Écran P3");

    const QByteArray whole = profileWith(version2("Studio Display"));
    EXPECT_EQ(Displays::profileDescription({}), std::nullopt);
    EXPECT_EQ(Displays::profileDescription(whole.left(150)), std::nullopt) << "tag cut off";
    QByteArray wild = whole;
    put32(wild, 136, 0xfffffff0); // offset past the end
    EXPECT_EQ(Displays::profileDescription(wild), std::nullopt);
    QByteArray many = whole;
    put32(many, 128, 0xffffffff); // more tags than bytes
    many.replace(132, 4, "cprt");
    EXPECT_EQ(Displays::profileDescription(many), std::nullopt);
}

TEST(Displays, ScreensCarryTheProfileAColorManagerPublished) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display()) GTEST_SKIP() << "needs an X display";
    Display* display = x11->display();
    const Atom atom = XInternAtom(display, "_ICC_PROFILE", False);
    XDeleteProperty(display, DefaultRootWindow(display), atom);
    XSync(display, False);

    const QList<DisplayInfo> bare = Displays::shared().screens();
    ASSERT_EQ(bare.size(), QGuiApplication::screens().size());
    ASSERT_FALSE(bare.isEmpty());
    EXPECT_EQ(bare[0].profileName, std::nullopt);
    EXPECT_EQ(bare[0].scale, QGuiApplication::screens()[0]->devicePixelRatio());

    const QByteArray icc = profileWith(version2("Calibrated 2025"));
    XChangeProperty(display, DefaultRootWindow(display), atom, XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icc.constData()), int(icc.size()));
    XSync(display, False);
    EXPECT_EQ(Displays::shared().screens()[0].profileName, "Calibrated 2025");
    XDeleteProperty(display, DefaultRootWindow(display), atom);
    XSync(display, False);
}

} // namespace
} // namespace tessik
