#include "Views/ImportProgress.h"

#include "State/AppState.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessik {

namespace {

// Long enough that a small file is in before the window would show.
constexpr int showAfterMilliseconds = 400;
constexpr int lineWidth = 360;

} // namespace

ImportProgress::ImportProgress(AppState& state, QWidget* parent) : QDialog(parent), m_state(state) {
    setObjectName(QStringLiteral("importProgress"));
    setWindowTitle(QStringLiteral("Importing"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_line = new QLabel(this);
    m_line->setObjectName(QStringLiteral("importProgressLine"));
    m_line->setFixedWidth(lineWidth);
    layout->addWidget(m_line);
    // How far a parse has come is not known: the bar says only that it works.
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // Cancel, Escape and the window's close all reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, [this] {
        if (m_state.isImporting()) m_state.cancelImports();
    });
    m_showLater.setSingleShot(true);
    m_showLater.setInterval(showAfterMilliseconds);
    connect(&m_showLater, &QTimer::timeout, this, [this] {
        if (!m_state.isImporting()) return;
        refresh();
        show();
        raise();
        activateWindow();
    });
    connect(&state, &AppState::importingChanged, this, &ImportProgress::follow);
    connect(&state, &AppState::importProgressChanged, this, &ImportProgress::refresh);
}

QString ImportProgress::lineText() const {
    const auto progress = m_state.importProgress();
    if (!progress) return QStringLiteral("Preparing the import…");
    // The name as a line shows it: a long one gives way in its middle.
    const QString name = m_line->fontMetrics().elidedText(progress->fileName, Qt::ElideMiddle, lineWidth / 2);
    QString text = QStringLiteral("Reading “") + name + QStringLiteral("”");
    if (progress->bytes >= 0)
        text += QStringLiteral(" (") +
                QLocale().formattedDataSize(progress->bytes, 1, QLocale::DataSizeSIFormat) +
                QStringLiteral(")");
    if (progress->count > 1)
        text += QStringLiteral(", file %1 of %2").arg(progress->index + 1).arg(progress->count);
    return text + QStringLiteral("…");
}

void ImportProgress::follow() {
    if (m_state.isImporting()) {
        if (!isVisible() && !m_showLater.isActive()) m_showLater.start();
        return;
    }
    m_showLater.stop();
    // Hidden, not rejected: the import is in, or was cancelled already.
    hide();
}

void ImportProgress::refresh() {
    m_line->setText(lineText());
}

} // namespace tessik
