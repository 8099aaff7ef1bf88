#include "Views/AllFormatsSheet.h"

#include "Color/NamedColors.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/FormatRow.h"
#include "Views/SectionTitle.h"
#include "Views/SwatchTile.h"
#include "Views/TextEntry.h"
#include "Views/ViewStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessik {

namespace {

QString trimmedOfSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar ch) { return ch == QLatin1Char(' ') || ch == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString capitalisedWords(const QString& text) {
    QString result = text;
    bool startOfWord = true;
    for (QChar& ch : result) {
        if (ch.isSpace()) {
            startOfWord = true;
        } else {
            ch = startOfWord ? ch.toUpper() : ch.toLower();
            startOfWord = false;
        }
    }
    return result;
}

} // namespace

AllFormatsSheet::Groups AllFormatsSheet::groups(const QString& query, const ColorValue& color,
                                                const std::vector<ColorFormat>& customFormats) {
    const QString needle = trimmedOfSpacesAndTabs(query).toLower();
    Groups result;
    const std::vector<ColorFormat> all = ColorFormat::allFormats(customFormats);
    for (const QString& group : ColorFormat::groupOrder()) {
        std::vector<ColorFormat> kept;
        for (const ColorFormat& format : all) {
            if (format.group != group) continue;
            if (!needle.isEmpty() && !format.name.toLower().contains(needle) &&
                !format.render(color).toLower().contains(needle))
                continue;
            kept.push_back(format);
        }
        if (!kept.empty()) result.emplace_back(group, std::move(kept));
    }
    return result;
}

QString AllFormatsSheet::noMatchText(const QString& query) {
    return QStringLiteral("No formats match \u201c") + query + QStringLiteral("\u201d");
}

AllFormatsSheet::AllFormatsSheet(AppState& state, const ColorValue& color, QWidget* parent)
    : QDialog(parent), m_state(state), m_color(color) {
    setWindowTitle(QStringLiteral("All Formats"));
    setModal(true);
    setFixedSize(520, 560);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(10);
    header->addWidget(new SwatchTile(state, color, 28, 7, false, this), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* hex = new QLabel(QStringLiteral("#") + color.hex().toUpper(), this);
    hex->setFont(styledFont(TextStyle::headline));
    hex->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* name = new QLabel(capitalisedWords(NamedColors::nearest(color).name), this);
    name->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(name);
    titles->addWidget(hex);
    titles->addWidget(name);
    header->addLayout(titles);
    header->addStretch(1);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search formats"));
    m_search->setAccessibleName(QStringLiteral("Search formats"));
    TextEntry::line(m_search, FieldBound::search, QStringLiteral("search"));
    m_search->setFixedWidth(180);
    m_search->setClearButtonEnabled(true);
    header->addWidget(m_search, 0, Qt::AlignVCenter);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);
    m_done->setAutoDefault(true);
    header->addWidget(m_done, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(12, 12, 12, 12);
    m_listLayout->setSpacing(14);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_query.set(text); });
    connect(&m_query, &UIStateBase::changed, this, &AllFormatsSheet::rebuild);
    connect(&state.library(), &Library::customFormatsChanged, this, &AllFormatsSheet::rebuild);
    rebuild();
}

void AllFormatsSheet::rebuild() {
    // Old rows go at once from view and later from memory (one of them may
    // be the row whose click is being handled).
    auto retire = [](QWidget* widget) {
        widget->hide();
        widget->deleteLater();
    };
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) retire(widget);
        if (QLayout* layout = item->layout()) {
            while (QLayoutItem* inner = layout->takeAt(0)) {
                if (inner->widget()) retire(inner->widget());
                delete inner;
            }
        }
        delete item;
    }
    const Groups shown = groups(m_query.value(), m_color, m_state.library().customFormats());
    // One name column for every group, as wide as the longest name shown.
    QStringList names;
    for (const auto& [group, formats] : shown)
        for (const ColorFormat& format : formats)
            names.append(format.name);
    const double labelWidth = FormatRow::labelWidth(names, m_list->font(), 80, 160);
    for (const auto& [group, formats] : shown) {
        auto* section = new QVBoxLayout;
        section->setSpacing(2);
        auto* title = new SectionTitle(group, m_list);
        title->setContentsMargins(8, 0, 8, 0);
        section->addWidget(title);
        for (const ColorFormat& format : formats) {
            auto* row = new FormatRow(m_state, format, m_color, labelWidth, m_list);
            row->setObjectName(format.id);
            section->addWidget(row);
        }
        m_listLayout->addLayout(section);
    }
    if (shown.empty()) {
        auto* none = new QLabel(noMatchText(m_query.value()), m_list);
        none->setTextFormat(Qt::PlainText);
        none->setWordWrap(true);
        none->setContentsMargins(8, 8, 8, 8);
        useSecondaryInk(none);
        m_listLayout->addWidget(none);
    }
    m_listLayout->addStretch(1);
}

} // namespace tessik
