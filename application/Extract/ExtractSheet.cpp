#include "Extract/ExtractSheet.h"

#include "Extract/CameraPanel.h"
#include "Extract/PictureDecoder.h"
#include "Extract/ResultTile.h"
#include "Platform/X11ClipboardRead.h"
#include "State/AppState.h"
#include "Views/DialogGuard.h"
#include "Views/FocusMark.h"
#include "Views/IconView.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/SegmentedControl.h"
#include "Views/TextEntry.h"
#include "Views/ViewStyle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>

namespace tessik {
namespace {

// The rounded, faintly filled box a source panel sits in; the image panel's
// box lights up in the accent colour while a drag hovers over it.
class SourceBox : public QWidget {
public:
    using QWidget::QWidget;
    bool targeted = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        painter.fillPath(path, withOpacity(primaryInk(palette()), 0.05));
        if (targeted) {
            painter.fillPath(path, withOpacity(accentInk(palette()), 0.08));
            painter.setPen(QPen(accentInk(palette()), 1));
            painter.drawPath(path);
        }
    }
};

// The image panel: the whole box takes dropped image files and images.
class DropZone : public SourceBox {
public:
    DropZone(ExtractSheetModel& model, QWidget* parent) : SourceBox(parent), m_model(model) {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!event->mimeData()->hasUrls() && !event->mimeData()->hasImage()) return;
        event->acceptProposedAction();
        m_model.setDropTargeted(true);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { m_model.setDropTargeted(false); }
    void dropEvent(QDropEvent* event) override {
        m_model.setDropTargeted(false);
        if (m_model.drop(event->mimeData())) event->acceptProposedAction();
    }

private:
    ExtractSheetModel& m_model;
};

// A picture scaled to fit, clipped to a rounded rectangle.
class PictureView : public QWidget {
public:
    PictureView(double radius, QWidget* parent) : QWidget(parent), m_radius(radius) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void setImage(const QImage& image) {
        if (image.cacheKey() == m_image.cacheKey()) return;
        m_image = image;
        m_scaled = QImage();
        m_scaling = QSize();
        ++m_generation;
        update();
    }
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_image.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        QPainterPath clip;
        clip.addRoundedRect(target, m_radius, m_radius);
        painter.setClipPath(clip);
        const QSize pixels = (target.size() * devicePixelRatioF()).toSize();
        const bool ready = m_scaled.size() == pixels;
        if (!ready && !pixels.isEmpty() && m_scaling != pixels) scale(pixels);
        // Until the smooth reduction is in, the picture is drawn as it is
        // (filtered, only coarser).
        painter.drawImage(target, ready ? m_scaled : m_image);
    }

private:
    // Scaled once per size, and on a pool thread: reducing a picture
    // several times over is tens of milliseconds the window would not answer.
    void scale(QSize pixels) {
        m_scaling = pixels;
        const quint64 generation = ++m_generation;
        const QPointer<PictureView> self(this);
        QThreadPool::globalInstance()->start(
            [self, image = m_image, pixels, ratio = devicePixelRatioF(), generation] {
                QImage scaled = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                scaled.setDevicePixelRatio(ratio);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, generation, scaled = std::move(scaled)] {
                        if (!self || self->m_generation != generation) return;
                        self->m_scaled = scaled;
                        self->m_scaling = QSize();
                        self->update();
                    },
                    Qt::QueuedConnection);
            });
    }

    double m_radius;
    QImage m_image;
    QImage m_scaled;
    QSize m_scaling;          // the size a reduction is running for
    quint64 m_generation = 0; // only the newest reduction is taken
};

QLabel* secondaryLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(styledFont(style));
    useSecondaryInk(label);
    return label;
}

QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

// A row of checkable buttons that reads as one segmented control. Push
// buttons, as in the settings window: each is a Tab stop that shows the
// focus mark, the arrow keys move the choice, and none is a default button.
QButtonGroup* segments(const QStringList& titles, const QString& objectName, QWidget* parent,
                       QHBoxLayout* into) {
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    into->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles[i], parent);
        button->setObjectName(objectName + QString::number(i));
        button->setCheckable(true);
        button->setAutoDefault(false);
        group->addButton(button, i);
        into->addWidget(button);
    }
    styleAsSegments(group->buttons());
    return group;
}

} // namespace

ExtractSheet::ExtractSheet(AppState& state, WebsiteFetcher fetcher, const ExtractRequest& request,
                           std::function<void(const Palette&)> onCreate, QWidget* parent,
                           std::function<std::unique_ptr<CameraSession>()> cameraSessions)
    : QDialog(parent), m_state(state),
      m_model(new ExtractSheetModel(state, std::move(fetcher), request, std::move(onCreate), this)),
      m_cameraSessions(std::move(cameraSessions)) {
    setObjectName(QStringLiteral("extractSheet"));
    setWindowTitle(QStringLiteral("New Palette"));
    m_model->dismiss = [this] { QDialog::done(QDialog::Accepted); };
    build();
    connect(m_model, &ExtractSheetModel::changed, this, &ExtractSheet::refresh);
    refresh();
}

CameraPanel* ExtractSheet::cameraPanelForTesting() const {
    return m_cameraPanel.data();
}

QString ExtractSheet::title() const {
    return QStringLiteral("New Palette from ") + ExtractSheetModel::label(m_model->source());
}

QString ExtractSheet::resultCountText() const {
    if (m_model->working() || m_model->extracted().empty()) return {};
    return QString::number(m_model->kept().size()) + QStringLiteral(" of ") +
           QString::number(m_model->extracted().size()) + QStringLiteral(" · click a color to leave it out");
}

QString ExtractSheet::footerText() const {
    const bool vibrant = m_model->mode() == PaletteExtractor::Mode::vibrant;
    if (m_model->source() == ExtractRequest::Source::website &&
        m_model->webTab() == ExtractSheetModel::WebTab::stylesheet)
        return vibrant ? QStringLiteral(
                             "Vibrant lets saturation count beside use, so the accent beats the greys.")
                       : QStringLiteral("Dominant ranks colors by how often the stylesheets use them.");
    return vibrant
               ? QStringLiteral("Vibrant weights saturated colors up, so accents on a white page survive.")
               : QStringLiteral("Dominant ranks colors by how much of the image they cover.");
}

void ExtractSheet::reject() {
    // Abandons a running fetch and extraction before the sheet goes.
    m_model->cancel();
}

void ExtractSheet::chooseImage() {
    // The open panel runs its own event loop: a close asked for there (a new
    // request replacing this sheet) deletes the sheet once the panel is done.
    const DialogGuard guard(this);
    m_model->chooseImage();
}

void ExtractSheet::paste() {
    QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    if (!data) return;
    // Another program's picture would come over the display connection on
    // this thread, holding the window for the whole transfer: it is fetched
    // on the pool thread that decodes it. Files and our own pictures are at hand.
    if (!clipboard->ownsClipboard() && X11ClipboardRead::available() && !data->hasUrls()) {
        if (const auto format = encodedImageFormat(*data)) {
            // No more than a picture file may hold: an owner could send
            // increments for the whole time allowed.
            m_model->pasteFetched([format = *format](const std::function<bool()>& cancelled) {
                return X11ClipboardRead::read(format, PictureDecoder::maxFileBytes, cancelled);
            });
            return;
        }
    }
    m_model->paste(data);
}

void ExtractSheet::keyPressEvent(QKeyEvent* event) {
    // Text fields take their own paste; anywhere else in the sheet it is an image.
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ExtractSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_url && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_model->fetchWebsite();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ExtractSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_appeared) return;
    m_appeared = true;
    m_model->appear();
}

void ExtractSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 18, 20, 0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("extractTitle"));
    m_title->setFont(styledFont(TextStyle::headline));
    header->addWidget(m_title);
    header->addStretch(1);
    auto* picker = new QHBoxLayout;
    m_sources = segments({QStringLiteral("Image"), QStringLiteral("Camera"), QStringLiteral("Website")},
                         QStringLiteral("source"), this, picker);
    header->addLayout(picker);
    column->addLayout(header);
    connect(m_sources, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setSource(ExtractRequest::Source(id)); });

    // Source panel
    auto* areaRow = new QVBoxLayout;
    areaRow->setContentsMargins(20, 16, 20, 0);
    m_sourceArea = new QStackedWidget(this);
    m_sourceArea->setObjectName(QStringLiteral("sourceArea"));
    // The sheet is as wide as this panel and its margins, and as high as its content.
    m_sourceArea->setFixedWidth(sheetWidth - 40);
    m_sourceArea->addWidget(buildImageArea());
    m_sourceArea->addWidget(buildCameraArea());
    m_sourceArea->addWidget(buildWebsiteArea());
    for (int i = 1; i < m_sourceArea->count(); ++i)
        m_sourceArea->widget(i)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    areaRow->addWidget(m_sourceArea);
    column->addLayout(areaRow);

    // Settings
    auto* settings = new QGridLayout;
    settings->setContentsMargins(20, 14, 20, 0);
    settings->setHorizontalSpacing(12);
    settings->setVerticalSpacing(8);
    settings->addWidget(new QLabel(QStringLiteral("Colors"), this), 0, 0);
    auto* countRow = new QHBoxLayout;
    m_count = new QSlider(Qt::Horizontal, this);
    m_count->setObjectName(QStringLiteral("countSlider"));
    m_count->setRange(3, 16);
    m_count->setSingleStep(1);
    m_count->setPageStep(1);
    m_count->setFixedWidth(180);
    countRow->addWidget(m_count);
    countRow->addSpacing(10);
    m_countValue = secondaryLabel(QString(), TextStyle::body, this);
    m_countValue->setObjectName(QStringLiteral("countValue"));
    m_countValue->setFixedWidth(22);
    m_countValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countRow->addWidget(m_countValue);
    countRow->addStretch(1);
    settings->addLayout(countRow, 0, 1);
    connect(m_count, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing) m_model->setCount(value);
    });
    settings->addWidget(new QLabel(QStringLiteral("Mode"), this), 1, 0);
    auto* modeRow = new QHBoxLayout;
    QStringList modeTitles;
    for (PaletteExtractor::Mode mode : PaletteExtractor::allModes())
        modeTitles.append(PaletteExtractor::displayName(mode));
    m_modes = segments(modeTitles, QStringLiteral("mode"), this, modeRow);
    modeRow->addStretch(1);
    settings->addLayout(modeRow, 1, 1);
    connect(m_modes, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setMode(PaletteExtractor::allModes().at(std::size_t(id))); });
    m_ignoreBackground = new QCheckBox(QStringLiteral("Ignore the background"), this);
    m_ignoreBackground->setObjectName(QStringLiteral("ignoreBackground"));
    settings->addWidget(m_ignoreBackground, 2, 1);
    connect(m_ignoreBackground, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing) m_model->setIgnoreBackground(on);
    });
    m_nameColors = new QCheckBox(QStringLiteral("Name colors"), this);
    m_nameColors->setObjectName(QStringLiteral("nameColors"));
    settings->addWidget(m_nameColors, 3, 1);
    connect(m_nameColors, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing) m_model->setNameColors(on);
    });
    m_footer = secondaryLabel(QString(), TextStyle::caption, this);
    m_footer->setObjectName(QStringLiteral("settingsFooter"));
    m_footer->setWordWrap(true);
    settings->addWidget(m_footer, 4, 0, 1, 2);
    settings->setColumnStretch(1, 1);
    column->addLayout(settings);

    // Result
    auto* result = new QVBoxLayout;
    result->setContentsMargins(20, 14, 20, 0);
    result->setSpacing(8);
    auto* resultHeader = new QHBoxLayout;
    resultHeader->addWidget(new QLabel(QStringLiteral("Result"), this));
    resultHeader->addStretch(1);
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("resultSpinner"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(40, 6);
    resultHeader->addWidget(m_spinner);
    m_resultCount = secondaryLabel(QString(), TextStyle::caption, this);
    m_resultCount->setObjectName(QStringLiteral("resultCount"));
    resultHeader->addWidget(m_resultCount);
    result->addLayout(resultHeader);
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("resultStrip"));
    auto* stripColumn = new QVBoxLayout(m_strip);
    // Eight 56-point columns 8 apart take 504 of the column's 520: side
    // insets of 8 keep a full row inside the sheet's width, which would
    // otherwise grow by 8 whenever a row fills and move the source tabs.
    stripColumn->setContentsMargins(8, 10, 8, 10);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(10);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stripColumn->addLayout(m_grid);
    m_resultPlaceholder = new QLabel(m_strip);
    m_resultPlaceholder->setObjectName(QStringLiteral("resultPlaceholder"));
    m_resultPlaceholder->setAlignment(Qt::AlignCenter);
    m_resultPlaceholder->setMinimumHeight(60);
    m_resultPlaceholder->setForegroundRole(QPalette::PlaceholderText);
    {
        QPalette ink = m_resultPlaceholder->palette();
        ink.setColor(QPalette::WindowText, withOpacity(secondaryInk(palette()), 0.6));
        m_resultPlaceholder->setPalette(ink);
    }
    stripColumn->addWidget(m_resultPlaceholder);
    result->addWidget(m_strip);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Palette name"), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("paletteName"));
    m_name->setAccessibleName(QStringLiteral("Palette name"));
    TextEntry::name(m_name);
    m_name->setAlignment(Qt::AlignLeading);
    nameRow->addWidget(m_name, 1);
    result->addLayout(nameRow);
    // What the name field says goes under it, moving the bar below down
    // rather than floating over it.
    result->addWidget(TextEntry::of(m_name)->placeLine(this));
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model->setPaletteName(text); });
    column->addLayout(result);

    // Bottom bar
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 16, 20, 16);
    bottom->setSpacing(12);
    m_error = secondaryLabel(QString(), TextStyle::callout, this);
    m_error->setObjectName(QStringLiteral("extractError"));
    m_error->setWordWrap(true);
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * 2 + 2);
    bottom->addWidget(m_error, 1);
    bottom->addStretch(0);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ExtractSheet::reject);
    bottom->addWidget(cancel);
    m_create = new QPushButton(QStringLiteral("Create Palette"), this);
    m_create->setObjectName(QStringLiteral("createButton"));
    m_create->setDefault(true);
    connect(m_create, &QPushButton::clicked, this, [this] { m_model->create(); });
    bottom->addWidget(m_create);
    column->addLayout(bottom);
    column->setSizeConstraint(QLayout::SetFixedSize);

    // Space captures the live camera, or retakes the captured photo; only on
    // the camera source, so elsewhere it still presses the focused button.
    m_space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    m_space->setObjectName(QStringLiteral("spaceShortcut"));
    connect(m_space, &QShortcut::activated, this, &ExtractSheet::captureOrRetake);
}

QWidget* ExtractSheet::buildImageArea() {
    auto* zone = new DropZone(*m_model, this);
    zone->setObjectName(QStringLiteral("imageArea"));
    m_imageDrop = zone;
    auto* stack = new QStackedWidget(zone);
    auto* fill = new QVBoxLayout(zone);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(stack);

    m_imageEmpty = new QWidget(stack);
    auto* empty = new QVBoxLayout(m_imageEmpty);
    empty->setSpacing(8);
    empty->addStretch(1);
    auto* icon = new IconView(Icon::tokens, 26, m_imageEmpty);
    {
        QPalette ink = icon->palette();
        ink.setColor(QPalette::WindowText, withOpacity(secondaryInk(palette()), 0.6));
        icon->setPalette(ink);
    }
    empty->addWidget(icon, 0, Qt::AlignHCenter);
    auto* prompt =
        secondaryLabel(QStringLiteral("Drop an image here, or paste one"), TextStyle::body, m_imageEmpty);
    empty->addWidget(prompt, 0, Qt::AlignHCenter);
    auto* choose = smallButton(QStringLiteral("Choose…"), m_imageEmpty);
    choose->setObjectName(QStringLiteral("chooseEmpty"));
    connect(choose, &QPushButton::clicked, this, &ExtractSheet::chooseImage);
    empty->addWidget(choose, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    stack->addWidget(m_imageEmpty);

    m_imageShown = new QWidget(stack);
    auto* shown = new QVBoxLayout(m_imageShown);
    shown->setContentsMargins(10, 10, 10, 10);
    shown->setSpacing(6);
    m_imagePicture = new PictureView(4, m_imageShown);
    m_imagePicture->setObjectName(QStringLiteral("imagePicture"));
    shown->addWidget(m_imagePicture, 1);
    auto* row = new QHBoxLayout;
    // A long file name gives way in the middle, so its extension stays.
    auto* imageName = new MiddleElidedLabel(m_imageShown);
    imageName->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(imageName);
    m_imageName = imageName;
    m_imageName->setObjectName(QStringLiteral("imageName"));
    row->addWidget(m_imageName, 1);
    auto* again = smallButton(QStringLiteral("Choose…"), m_imageShown);
    again->setObjectName(QStringLiteral("chooseAgain"));
    connect(again, &QPushButton::clicked, this, &ExtractSheet::chooseImage);
    row->addWidget(again);
    shown->addLayout(row);
    stack->addWidget(m_imageShown);
    return zone;
}

QWidget* ExtractSheet::buildCameraArea() {
    m_cameraArea = new SourceBox(this);
    m_cameraArea->setObjectName(QStringLiteral("cameraArea"));
    auto* layout = new QVBoxLayout(m_cameraArea);
    layout->setContentsMargins(0, 0, 0, 0);
    m_captured = new QWidget(m_cameraArea);
    auto* captured = new QVBoxLayout(m_captured);
    captured->setContentsMargins(10, 10, 10, 10);
    captured->setSpacing(6);
    m_capturedPicture = new PictureView(6, m_captured);
    m_capturedPicture->setObjectName(QStringLiteral("capturedPicture"));
    m_capturedPicture->setMinimumHeight(180);
    captured->addWidget(m_capturedPicture, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(secondaryLabel(QStringLiteral("Captured"), TextStyle::caption, m_captured), 1);
    auto* retake = smallButton(QStringLiteral("Retake"), m_captured);
    retake->setObjectName(QStringLiteral("retakeButton"));
    connect(retake, &QPushButton::clicked, this, [this] { m_model->retake(); });
    row->addWidget(retake);
    captured->addLayout(row);
    layout->addWidget(m_captured);
    return m_cameraArea;
}

QWidget* ExtractSheet::buildWebsiteArea() {
    auto* box = new SourceBox(this);
    box->setObjectName(QStringLiteral("websiteArea"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto* row = new QHBoxLayout;
    m_url = new QLineEdit(box);
    m_url->setObjectName(QStringLiteral("urlField"));
    m_url->setAccessibleName(QStringLiteral("Web address"));
    TextEntry::line(m_url, FieldBound::address, QStringLiteral("address"));
    m_url->setPlaceholderText(QStringLiteral("https://example.com"));
    m_url->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    row->addWidget(m_url, 1);
    connect(m_url, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->setUrlText(text); });
    // Return in the address fetches; it must not reach the sheet's default button.
    m_url->installEventFilter(this);
    m_fetch = smallButton(QStringLiteral("Fetch"), box);
    m_fetch->setObjectName(QStringLiteral("fetchButton"));
    connect(m_fetch, &QPushButton::clicked, this, [this] { m_model->fetchWebsite(); });
    row->addWidget(m_fetch);
    layout->addLayout(row);
    m_webExplanation =
        secondaryLabel(QStringLiteral("Reads the page's CSS custom properties and every color in its "
                                      "stylesheets, and takes a screenshot to extract from as well."),
                       TextStyle::callout, box);
    m_webExplanation->setObjectName(QStringLiteral("webExplanation"));
    m_webExplanation->setWordWrap(true);
    layout->addWidget(m_webExplanation);
    m_webResults = new QWidget(box);
    auto* results = new QVBoxLayout(m_webResults);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(8);
    auto* tabs = new QHBoxLayout;
    m_webTabs = segments({QStringLiteral("Stylesheet"), QStringLiteral("Rendered")}, QStringLiteral("webTab"),
                         m_webResults, tabs);
    tabs->addStretch(1);
    results->addLayout(tabs);
    connect(m_webTabs, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setWebTab(ExtractSheetModel::WebTab(id)); });
    m_webSnapshot = new PictureView(6, m_webResults);
    m_webSnapshot->setObjectName(QStringLiteral("webSnapshot"));
    m_webSnapshot->setFixedHeight(200);
    results->addWidget(m_webSnapshot);
    m_webNoSnapshot =
        secondaryLabel(QStringLiteral("No screenshot was produced."), TextStyle::body, m_webResults);
    m_webNoSnapshot->setObjectName(QStringLiteral("webNoSnapshot"));
    m_webNoSnapshot->setWordWrap(true);
    results->addWidget(m_webNoSnapshot);
    m_webCount = secondaryLabel(QString(), TextStyle::callout, m_webResults);
    m_webCount->setObjectName(QStringLiteral("webCount"));
    m_webCount->setWordWrap(true);
    results->addWidget(m_webCount);
    layout->addWidget(m_webResults);
    // Shown on either tab, and without results too: colours may be missing because of them.
    m_webUnreadable = secondaryLabel(QString(), TextStyle::callout, box);
    m_webUnreadable->setObjectName(QStringLiteral("webUnreadableSheets"));
    // Addresses are the site's to choose: never read as markup.
    m_webUnreadable->setTextFormat(Qt::PlainText);
    m_webUnreadable->setWordWrap(true);
    layout->addWidget(m_webUnreadable);
    return box;
}

void ExtractSheet::refresh() {
    m_refreshing = true;
    const ExtractSheetModel& model = *m_model;
    m_title->setText(title());
    m_sources->button(int(model.source()))->setChecked(true);
    if (m_sourceArea->currentIndex() != int(model.source())) {
        // Only the shown panel counts for the sheet's height.
        for (int i = 0; i < m_sourceArea->count(); ++i)
            m_sourceArea->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == int(model.source())
                                                                               ? QSizePolicy::Preferred
                                                                               : QSizePolicy::Ignored);
        m_sourceArea->setCurrentIndex(int(model.source()));
    }
    // The image panel is 200 high while shown; hidden it sets no minimum.
    if (model.source() == ExtractRequest::Source::image)
        m_imageDrop->setFixedHeight(200);
    else
        m_imageDrop->setMinimumHeight(0);
    // Hidden panels tell no one that their sizes changed: the panel area asks
    // its column to lay out again, or it keeps the height of the panel before.
    m_sourceArea->updateGeometry();

    // Image panel
    static_cast<SourceBox*>(m_imageDrop)->targeted = model.dropTargeted();
    m_imageDrop->update();
    auto* imageStack = static_cast<QStackedWidget*>(m_imageEmpty->parentWidget());
    if (model.image()) {
        static_cast<PictureView*>(m_imagePicture)->setImage(*model.image());
        m_imageName->setText(model.imageName());
        imageStack->setCurrentWidget(m_imageShown);
    } else {
        imageStack->setCurrentWidget(m_imageEmpty);
    }

    refreshCamera();
    m_space->setEnabled(model.source() == ExtractRequest::Source::camera);

    // Website panel
    // An address handed in longer than the field holds shows its start; the
    // sheet fetches the whole one until it is edited, and sets it only once.
    if (m_url->text() != model.urlText() && m_shownUrl != model.urlText()) m_url->setText(model.urlText());
    m_shownUrl = model.urlText();
    const bool blank = model.urlText().trimmed().isEmpty();
    m_fetch->setEnabled(!blank && !model.working());
    const bool haveWeb = !model.webColors().empty() || model.webSnapshot();
    m_webExplanation->setVisible(!haveWeb);
    m_webResults->setVisible(haveWeb);
    m_webTabs->button(int(model.webTab()))->setChecked(true);
    const bool rendered = model.webTab() == ExtractSheetModel::WebTab::rendered;
    m_webSnapshot->setVisible(rendered && model.webSnapshot());
    if (model.webSnapshot()) static_cast<PictureView*>(m_webSnapshot)->setImage(*model.webSnapshot());
    m_webNoSnapshot->setVisible(rendered && !model.webSnapshot());
    m_webNoSnapshot->setText(ExtractSheetModel::noScreenshotText(model.webSnapshotFailure()));
    m_webCount->setVisible(!rendered);
    m_webCount->setText(QString::number(model.webColors().size()) +
                        QStringLiteral(" distinct colors in the page's stylesheets; the most used lead."));
    m_webUnreadable->setText(model.leftOutSheetsText());
    m_webUnreadable->setVisible(!model.leftOutSheets().isEmpty());

    // Settings
    m_count->setValue(int(model.count()));
    m_countValue->setText(QString::number(int(model.count())));
    const auto& modes = PaletteExtractor::allModes();
    m_modes->button(int(std::find(modes.begin(), modes.end(), model.mode()) - modes.begin()))
        ->setChecked(true);
    m_ignoreBackground->setChecked(model.ignoreBackground());
    m_nameColors->setChecked(model.nameColors());
    m_footer->setText(footerText());

    // Result
    m_spinner->setVisible(model.working());
    m_resultCount->setText(resultCountText());
    m_resultCount->setVisible(!model.working() && !model.extracted().empty());
    refreshTiles();
    if (m_name->text() != model.paletteName()) m_name->setText(model.paletteName());
    m_name->setPlaceholderText(model.defaultName());

    // Bottom bar
    m_error->setText(model.errorText());
    m_error->setVisible(model.error().has_value());
    m_create->setEnabled(model.canCreate());
    m_refreshing = false;
}

void ExtractSheet::refreshTiles() {
    const ExtractSheetModel& model = *m_model;
    QStringList hexes;
    for (const auto& colour : model.extracted())
        hexes.append(colour.color.hex());
    if (hexes != m_tileHexes) {
        qDeleteAll(m_tiles);
        m_tiles.clear();
        m_tileHexes = hexes;
        int index = 0;
        for (const auto& colour : model.extracted()) {
            auto* tile = new ResultTile(m_state, colour, m_strip);
            const QString hex = colour.color.hex();
            connect(tile, &QAbstractButton::clicked, this, [this, hex] { m_model->toggleExcluded(hex); });
            m_grid->addWidget(tile, index / 8, index % 8);
            m_tiles.append(tile);
            ++index;
        }
        // Tab reaches the tiles where they sit: after the settings above
        // them, before the name field and "Create Palette".
        placeInTabOrder(m_nameColors, QList<QWidget*>(m_tiles.begin(), m_tiles.end()));
    }
    for (ResultTile* tile : m_tiles) {
        tile->setLeftOut(model.excluded().contains(tile->colour().color.hex()));
        tile->setToolTip(model.tooltip(tile->colour()));
    }
    m_resultPlaceholder->setVisible(m_tiles.isEmpty());
    m_resultPlaceholder->setText(model.working() ? QStringLiteral("Extracting…")
                                                 : QStringLiteral("Colors appear here."));
}

void ExtractSheet::refreshCamera() {
    const ExtractSheetModel& model = *m_model;
    const bool onCamera = model.source() == ExtractRequest::Source::camera;
    const bool captured = model.image() && model.imageName() == ExtractSheetModel::cameraImageName;
    m_captured->setVisible(captured);
    if (captured) static_cast<PictureView*>(m_capturedPicture)->setImage(*model.image());
    // A live camera exists only while it is what the panel shows; each time it
    // returns it is a new one.
    const bool live = onCamera && !captured;
    if (live && !m_cameraPanel) {
        QPointer<ExtractSheetModel> target(m_model);
        m_cameraPanel = new CameraPanel(
            m_cameraSessions(),
            [target](const QImage& photo) {
                if (target) target->takePhoto(photo);
            },
            m_cameraArea);
        m_cameraArea->layout()->addWidget(m_cameraPanel);
        m_cameraPanel->show();
    } else if (!live && m_cameraPanel) {
        CameraPanel* panel = m_cameraPanel;
        m_cameraPanel = nullptr;
        panel->hide();
        panel->deleteLater();
    }
}

void ExtractSheet::captureOrRetake() {
    if (m_model->source() != ExtractRequest::Source::camera) return;
    if (m_model->image() && m_model->imageName() == ExtractSheetModel::cameraImageName)
        m_model->retake();
    else if (m_cameraPanel)
        m_cameraPanel->capture();
}

} // namespace tessik
