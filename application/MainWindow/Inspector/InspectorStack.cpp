#include "InspectorStack.h"

#include "Views/FocusMark.h"
#include "Views/ScrollerStyle.h"
#include "Views/ViewStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessik {

InspectorStack::InspectorStack(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("inspectorStack"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own, which would show nothing: it scrolls to the
    // control Tab reaches.
    setFocusPolicy(Qt::NoFocus);
    keepFocusInView(this);
    auto* document = new QWidget;
    document->setAutoFillBackground(false);
    m_cards = new QVBoxLayout(document);
    m_cards->setSpacing(spacing);
    // Cards inset their own content by the rest of the padding, so that a
    // list can reach into it (see InspectorCard::widenBody).
    m_cards->setContentsMargins(horizontalPadding - InspectorCard::widening, verticalPadding,
                                horizontalPadding - InspectorCard::widening, verticalPadding);
    m_cards->addStretch(1);
    setWidget(document);
    viewport()->setAutoFillBackground(false);
    // Qt keeps the viewport clear of an always-shown bar itself; the flag
    // is kept for whoever lines things up with the column.
    compensateScrollBar(this, m_scrolls);
}

void InspectorStack::addCard(QWidget* card) {
    m_cards->insertWidget(m_cards->count() - 1, card);
}

InspectorStack* fillWithInspectorStack(QWidget* inspector) {
    auto* layout = new QVBoxLayout(inspector);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new InspectorStack(inspector);
    layout->addWidget(stack);
    return stack;
}

InspectorCard::InspectorCard(const std::optional<QString>& title, QWidget* parent)
    : QWidget(parent), m_title(title) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (title) {
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setFixedHeight(1);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::WindowText, withOpacity(primaryInk(palette), 0.12));
        divider->setPalette(palette);
        auto* heading = new QVBoxLayout;
        heading->setContentsMargins(widening, 0, widening, 0);
        heading->setSpacing(4);
        heading->addWidget(divider);
        m_titleRow = new QHBoxLayout;
        m_titleRow->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(*title, this);
        label->setObjectName(QStringLiteral("cardTitle"));
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        m_titleRow->addWidget(label);
        m_titleRow->addStretch(1);
        heading->addLayout(m_titleRow);
        layout->addLayout(heading);
    }
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(widening, 0, widening, 0);
    m_body->setSpacing(0);
    layout->addLayout(m_body);
}

void InspectorCard::widenBody() {
    m_body->setContentsMargins(0, 0, 0, 0);
}

void InspectorCard::setTrailing(QWidget* trailing) {
    if (!m_titleRow || trailing == m_trailing) return;
    delete m_trailing;
    m_trailing = trailing;
    if (trailing) m_titleRow->addWidget(trailing);
}

} // namespace tessik
