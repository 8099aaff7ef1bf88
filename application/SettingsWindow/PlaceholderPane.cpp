#include "PlaceholderPane.h"

#include "Views/ViewStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessik {

PlaceholderPane::PlaceholderPane(SettingsTab tab, QWidget* parent) : QWidget(parent), m_tab(tab) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("The %1 settings are not available in this build yet.")
                                 .arg(settingsTabTitle(tab)),
                             this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    useSecondaryInk(label);
    layout->addWidget(label);
}

} // namespace tessik
