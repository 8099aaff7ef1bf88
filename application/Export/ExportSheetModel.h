#pragma once

// What the export sheet shows and does, without widgets: the summary, the
// chosen output and colour format, the preview, Copy with its passing
// "Copied" note, and Save through the save panel. One model per
// presentation, so each starts afresh. The library is only read.

#include "Export/ExportChoice.h"
#include "Palettes/Palette.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace tessik {

class AppState;
struct ColorFormat;

class ExportSheetModel : public QObject {
    Q_OBJECT
public:
    ExportSheetModel(AppState& state, Palette palette, QObject* parent = nullptr);
    ~ExportSheetModel() override;

    const Palette& palette() const { return m_palette; }
    QString title() const;   // "Export “name”"
    QString summary() const; // "12 colors in 3 groups"

    const ExportChoice& choice() const { return m_choice; }
    void setChoice(const ExportChoice& choice);
    const QString& formatID() const { return m_formatID; }
    void setFormatID(const QString& id);
    // The formats "Colors as" lists: built-ins in stored order, then the custom ones.
    QList<ColorFormat> formats() const;
    bool formatEnabled() const { return m_choice.usesColorFormat(); }
    bool copyEnabled() const { return !m_choice.isBinary(); }
    // The whole text Copy puts on the clipboard; empty for binary outputs.
    // Computed afresh on every call.
    QString text() const;
    // What the sheet shows of it: the whole text when it is short, else its
    // first previewMostLines lines (no more than previewMostCharacters
    // characters) and a last line that says how much more the file holds.
    // A palette of more than previewMostLines colours and sub-palettes is
    // previewed from its first ones (see sample) and the last line counts
    // its colours: the whole export of 150,000 colours takes seconds, the
    // sheet opens at once.
    QString preview() const;
    static constexpr qsizetype previewMostLines = 500;
    static constexpr qsizetype previewMostCharacters = 64 * 1024;
    // The text shown for `text`, by the rule above.
    static QString previewOf(const QString& text);
    // The palette with each of its palettes' first `most` colours, and no
    // more than sampleShare × `most` colours and sub-palettes in all, taken
    // in the tree's order (a palette's own colours, then its sub-palettes,
    // each in turn), and each note longer than sampleMostNote cut to its
    // start and an ellipsis; nothing when it is within those bounds.
    // Whether an export writes a palette's colours or its sub-palettes
    // first, the first lines of the sample's file are those of the whole
    // one's (but where an export sorts its entries by name, and for a
    // note's line). A note of megabytes in a file of two colours took
    // seconds to write out for its preview, and a line as long to lay out.
    static std::optional<Palette> sample(const Palette& palette, qsizetype most);
    static constexpr qsizetype sampleShare = 4;
    static constexpr qsizetype sampleMostNote = 1000;
    // Code as it is laid out for reading: every stretch between two ASCII
    // punctuation marks that holds right-to-left letters is put in a
    // first-strong isolate (U+2068 … U+2069). A name in Arabic then reads
    // as itself, and the code around it stays in its order: without them
    // "--name: #005AE6;" shows its colon, hash and digits moved into the
    // name's run. The isolates draw nothing; a copy leaves them out.
    static QString isolatingRightToLeft(const QString& code);
    static constexpr QChar isolateStart = QChar(0x2068);
    static constexpr QChar isolateEnd = QChar(0x2069);

    // The sheet appeared: the colour format becomes the default copy format.
    void shown();

    // Puts the whole text on the clipboard, records it as the last copy,
    // plays the copy sound and shows "Copied" until 1.2 s after it was put
    // there. A large file is made off the main thread first (see work).
    void copy();
    bool copied() const { return m_copied; }

    // Copy and Save of a large palette make the file off the main thread: a
    // file of 150,000 colours takes seconds, in which the program would
    // stand still. Meanwhile `work` says which is under way, and neither
    // starts again. Only the palette, the choice and the colour format, as
    // values, go to the worker.
    enum class Work { none, copying, saving };
    Work work() const { return m_work; }
    // Whether the file of `palette` is made off the main thread: when its
    // colours and palettes, with every charactersPerColour characters of
    // their names and notes counted as one more, come to more than
    // mostMadeAtOnce. Within that, the slowest kind is made in about a
    // frame's time (bench/exports). Counting stops once over the bound.
    static bool madeInBackground(const Palette& palette);
    static constexpr qsizetype mostMadeAtOnce = 1000;
    static constexpr qsizetype charactersPerColour = 40;
    // The work under way is dropped: its text goes to no clipboard and its
    // file is not written if it is not being written already. The sheet
    // closing calls this.
    void abandonWork();

    // The name the save panel proposes: the palette's name with characters
    // a file name cannot hold replaced, cut between grapheme clusters so
    // that with the extension it fits the file system's name limit
    // (fileNameMostBytes of UTF-8), then the extension.
    QString proposedFileName() const;
    static constexpr qsizetype fileNameMostBytes = 255;
    // Where the save panel starts: the folder of the last export, else the
    // documents folder, else home.
    QString startFolder() const;
    // Runs the save panel and writes the file. True when it was written
    // (`saved` has then been emitted, and the sheet closes; its folder is
    // remembered for the next export); a failed write has shown its alert.
    // False, touching nothing, when the model was deleted while the panel
    // ran. A large file is made and written off the main thread: then
    // false, and `saved` or the alert follows when it is done.
    bool save();
    // The bytes Save writes for the current choice and format.
    QByteArray fileData() const;

    // One key per swatch, in order: the display name made valid text, and for
    // a name met again, or a key already taken, the name with the next free
    // number (ColorListWriter::keys).
    static QList<std::pair<QString, Swatch>> uniqueNames(const QList<Swatch>& swatches);
    static QByteArray colorListData(const Palette& palette);

    static const QString copiedText;
    static const QString binaryText;

signals:
    void changed();
    void copiedChanged();
    void workChanged();
    // The file was written.
    void saved();

private:
    ColorFormat format() const;
    void setWork(Work work);
    // Runs `make` on a pool thread and `then` with its result on the main
    // thread, unless the work was abandoned (or the model deleted) by then.
    // `make` gets the run's cancel flag.
    template <typename Make, typename Then> void inBackground(Work work, Make make, Then then);
    void putOnClipboard(const QString& text);
    // What a write ends with: remembered folder and sound, or the alert.
    bool written(const QString& path, const std::optional<QString>& problem);
    // The whole lines of `text` within the preview's bounds (a first line
    // longer than them as far as it goes, with a line break): all of it
    // when it fits.
    static QString shownStart(const QString& text);

    AppState& m_state;
    Palette m_palette;
    ExportChoice m_choice = ExportChoice::of(PaletteExporter::Kind::cssVariables);
    QString m_formatID = QStringLiteral("hex");
    bool m_copied = false;
    Work m_work = Work::none;
    // The run under way; set when it is abandoned. Written on the main
    // thread only; the worker reads it before it writes a file.
    std::shared_ptr<std::atomic_bool> m_cancelled;
};

} // namespace tessik
