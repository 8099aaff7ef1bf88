#include "Displays.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tessik {
namespace {

quint32 be32(const QByteArray& data, qsizetype at) {
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data.constData() + at));
}

bool fits(const QByteArray& data, quint64 offset, quint64 length) {
    return offset <= quint64(data.size()) && length <= quint64(data.size()) - offset;
}

// A display's profile as a colour manager publishes it: "_ICC_PROFILE" on
// the root window for the first screen, "_ICC_PROFILE_<n>" for the others.
std::optional<QByteArray> rootProfile(int index) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return std::nullopt;
    QByteArray name = "_ICC_PROFILE";
    if (index > 0) name += '_' + QByteArray::number(index);
    const Atom atom = XInternAtom(display, name.constData(), True);
    if (atom == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    // Profiles are a few kilobytes; a megabyte is far more than any needs.
    const long maximumWords = (1 << 20) / 4;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, maximumWords, False,
                                          AnyPropertyType, &type, &format, &count, &after, &bytes);
    std::optional<QByteArray> result;
    if (status == Success && bytes && format == 8 && count > 0)
        result = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(count));
    if (bytes) XFree(bytes);
    return result;
}

class SystemDisplays final : public Displays {
public:
    QList<DisplayInfo> screens() const override {
        QList<DisplayInfo> result;
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            DisplayInfo info;
            const QString model = screens[i]->model().trimmed();
            info.name = model.isEmpty() ? screens[i]->name() : model;
            info.scale = screens[i]->devicePixelRatio();
            if (const auto icc = rootProfile(i)) info.profileName = profileDescription(*icc);
            result.append(info);
        }
        return result;
    }
};

Displays* sharedOverride = nullptr;

} // namespace

Displays& Displays::shared() {
    if (sharedOverride) return *sharedOverride;
    static SystemDisplays system;
    return system;
}

void Displays::setSharedForTesting(Displays* override) {
    sharedOverride = override;
}

std::optional<QString> Displays::profileDescription(const QByteArray& icc) {
    constexpr qsizetype headerSize = 128;
    if (!fits(icc, headerSize, 4)) return std::nullopt;
    const quint32 tagCount = be32(icc, headerSize);
    for (quint64 i = 0; i < tagCount; ++i) {
        const quint64 entry = headerSize + 4 + i * 12;
        if (!fits(icc, entry, 12)) return std::nullopt;
        if (icc.mid(qsizetype(entry), 4) != "desc") continue;
        const quint64 offset = be32(icc, qsizetype(entry + 4));
        const quint64 size = be32(icc, qsizetype(entry + 8));
        if (!fits(icc, offset, size) || size < 12) return std::nullopt;
        const QByteArray tag = icc.mid(qsizetype(offset), qsizetype(size));
        QString text;
        if (tag.startsWith("desc")) {
            // Version 2: an ASCII count (with its terminating zero) and the text.
            const quint64 length = be32(tag, 8);
            if (!fits(tag, 12, length)) return std::nullopt;
            text = QString::fromLatin1(tag.mid(12, qsizetype(length)));
        } else if (tag.startsWith("mluc")) {
            // Version 4: records of (language, country, length, offset) of
            // UTF-16 big-endian texts; the first record is taken.
            if (!fits(tag, 16, 12) || be32(tag, 8) == 0) return std::nullopt;
            const quint64 length = be32(tag, 20);
            const quint64 start = be32(tag, 24);
            if (!fits(tag, start, length)) return std::nullopt;
            const QByteArray utf16 = tag.mid(qsizetype(start), qsizetype(length));
            for (qsizetype at = 0; at + 1 < utf16.size(); at += 2)
                text += QChar(char16_t((uchar(utf16[at]) << 8) | uchar(utf16[at + 1])));
        } else {
            return std::nullopt;
        }
        const qsizetype zero = text.indexOf(QChar(0));
        if (zero >= 0) text.truncate(zero);
        text = text.trimmed();
        if (text.isEmpty()) return std::nullopt;
        return text;
    }
    return std::nullopt;
}

} // namespace tessik
