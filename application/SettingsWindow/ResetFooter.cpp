#include "ResetFooter.h"

#include "Platform/ConfirmDestructive.h"
#include "Platform/Dialogs.h"
#include "SettingsModel.h"
#include "State/AppState.h"
#include "Views/ScrollerStyle.h"
#include "Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tessik {

ResetFooter::ResetFooter(AppState& state, SettingsModel& model, const QString& note, const QString& button,
                         const QString& title, const QString& message, std::function<void()> reset,
                         QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model), m_title(title), m_message(message),
      m_reset(std::move(reset)) {
    auto* layout = new QHBoxLayout(this);
    m_note = new QLabel(note, this);
    m_note->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(m_note);
    m_button = new QPushButton(button, this);
    m_button->setAutoDefault(false);
    layout->addWidget(m_note);
    layout->addStretch(1);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &ResetFooter::run);
    connect(&model, &SettingsModel::paneScrollsChanged, this, &ResetFooter::updatePadding);
    connect(&ScrollerStyle::shared(), &ScrollerStyle::legacyWidthChanged, this, &ResetFooter::updatePadding);
    updatePadding();
}

void ResetFooter::updatePadding() {
    // The button lines up with the pane's content when an always-shown scroll
    // bar takes room beside it.
    const int trailing =
        20 + int(compensationMargin(m_model.paneScrolls(), ScrollerStyle::shared().legacyWidth()));
    layout()->setContentsMargins(20, 12, trailing, 12);
}

void ResetFooter::run() {
    if (!confirmDestructive(m_title, m_message, QStringLiteral("Reset"))) return;
    if (m_reset) m_reset();
    m_state.sound(Sounds::Event::success);
}

void ResetFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(withOpacity(primaryInk(palette()), 0.12));
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}

} // namespace tessik
