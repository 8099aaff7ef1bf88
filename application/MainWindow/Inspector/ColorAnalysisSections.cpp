/*
 * Fills the three analysis cards and keeps them in step with the colour, the settings and the
 * library. The constructor builds the cards, connects the change signals and runs the first
 * refresh; later setColor and those signals lead to the same refresh methods, which read the
 * current state afresh. Format rows are rebuilt when their content changes, nearest rows are
 * reused by swatch, and contrast rows are fixed and matched by index. The sheet with all formats
 * follows the flag m_showAllFormats.
 */
#include "ColorAnalysisSections.h"

#include "MainWindow/Inspector/AnalysisRows.h"
#include "MainWindow/Inspector/AnalysisTexts.h"
#include "MainWindow/Inspector/InspectorStack.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/AllFormatsSheet.h"
#include "Views/FormatRow.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessik {

namespace {

constexpr double formatLabelWidth = 56;

// Row hover fills reach 8 points into the card's margins.
QVBoxLayout* widenedList(InspectorCard* card) {
    // The holder is also the list's parentWidget(), from which refreshFormats takes the font for
    // measuring labels.
    auto* holder = new QWidget(card);
    auto* list = new QVBoxLayout(holder);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    card->body()->addWidget(holder);
    card->widenBody();
    return list;
}

} // namespace

// The object is a child of the stack and goes with it at the latest. It keeps a reference to the
// state, which has to outlive it.
ColorAnalysisSections::ColorAnalysisSections(AppState& state, InspectorStack& stack, const ColorValue& color,
                                             const std::optional<QUuid>& swatchID)
    : QObject(&stack), m_state(state), m_color(color), m_swatchID(swatchID) {
    m_formats = new InspectorCard(QStringLiteral("Formats"));
    m_formats->setObjectName(QStringLiteral("formatsCard"));
    m_formatList = widenedList(m_formats);
    auto* buttonRow = new QHBoxLayout;
    // The widened body reaches into the card's margins, so the button row insets itself by the
    // same amount on both sides.
    buttonRow->setContentsMargins(InspectorCard::widening, 4, InspectorCard::widening, 0);
    buttonRow->addStretch(1);
    m_allFormatsButton = new QPushButton(QStringLiteral("All formats…"), m_formats);
    buttonRow->addWidget(m_allFormatsButton);
    m_formats->body()->addLayout(buttonRow);
    // The click just sets the flag; presentSheet, connected to its change, does the opening.
    // Setting the flag elsewhere therefore opens the sheet too.
    connect(m_allFormatsButton, &QPushButton::clicked, this, [this] { m_showAllFormats = true; });
    connect(&m_showAllFormats, &UIStateBase::changed, this, &ColorAnalysisSections::presentSheet);

    m_nearest = new InspectorCard(QStringLiteral("Nearest in library"));
    m_nearest->setObjectName(QStringLiteral("nearestCard"));
    m_nearestList = widenedList(m_nearest);

    m_contrast = new InspectorCard(QStringLiteral("Contrast"));
    m_contrast->setObjectName(QStringLiteral("contrastCard"));
    // These rows are made once. A new colour later goes into them through setPair, so none is
    // added or removed.
    for (const auto& pair : AnalysisTexts::contrastPairs(color)) {
        auto* row = new ContrastPairRow(state, pair, m_contrast);
        m_contrast->body()->addWidget(row);
        m_contrastRows.append(row);
    }

    stack.addCard(m_formats);
    stack.addCard(m_nearest);
    stack.addCard(m_contrast);

    const AppSettings& settings = state.settings();
    connect(&settings, &AppSettings::readoutFormatIDsChanged, this, &ColorAnalysisSections::refreshFormats);
    connect(&settings, &AppSettings::showP3ReadoutChanged, this, &ColorAnalysisSections::refreshFormats);
    connect(&state.library(), &Library::customFormatsChanged, this, &ColorAnalysisSections::refreshFormats);
    connect(&state.library(), &Library::palettesChanged, this, &ColorAnalysisSections::refreshNearest);
    // The contrast card needs no first refresh, because its rows were built with the colour.
    refreshFormats();
    refreshNearest();
}

void ColorAnalysisSections::setColor(const ColorValue& color, const std::optional<QUuid>& swatchID) {
    // The swatch counts as well as the colour: moving to another swatch of the same colour changes
    // which one the nearest list leaves out.
    if (color == m_color && swatchID == m_swatchID) return;
    m_color = color;
    m_swatchID = swatchID;
    refreshFormats();
    refreshNearest();
    refreshContrast();
}

void ColorAnalysisSections::refreshFormats() {
    const auto formats =
        AnalysisTexts::formatRows(m_state.readoutFormats(), m_state.settings().showP3Readout());
    // The key holds the template besides the id, so a custom format edited under the same id still
    // counts as changed.
    QList<QString> ids;
    for (const ColorFormat& format : formats)
        ids.append(format.id + QLatin1Char('\n') + format.templateText);
    // The signals also arrive for changes that do not touch the visible rows; those keep the
    // existing widgets.
    if (ids == m_formatIDs && m_color == m_formatsColor) return;
    m_formatIDs = ids;
    m_formatsColor = m_color;
    // Rows show one colour for their life; none of them is an editor.
    qDeleteAll(m_formatRows);
    // The pointers are dangling after the deletion. The deleted widgets leave the layout by
    // themselves.
    m_formatRows.clear();
    // The label column is as wide as the longest name in the font in use
    // (fonts differ from desktop to desktop), within reason.
    QStringList names;
    for (const ColorFormat& format : formats)
        names.append(format.name);
    const double labelWidth = FormatRow::labelWidth(
        names, m_formatList->parentWidget() ? m_formatList->parentWidget()->font() : QFont(),
        formatLabelWidth, formatLabelWidth * 2);
    for (const ColorFormat& format : formats) {
        auto* row = new FormatRow(m_state, format, m_color, labelWidth);
        // A button keeps its full text width by default; the row cuts its value instead.
        row->setSizePolicy(QSizePolicy::Preferred, row->sizePolicy().verticalPolicy());
        m_formatList->addWidget(row);
        m_formatRows.append(row);
    }
}

void ColorAnalysisSections::refreshNearest() {
    const QList<Palette>& palettes = m_state.library().palettes();
    // The work goes on when the card is hidden, so that rows of removed palettes are cleared away.
    m_nearest->setVisible(!palettes.isEmpty());
    // The inspected swatch is passed along to be left out; it would otherwise match its own colour
    // and use up one of the four places.
    const auto matches = nearestSwatches(palettes, m_color, nearestLimit, m_swatchID);
    // Rows are kept per swatch, so a row for another swatch starts fresh.
    QList<NearestRow*> rows;
    for (const SwatchMatch& match : matches) {
        NearestRow* row = nullptr;
        for (NearestRow* candidate : std::as_const(m_nearestRows))
            if (candidate->match().swatch.id == match.swatch.id) row = candidate;
        if (row) {
            // A reused row is taken out of the old list, so what remains there at the end is
            // surplus. With old rows A, B, C and matches B, D, row B is kept, D is new, and A and
            // C are deleted.
            m_nearestRows.removeOne(row);
            row->setMatch(match);
        } else {
            // Created without a parent; adding it to the layout below gives it one.
            row = new NearestRow(m_state, match);
        }
        rows.append(row);
    }
    qDeleteAll(m_nearestRows);
    m_nearestRows = rows;
    // Going through the rows in match order leaves the layout in that order, whether a row is new
    // or reused.
    for (NearestRow* row : std::as_const(rows))
        m_nearestList->addWidget(row); // re-adding moves it to the end
}

void ColorAnalysisSections::refreshContrast() {
    const auto pairs = AnalysisTexts::contrastPairs(m_color);
    // Row i was built from pair i, so the index alone joins them; the double bound guards against
    // lists of different length.
    for (qsizetype i = 0; i < pairs.size() && i < m_contrastRows.size(); ++i)
        m_contrastRows[i]->setPair(pairs[i]);
}

AllFormatsSheet* ColorAnalysisSections::allFormatsSheetForTesting() const {
    return m_sheet.data();
}

// Brings the sheet in line with the flag, in both directions, and runs on each change of it.
void ColorAnalysisSections::presentSheet() {
    if (!*m_showAllFormats) {
        if (m_sheet) m_sheet->close();
        return;
    }
    // One sheet at a time: one that is already open stays as it is.
    if (m_sheet) return;
    // The sheet gets the colour of this moment; setColor does not pass later ones on to it.
    m_sheet = new AllFormatsSheet(m_state, m_color, m_formats->window());
    // Closing deletes the sheet, and the QPointer then becomes null, so the next opening does not
    // meet a stale pointer.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Resets the flag when the user closes the sheet. If it stayed true, the next click on the
    // button would change nothing and open no sheet.
    connect(m_sheet, &QDialog::finished, this, [this] { m_showAllFormats = false; });
    // Returns at once, with the sheet modal to its window.
    m_sheet->open();
}

} // namespace tessik
