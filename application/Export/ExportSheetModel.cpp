#include "Export/ExportSheetModel.h"

#include "Export/ExportFolder.h"
#include "Foundation/Log.h"
#include "Foundation/UserFileWrite.h"
#include "Palettes/ColorListWriter.h"
#include "Palettes/ValidUnicode.h"
#include "Platform/Dialogs.h"
#include "Platform/UserDefaults.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/AfterDelay.h"
#include "Views/TextElision.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <algorithm>
#include <functional>

namespace tessik {

const QString ExportSheetModel::copiedText = QStringLiteral("Copied");
const QString ExportSheetModel::binaryText = QStringLiteral("Binary file, no preview");

namespace {
constexpr int copiedNoteMilliseconds = 1200;

// Exports have a thread of their own: Qt's raster engine hands large fills
// to the shared pool and waits for them, so an export of seconds there
// could hold up painting on a machine with few cores. The pool belongs to
// the application object, which waits for it when it goes, as it does for
// the shared one.
QThreadPool& exportThread() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}
} // namespace

ExportSheetModel::ExportSheetModel(AppState& state, Palette palette, QObject* parent)
    : QObject(parent), m_state(state), m_palette(std::move(palette)) {}

ExportSheetModel::~ExportSheetModel() {
    // No signal now: the sheet's controls may be gone already.
    if (m_cancelled) *m_cancelled = true;
}

QString ExportSheetModel::title() const {
    return QStringLiteral("Export \u201C") + TextElision::bounded(m_palette.name, TextElision::spokenMost) +
           QStringLiteral("\u201D");
}

QString ExportSheetModel::summary() const {
    const qsizetype n = m_palette.allSwatches().size();
    const qsizetype m = m_palette.children.size();
    QString text = QString::number(n) + QStringLiteral(" color") + (n == 1 ? QString() : QStringLiteral("s"));
    if (m > 0)
        text += QStringLiteral(" in ") + QString::number(m) + QStringLiteral(" group") +
                (m == 1 ? QString() : QStringLiteral("s"));
    return text;
}

void ExportSheetModel::setChoice(const ExportChoice& choice) {
    if (m_choice == choice) return;
    m_choice = choice;
    emit changed();
}

void ExportSheetModel::setFormatID(const QString& id) {
    if (m_formatID == id) return;
    m_formatID = id;
    emit changed();
}

QList<ColorFormat> ExportSheetModel::formats() const {
    QList<ColorFormat> list(ColorFormat::builtIn().begin(), ColorFormat::builtIn().end());
    for (const ColorFormat& custom : m_state.library().customFormats())
        list.append(custom);
    return list;
}

ColorFormat ExportSheetModel::format() const {
    return m_state.library().format(m_formatID);
}

QString ExportSheetModel::text() const {
    if (m_choice.isBinary()) return {};
    return PaletteExporter::text(m_palette, *m_choice.kind, format());
}

QString ExportSheetModel::preview() const {
    if (m_choice.isBinary()) return {};
    const std::optional<Palette> part = sample(m_palette, previewMostLines);
    if (!part) return previewOf(text());
    QString start = shownStart(PaletteExporter::text(*part, *m_choice.kind, format()));
    if (!start.endsWith(QLatin1Char('\n'))) start += QLatin1Char('\n');
    const qsizetype colours = m_palette.totalCount();
    return start + QStringLiteral("\u2026 %1 color%2 in all")
                       .arg(QLocale(QLocale::English).toString(colours),
                            colours == 1 ? QString() : QStringLiteral("s"));
}

std::optional<Palette> ExportSheetModel::sample(const Palette& palette, qsizetype most) {
    const qsizetype inAll = sampleShare * most;
    const auto shortNote = [](const QString& note) { return note.size() <= sampleMostNote; };
    // Read first: a palette within the bounds is not copied at all.
    qsizetype nodes = 0;
    std::function<bool(const Palette&)> within = [&](const Palette& p) {
        nodes += p.swatches.size() + p.children.size();
        if (nodes > inAll || p.swatches.size() > most || !shortNote(p.note)) return false;
        for (const Swatch& swatch : p.swatches)
            if (!shortNote(swatch.note)) return false;
        return std::all_of(p.children.cbegin(), p.children.cend(), within);
    };
    if (within(palette)) return std::nullopt;
    const auto cutNote = [&](QString& note) {
        if (!shortNote(note)) note = ValidUnicode::cut(note, sampleMostNote) + QChar(0x2026);
    };
    qsizetype left = inAll;
    std::function<Palette(const Palette&)> take = [&](const Palette& p) {
        Palette kept = p;
        cutNote(kept.note);
        kept.swatches = SwatchArray();
        kept.children.clear();
        for (qsizetype i = 0; i < p.swatches.size() && i < most && left > 0; ++i, --left) {
            Swatch swatch = p.swatches[i];
            cutNote(swatch.note);
            kept.swatches.append(swatch);
        }
        for (qsizetype i = 0; i < p.children.size() && left > 0; ++i) {
            --left;
            kept.children.append(take(p.children[i]));
        }
        return kept;
    };
    return take(palette);
}

QString ExportSheetModel::previewOf(const QString& text) {
    const QString start = shownStart(text);
    if (start.size() == text.size()) return text;
    const qsizetype all = text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
    return start +
           QStringLiteral("\u2026 %1 line%2 in all")
               .arg(QLocale(QLocale::English).toString(all), all == 1 ? QString() : QStringLiteral("s"));
}

QString ExportSheetModel::shownStart(const QString& text) {
    // Whole lines, as many as the bounds hold.
    qsizetype end = 0;
    qsizetype lines = 0;
    while (lines < previewMostLines && end < text.size()) {
        const qsizetype next = text.indexOf(QLatin1Char('\n'), end);
        const qsizetype lineEnd = next < 0 ? text.size() : next + 1;
        if (lineEnd > previewMostCharacters) break;
        end = lineEnd;
        ++lines;
    }
    if (end == text.size()) return text;
    // A first line longer than the whole bound shows as far as it goes.
    return end > 0 ? text.first(end) : ValidUnicode::cut(text, previewMostCharacters) + QLatin1Char('\n');
}

QString ExportSheetModel::isolatingRightToLeft(const QString& code) {
    const auto rightToLeft = [](char32_t c) {
        const QChar::Direction d = QChar::direction(c);
        return d == QChar::DirR || d == QChar::DirAL;
    };
    const auto delimits = [](QChar c) {
        return c.unicode() < 0x80 && (c.isPunct() || c.isSymbol() || c == u'\n');
    };
    QString out;
    qsizetype start = 0;
    bool isolate = false;
    const auto flush = [&](qsizetype end) {
        if (isolate) out += isolateStart;
        out += QStringView(code).sliced(start, end - start);
        if (isolate) out += isolateEnd;
        isolate = false;
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (delimits(code[i])) {
            flush(i);
            out += code[i];
            start = i + 1;
            continue;
        }
        if (!isolate) {
            const char32_t c = code[i].isHighSurrogate() && i + 1 < code.size()
                                   ? QChar::surrogateToUcs4(code[i], code[i + 1])
                                   : char32_t(code[i].unicode());
            isolate = rightToLeft(c);
        }
    }
    flush(code.size());
    return out;
}

void ExportSheetModel::shown() {
    setFormatID(m_state.settings().defaultFormatID());
}

void ExportSheetModel::copy() {
    if (!copyEnabled() || m_work != Work::none) return;
    if (!madeInBackground(m_palette)) return putOnClipboard(text());
    inBackground(
        Work::copying,
        [palette = m_palette, kind = *m_choice.kind, format = format()](const std::atomic_bool&) {
            return PaletteExporter::text(palette, kind, format);
        },
        [this](const QString& text) { putOnClipboard(text); });
}

void ExportSheetModel::putOnClipboard(const QString& text) {
    m_state.copyText(text, /*announce=*/false, /*playSound=*/true);
    if (!m_copied) {
        m_copied = true;
        emit copiedChanged();
    }
    // Each press schedules its own reset; a later press does not postpone an earlier one.
    AfterDelay::shared().schedule(copiedNoteMilliseconds, this, [this] {
        if (!m_copied) return;
        m_copied = false;
        emit copiedChanged();
    });
}

bool ExportSheetModel::madeInBackground(const Palette& palette) {
    qsizetype count = 0;
    qsizetype characters = 0;
    const auto over = [&] { return count + characters / charactersPerColour > mostMadeAtOnce; };
    std::function<bool(const Palette&)> weigh = [&](const Palette& p) {
        ++count;
        characters += p.name.size() + p.note.size();
        for (const Swatch& swatch : p.swatches) {
            ++count;
            characters += swatch.name.size() + swatch.note.size();
            if (over()) return true;
        }
        return over() || std::any_of(p.children.cbegin(), p.children.cend(), weigh);
    };
    return weigh(palette);
}

void ExportSheetModel::setWork(Work work) {
    if (m_work == work) return;
    m_work = work;
    emit workChanged();
}

template <typename Make, typename Then> void ExportSheetModel::inBackground(Work work, Make make, Then then) {
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_cancelled = cancelled;
    setWork(work);
    exportThread().start([cancelled, make = std::move(make), then = std::move(then), this]() mutable {
        auto result = make(*cancelled);
        // Back on the main thread, where the flag is set: a run abandoned
        // (or its model deleted) by then hands its result to no one.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [cancelled, result = std::move(result), then = std::move(then), this]() mutable {
                if (*cancelled) return;
                m_cancelled.reset();
                setWork(Work::none);
                then(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void ExportSheetModel::abandonWork() {
    if (m_cancelled) *m_cancelled = true;
    m_cancelled.reset();
    setWork(Work::none);
}

QString ExportSheetModel::proposedFileName() const {
    // A "/" would make the proposal a path into a folder; NUL ends a file name.
    QString name = m_palette.name;
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QChar(u'\0'), QLatin1Char('-'));
    const QString extension = QLatin1Char('.') + m_choice.fileExtension();
    // A longer name is refused by the file system ("File name too long"),
    // and the save panel would not take it.
    const qsizetype room = fileNameMostBytes - extension.toUtf8().size();
    qsizetype units = std::min(name.size(), room);
    QString kept = ValidUnicode::cut(name, units);
    for (qsizetype over = kept.toUtf8().size() - room; over > 0; over = kept.toUtf8().size() - room) {
        // A unit is one to three bytes: a step takes off a third of what is
        // over, so the name keeps all that fits.
        units = kept.size() - std::max<qsizetype>(1, over / 3);
        kept = ValidUnicode::cut(name, units);
    }
    return kept + extension;
}

QByteArray ExportSheetModel::fileData() const {
    if (m_choice.isColorList()) return colorListData(m_palette);
    return PaletteExporter::export_(m_palette, *m_choice.kind, format());
}

QString ExportSheetModel::startFolder() const {
    return ExportFolder::startFolder(
        m_state.defaults().string(QString::fromLatin1(ExportFolder::preferenceKey)).value_or(QString()),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
}

bool ExportSheetModel::save() {
    if (m_work != Work::none) return false;
    SavePanel panel;
    panel.nameFieldText = proposedFileName();
    panel.directory = startFolder();
    const QString extension = m_choice.fileExtension();
    // Restrict the panel to the extension's type when the desktop knows one.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isDefault())
        panel.nameFilters = {type.comment() + QStringLiteral(" (*.") + extension + QLatin1Char(')')};
    if (m_choice.isColorList())
        panel.message =
            QStringLiteral("Color lists are read by the color panel on macOS: copy this file into "
                           "~/Library/Colors on a Mac to see it in every app there.");
    // The panel runs its own event loop, in which the sheet and this model
    // may be deleted: then nothing more happens here.
    const QPointer<ExportSheetModel> self(this);
    const QString path = Dialogs::shared().runSavePanel(panel);
    if (!self || path.isEmpty()) return false;

    // Written beside the target and moved over it at the end, so a failed
    // write leaves any earlier file as it was.
    if (!madeInBackground(m_palette)) return written(path, writeUserFile(path, fileData()));
    inBackground(
        Work::saving,
        [palette = m_palette, choice = m_choice, format = format(), path](const std::atomic_bool& cancelled) {
            const QByteArray bytes = choice.isColorList()
                                         ? colorListData(palette)
                                         : PaletteExporter::export_(palette, *choice.kind, format);
            // A sheet closed while the file was made writes nothing (and
            // this result is dropped unread).
            return cancelled ? std::optional<QString>() : writeUserFile(path, bytes);
        },
        [this, path](const std::optional<QString>& problem) { written(path, problem); });
    return false;
}

bool ExportSheetModel::written(const QString& path, const std::optional<QString>& problem) {
    if (problem) {
        Log::error(QStringLiteral("Export to %1 failed: %2").arg(path, *problem));
        Alert alert;
        alert.message = QStringLiteral("\u201C%1\u201D couldn\u2019t be saved.")
                            .arg(alertName(QFileInfo(path).fileName()));
        alert.informativeText = *problem;
        alert.critical = true;
        // The alert runs its own event loop too: touch nothing after it.
        Dialogs::shared().runAlert(alert);
        return false;
    }
    m_state.defaults().setText(QString::fromLatin1(ExportFolder::preferenceKey),
                               QFileInfo(path).absolutePath());
    m_state.sound(Sounds::Event::success);
    emit saved();
    return true;
}

QList<std::pair<QString, Swatch>> ExportSheetModel::uniqueNames(const QList<Swatch>& swatches) {
    QStringList names;
    names.reserve(swatches.size());
    for (const Swatch& swatch : swatches)
        names.append(swatch.displayName());
    const QStringList keys = ColorListWriter::keys(names);
    QList<std::pair<QString, Swatch>> pairs;
    pairs.reserve(swatches.size());
    for (qsizetype i = 0; i < swatches.size(); ++i)
        pairs.append({keys[i], swatches[i]});
    return pairs;
}

QByteArray ExportSheetModel::colorListData(const Palette& palette) {
    QList<ColorListWriter::Entry> entries;
    for (const auto& [key, swatch] : uniqueNames(palette.allSwatches())) {
        const auto rgb = swatch.color.srgb();
        entries.append({key, float(rgb.r), float(rgb.g), float(rgb.b), float(swatch.color.alpha)});
    }
    return ColorListWriter::data(palette.name, entries);
}

} // namespace tessik
