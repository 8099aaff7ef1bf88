#include "ColorSections.h"

#include "Platform/Displays.h"
#include "Settings/AppSettings.h"
#include "SettingsWindow/ColorPaneRules.h"
#include "SettingsWindow/SettingsForm.h"
#include "State/AppState.h"
#include "Views/ViewStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessik {

ColorSections::ColorSections(AppState& state, SettingsModel& model, QWidget* parent)
    : QWidget(parent), m_state(state) {
    AppSettings& settings = state.settings();
    auto* form = SettingsForm::fill(this, model);

    FormSection* management = form->addSection(QStringLiteral("Color management"));
    m_profile = new QComboBox;
    for (ProfileOverride profile : allProfileOverrides)
        m_profile->addItem(ColorPaneRules::profileLabel(profile), toRawValue(profile));
    management->addRow(QStringLiteral("Screen pixels are in"), m_profile);
    connect(m_profile, &QComboBox::activated, this, [this](int index) {
        if (const auto profile = profileOverrideFromRawValue(m_profile->itemData(index).toString()))
            m_state.settings().setProfileOverride(*profile);
    });
    m_p3 = management->addToggle(QStringLiteral("Show Display P3 values and out-of-gamut warnings"),
                                 settings.showP3Readout(),
                                 [this](bool on) { m_state.settings().setShowP3Readout(on); });
    auto* footer = new QLabel(ColorPaneRules::managementFooter);
    footer->setWordWrap(true);
    footer->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(footer);
    form->addWidget(footer);

    FormSection* displays = form->addSection(QStringLiteral("Displays"));
    m_displays = new QWidget;
    m_displayRows = new QVBoxLayout(m_displays);
    m_displayRows->setContentsMargins(0, 0, 0, 0);
    displays->addRow(m_displays);

    connect(&settings, &AppSettings::profileOverrideChanged, this, &ColorSections::refresh);
    connect(&settings, &AppSettings::showP3ReadoutChanged, this, &ColorSections::refresh);
    refresh();
}

void ColorSections::refresh() {
    const AppSettings& settings = m_state.settings();
    {
        const QSignalBlocker a(m_profile), b(m_p3);
        m_profile->setCurrentIndex(m_profile->findData(toRawValue(settings.profileOverride())));
        m_p3->setChecked(settings.showP3Readout());
    }
    while (QLayoutItem* item = m_displayRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ColorPaneRules::DisplayRow& row : ColorPaneRules::displayRows(Displays::shared().screens())) {
        auto* line = new QWidget(m_displays);
        line->setObjectName(QStringLiteral("displayRow"));
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 2, 0, 2);
        auto* label = new QLabel(row.label, line);
        auto* value = new QLabel(row.value, line);
        value->setObjectName(QStringLiteral("displayValue"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        useSecondaryInk(value);
        lineLayout->addWidget(label);
        lineLayout->addStretch(1);
        lineLayout->addWidget(value);
        m_displayRows->addWidget(line);
    }
}

QList<QPair<QString, QString>> ColorSections::displayRowTextsForTesting() const {
    QList<QPair<QString, QString>> texts;
    for (int i = 0; i < m_displayRows->count(); ++i) {
        QWidget* line = m_displayRows->itemAt(i)->widget();
        const auto labels = line->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (labels.size() == 2) texts.append({labels[0]->text(), labels[1]->text()});
    }
    return texts;
}

} // namespace tessik
