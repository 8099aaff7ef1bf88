/*
 * Turns a picture or a fetched website into a list of colours and saves the ones kept as a
 * palette. Picture files and bytes go through loadPicture, which decodes on a pool thread, and
 * camera photos through takePhoto; both reach setPicture and then extract, which hands its result
 * to publishExtraction. Loads, extractions and fetches hold tokens taken from m_cancel, so a newer
 * one drops the older and abandonWork drops them all. Pool work gets copies, while the model's
 * state changes on the main thread and is announced with changed(). appear takes over the request;
 * create or cancel ends the model for good.
 */
#include "Extract/ExtractSheetModel.h"

#include "Color/NamedColors.h"
#include "Extract/ExtractionWork.h"
#include "Extract/ImagePixels.h"
#include "Extract/PictureDecoder.h"
#include "Extract/WebsiteColors.h"
#include "Palettes/EnteredText.h"
#include "Palettes/NameBound.h"
#include "Platform/Dialogs.h"
#include "State/AppState.h"
#include "State/Library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace tessik {
namespace {

constexpr int extractionSide = 256;

// Decoders run on pool threads: they own copies of what they read.
using Decode = std::function<DecodedPicture(const std::function<bool()>&)>;

// The file is opened when the returned function runs on the pool, not when it is made here, so a
// slow disk does not hold up the sheet.
Decode decodeFile(const QString& path) {
    return [path](const std::function<bool()>& cancelled) {
        return PictureDecoder::read(path, imageReadSide, cancelled);
    };
}

// Called directly by pasteFetched, which is already on a pool thread when its bytes arrive; the
// overload below wraps it for bytes that are at hand beforehand.
DecodedPicture decodeBytes(const QByteArray& bytes, const std::function<bool()>& cancelled) {
    return PictureDecoder::decode(bytes, imageReadSide, cancelled);
}

Decode decodeBytes(QByteArray bytes) {
    return [bytes](const std::function<bool()>& cancelled) { return decodeBytes(bytes, cancelled); };
}

// A picture handed over whole is kept at the size files are read at: the
// panel shows no more, and the extraction reduces it further.
Decode reduceImage(QImage image) {
    return [image](const std::function<bool()>& cancelled) {
        if (cancelled()) return DecodedPicture();
        // Conversion comes before scaling, so the smoothing blends sRGB values, the same form
        // takePhoto hands on.
        QImage managed = toSRGB(image);
        if (std::max(managed.width(), managed.height()) > imageReadSide)
            managed =
                managed.scaled(imageReadSide, imageReadSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return DecodedPicture{managed, {}};
    };
}

// Why no site can answer at the host of an address as typed: longer than a
// name server takes a name (253 characters, in its ASCII form), or with a
// part between dots longer than 63. Nullopt for a host that may be. Read
// from the text, as an address with such a host is no valid address.
std::optional<QString> hostProblem(const QString& address) {
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = start;
    while (end < address.size() && !QStringView(u"/?#").contains(address[end]))
        ++end;
    QString host = address.mid(start, end - start);
    // Without an "@" lastIndexOf gives -1, so mid(0) keeps the whole text.
    host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
    // Must come before the port is cut: the colons inside a bracketed address would be taken for a
    // port separator.
    if (host.startsWith(QLatin1Char('['))) return std::nullopt; // an IPv6 address
    if (const qsizetype port = host.lastIndexOf(QLatin1Char(':')); port >= 0) host.truncate(port);
    // The limits count the ASCII form, which is longer than the typed one for a name with accents.
    // toAce gives nothing for a name it can't convert; then the typed text is measured instead.
    if (const QByteArray ascii = QUrl::toAce(host); !ascii.isEmpty()) host = QString::fromLatin1(ascii);
    // A closing dot only marks the name as complete and does not count towards the 253.
    if (host.endsWith(QLatin1Char('.'))) host.chop(1);
    if (host.size() > 253) return ExtractSheetModel::hostTooLong;
    for (const QStringView label : QStringView(host).split(QLatin1Char('.')))
        if (label.size() > 63) return ExtractSheetModel::hostLabelTooLong;
    return std::nullopt;
}

QString withoutExtension(const QString& name) {
    // A dot counts as the start of an extension only after the last slash: "a.b/cat" stays whole,
    // while "cat.tar.gz" loses only ".gz". With neither character both are -1 and the name comes
    // back unchanged.
    const int slash = int(name.lastIndexOf(QLatin1Char('/')));
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return dot > slash ? name.left(dot) : name;
}

} // namespace

QString ExtractSheetModel::label(Source source) {
    switch (source) {
    case Source::image:
        return QStringLiteral("Image");
    case Source::camera:
        return QStringLiteral("Camera");
    case Source::website:
        return QStringLiteral("Website");
    }
    return {};
}

// One line for each of the first three sheets, then a single line counting the rest: five sheets
// give three lines and "2 more stylesheets". With three or fewer, `more` is zero or negative and
// no counting line is added; an empty list gives an empty text.
QString ExtractSheetModel::leftOutSheetsText() const {
    constexpr int shown = 3;
    QStringList lines;
    for (const WebsiteColors::LeftOutSheet& sheet : m_leftOutSheets.mid(0, shown)) {
        lines << WebsiteColors::leftOutSheetDescription(elided(sheet.url.toDisplayString()), sheet.why);
    }
    if (const qsizetype more = m_leftOutSheets.size() - shown; more == 1)
        lines << QStringLiteral("1 more stylesheet was not read whole.");
    else if (more > 1)
        lines << QStringLiteral("%1 more stylesheets were not read whole.").arg(more);
    return lines.join(QLatin1Char('\n'));
}

// Keeps the start and the end of a long address, where the host and the file name usually stand.
// 34 characters, the ellipsis and 25 more make 60, so the result never exceeds the length that is
// let through untouched.
QString ExtractSheetModel::elided(const QString& address) {
    if (address.size() <= 60) return address;
    // Never between the halves of a character outside the basic plane.
    const qsizetype head = address[33].isHighSurrogate() ? 33 : 34;
    // The tail starts at size - 25. If that is the second half of a pair, the tail starts one
    // later and the whole character is dropped.
    const qsizetype tail = address[address.size() - 25].isLowSurrogate() ? 24 : 25;
    return address.left(head) + QChar(0x2026) + address.right(tail);
}

QString ExtractSheetModel::errorText() const {
    if (!m_error) return {};
    // An error may quote an address, which has no place to wrap: every word
    // too long for the sheet is shortened as an address is.
    QStringList words = m_error->split(QLatin1Char(' '));
    for (QString& word : words)
        word = elided(word);
    return words.join(QLatin1Char(' '));
}

QString ExtractSheetModel::noScreenshotText(PageSnapshot::Failure failure) {
    using Failure = PageSnapshot::Failure;
    // Failure::unknown leaves the switch for the bare sentence at the end. It is also the value
    // fetchWebsite sets before a fetch has reported, so no reason is claimed too early.
    switch (failure) {
    case Failure::notInstalled:
        return QStringLiteral("No screenshot was produced: the page renderer isn't installed.");
    case Failure::sandboxAsRoot:
        return QStringLiteral("No screenshot was produced: the page renderer needs its sandbox, "
                              "which can't run as the root user.");
    case Failure::engineDidNotStart:
        return QStringLiteral("No screenshot was produced: the page renderer couldn't start.");
    case Failure::pageDidNotLoad:
        return QStringLiteral("No screenshot was produced: the page didn't load in the renderer.");
    case Failure::timedOut:
        return QStringLiteral("No screenshot was produced: the page took too long to load.");
    case Failure::tooMuchMemory:
        return QStringLiteral(
            "No screenshot was produced: the page needed more memory than a page image may take.");
    case Failure::crashed:
        return QStringLiteral("No screenshot was produced: the page renderer crashed.");
    case Failure::unguarded:
        return QStringLiteral(
            "No screenshot was produced: this computer's setup (a preloaded library or a proxy) let "
            "the renderer bypass its safety checks.");
    case Failure::unknown:
        break;
    }
    return QStringLiteral("No screenshot was produced.");
}

ExtractSheetModel::ExtractSheetModel(AppState& state, WebsiteFetcher fetcher, ExtractRequest request,
                                     std::function<void(const Palette&)> onCreate, QObject* parent)
    : QObject(parent), m_state(state), m_fetcher(std::move(fetcher)), m_request(std::move(request)),
      m_onCreate(std::move(onCreate)), m_alive(std::make_shared<ExtractSheetModel*>(this)) {}

// Load and extraction callbacks hold a bare `this`, so their tokens have to be set before the
// members go.
ExtractSheetModel::~ExtractSheetModel() {
    abandonWork();
}

// Assigns the members directly instead of calling setSource, as there is no earlier result to
// clear. Only one picture is loaded: a decoded image that isn't null wins over a file, and a file
// over bytes. The fetch comes last because it reads the address text set above and announces its
// own changes.
void ExtractSheetModel::appear() {
    m_source = m_request.source;
    m_imageName = m_request.imageName.value_or(QString());
    m_urlText = m_request.url ? m_request.url->toString() : QString();
    if (m_request.image && !m_request.image->isNull())
        loadPicture(reduceImage(*m_request.image), m_imageName);
    else if (m_request.imageFile)
        loadPicture(decodeFile(*m_request.imageFile), m_imageName);
    else if (m_request.imageBytes)
        loadPicture(decodeBytes(*m_request.imageBytes), m_imageName);
    emit changed();
    if (m_source == Source::website && m_request.url) fetchWebsite();
}

// False while an extraction runs, because m_extracted may still hold the result of the previous
// settings. It is also false once the model has ended, which stops a second create() from saving
// the palette twice.
bool ExtractSheetModel::canCreate() const {
    return !m_extracting && !m_ended && !kept().empty();
}

// Exclusion goes by hex value and not by position, so it survives a new order of the colours, and
// two entries with the same hex are left out together. The order of m_extracted is kept and
// becomes the order of the swatches.
std::vector<PaletteExtractor::Extracted> ExtractSheetModel::kept() const {
    std::vector<PaletteExtractor::Extracted> result;
    for (const auto& colour : m_extracted)
        if (!m_excluded.contains(colour.color.hex())) result.push_back(colour);
    return result;
}

// Used by create() when the entered name is blank. A picture called "beach.jpg" gives "beach",
// bounded by NameBound like a typed name.
QString ExtractSheetModel::defaultName() const {
    switch (m_source) {
    case Source::image: {
        // A file named only ".png" has nothing left once its extension goes.
        const QString name = withoutExtension(m_imageName);
        return name.isEmpty() ? QStringLiteral("From image") : NameBound::cut(name);
    }
    case Source::camera:
        return QStringLiteral("From camera");
    case Source::website: {
        QString host = QUrl(m_urlText).host();
        host.remove(QStringLiteral("www."));
        return host.isEmpty() ? QStringLiteral("From website") : NameBound::cut(host);
    }
    }
    return {};
}

QString ExtractSheetModel::tooltip(const PaletteExtractor::Extracted& colour) const {
    // The share is a fraction: 0.126 becomes 12.6 and is shown as 13%.
    QString text = QString::number(std::lround(colour.share * 100)) + QStringLiteral("% of the image");
    if (m_nameColors) text += QStringLiteral(" · ") + NamedColors::nearest(colour.color).name;
    return text;
}

// Clears the result and the exclusions at once, then extracts again only if the new source already
// has something to work on. Otherwise the result stays empty until a picture or a page arrives.
void ExtractSheetModel::setSource(Source source) {
    if (source == m_source) return;
    m_source = source;
    m_extracted.clear();
    m_excluded.clear();
    m_error.reset();
    // What was being extracted belonged to the old source.
    supersedeExtraction();
    emit changed();
    switch (source) {
    case Source::website:
        if (!m_webColors->empty() || m_webSnapshot) extract();
        break;
    case Source::camera:
        // m_image is shared by the image and camera sources. The name tells a photo from a loaded
        // file, so a file's colours are not shown as the camera's.
        if (m_image && m_imageName == cameraImageName) extract();
        break;
    case Source::image:
        if (m_image) extract();
        break;
    }
}

void ExtractSheetModel::setUrlText(const QString& text) {
    if (text == m_urlText) return;
    m_urlText = text;
    emit changed();
}

void ExtractSheetModel::setCount(double count) {
    // Rounding comes first, so a slider position of 7.4 is 7 and equals the stored 7: small
    // movements start no new extraction. Values outside 3 to 16 are brought to the nearer end.
    count = std::clamp(std::round(count), 3.0, 16.0);
    if (count == m_count) return;
    m_count = count;
    extract();
}

void ExtractSheetModel::setMode(PaletteExtractor::Mode mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    extract();
}

void ExtractSheetModel::setIgnoreBackground(bool on) {
    if (on == m_ignoreBackground) return;
    m_ignoreBackground = on;
    extract();
}

// Names play no part in the extraction; tooltip() and create() look them up when needed, so
// announcing the change is enough.
void ExtractSheetModel::setNameColors(bool on) {
    if (on == m_nameColors) return;
    m_nameColors = on;
    emit changed();
}

void ExtractSheetModel::setPaletteName(const QString& name) {
    // Compared after the cut, so typing beyond the bound changes nothing and emits nothing.
    const QString bounded = NameBound::cut(name);
    if (bounded == m_paletteName) return;
    m_paletteName = bounded;
    emit changed();
}

void ExtractSheetModel::setWebTab(WebTab tab) {
    if (tab == m_webTab) return;
    m_webTab = tab;
    extract();
}

void ExtractSheetModel::setDropTargeted(bool targeted) {
    if (targeted == m_dropTargeted) return;
    m_dropTargeted = targeted;
    emit changed();
}

void ExtractSheetModel::toggleExcluded(const QString& hex) {
    // remove() reports whether the hex was there, which makes this a toggle with one lookup less.
    if (!m_excluded.remove(hex)) m_excluded.insert(hex);
    emit changed();
}

void ExtractSheetModel::takePhoto(const QImage& photo) {
    if (photo.isNull()) return;
    setPicture(toSRGB(photo), cameraImageName);
}

// Drops the photo together with its colours, and any extraction still running on it, which would
// otherwise publish colours for a picture no longer there.
void ExtractSheetModel::retake() {
    m_image.reset();
    m_extracted.clear();
    m_excluded.clear();
    supersedeExtraction();
    emit changed();
}

// Emits nothing itself: extract() announces a change on each of its paths.
void ExtractSheetModel::setPicture(const QImage& image, const QString& name) {
    m_image = image;
    m_imageName = name;
    extract();
}

// Starts a decode that replaces any load still running. The old token is set before the new one
// takes its place; after that nothing here could reach it. The picture shown so far stays until
// the new one has decoded.
void ExtractSheetModel::loadPicture(Decode decode, const QString& name) {
    m_load.set();
    m_load = m_cancel.part();
    m_loading = true;
    emit changed();
    // Back on the main thread unless the sheet has ended or a newer load
    // came meanwhile.
    ExtractionWork::run(
        m_load, [decode = std::move(decode), cancelled = m_load.check()] { return decode(cancelled); },
        [this, name](DecodedPicture picture) {
            if (m_ended) return;
            // Cleared only by the load that is still current. A superseded load never gets here,
            // so the flag stays on for the newer one.
            m_loading = false;
            if (picture.image.isNull()) {
                // A picture refused says why; one that merely did not decode changes nothing.
                if (!picture.refusal.isEmpty()) m_error = picture.refusal;
                emit changed();
                return;
            }
            m_error.reset();
            setPicture(picture.image, name);
        });
}

void ExtractSheetModel::supersedeExtraction() {
    // Set first, then replaced: the running worker holds the old token and must see it set, while
    // the next run needs a fresh one. Taking it from m_cancel lets abandonWork reach it too.
    m_extraction.set();
    m_extraction = m_cancel.part();
    m_extracting = false;
}

// Works on the input the source and web tab select: the stylesheet colours, the page snapshot or
// the picture. Settings are copied when the work is queued, so a later change needs a new call.
// The old colours stay in place until the new ones are published.
void ExtractSheetModel::extract() {
    supersedeExtraction();
    // Back on the main thread unless the sheet has ended or a newer
    // extraction came meanwhile: either sets the extraction's token.
    auto publish = [this](bool ranked) {
        return [this, ranked](std::vector<PaletteExtractor::Extracted> result) {
            publishExtraction(std::move(result), ranked);
        };
    };
    if (m_source == Source::website && m_webTab == WebTab::stylesheet) {
        // A hundred thousand distinct colours take seconds to rank: on the
        // pool, where each move of the count slider drops the one before.
        m_extracting = true;
        emit changed();
        ExtractionWork::run(
            m_extraction,
            [colours = m_webColors, count = int(m_count), ignoreBackground = m_ignoreBackground,
             vibrant = m_mode == PaletteExtractor::Mode::vibrant, cancelled = m_extraction.check()] {
                return CSSColorCensus::rank(*colours, count, ignoreBackground, vibrant, cancelled);
            },
            publish(true));
        return;
    }
    const std::optional<QImage>& picture = m_source == Source::website ? m_webSnapshot : m_image;
    // The token was renewed above and m_extracting is already off, so clearing the colours is all
    // that is left to do.
    if (!picture || picture->isNull()) {
        m_extracted.clear();
        emit changed();
        return;
    }
    m_extracting = true;
    emit changed();
    const PaletteExtractor::Options options(int(m_count), m_mode, m_ignoreBackground, 0.02, 24000);
    ExtractionWork::run(
        m_extraction,
        [picture = *picture, options, cancel = m_extraction] {
            std::vector<PaletteExtractor::Extracted> result;
            const auto pixels = ImagePixels::make(picture, extractionSide);
            // The token is looked at between reducing the picture and clustering it; neither step
            // takes the token itself. A cancelled run returns an empty result, which is not
            // published.
            if (pixels && !cancel.isSet()) result = PaletteExtractor::extract(pixels->pixels(), options);
            return result;
        },
        publish(false));
}

// A ranked stylesheet result starts with nothing excluded. For a picture, exclusions last as long
// as their colour does: with A and B excluded and only B in the new result, B stays excluded, and
// A would come back as kept if it turned up later.
void ExtractSheetModel::publishExtraction(std::vector<PaletteExtractor::Extracted> result, bool ranked) {
    if (m_ended) return;
    if (ranked) {
        m_excluded.clear();
    } else {
        QSet<QString> present;
        for (const auto& colour : result)
            present.insert(colour.color.hex());
        m_excluded.intersect(present);
    }
    m_extracted = std::move(result);
    m_extracting = false;
    emit changed();
}

void ExtractSheetModel::fetchWebsite() {
    QString text = m_urlText.trimmed();
    if (!text.contains(QStringLiteral("://"))) text.prepend(QStringLiteral("https://"));
    // Checked before QUrl so the message can name the cause; such a host would otherwise get the
    // general bad address text. Both refusals return before anything is reset, so the last page's
    // colours remain.
    if (const std::optional<QString> problem = hostProblem(text)) {
        m_error = *problem;
        emit changed();
        return;
    }
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty()) {
        m_error = badAddress;
        emit changed();
        return;
    }
    m_urlText = text;
    m_error.reset();
    m_fetching = true;
    // An empty list and not a null pointer: setSource and extract dereference m_webColors without
    // a check.
    m_webColors = std::make_shared<const std::vector<CSSColorCensus::Entry>>();
    m_webSnapshot.reset();
    m_webSnapshotFailure = PageSnapshot::Failure::unknown;
    m_leftOutSheets.clear();
    m_extracted.clear();
    // A ranking or clustering of the page fetched before is no longer wanted.
    supersedeExtraction();
    m_fetch.reset(); // cancels the older fetch: it publishes nothing
    emit changed();
    if (!m_fetcher) {
        m_fetching = false;
        m_error = QStringLiteral("Fetching websites is not available.");
        emit changed();
        return;
    }
    // A newer fetch, or the sheet's end, sets this one's token.
    m_fetchCancel.set();
    m_fetchCancel = m_cancel.part();
    std::weak_ptr<ExtractSheetModel*> alive = m_alive;
    m_fetch = m_fetcher(url, [alive, cancel = m_fetchCancel](WebsiteFetchOutcome outcome) {
        // The weak pointer is tested first, as the model may be gone by the time the fetch
        // answers. The token is this fetch's own copy, so an answer that arrives after a newer
        // fetch began is dropped.
        const auto model = alive.lock();
        if (!model || cancel.isSet()) return;
        ExtractSheetModel& self = **model;
        if (self.m_ended) return;
        self.m_fetching = false;
        if (auto* result = std::get_if<WebsiteColors::Result>(&outcome)) {
            self.m_webColors =
                std::make_shared<const std::vector<CSSColorCensus::Entry>>(std::move(result->entries));
            self.m_webSnapshot = result->snapshot;
            // A null image counts as no snapshot, so the code below and setSource need only ask
            // whether one is there.
            if (self.m_webSnapshot && self.m_webSnapshot->isNull()) self.m_webSnapshot.reset();
            if (!self.m_webSnapshot) self.m_webSnapshotFailure = result->snapshotFailure;
            self.m_leftOutSheets = result->leftOutSheets;
            // With no stylesheet colours the stylesheet tab would come up empty, so the rendered
            // page is shown instead. This must precede extract(), which reads the tab.
            if (self.m_webColors->empty() && self.m_webSnapshot) self.m_webTab = WebTab::rendered;
            self.extract();
        } else {
            self.m_error = std::get<WebsiteColors::FetchError>(outcome).errorDescription;
            emit self.changed();
        }
    });
}

bool ExtractSheetModel::create() {
    if (!canCreate()) return false;
    // Copied before the transaction, so the swatches written are the ones shown when the user
    // confirmed.
    const auto colours = kept();
    const QString entered = NameBound::entered(m_paletteName);
    const QString name = entered.isEmpty() ? defaultName() : entered;
    QString note;
    if (m_source == Source::website)
        note = m_urlText;
    else if (!m_imageName.isEmpty())
        note = QStringLiteral("From ") + m_imageName;
    Library& library = m_state.library();
    const bool nameColors = m_nameColors;
    // Palette, swatches and note go into one library transaction, under a single name, instead of
    // separate edits.
    const Palette made = library.transaction(QStringLiteral("Save Extracted Palette"), std::nullopt, [&] {
        const Palette palette = library.addPalette(name);
        for (const auto& colour : colours)
            library.addSwatch(colour.color, nameColors ? NamedColors::nearest(colour.color).name : QString(),
                              palette.id);
        if (!note.isEmpty())
            library.updatePalette(palette.id, QStringLiteral("Edit Palette"), std::nullopt,
                                  [&](Palette& p) { p.note = note; });
        return palette;
    });
    // `made` was copied before the note was set, so the palette is read again from the library.
    // The copy serves only if the lookup finds nothing.
    const Palette created = library.palette(made.id).value_or(made);
    m_state.sound(Sounds::Event::success);
    abandonWork();
    // The callback and the dismissal may delete this model: touch nothing after.
    const auto onCreate = m_onCreate;
    const auto close = dismiss;
    if (onCreate) onCreate(created);
    if (close) close();
    return true;
}

// The system may report no pictures folder, or one that does not exist. Whatever isn't an absolute
// path to an existing folder gives way to the home folder.
QString ExtractSheetModel::imageFolder(const QString& pictures, const QString& home) {
    if (!pictures.isEmpty() && QDir::isAbsolutePath(pictures) && QFileInfo(pictures).isDir()) return pictures;
    return home;
}

void ExtractSheetModel::chooseImage() {
    OpenPanel panel;
    panel.directory =
        imageFolder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath());
    panel.title = QStringLiteral("Choose Image");
    panel.message = QStringLiteral("Choose an image to pull colors from.");
    panel.prompt = QStringLiteral("Choose");
    panel.nameFilters = {
        QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.heic *.avif "
                       "*.PNG *.JPG *.JPEG *.GIF *.BMP *.WEBP *.TIF *.TIFF *.HEIC *.AVIF)")};
    // The panel runs its own event loop, in which the sheet may be closed or
    // this model deleted: then the choice is dropped.
    const QPointer<ExtractSheetModel> self(this);
    const QList<QUrl> files = Dialogs::shared().runOpenPanel(panel);
    // `self` is tested first: m_ended is a member and can't be read once the model is deleted.
    if (!self || m_ended || files.isEmpty() || !files.first().isLocalFile()) return;
    const QString path = files.first().toLocalFile();
    loadPicture(decodeFile(path), QFileInfo(path).fileName());
}

bool ExtractSheetModel::drop(const QMimeData* data) {
    return take(data, QStringLiteral("Dropped image"));
}

// Tries a local file, then encoded image bytes, then a decoded image. True means the data was
// recognised, not that a picture came of it: decoding runs later, and its failure is handled in
// loadPicture.
bool ExtractSheetModel::take(const QMimeData* data, const QString& unnamed) {
    if (!data) return false;
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        // Only the first item counts; a file that is no image is taken and
        // ignored. A web address is no file: a picture beside it is taken instead.
        if (!urls.isEmpty() && urls.first().isLocalFile()) {
            const QString path = urls.first().toLocalFile();
            loadPicture(decodeFile(path), QFileInfo(path).fileName());
            return true;
        }
    }
    const QString& name = unnamed;
    if (const auto bytes = encodedImage(*data)) {
        loadPicture(decodeBytes(*bytes), name);
        return true;
    }
    if (data->hasImage()) {
        // A picture only our own process holds is already decoded.
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull()) loadPicture(reduceImage(image), name);
        return true;
    }
    return false;
}

bool ExtractSheetModel::paste(const QMimeData* data) {
    // Switched before loading, because extract() picks its input by source. The switch stays even
    // if the data holds no picture.
    setSource(Source::image);
    return take(data, QStringLiteral("Pasted image"));
}

// For pasted data that must first be waited for: the fetch runs on the pool thread as the first
// part of the decode. No bytes, or a cancel during the wait, gives an empty picture without a
// refusal, so the current picture stays and no error is shown.
void ExtractSheetModel::pasteFetched(Fetch fetch) {
    setSource(Source::image);
    loadPicture(
        [fetch = std::move(fetch)](const std::function<bool()>& cancelled) {
            const auto bytes = fetch(cancelled);
            return bytes && !cancelled() ? decodeBytes(*bytes, cancelled) : DecodedPicture();
        },
        QStringLiteral("Pasted image"));
}

void ExtractSheetModel::cancel() {
    abandonWork();
    // Last, because dismissing may delete this model.
    if (dismiss) dismiss();
}

void ExtractSheetModel::abandonWork() {
    // The flag is for callbacks already on the main thread, the token for work on the pool, and
    // the reset for the website fetch. Nothing here turns the flag off again, and the destructor
    // may run all this a second time.
    m_ended = true;
    m_cancel.set();
    m_fetch.reset();
}

} // namespace tessik
