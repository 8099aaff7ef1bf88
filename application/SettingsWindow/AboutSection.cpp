#include "AboutSection.h"

#include "Platform/Workspace.h"
#include "SettingsWindow/AboutTexts.h"
#include "SettingsWindow/PaneServices.h"
#include "SettingsWindow/SettingsForm.h"
#include "Views/IconView.h"
#include "Views/LinkLabel.h"
#include "Views/ViewStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessik {
namespace {

QLabel* valueLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    useSecondaryInk(label);
    return label;
}

} // namespace

AboutSection::AboutSection(AppState& state, SettingsModel& model, QWidget* parent)
    : AboutSection(state, model, BuildValues::current(), parent) {}

AboutSection::AboutSection(AppState&, SettingsModel& model, const BuildValues& values, QWidget* parent)
    : QWidget(parent) {
    auto* form = SettingsForm::fill(this, model);

    // The header: icon, name and tagline, centred.
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(6);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull()) {
        auto* image = new QLabel(header);
        image->setPixmap(appIcon.pixmap(96, 96));
        column->addWidget(image, 0, Qt::AlignHCenter);
    } else {
        auto* image = new IconView(Icon::pick, 96, header);
        QPalette ink = image->palette();
        ink.setColor(QPalette::WindowText, accentInk(ink));
        image->setPalette(ink);
        column->addWidget(image, 0, Qt::AlignHCenter);
    }
    m_name = new QLabel(AboutTexts::applicationName(values), header);
    QFont nameFont = m_name->font();
    nameFont.setPixelSize(22);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    column->addWidget(m_name, 0, Qt::AlignHCenter);
    auto* tagline = new QLabel(AboutTexts::tagline, header);
    tagline->setFont(styledFont(TextStyle::body));
    useSecondaryInk(tagline);
    column->addWidget(tagline, 0, Qt::AlignHCenter);
    form->addWidget(header);

    FormSection* first = form->addSection(QString());
    m_version = valueLabel(AboutTexts::versionText(values));
    first->addRow(QStringLiteral("Version"), m_version);
    if (const auto built = AboutTexts::builtText(values)) {
        m_built = valueLabel(*built);
        first->addRow(QStringLiteral("Built"), m_built);
    }
    auto* buttonRow = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addStretch(1);
    m_update = new QPushButton(QStringLiteral("Check for Updates…"), buttonRow);
    buttonLayout->addWidget(m_update);
    first->addRow(buttonRow);
    connect(m_update, &QPushButton::clicked, this, [] {
        // Does nothing until start-up has made the update controller.
        if (const auto& check = PaneServices::shared().checkForUpdates) check();
    });

    const auto addLinks = [this](FormSection* section, const QList<AboutTexts::LinkRow>& rows) {
        for (const AboutTexts::LinkRow& row : rows) {
            auto* link = new LinkLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                           .arg(row.address.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                                AboutTexts::linkText(row.address).toHtmlEscaped()));
            link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            link->setOpenExternalLinks(false);
            connect(link, &QLabel::linkActivated, link, [address = row.address](const QString&) {
                openURLOrExplain(Workspace::shared(), address);
            });
            section->addRow(row.label, link);
            m_links.append(link);
        }
    };
    addLinks(form->addSection(QString()), AboutTexts::productLinks());
    addLinks(form->addSection(QString()), AboutTexts::legalLinks());
}

} // namespace tessik
