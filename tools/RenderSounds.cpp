// Writes every event of every sound pack to a WAV file so a person can listen:
//   tessik-render-sounds <output folder> [pack folder] [sample rate]
// The packs come from the compiled-in resources unless a folder is given.
#include "Picker/SoundPack.h"
#include "Picker/SoundRenderer.h"
#include "Picker/Sounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstdio>

namespace {

// 16-bit PCM, mono: what every player opens.
bool writeWAV(const QString& path, const std::vector<float>& samples, int rate) {
    QByteArray data;
    data.reserve(qsizetype(samples.size() * 2));
    for (float s : samples) {
        // Full scale maps to 32767 on both sides of zero: 1.0 gives 32767, -1.0 gives -32767, and
        // 0.5 gives 16383.5, which rounds to 16384.
        const qint16 v = qint16(std::lround(double(s) * 32767.0));
        // Low byte first, as WAV stores samples, whatever the byte order of the machine.
        data.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    auto u32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto u16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    // The RIFF size leaves out its own eight leading bytes: 4 for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make the 36. One second at 48000 Hz holds 96000 bytes of
    // samples, so 96036 is written.
    QByteArray wav = "RIFF" + u32(quint32(36 + data.size())) + "WAVE";
    // In order: chunk length, PCM, one channel, sample rate, bytes a second, bytes a frame, bits a
    // sample.
    wav +=
        "fmt " + u32(16) + u16(1) + u16(1) + u32(quint32(rate)) + u32(quint32(rate * 2)) + u16(2) + u16(16);
    wav += "data" + u32(quint32(data.size())) + data;
    QFile file(path);
    // A short write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: tessik-render-sounds <output folder> [pack folder] [sample rate]\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    // An empty pack folder argument keeps the compiled-in packs, so a sample rate can be given
    // without a folder.
    const QList<tessik::SoundPack> packs = args.size() > 2 && !args.at(2).isEmpty()
                                               ? tessik::SoundPack::loadFrom(args.at(2))
                                               : tessik::Sounds::loadPacks();
    const int rate = args.size() > 3 ? args.at(3).toInt() : 48000;
    int written = 0;
    for (const tessik::SoundPack& pack : packs) {
        for (auto it = pack.sounds.begin(); it != pack.sounds.end(); ++it) {
            const auto samples = tessik::SoundRenderer::render(it.value(), rate);
            // A sound that renders to nothing is passed over and does not end the run.
            if (!samples) continue;
            const QString path = out.filePath(pack.id + QLatin1Char('-') + it.key() + QStringLiteral(".wav"));
            if (!writeWAV(path, *samples, rate)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
            ++written;
        }
    }
    // A run that wrote no file fails, even when no error was printed.
    return written > 0 ? 0 : 1;
}
