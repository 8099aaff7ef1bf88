#pragma once

// The state of the extraction sheet and everything that changes it: the
// source (image, camera photo or website), the proposal of colours with the
// ones left out, the settings that drive the extraction, and creating the
// palette. Views read it and call it; it knows no widget. Main thread only;
// decoding, clustering and ranking run as extraction work (ExtractionWork)
// and come back here to publish.

#include "Extract/ExtractionWork.h"
#include "Extract/PictureDecoder.h"
#include "Extract/WebsiteFetching.h"
#include "Palettes/Palette.h"
#include "Palettes/PaletteExtractor.h"
#include "State/ExtractRequest.h"
#include "Tokens/CSSColorCensus.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace tessik {

class AppState;

class ExtractSheetModel : public QObject {
    Q_OBJECT
public:
    using Source = ExtractRequest::Source;
    enum class WebTab { stylesheet, rendered };

    static QString label(Source source); // "Image", "Camera", "Website"
    static inline const QString badAddress = QStringLiteral("That doesn't look like a web address.");
    // An address whose host is longer than a host name can be: in all, or
    // in one of its parts between dots.
    static inline const QString hostTooLong =
        QStringLiteral("That address's host name is too long: a host name has at most 253 characters.");
    static inline const QString hostLabelTooLong = QStringLiteral(
        "That address's host name has a part too long: each part between dots has at most 63 characters.");
    static inline const QString cameraImageName = QStringLiteral("Camera");

    ExtractSheetModel(AppState& state, WebsiteFetcher fetcher, ExtractRequest request,
                      std::function<void(const Palette&)> onCreate, QObject* parent = nullptr);
    ~ExtractSheetModel() override;

    // Applies the request: its source, image and address; extracts from the
    // image at once, and fetches a website request's address at once.
    void appear();

    // --- State
    Source source() const { return m_source; }
    const std::optional<QImage>& image() const { return m_image; }
    const QString& imageName() const { return m_imageName; }
    const QString& urlText() const { return m_urlText; }
    double count() const { return m_count; }
    PaletteExtractor::Mode mode() const { return m_mode; }
    bool ignoreBackground() const { return m_ignoreBackground; }
    bool nameColors() const { return m_nameColors; }
    const QString& paletteName() const { return m_paletteName; }
    const std::vector<PaletteExtractor::Extracted>& extracted() const { return m_extracted; }
    const QSet<QString>& excluded() const { return m_excluded; }
    bool working() const { return m_loading || m_extracting || m_fetching; }
    const std::optional<QString>& error() const { return m_error; }
    // The error as the sheet shows it, each word too long to wrap (an
    // address) shortened with elided(); empty without one.
    QString errorText() const;
    // A long address (past 60 characters) as its start, "…" and its end,
    // which hold the host and the file name: it fits the sheet's width.
    static QString elided(const QString& address);
    bool dropTargeted() const { return m_dropTargeted; }
    const std::vector<CSSColorCensus::Entry>& webColors() const { return *m_webColors; }
    WebTab webTab() const { return m_webTab; }
    const std::optional<QImage>& webSnapshot() const { return m_webSnapshot; }
    // Why the fetched website has no screenshot (unknown while it has one).
    PageSnapshot::Failure webSnapshotFailure() const { return m_webSnapshotFailure; }
    // What the Rendered tab says in place of a missing screenshot.
    static QString noScreenshotText(PageSnapshot::Failure failure);
    // The fetched website's stylesheets whose colours are not all counted.
    const QList<WebsiteColors::LeftOutSheet>& leftOutSheets() const { return m_leftOutSheets; }
    // What the website panel says of them: a line with why for each of the
    // first three, then how many more; empty when there are none.
    QString leftOutSheetsText() const;

    std::vector<PaletteExtractor::Extracted> kept() const;
    // Whether "Create Palette" makes a palette: something is kept, and the
    // proposal shown is the one the settings ask for (none is being made).
    bool canCreate() const;
    QString defaultName() const;
    // "34% of the image · steelblue"
    QString tooltip(const PaletteExtractor::Extracted& colour) const;

    // --- Changes (each starts what the sheet starts on that change)
    void setSource(Source source);
    void setUrlText(const QString& text);
    void setCount(double count);
    void setMode(PaletteExtractor::Mode mode);
    void setIgnoreBackground(bool on);
    void setNameColors(bool on);
    void setPaletteName(const QString& name);
    void setWebTab(WebTab tab);
    void setDropTargeted(bool targeted);
    void toggleExcluded(const QString& hex);
    // A camera photo: becomes the picture of the camera source and is extracted.
    void takePhoto(const QImage& photo);
    // Drops the captured photo so the live camera returns.
    void retake();

    // --- Operations
    void extract();
    void fetchWebsite();
    // Saves the kept colours as a new palette; false when nothing is kept.
    bool create();
    // The open panel for one image, in the user's pictures folder; extracts
    // from the chosen one.
    void chooseImage();
    // Where that panel starts: `pictures` when it is an existing folder
    // named by a whole path, else `home`. Never the program's working folder.
    static QString imageFolder(const QString& pictures, const QString& home);
    // A dropped or pasted item: an image file or image data. True when taken.
    bool drop(const QMimeData* data);
    // Paste switches to the image source first; a picture without a file
    // name is called a pasted one.
    bool paste(const QMimeData* data);
    // A paste whose encoded picture is still to be fetched (from another
    // program's clipboard): `fetch` runs on the pool thread before the decode,
    // and stops once its argument says so (the sheet's end, a newer picture).
    using Fetch = std::function<std::optional<QByteArray>(const std::function<bool()>& cancelled)>;
    void pasteFetched(Fetch fetch);
    // Ends the sheet without saving: running work is abandoned.
    void cancel();

    // Closes the sheet; set by whoever presents it.
    std::function<void()> dismiss;

signals:
    void changed();

private:
    bool take(const QMimeData* data, const QString& unnamed);
    // `ranked`: a stylesheet ranking, which brings every colour left out back.
    void publishExtraction(std::vector<PaletteExtractor::Extracted> result, bool ranked);
    // Drops the extraction under way (its token set, so its result is
    // dropped when it arrives).
    void supersedeExtraction();
    void setPicture(const QImage& image, const QString& name);
    // Decodes a picture on a pool thread (the sheet shows it is working) and
    // then takes it as setPicture does; a picture refused shows why as the
    // error, and one that doesn't decode changes nothing. Only the newest load is taken: a newer one cancels
    // the older's decode, as the sheet's end does. `decode` stops once its argument says so.
    using Decode = std::function<DecodedPicture(const std::function<bool()>& cancelled)>;
    void loadPicture(Decode decode, const QString& name);
    void abandonWork();

    AppState& m_state;
    WebsiteFetcher m_fetcher;
    ExtractRequest m_request;
    std::function<void(const Palette&)> m_onCreate;

    Source m_source = Source::image;
    std::optional<QImage> m_image;
    QString m_imageName;
    QString m_urlText;
    double m_count = 8.0;
    PaletteExtractor::Mode m_mode = PaletteExtractor::Mode::dominant;
    bool m_ignoreBackground = true;
    bool m_nameColors = false;
    QString m_paletteName;
    std::vector<PaletteExtractor::Extracted> m_extracted;
    QSet<QString> m_excluded;
    bool m_loading = false;
    bool m_extracting = false;
    bool m_fetching = false;
    std::optional<QString> m_error;
    bool m_dropTargeted = false;
    // Shared with the ranking on the pool, never copied for it.
    std::shared_ptr<const std::vector<CSSColorCensus::Entry>> m_webColors =
        std::make_shared<const std::vector<CSSColorCensus::Entry>>();
    WebTab m_webTab = WebTab::stylesheet;
    std::optional<QImage> m_webSnapshot;
    PageSnapshot::Failure m_webSnapshotFailure = PageSnapshot::Failure::unknown;
    QList<WebsiteColors::LeftOutSheet> m_leftOutSheets;

    std::unique_ptr<WebsiteFetchHandle> m_fetch;
    // A fetch's completion reaches the model only while it lives.
    std::shared_ptr<ExtractSheetModel*> m_alive;
    // Set when the sheet ends (Cancel, Create, closing): decoding and
    // clustering under way stop, and hand their results to no one.
    ExtractionWork::Cancel m_cancel;
    // The tokens of the newest decode, extraction (a ranking or a
    // clustering) and fetch, parts of the sheet's: a newer one sets the
    // older's, which then stops at its next check and publishes nothing.
    ExtractionWork::Cancel m_load = m_cancel.part();
    ExtractionWork::Cancel m_extraction = m_cancel.part();
    ExtractionWork::Cancel m_fetchCancel = m_cancel.part();
    bool m_ended = false;
};

} // namespace tessik
