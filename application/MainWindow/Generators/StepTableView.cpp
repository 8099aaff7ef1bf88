/*
 * Shows the steps of a scale as a table with a fixed header above scrolling rows. StepTableView
 * paints the header itself, while StepRows, the widget inside the scroll area, passes painting,
 * clicks and menus back to it, with row numbers worked out from the pointer's height. Both halves
 * get their cells from layoutColumns with the rows' width, which keeps headings and cells aligned.
 * setScale fills the shared colours, labels and base index; clicks then go through the selection,
 * and a single remaining row becomes the current colour. Values are rendered with the default
 * format at each paint.
 */
#include "StepTableView.h"

#include "Formats/FormatRenderer.h"
#include "MainWindow/Generators/CopyFormats.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/ContextMenu.h"
#include "Views/MenuAction.h"
#include "Views/SwatchTile.h"
#include "Views/ViewStyle.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace tessik {
namespace {

struct ColumnRects {
    QRectF step, value, lightness, black, white;
};

// Cells are placed from the right edge inwards, and the value column takes what is left, down to a
// width of 0. With the contrast columns shown, 240 px plus two gaps are used up before lightness
// is placed; hidden columns keep an empty rect. Header and rows share this result, so a width
// changed here moves both.
ColumnRects layoutColumns(double width, double top, double height, StepTable::Columns columns) {
    // Columns are laid out over the rows' width (the viewport, narrower by
    // any scroll bar); the header uses the same width.
    const double pad = StepTableView::padding, gap = StepTableView::columnSpacing;
    ColumnRects rects;
    double right = width - pad;
    if (columns.contrast) {
        rects.white = QRectF(right - 120, top, 120, height);
        rects.black = QRectF(right - 240 - gap, top, 120, height);
        right -= 240 + 2 * gap;
    }
    if (columns.lightness) {
        rects.lightness = QRectF(right - 72, top, 72, height);
        right -= 72 + gap;
    }
    rects.step = QRectF(pad, top, 96, height);
    const double valueLeft = pad + 96 + gap;
    rects.value = QRectF(valueLeft, top, std::max(0.0, right - valueLeft), height);
    return rects;
}

StepTable::Modifiers modifiersOf(Qt::KeyboardModifiers keys) {
    // Ctrl wins over Shift.
    return {keys.testFlag(Qt::ControlModifier),
            !keys.testFlag(Qt::ControlModifier) && keys.testFlag(Qt::ShiftModifier)};
}

} // namespace

// The rows inside the scroll view; the table does the work.
class StepRows : public QWidget {
public:
    explicit StepRows(StepTableView& table) : QWidget(&table), m_table(table) { setMouseTracking(false); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_table.paintRows(painter, width());
    }
    // A scroll bar coming or going changes the rows' width: the header follows.
    void resizeEvent(QResizeEvent*) override { m_table.update(); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // A press at 2.5 row heights gives row 2. A press below the last row gives a number past
        // the end, which clickRow takes as a request to clear the selection.
        m_table.clickRow(int(event->position().y()) / StepTableView::rowHeight,
                         modifiersOf(event->modifiers()));
    }
    // Qt sends a press before the double click, so clickRow has already run when the row is
    // copied. The base class would turn the double click into another press; not calling it keeps
    // a Ctrl double click from toggling twice.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        m_table.copyRow(int(event->position().y()) / StepTableView::rowHeight);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        const int row = event->pos().y() / StepTableView::rowHeight;
        if (row < 0 || row >= int(m_table.colors().size())) return;
        QMenu menu(this);
        m_table.fillMenu(menu, row);
        ContextMenu::exec(menu, event->globalPos());
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const int row = help->pos().y() / StepTableView::rowHeight;
            if (row >= 0 && row < int(m_table.colors().size())) {
                QString text = QStringLiteral("Double-click to copy");
                // The base dot explains itself.
                const ColumnRects rects = layoutColumns(width(), row * StepTableView::rowHeight,
                                                        StepTableView::rowHeight, m_table.columns());
                // The step cell begins with an 18 px tile and an 8 px gap, so its label starts 26
                // px in. On the base row the dot's hint takes over only beyond 40 px within that
                // cell; the rest of the row keeps the copy hint.
                if (row == m_table.m_baseIndex && rects.step.contains(help->pos()) &&
                    help->pos().x() > rects.step.left() + 40)
                    text = QStringLiteral("Closest to your base");
                QToolTip::showText(help->globalPos(), text, this);
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QWidget::event(event);
    }

private:
    StepTableView& m_table;
};

StepTableView::StepTableView(AppState& state, std::function<void(const ColorValue&)> useAsBase,
                             QWidget* parent)
    : QWidget(parent), m_state(state), m_useAsBase(std::move(useAsBase)) {
    auto* layout = new QVBoxLayout(this);
    // The top margin keeps the header's space free of child widgets, since paintEvent draws there.
    // With a caption height of 16 the header is 30: dividers at 0 and 31, rows from 32.
    layout->setContentsMargins(0, headerHeight() + 2, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("stepScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true); // rows follow the viewport; the space below them takes clicks too
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop, which would show nothing: the rows take no focus of their own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rows = new StepRows(*this);
    m_rows->setObjectName(QStringLiteral("stepRows"));
    m_scroll->setWidget(m_rows);
    layout->addWidget(m_scroll, 1);
    // The format's name is the value heading and its template makes the cell texts, so header and
    // rows both need a repaint.
    connect(&state.settings(), &AppSettings::defaultFormatIDChanged, this, [this] {
        update();
        m_rows->update();
    });
    connect(&state.settings(), &AppSettings::visionSimulationChanged, this, [this] { m_rows->update(); });
    connect(&state.library(), &Library::customFormatsChanged, this, [this] {
        update();
        m_rows->update();
    });
    setMinimumHeight(headerHeight() + 2 + rowHeight * 2);
}

StepTable::Columns StepTableView::columns() const {
    return StepTable::columns(m_rows->width());
}

// Gives the cell in the table's own coordinates; a negative row means the header, whose cells
// begin at 1, just below the top divider. rowRect has already mapped the row's top, scrolling
// included, so only the left offset is added at the end.
QRectF StepTableView::columnRect(Column column, int row) const {
    const double left = m_rows->mapTo(this, QPoint(0, 0)).x();
    const ColumnRects rects = row < 0
                                  ? layoutColumns(m_rows->width(), 1, headerHeight(), columns())
                                  : layoutColumns(m_rows->width(), rowRect(row).top(), rowHeight, columns());
    QRectF rect;
    switch (column) {
    case Column::step:
        rect = rects.step;
        break;
    case Column::value:
        rect = rects.value;
        break;
    case Column::lightness:
        rect = rects.lightness;
        break;
    case Column::blackText:
        rect = rects.black;
        break;
    case Column::whiteText:
        rect = rects.white;
        break;
    }
    return rect.translated(left, 0);
}

int StepTableView::headerHeight() const {
    return 7 * 2 + QFontMetrics(styledFont(TextStyle::caption)).height();
}

// The selection survives by index: with rows 2 and 9 selected, a change to 8 steps leaves row 2,
// which then stands for the new colour there. The current colour is not touched.
void StepTableView::setScale(std::vector<ColorValue> colors, QStringList labels, int baseIndex) {
    m_colors = std::move(colors);
    m_labels = std::move(labels);
    m_baseIndex = baseIndex;
    m_selection.trim(int(m_colors.size()));
    // The minimum height makes the resizable scroll area scroll when the rows do not fit; with
    // room to spare the rows widget is stretched to the viewport.
    m_rows->setMinimumHeight(rowHeight * int(m_colors.size()));
    m_rows->update();
}

QRect StepTableView::rowRect(int row) const {
    const QPoint origin = m_rows->mapTo(this, QPoint(0, row * rowHeight));
    return QRect(origin, QSize(m_rows->width(), rowHeight));
}

// An index outside the scale clears the selection. Otherwise the current colour changes only when
// exactly one row is left selected, so a range or group of several rows leaves it alone.
void StepTableView::clickRow(int row, StepTable::Modifiers modifiers) {
    const int count = int(m_colors.size());
    if (row < 0 || row >= count) {
        m_selection.clear();
    } else if (const auto one = m_selection.click(row, modifiers, count)) {
        m_state.setCurrentColor(m_colors[*one]);
    }
    m_rows->update();
}

void StepTableView::copyRow(int row) {
    if (row < 0 || row >= int(m_colors.size())) return;
    CopyFormats::copy(m_state, CopyFormats::defaultFormat(m_state), m_colors[row]);
}

void StepTableView::fillMenu(QMenu& menu, int row) {
    // Right-clicking row 3 with 1 and 3 selected offers "Copy 2 values", whereas row 5 gets the
    // single-step menu; the selection itself stays as it is.
    const std::vector<int> targets = m_selection.targets(row, int(m_colors.size()));
    if (targets.empty()) return;
    if (targets.size() == 1) {
        const ColorValue color = m_colors[targets.front()];
        CopyFormats::addCopyItems(menu, m_state, color);
        menu.addSeparator();
        menu.addAction(new MenuAction(
            QStringLiteral("Use as base"), [this, color] { m_useAsBase(color); }, &menu));
        return;
    }
    std::vector<ColorValue> colors;
    for (int index : targets)
        colors.push_back(m_colors[index]);
    AppState* state = &m_state;
    menu.addAction(new MenuAction(
        QStringLiteral("Copy ") + QString::number(targets.size()) + QStringLiteral(" values"),
        [state, colors] {
            // The colours were fixed when the menu was built, but the format is looked up when the
            // item is chosen. Values go on lines of their own in ascending row order.
            const ColorFormat format = CopyFormats::defaultFormat(*state);
            QStringList texts;
            for (const ColorValue& color : colors)
                texts.append(FormatRenderer::render(format.templateText, color));
            state->copyText(texts.join(QLatin1Char('\n')), true, true);
        },
        &menu));
}

void StepTableView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor divider = withOpacity(primaryInk(palette()), 0.12);
    const int header = headerHeight();
    painter.fillRect(QRectF(0, 0, width(), 1), divider);
    painter.fillRect(QRectF(0, header + 1, width(), 1), divider);
    painter.setFont(styledFont(TextStyle::caption));
    painter.setPen(secondaryInk(palette()));
    const auto at = [this](Column column) { return columnRect(column, -1); };
    const ColumnRects rects{at(Column::step), at(Column::value), at(Column::lightness), at(Column::blackText),
                            at(Column::whiteText)};
    painter.drawText(rects.step, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Step"));
    painter.drawText(rects.value, Qt::AlignLeft | Qt::AlignVCenter, CopyFormats::defaultFormat(m_state).name);
    if (columns().lightness)
        painter.drawText(rects.lightness, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Lightness"));
    if (columns().contrast) {
        painter.drawText(rects.black, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Black text"));
        painter.drawText(rects.white, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("White text"));
    }
}

// Draws in the rows widget's coordinates, where row 0 starts at 0 and scrolling needs no offset.
// The width comes from that widget too, so the columns match those the header uses.
void StepTableView::paintRows(QPainter& painter, int width) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor primary = primaryInk(pal), secondary = secondaryInk(pal);
    const QColor tertiary = withOpacity(secondary, 0.55);
    const StepTable::Columns shown = StepTable::columns(width);
    const std::vector<int> selected = m_selection.within(int(m_colors.size()));
    const ColorFormat format = CopyFormats::defaultFormat(m_state);
    const QFont body = styledFont(TextStyle::body);
    const QFont caption = styledFont(TextStyle::caption, QFont::Medium);
    for (int i = 0; i < int(m_colors.size()); ++i) {
        const ColorValue& color = m_colors[i];
        const QRectF rowRect(0, i * rowHeight, width, rowHeight);
        const bool isSelected = std::find(selected.begin(), selected.end(), i) != selected.end();
        // The selection tint takes the place of the stripe on odd rows; the two do not add up.
        if (isSelected)
            painter.fillRect(rowRect, withOpacity(primary, 0.10));
        else if (i % 2 == 1)
            painter.fillRect(rowRect, withOpacity(primary, 0.03));
        const ColumnRects rects = layoutColumns(width, rowRect.top(), rowHeight, shown);

        const QRectF tile(rects.step.left(), rowRect.center().y() - 9, 18, 18);
        paintSwatchTile(painter, tile, color, m_state.shown(color), 4, false, pal);
        painter.setFont(body);
        painter.setPen(primary);
        const QString label = i < m_labels.size() ? m_labels[i] : QString();
        const QRectF labelRect(tile.right() + 8, rowRect.top(), rects.step.right() - tile.right() - 8,
                               rowHeight);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, label);
        // The dot goes 8 px after the label's measured text. It changes the pen, which is why the
        // pen is set again before the value is drawn. A base index outside the scale draws no dot.
        if (i == m_baseIndex) {
            const double x = labelRect.left() + QFontMetricsF(body).horizontalAdvance(label) + 8;
            painter.setPen(Qt::NoPen);
            painter.setBrush(secondary);
            painter.drawEllipse(QRectF(x, rowRect.center().y() - 2.5, 5, 5));
        }

        painter.setPen(isSelected ? primary : secondary);
        const QString value = FormatRenderer::render(format.templateText, color);
        painter.drawText(rects.value, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(body).elidedText(value, Qt::ElideRight, rects.value.width()));
        if (shown.lightness) {
            painter.setPen(secondary);
            painter.drawText(rects.lightness, Qt::AlignRight | Qt::AlignVCenter,
                             StepTable::lightnessText(color));
        }
        if (shown.contrast) {
            const ColorValue black = ColorValue::sRGB8(0, 0, 0, 1),
                             white = ColorValue::sRGB8(255, 255, 255, 1);
            for (const auto& [ink, cell] : {std::pair{black, rects.black}, std::pair{white, rects.white}}) {
                // Contrast is computed on the real colour, not the simulated one. A black step
                // reads 1.0:1 with a faded dash for black text, and 21.0:1 with AAA for white.
                const StepTable::Contrast c = StepTable::contrast(ink, color);
                painter.setFont(body);
                painter.setPen(secondary);
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, c.ratioText);
                const double x = cell.left() + QFontMetricsF(body).horizontalAdvance(c.ratioText) + 6;
                painter.setFont(caption);
                painter.setPen(c.tertiary ? tertiary : secondary);
                painter.drawText(QRectF(x, cell.top(), cell.right() - x, cell.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, c.levelText);
            }
        }
    }
}

} // namespace tessik
