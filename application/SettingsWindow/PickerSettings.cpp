#include "PickerSettings.h"

#include "Platform/DisplaySession.h"
#include "Platform/SystemColorSampler.h"
#include "Settings/AppSettings.h"
#include "SettingsWindow/PickerPaneRules.h"
#include "SettingsWindow/ResetFooter.h"
#include "SettingsWindow/SettingsForm.h"
#include "State/AppState.h"
#include "Views/IconView.h"
#include "Views/ViewStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace tessik {
namespace {

// Fills a menu of numbers with the offered values and, in its place among
// them, a stored value that is not offered; selects the stored value.
void fillNumbers(QComboBox* menu, const QList<qint64>& offers, qint64 stored, QString (*label)(qint64)) {
    const QSignalBlocker block(menu);
    menu->clear();
    for (const PickerPaneRules::Choice& choice : PickerPaneRules::choices(offers, stored)) {
        menu->addItem(label(choice.value), QVariant::fromValue(choice.value));
        if (choice.value == stored) menu->setCurrentIndex(menu->count() - 1);
    }
}

} // namespace

PickerSettings::PickerSettings(AppState& state, SettingsModel& model, QWidget* parent)
    : QWidget(parent), m_state(state) {
    AppSettings& settings = state.settings();
    auto* form = SettingsForm::fill(this, model);

    // Engine
    FormSection* engine = form->addSection(QStringLiteral("Engine"));
    auto* choices = new QWidget;
    auto* choiceColumn = new QVBoxLayout(choices);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    m_engine = new QButtonGroup(this);
    for (PickerMode mode : allPickerModes) {
        auto* button = new QRadioButton(PickerPaneRules::engineLabel(mode), choices);
        m_engine->addButton(button, int(mode));
        choiceColumn->addWidget(button);
    }
    engine->addRow(QStringLiteral("Picker"), choices);
    connect(m_engine, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_refreshing) m_state.settings().setPickerMode(PickerMode(id));
    });

    // What the platform lets the loupe do, asked once each time the pane is built.
    const PickerPaneRules::CaptureStatus status = PickerPaneRules::captureStatus(currentDisplaySession());
    auto* statusRow = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    m_captureIcon = new IconView(status.ok ? Icon::shieldOK : Icon::shieldAlert, 18, statusRow);
    QPalette tint = m_captureIcon->palette();
    tint.setColor(QPalette::WindowText, status.ok ? QColor(0x34, 0xa8, 0x53) : QColor(0xf0, 0x8c, 0x00));
    m_captureIcon->setPalette(tint);
    m_captureText = new QLabel(status.text, statusRow);
    m_captureText->setFont(styledFont(TextStyle::callout));
    m_captureText->setWordWrap(true);
    statusLayout->addWidget(m_captureIcon, 0, Qt::AlignVCenter);
    statusLayout->addWidget(m_captureText, 1, Qt::AlignVCenter);
    engine->addRow(statusRow);

    // Whether the desktop's sampler exists here, asked of the session bus each
    // time the pane is built; a pick with it chosen would otherwise do nothing.
    m_samplerRow = new QWidget;
    auto* samplerLayout = new QHBoxLayout(m_samplerRow);
    samplerLayout->setContentsMargins(0, 0, 0, 0);
    auto* samplerIcon = new IconView(Icon::shieldAlert, 18, m_samplerRow);
    QPalette warningTint = samplerIcon->palette();
    warningTint.setColor(QPalette::WindowText, QColor(0xf0, 0x8c, 0x00));
    samplerIcon->setPalette(warningTint);
    m_samplerText = new QLabel(m_samplerRow);
    m_samplerText->setObjectName(QStringLiteral("samplerStatus"));
    m_samplerText->setFont(styledFont(TextStyle::callout));
    m_samplerText->setWordWrap(true);
    samplerLayout->addWidget(samplerIcon, 0, Qt::AlignVCenter);
    samplerLayout->addWidget(m_samplerText, 1, Qt::AlignVCenter);
    engine->addRow(m_samplerRow);
    QWidget* samplerRowHolder = m_samplerRow->parentWidget();
    samplerRowHolder->hide();
    QPointer<QWidget> holder(samplerRowHolder);
    QPointer<QLabel> samplerText(m_samplerText);
    SystemColorSampler::shared().checkAvailability([holder, samplerText](const QString& reason) {
        if (!holder || !samplerText || reason.isEmpty()) return;
        samplerText->setText(PickerPaneRules::samplerMissingText);
        samplerText->setToolTip(reason);
        holder->show();
    });

    // Loupe
    FormSection* loupe = form->addSection(QStringLiteral("Loupe"));
    auto* sizeRow = new QWidget;
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    m_size = new QSlider(Qt::Horizontal, sizeRow);
    m_size->setRange(PickerPaneRules::sliderMinimum, PickerPaneRules::sliderMaximum);
    m_size->setSingleStep(1);
    m_size->setPageStep(1);
    m_size->setFixedWidth(160);
    m_percent = new QLabel(sizeRow);
    m_percent->setFixedWidth(48);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    useSecondaryInk(m_percent);
    sizeLayout->addWidget(m_size);
    sizeLayout->addWidget(m_percent);
    loupe->addRow(QStringLiteral("Picker size"), sizeRow);
    connect(m_size, &QSlider::valueChanged, this, [this](int position) {
        if (!m_refreshing) m_state.settings().setLoupeScale(PickerPaneRules::scaleForSlider(position));
    });
    loupe->addRow(SettingsForm::caption(
        QStringLiteral("While picking: pinch or Ctrl+scroll to resize the picker, Alt+scroll to zoom. "
                       "Plain scrolling scrolls the page under the cursor."),
        nullptr));

    m_zoom = new QComboBox;
    loupe->addRow(QStringLiteral("Zoom"), m_zoom);
    connect(m_zoom, &QComboBox::activated, this, [this](int index) {
        const qint64 value = m_zoom->itemData(index).toLongLong();
        if (value != m_state.settings().loupeZoom()) m_state.settings().setLoupeZoom(value);
    });
    m_aperture = new QComboBox;
    loupe->addRow(QStringLiteral("Aperture"), m_aperture);
    connect(m_aperture, &QComboBox::activated, this, [this](int index) {
        const qint64 value = m_aperture->itemData(index).toLongLong();
        if (value != m_state.settings().aperture()) m_state.settings().setAperture(value);
    });
    m_grid = loupe->addToggle(QStringLiteral("Show pixel grid"), settings.showLoupeGrid(),
                              [this](bool on) { m_state.settings().setShowLoupeGrid(on); });
    m_chrome = loupe->addToggle(QStringLiteral("Chrome band"), settings.loupeChrome(),
                                [this](bool on) { m_state.settings().setLoupeChrome(on); });

    // Palette names
    FormSection* names = form->addSection(QStringLiteral("Palette names"));
    m_match = names->addToggle(QStringLiteral("Name colors from my palettes"), settings.matchTokens(),
                               [this](bool on) { m_state.settings().setMatchTokens(on); });
    m_style = new QComboBox;
    for (TokenCopyStyle style : allTokenCopyStyles())
        m_style->addItem(PickerPaneRules::tokenStyleLabel(style), toRawValue(style));
    names->addRow(QStringLiteral("Copy the name as"), m_style);
    connect(m_style, &QComboBox::activated, this, [this](int index) {
        if (const auto style = tokenCopyStyleFromRawValue(m_style->itemData(index).toString()))
            m_state.settings().setTokenCopyStyle(*style);
    });
    form->addWidget(SettingsForm::caption(
        QStringLiteral("When the color under the loupe is in one of your palettes, the picker shows "
                       "its name, like blue-500 · Sevranta. A plain click still copies the value; "
                       "Alt-click copies the name."),
        nullptr));

    m_footer = new ResetFooter(
        state, model, PickerPaneRules::resetNote, PickerPaneRules::resetButton, PickerPaneRules::resetTitle,
        PickerPaneRules::resetMessage, [&settings] { settings.resetPicker(); }, this);
    form->setFooter(m_footer);

    for (auto signal :
         {&AppSettings::pickerModeChanged, &AppSettings::loupeScaleChanged, &AppSettings::loupeZoomChanged,
          &AppSettings::apertureChanged, &AppSettings::showLoupeGridChanged, &AppSettings::loupeChromeChanged,
          &AppSettings::matchTokensChanged, &AppSettings::tokenCopyStyleChanged})
        connect(&settings, signal, this, &PickerSettings::refresh);
    refresh();
}

void PickerSettings::refresh() {
    const AppSettings& settings = m_state.settings();
    m_refreshing = true;
    if (QAbstractButton* button = m_engine->button(int(settings.pickerMode()))) button->setChecked(true);
    m_size->setValue(PickerPaneRules::sliderPosition(settings.loupeScale()));
    m_percent->setText(PickerPaneRules::percentText(settings.loupeScale()));
    fillNumbers(m_zoom, PickerPaneRules::zoomOffers, settings.loupeZoom(), &PickerPaneRules::zoomLabel);
    fillNumbers(m_aperture, PickerPaneRules::apertureOffers, settings.aperture(),
                &PickerPaneRules::apertureLabel);
    {
        const QSignalBlocker a(m_grid), b(m_chrome), c(m_match), d(m_style);
        m_grid->setChecked(settings.showLoupeGrid());
        m_chrome->setChecked(settings.loupeChrome());
        m_match->setChecked(settings.matchTokens());
        m_style->setCurrentIndex(m_style->findData(toRawValue(settings.tokenCopyStyle())));
    }
    // Greyed out but still showing the stored style while names are off.
    m_style->setEnabled(settings.matchTokens());
    m_refreshing = false;
}

} // namespace tessik
