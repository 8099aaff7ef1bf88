#include "Export/ExportSheet.h"

#include "Export/ExportSheetModel.h"
#include "Platform/WindowClickMonitor.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/DialogGuard.h"
#include "Views/FocusMark.h"
#include "Views/IconView.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/ViewStyle.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace tessik {

const QString ExportSheet::copyingText = QStringLiteral("Copying\u2026");
const QString ExportSheet::savingText = QStringLiteral("Saving\u2026");

namespace {
constexpr int sheetWidth = 560;
constexpr int previewHeight = 240;
constexpr int choiceRole = Qt::UserRole + 1;

QLabel* secondaryLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(styledFont(style));
    useSecondaryInk(label);
    return label;
}

// The preview, a Tab stop (its text can be selected with the keys), ringed
// inside its edge while the keyboard's focus is on it: the desktop style
// marks a text area's focus with nothing but the caret.
class PreviewText final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPlainTextEdit::paintEvent(event);
        QPainter painter(viewport());
        paintFocusMark(painter, this, QRectF(viewport()->rect()));
    }
    // What is selected goes out as the code it is, without the isolates.
    QMimeData* createMimeDataFromSelection() const override {
        QString text = textCursor().selectedText();
        text.remove(ExportSheetModel::isolateStart).remove(ExportSheetModel::isolateEnd);
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        auto* data = new QMimeData;
        data->setText(text);
        return data;
    }
    // The caret's blink repaints only the caret: the ring is drawn again whole.
    void focusInEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusOutEvent(event);
        viewport()->update();
    }
};
} // namespace

ExportSheet::ExportSheet(AppState& state, const Palette& palette, QWidget* parent)
    : QDialog(parent), m_model(new ExportSheetModel(state, palette, this)) {
    setObjectName(QStringLiteral("exportSheet"));
    setWindowTitle(m_model->title());
    setFixedWidth(sheetWidth);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: title at the left, summary at the right, on one baseline.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 18, 20, 8);
    // A long palette name gives way inside the quotes, before the summary,
    // keeping the number that tells a copy apart; whole on hover.
    auto* title = new MiddleElidedLabel(m_model->palette().name, this);
    title->setKeptAround(QStringLiteral("Export \u201c"), QStringLiteral("\u201d"));
    title->setElidesAsName();
    title->setObjectName(QStringLiteral("exportTitle"));
    title->setFont(styledFont(TextStyle::headline));
    title->setTextFormat(Qt::PlainText);
    m_summary = secondaryLabel(m_model->summary(), TextStyle::body, this);
    m_summary->setObjectName(QStringLiteral("exportSummary"));
    m_summary->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(title, 1, Qt::AlignBaseline);
    header->addWidget(m_summary, 0, Qt::AlignBaseline);
    root->addLayout(header);

    // First section: the two pickers and the detail line.
    auto* form = new QFrame(this);
    form->setFrameShape(QFrame::StyledPanel);
    auto* formLayout = new QFormLayout(form);
    formLayout->setContentsMargins(12, 10, 12, 10);
    m_format = new QComboBox(form);
    m_format->setObjectName(QStringLiteral("exportFormat"));
    auto* items = new QStandardItemModel(m_format);
    for (const ExportChoice::Group& group : ExportChoice::menu()) {
        auto* headerItem = new QStandardItem(group.title);
        headerItem->setFlags(Qt::NoItemFlags);
        QFont bold = headerItem->font();
        bold.setBold(true);
        headerItem->setFont(bold);
        items->appendRow(headerItem);
        for (const ExportChoice& choice : group.choices) {
            auto* item = new QStandardItem(choice.title());
            item->setData(choice.id(), choiceRole);
            items->appendRow(item);
        }
    }
    m_format->setModel(items);
    formLayout->addRow(QStringLiteral("Format"), m_format);
    m_colorsAs = new QComboBox(form);
    m_colorsAs->setObjectName(QStringLiteral("exportColorsAs"));
    // A long custom format name is shortened in the picker (the style elides
    // it) rather than widening the form until the labels are cut.
    for (QComboBox* picker : {m_format, m_colorsAs}) {
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(16);
    }
    formLayout->addRow(QStringLiteral("Colors as"), m_colorsAs);
    m_detail = secondaryLabel(QString(), TextStyle::caption, form);
    m_detail->setObjectName(QStringLiteral("exportDetail"));
    m_detail->setWordWrap(true);
    formLayout->addRow(m_detail);
    auto* formWrap = new QVBoxLayout;
    formWrap->setContentsMargins(20, 4, 20, 8);
    formWrap->addWidget(form);
    root->addLayout(formWrap);

    // Second section: the preview.
    auto* previewWrap = new QVBoxLayout;
    previewWrap->setContentsMargins(20, 4, 20, 12);
    previewWrap->setSpacing(4);
    auto* previewTitle = new QLabel(QStringLiteral("Preview"), this);
    previewTitle->setFont(styledFont(TextStyle::headline));
    previewWrap->addWidget(previewTitle);
    m_previewStack = new QStackedWidget(this);
    m_previewStack->setFixedHeight(previewHeight);
    m_previewText = new PreviewText(m_previewStack);
    m_previewText->setObjectName(QStringLiteral("exportPreview"));
    m_previewText->setAccessibleName(QStringLiteral("Preview"));
    m_previewText->setReadOnly(true);
    m_previewText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_previewText->setFont(styledFont(TextStyle::callout));
    m_previewText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_previewText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_previewText->document()->setDocumentMargin(4);
    // Code reads left to right: a line that starts with an Arabic or Hebrew
    // name would otherwise be laid out from the right, its braces reordered.
    QTextOption direction = m_previewText->document()->defaultTextOption();
    direction.setTextDirection(Qt::LeftToRight);
    m_previewText->document()->setDefaultTextOption(direction);
    m_previewStack->addWidget(m_previewText);
    auto* binary = new QFrame(m_previewStack);
    binary->setObjectName(QStringLiteral("exportBinary"));
    binary->setFrameShape(QFrame::StyledPanel);
    auto* binaryLayout = new QVBoxLayout(binary);
    binaryLayout->setSpacing(8);
    binaryLayout->addStretch();
    auto* icon = new IconView(Icon::export_, 28, binary);
    {
        // Tertiary: fainter than the secondary ink.
        QPalette faint = icon->palette();
        faint.setColor(QPalette::WindowText, withOpacity(secondaryInk(faint), 0.6));
        icon->setPalette(faint);
    }
    binaryLayout->addWidget(icon, 0, Qt::AlignHCenter);
    binaryLayout->addWidget(secondaryLabel(ExportSheetModel::binaryText, TextStyle::body, binary), 0,
                            Qt::AlignHCenter);
    binaryLayout->addStretch();
    m_previewStack->addWidget(binary);
    previewWrap->addWidget(m_previewStack);
    root->addLayout(previewWrap);

    // Buttons: the passing note, space, Cancel, Copy, Save… (the default).
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 16);
    buttons->setSpacing(12);
    m_copiedNote = secondaryLabel(ExportSheetModel::copiedText, TextStyle::body, this);
    m_copiedNote->setObjectName(QStringLiteral("exportCopied"));
    QSizePolicy keep = m_copiedNote->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_copiedNote->setSizePolicy(keep);
    m_copiedNote->hide();
    buttons->addWidget(m_copiedNote);
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    m_copy = new QPushButton(QStringLiteral("Copy"), this);
    m_copy->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("Save\u2026"), this);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_save);
    root->addLayout(buttons);

    // Clicking a control would give it focus; the sheet opens with none.
    for (QWidget* control :
         {static_cast<QWidget*>(m_format), static_cast<QWidget*>(m_colorsAs), static_cast<QWidget*>(cancel),
          static_cast<QWidget*>(m_copy), static_cast<QWidget*>(m_save)})
        control->setFocusPolicy(Qt::TabFocus);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, m_model, &ExportSheetModel::copy);
    // A file made off the main thread: the pressed button says so, and
    // neither starts again until it is done; the sheet closing drops it.
    for (auto [button, working] : {std::pair{m_copy, copyingText}, std::pair{m_save, savingText}}) {
        // Wide enough for both texts, so the row does not shift.
        const QString idle = button->text();
        button->setText(working);
        const int widest = button->sizeHint().width();
        button->setText(idle);
        button->setMinimumWidth(std::max(widest, button->sizeHint().width()));
    }
    connect(m_model, &ExportSheetModel::workChanged, this, &ExportSheet::showWork);
    connect(m_model, &ExportSheetModel::saved, this, &QDialog::accept);
    connect(this, &QDialog::finished, m_model, &ExportSheetModel::abandonWork);
    connect(m_save, &QPushButton::clicked, this, &ExportSheet::save);
    connect(m_format, &QComboBox::activated, this, [this](int index) {
        const QString id = m_format->itemData(index, choiceRole).toString();
        for (const ExportChoice::Group& group : ExportChoice::menu())
            for (const ExportChoice& choice : group.choices)
                if (choice.id() == id) m_model->setChoice(choice);
    });
    connect(m_colorsAs, &QComboBox::activated, this,
            [this](int index) { m_model->setFormatID(m_colorsAs->itemData(index).toString()); });
    connect(m_model, &ExportSheetModel::changed, this, &ExportSheet::refresh);
    // "Copied" fades in quickly and out gently.
    auto* fade = new QGraphicsOpacityEffect(m_copiedNote);
    fade->setOpacity(0);
    m_copiedNote->setGraphicsEffect(fade);
    auto* fading = new QPropertyAnimation(fade, "opacity", this);
    connect(fading, &QPropertyAnimation::finished, this, [this] {
        if (!m_model->copied()) m_copiedNote->hide();
    });
    connect(m_model, &ExportSheetModel::copiedChanged, this, [this, fade, fading] {
        const bool on = m_model->copied();
        fading->stop();
        if (on) m_copiedNote->show();
        fading->setDuration(on ? 150 : 250);
        fading->setEasingCurve(on ? QEasingCurve::OutCubic : QEasingCurve::InOutQuad);
        fading->setStartValue(fade->opacity());
        fading->setEndValue(on ? 1.0 : 0.0);
        fading->start();
    });
    connect(&state.library(), &Library::customFormatsChanged, this, [this] {
        fillFormats();
        refresh();
    });

    fillFormats();
    refresh();
}

ExportSheet::~ExportSheet() {
    removeOutsideClickMonitor();
}

void ExportSheet::fillFormats() {
    const QSignalBlocker block(m_colorsAs);
    m_colorsAs->clear();
    for (const ColorFormat& format : m_model->formats())
        m_colorsAs->addItem(format.name, format.id);
}

void ExportSheet::refresh() {
    const ExportChoice& choice = m_model->choice();
    for (int i = 0; i < m_format->count(); ++i)
        if (m_format->itemData(i, choiceRole).toString() == choice.id()) m_format->setCurrentIndex(i);
    const int formatIndex = m_colorsAs->findData(m_model->formatID());
    // An id that names no format shows (and renders with) hex, the first row.
    m_colorsAs->setCurrentIndex(formatIndex >= 0 ? formatIndex : 0);
    m_colorsAs->setEnabled(m_model->formatEnabled());
    m_detail->setText(choice.detail());
    showWork();
    if (choice.isBinary()) {
        m_previewStack->setCurrentIndex(1);
        m_previewText->clear();
    } else {
        m_previewStack->setCurrentIndex(0);
        m_previewText->setPlainText(ExportSheetModel::isolatingRightToLeft(m_model->preview()));
    }
}

void ExportSheet::showWork() {
    const ExportSheetModel::Work work = m_model->work();
    const bool idle = work == ExportSheetModel::Work::none;
    // A disabled button hands its focus on to the next control, which a
    // second Space would then press (Save… after Copy): the focus waits
    // with neither and comes back to the pressed button afterwards.
    QWidget* focused = focusWidget();
    if (!idle && (focused == m_copy || focused == m_save)) {
        m_refocus = static_cast<QPushButton*>(focused);
        focused->clearFocus();
    }
    m_copy->setText(work == ExportSheetModel::Work::copying ? copyingText : QStringLiteral("Copy"));
    m_save->setText(work == ExportSheetModel::Work::saving ? savingText : QStringLiteral("Save\u2026"));
    m_copy->setEnabled(idle && m_model->copyEnabled());
    m_save->setEnabled(idle);
    if (idle && m_refocus) {
        if (m_refocus->isEnabled() && !focusWidget()) m_refocus->setFocus(Qt::TabFocusReason);
        m_refocus = nullptr;
    }
}

void ExportSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing takes the default format; coming back from a
    // minimised window keeps the user's choice.
    if (!m_presented) {
        m_presented = true;
        m_model->shown();
    }
    installOutsideClickMonitor();
    dropFocus();
}

void ExportSheet::hideEvent(QHideEvent* event) {
    removeOutsideClickMonitor();
    QDialog::hideEvent(event);
}

bool ExportSheet::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // Coming back to the sheet restores the last focused control: drop it again.
    if (event->type() == QEvent::WindowActivate) dropFocus();
    return handled;
}

void ExportSheet::dropFocus() {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    // The toolkit may hand focus to the first control after this event; drop that too.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* focused = focusWidget()) focused->clearFocus();
    });
}

void ExportSheet::save() {
    // The save panel (and a failure's alert) run their own event loop. A
    // click on the window behind meanwhile leaves the sheet alone, and a
    // close asked for there deletes the sheet only once the panel is done.
    const DialogGuard guard(this);
    ++m_dialogsOpen;
    // A written file closes the sheet (`saved`), now or once a large file
    // made off the main thread is written.
    m_model->save();
    if (!guard.alive()) return;
    --m_dialogsOpen;
}

void ExportSheet::installOutsideClickMonitor() {
    removeOutsideClickMonitor();
    QWidget* behind = parentWidget() ? parentWidget()->window() : nullptr;
    QWindow* window = behind ? behind->windowHandle() : nullptr;
    if (!window) return;
    m_monitor = WindowClickMonitor::shared().add(window, [this] {
        // While a dialog of the sheet is open the click belongs to it, not
        // to the sheet (the toolkit keeps it from the window behind).
        if (m_dialogsOpen > 0) return;
        // Close after the press has been handled, not inside its handler.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    });
}

void ExportSheet::removeOutsideClickMonitor() {
    if (m_monitor) WindowClickMonitor::shared().remove(m_monitor);
    m_monitor = 0;
}

} // namespace tessik
