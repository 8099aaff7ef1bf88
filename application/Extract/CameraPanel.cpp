#include "Extract/CameraPanel.h"

#include "Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tessik {

CameraPreview::CameraPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cameraPreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CameraPreview::setFrame(const QImage& frame) {
    m_frame = frame;
    update();
}

void CameraPreview::setAspect(double aspect) {
    m_aspect = aspect > 0 ? aspect : 16.0 / 9.0;
    updateGeometry();
}

int CameraPreview::heightForWidth(int width) const {
    return std::min(240, int(width / m_aspect));
}

QSize CameraPreview::sizeHint() const {
    return {400, heightForWidth(400)};
}

void CameraPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture keeps the camera's aspect, centred in the space.
    QSizeF box(width(), width() / m_aspect);
    if (box.height() > height()) box = QSizeF(height() * m_aspect, height());
    const QRectF area((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
    QPainterPath clip;
    clip.addRoundedRect(area, 6, 6);
    painter.setClipPath(clip);
    painter.fillRect(area, Qt::black);
    if (!m_frame.isNull()) {
        QSizeF fitted = m_frame.size().scaled(area.size().toSize(), Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.drawImage(target, m_frame);
    }
}

CameraPanel::CameraPanel(std::unique_ptr<CameraSession> session, std::function<void(const QImage&)> onCapture,
                         QWidget* parent)
    : QWidget(parent), m_camera(std::move(session)), m_onCapture(std::move(onCapture)) {
    setObjectName(QStringLiteral("cameraPanel"));
    setMinimumHeight(120);
    m_pages = new QStackedLayout(this);

    m_starting = new QWidget(this);
    auto* startingLayout = new QVBoxLayout(m_starting);
    auto* spinner = new QProgressBar(m_starting);
    spinner->setObjectName(QStringLiteral("cameraStarting"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(60, 6);
    startingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(m_starting);

    m_running = new QWidget(this);
    auto* runningLayout = new QVBoxLayout(m_running);
    runningLayout->setContentsMargins(10, 10, 10, 10);
    runningLayout->setSpacing(6);
    m_preview = new CameraPreview(m_running);
    runningLayout->addWidget(m_preview, 1);
    auto* row = new QHBoxLayout;
    auto* hint = new QLabel(QStringLiteral("Space to capture"), m_running);
    hint->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(hint);
    row->addWidget(hint);
    row->addStretch(1);
    auto* button = new QPushButton(QStringLiteral("Capture"), m_running);
    button->setObjectName(QStringLiteral("captureButton"));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &CameraPanel::capture);
    row->addWidget(button);
    runningLayout->addLayout(row);
    m_pages->addWidget(m_running);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("cameraMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    useSecondaryInk(m_message);
    m_pages->addWidget(m_message);

    connect(&m_camera, &CameraController::stateChanged, this, &CameraPanel::follow);
    connect(&m_camera, &CameraController::aspectChanged, this,
            [this] { m_preview->setAspect(m_camera.aspect()); });
    connect(&m_camera, &CameraController::frame, m_preview, &CameraPreview::setFrame);
    follow();
}

void CameraPanel::capture() {
    if (m_camera.state() != CameraController::State::running) return;
    QPointer<CameraPanel> self(this);
    m_camera.capture([self](std::optional<QImage> photo) {
        // A photo without data is dropped; the user can capture again.
        if (self && photo && self->m_onCapture) self->m_onCapture(*photo);
    });
}

void CameraPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_camera.start();
}

void CameraPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_camera.stop();
}

void CameraPanel::follow() {
    switch (m_camera.state()) {
    case CameraController::State::starting:
        m_pages->setCurrentWidget(m_starting);
        break;
    case CameraController::State::running:
        m_pages->setCurrentWidget(m_running);
        break;
    case CameraController::State::denied:
        m_message->setText(QStringLiteral("Tessik isn’t allowed to use the camera."));
        m_pages->setCurrentWidget(m_message);
        break;
    case CameraController::State::unavailable:
        m_message->setText(QStringLiteral("No camera found."));
        m_pages->setCurrentWidget(m_message);
        break;
    }
    // The panel is as high as what it shows now.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == m_pages->currentIndex()
                                                                      ? QSizePolicy::Preferred
                                                                      : QSizePolicy::Ignored);
    updateGeometry();
}

} // namespace tessik
