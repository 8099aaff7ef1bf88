/*
 * Provides two rows for the colour analysis: one names a matching swatch and copies its name on a
 * click, the other shows a text and background pair with its contrast figures. Both keep their
 * data in a member, and their setter returns early when nothing changed; otherwise it stores the
 * value and calls refresh(), which writes it into the child widgets. refresh() also runs when
 * hover, the copied mark or the vision simulation changes, so it has to work from the members
 * alone.
 */
#include "AnalysisRows.h"

#include "Platform/ColorBridging.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "Views/Badge.h"
#include "Views/IconView.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/SwatchTile.h"
#include "Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tessik {

// Green, orange and red are fixed and ignore the palette. The secondary tint leaves the switch and
// takes its ink from the palette, as would a value outside the listed cases.
QColor tintColor(AnalysisTexts::Tint tint, const QPalette& palette) {
    switch (tint) {
    case AnalysisTexts::Tint::green:
        return QColor(0x28, 0xa7, 0x45);
    case AnalysisTexts::Tint::orange:
        return QColor(0xf0, 0x8c, 0x00);
    case AnalysisTexts::Tint::red:
        return QColor(0xe0, 0x3a, 0x30);
    case AnalysisTexts::Tint::secondary:
        break;
    }
    return secondaryInk(palette);
}

namespace {

// Changes a copy of the label's own palette and sets it back, so its other colour roles stay as
// they were. WindowText is the role a QLabel draws its text with.
void setInk(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// "Aa" in the text colour on the background, both as the user sees them.
class ContrastSample final : public QWidget {
public:
    ContrastSample(QWidget* parent) : QWidget(parent) { setFixedSize(30, 22); }
    // Plain fields: setting them repaints nothing, so whoever changes text or fill has to call
    // update() afterwards.
    QColor text;
    QColor fill;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The outline is one pixel wide and centred on the path. Moving the path in by half a
        // pixel, to 0.5 through 29.5 across and 0.5 through 21.5 down, keeps the stroke inside the
        // 30 by 22 widget instead of cutting off its outer half.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(shape, fill);
        // Drawn over the fill, so the sample keeps a visible edge even when its background equals
        // the surface behind it.
        painter.setPen(QPen(withOpacity(primaryInk(palette()), 0.1), 1));
        painter.drawPath(shape);
        QFont font = this->font();
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(text);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Aa"));
    }
};

} // namespace

NearestRow::NearestRow(AppState& state, const SwatchMatch& match, QWidget* parent)
    : CopyRow(parent), m_state(state), m_match(match) {
    setObjectName(QStringLiteral("nearestRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(8);
    m_tile = new SwatchTile(state, match.swatch.color, 18, 4, false, this);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // Both lines give way before the distance column with an ellipsis: the
    // name as names do (a copy's number stays), the path in its middle, so
    // its top palette and the swatch's own stay readable.
    auto* name = new MiddleElidedLabel(this);
    name->setElidesAsName();
    m_name = name;
    // Swatch names are free text. As plain text, a name that looks like markup is shown as written
    // instead of being interpreted.
    m_name->setTextFormat(Qt::PlainText);
    m_path = new MiddleElidedLabel(this);
    m_path->setTextFormat(Qt::PlainText);
    m_path->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(m_path);
    for (QLabel* label : {m_name, m_path}) {
        // Ignored takes the text's own width out of the layout's reckoning, so a long name or path
        // cannot widen the row. The labels get what the stretch leaves them.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The row itself is the button. Its children let mouse events through, here and below, so
        // that a click on any of them counts as a click on the row.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    texts->addWidget(m_name);
    texts->addWidget(m_path);
    row->addLayout(texts, 1);
    row->addSpacing(4);
    m_distance = new QLabel(this);
    m_distance->setFont(styledFont(TextStyle::caption));
    m_distance->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_distance);
    m_copyIcon = new IconView(Icon::copy, 14, this);
    m_copyIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_copyIcon);
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(&m_hovering, &UIStateBase::changed, this, &NearestRow::refresh);
    connect(&m_copied, &UIStateBase::changed, this, &NearestRow::refresh);
    connect(this, &QAbstractButton::clicked, this, &NearestRow::copy);
    refresh();
}

// The tile is recoloured here because refresh() does not touch it; the texts, the distance and the
// tool tip follow from refresh().
void NearestRow::setMatch(const SwatchMatch& match) {
    if (match == m_match) return;
    m_match = match;
    m_tile->setColor(match.swatch.color);
    refresh();
}

QString NearestRow::distanceTextForTesting() const {
    return AnalysisTexts::distance(m_match.deltaE, *m_copied).text;
}
QString NearestRow::pathText() const {
    return AnalysisTexts::nearestPath(m_match.path);
}

void NearestRow::copy() {
    const QString name = m_match.swatch.displayName();
    m_state.copyText(name, false, true);
    // The change signal runs refresh(), which passes the mark to the distance text and hides the
    // copy icon. The timer below has the row as its context, so it does nothing if the row is gone
    // by then.
    m_copied = true;
    // Each click schedules its own reset; none is cancelled or extended.
    QTimer::singleShot(copiedMarkMs, this, [this] { m_copied = false; });
}

void NearestRow::refresh() {
    const QString name = m_match.swatch.displayName();
    m_name->setText(name);
    m_path->setText(pathText());
    // A swatch without a path hides the second line, so the name does not share the height with an
    // empty label.
    m_path->setVisible(!m_match.path.isEmpty());
    const auto distance = AnalysisTexts::distance(m_match.deltaE, *m_copied);
    m_distance->setText(distance.text);
    setInk(m_distance, tintColor(distance.tint, palette()));
    // The icon keeps its place while invisible.
    setIconColorOverride(m_copyIcon,
                         *m_hovering && !*m_copied ? secondaryInk(palette()) : QColor(Qt::transparent));
    m_copyIcon->update();
    setToolTip(AnalysisTexts::copyNameHelp(name));
    setAccessibleName(name);
    update();
}

ContrastPairRow::ContrastPairRow(AppState& state, const AnalysisTexts::ContrastPair& pair, QWidget* parent)
    : QWidget(parent), m_state(state), m_pair(pair) {
    setObjectName(QStringLiteral("contrastRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    m_sample = new ContrastSample(this);
    row->addWidget(m_sample);
    m_label = new QLabel(this);
    m_label->setFont(styledFont(TextStyle::caption));
    m_label->setFixedWidth(70);
    useSecondaryInk(m_label);
    row->addWidget(m_label);
    m_ratio = new QLabel(this);
    m_ratio->setFont(styledFont(TextStyle::caption));
    row->addWidget(m_ratio);
    row->addStretch(1);
    m_lc = new QLabel(this);
    m_lc->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(m_lc);
    row->addWidget(m_lc);
    // The simulation changes what the state's shown() returns for the same pair, so the sample has
    // to be coloured again although the pair is unchanged.
    connect(&state.settings(), &AppSettings::visionSimulationChanged, this, &ContrastPairRow::refresh);
    refresh();
}

void ContrastPairRow::setPair(const AnalysisTexts::ContrastPair& pair) {
    if (pair.label == m_pair.label && pair.fg == m_pair.fg && pair.bg == m_pair.bg) return;
    m_pair = pair;
    refresh();
}

QString ContrastPairRow::ratioTextForTesting() const {
    return m_ratio->text();
}
QString ContrastPairRow::levelTextForTesting() const {
    return m_badge ? m_badge->text() : QString();
}
QString ContrastPairRow::lcTextForTesting() const {
    return m_lc->text();
}
QColor ContrastPairRow::sampleTextForTesting() const {
    return static_cast<ContrastSample*>(m_sample)->text;
}
void ContrastPairRow::refresh() {
    // The figures come from the pair itself, while the sample below gets its colours through
    // shown(). A vision simulation therefore alters how "Aa" looks but not the ratio, level or Lc.
    const ContrastReport report(m_pair.fg, m_pair.bg);
    // The cast holds because the constructor creates m_sample as a ContrastSample, a type known
    // only inside this source file.
    auto* sample = static_cast<ContrastSample*>(m_sample);
    sample->text = toQColor(m_state.shown(m_pair.fg));
    sample->fill = toQColor(m_state.shown(m_pair.bg));
    sample->update();
    m_label->setText(m_pair.label);
    m_ratio->setText(AnalysisTexts::ratioText(report.wcagRatio));
    m_lc->setText(AnalysisTexts::lcText(report.apcaLc));
    const auto level = AnalysisTexts::levelBadge(report.wcagLevel);
    // A badge gets its text and tint when it is created, so a new level needs a new badge. With
    // the same text the present one stays, which spares the layout a change.
    if (!m_badge || m_badge->text() != level.text) {
        auto* badge = new Badge(level.text, tintColor(level.tint, palette()), this);
        if (m_badge) {
            layout()->replaceWidget(m_badge, badge);
            delete m_badge;
        } else {
            // On the first run the row holds the sample at 0, the label at 1, the ratio at 2, the
            // stretch at 3 and the Lc text at 4. Index 3 puts the badge right after the ratio and
            // before the stretch, so adding an item ahead of it means changing this number.
            static_cast<QHBoxLayout*>(layout())->insertWidget(3, badge);
        }
        m_badge = badge;
    }
}

} // namespace tessik
