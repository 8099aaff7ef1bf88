// The sound output on Qt Multimedia, built as a module of its own: the
// multimedia stack and the sound server's client (a dozen libraries and a few
// megabytes) load when the first sound plays, not with the program.

#include "Platform/AudioOutput.h"

#include "Platform/AudioMixer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace tessik {
namespace {

std::optional<AudioMixer::SampleFormat> mixerFormat(QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::UInt8:
        return AudioMixer::SampleFormat::UInt8;
    case QAudioFormat::Int16:
        return AudioMixer::SampleFormat::Int16;
    case QAudioFormat::Int32:
        return AudioMixer::SampleFormat::Int32;
    case QAudioFormat::Float:
        return AudioMixer::SampleFormat::Float;
    default:
        return std::nullopt;
    }
}

QString describe(QAudio::Error error) {
    switch (error) {
    case QAudio::NoError:
        return QStringLiteral("no error");
    case QAudio::OpenError:
        return QStringLiteral("the audio device could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the audio device could not be written");
    case QAudio::UnderrunError:
        return QStringLiteral("the audio device ran out of data");
    case QAudio::FatalError:
        return QStringLiteral("the audio device is unusable");
    }
    return QStringLiteral("unknown audio error");
}

// The sound server's client complains on standard error when there is no
// server; our own single line says so instead. Only while we ask for devices.
class QuietAudioServerWarnings {
public:
    QuietAudioServerWarnings() { s_previous = qInstallMessageHandler(filter); }
    ~QuietAudioServerWarnings() { qInstallMessageHandler(s_previous); }

private:
    static void filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg && message.startsWith(QLatin1String("PulseAudioService:"))) return;
        if (s_previous) s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// QAudioSink on a thread of its own. A timer there keeps the sink's short
// buffer topped up from the mixer, whatever the main thread is doing. (Pushing
// rather than letting the sink pull: the pulling backends read ahead in large
// chunks or stall below their pre-buffer, both of which delay a click.)
class QtAudioOutput final : public AudioOutput {
public:
    QtAudioOutput() : m_devices((QuietAudioServerWarnings(), new QMediaDevices)) {
        m_thread.setObjectName(QStringLiteral("tessik-audio"));
        m_context.moveToThread(&m_thread);
        QObject::connect(m_devices, &QMediaDevices::audioOutputsChanged, m_devices,
                         [this] { configurationChanged(); });
        // Not every backend reports plugged and unplugged devices: while set
        // up, look at the device list now and then as well.
        m_watch.setInterval(watchMilliseconds);
        QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] {
            if (deviceSignature() != m_signature) configurationChanged();
        });
    }

    int sampleRate() override {
        if (!m_devices) return 0;
        const QuietAudioServerWarnings quiet;
        m_device = QMediaDevices::defaultAudioOutput();
        if (m_device.isNull()) return 0;
        return m_device.preferredFormat().sampleRate();
    }

    bool setUp(int sampleRate, int voices) override {
        tearDown(); // the mixer thread must let go of the old mixer first
        if (m_device.isNull()) return false;
        QAudioFormat format = m_device.preferredFormat();
        format.setSampleRate(sampleRate);
        if (!format.isValid() || !mixerFormat(format.sampleFormat())) {
            format.setSampleFormat(QAudioFormat::Float);
            if (!m_device.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Int16);
        }
        if (!format.isValid()) return false;
        m_format = format;
        m_mixer = std::make_unique<AudioMixer>(voices);
        m_signature = deviceSignature();
        m_watch.start();
        return true;
    }

    bool isRunning() const override { return m_running.load(); }

    bool start(QString& error) override {
        if (!m_mixer) {
            error = QStringLiteral("the output was not set up");
            return false;
        }
        if (!m_thread.isRunning()) m_thread.start();
        QAudio::Error result = QAudio::NoError;
        QMetaObject::invokeMethod(
            &m_context, [this, &result] { result = startOnMixerThread(); }, Qt::BlockingQueuedConnection);
        if (result != QAudio::NoError) {
            error = describe(result);
            return false;
        }
        return true;
    }

    void schedule(int voice, AudioBuffer buffer) override {
        if (m_mixer) m_mixer->post(voice, std::move(buffer));
    }

    void tearDown() override {
        if (m_thread.isRunning()) {
            QMetaObject::invokeMethod(
                &m_context, [this] { stopOnMixerThread(); }, Qt::BlockingQueuedConnection);
            m_thread.quit();
            m_thread.wait();
        }
        m_watch.stop();
        m_mixer.reset();
    }

    // Before the application object goes: the thread and the device list
    // must not outlive it.
    void shutDown() {
        tearDown();
        delete m_devices;
        m_devices = nullptr;
        onConfigurationChange = nullptr;
    }

private:
    void configurationChanged() {
        m_watch.stop();
        if (onConfigurationChange) onConfigurationChange();
    }

    // The outputs and the default one, as far as a change of them matters here.
    QByteArray deviceSignature() const {
        QByteArray signature = QMediaDevices::defaultAudioOutput().id();
        for (const QAudioDevice& device : QMediaDevices::audioOutputs())
            signature += '\n' + device.id();
        return signature;
    }

    QAudio::Error startOnMixerThread() {
        const auto sampleFormat = mixerFormat(m_format.sampleFormat());
        if (!sampleFormat) return QAudio::OpenError;
        if (!m_sink) {
            m_sink = new QAudioSink(m_device, m_format, &m_context);
            m_sink->setBufferSize(m_format.bytesForDuration(bufferMicroseconds));
            QObject::connect(m_sink, &QAudioSink::stateChanged, &m_context, [this](QAudio::State state) {
                m_running = state == QAudio::ActiveState || state == QAudio::IdleState;
            });
            m_timer = new QTimer(&m_context);
            m_timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(m_timer, &QTimer::timeout, &m_context,
                             [this, sampleFormat] { feed(*sampleFormat); });
        }
        m_target = m_sink->start();
        const QAudio::Error error = m_sink->error();
        m_running = m_target && error == QAudio::NoError;
        if (!m_running) return error == QAudio::NoError ? QAudio::OpenError : error;
        feed(*sampleFormat);
        m_timer->start(feedMilliseconds);
        return QAudio::NoError;
    }

    // Fills what the sink has room for.
    void feed(AudioMixer::SampleFormat sampleFormat) {
        if (!m_target || !m_sink) return;
        const int frameBytes = m_format.channelCount() * AudioMixer::bytesPerSample(sampleFormat);
        const qsizetype frames = m_sink->bytesFree() / frameBytes;
        if (frames <= 0) return;
        m_chunk.resize(frames * frameBytes);
        m_mixer->read(m_chunk.data(), frames, m_format.channelCount(), sampleFormat);
        m_target->write(m_chunk.constData(), m_chunk.size());
    }

    void stopOnMixerThread() {
        m_running = false;
        if (m_timer) m_timer->stop();
        if (m_sink) m_sink->stop();
        delete m_timer;
        delete m_sink;
        m_timer = nullptr;
        m_sink = nullptr;
        m_target = nullptr;
    }

    // Sounds start at most this late; the feed comes round a few times within it.
    static constexpr int bufferMicroseconds = 50000;
    static constexpr int feedMilliseconds = 10;
    static constexpr int watchMilliseconds = 2000;

    QMediaDevices* m_devices;
    QThread m_thread;
    QObject m_context; // lives on m_thread; parent of the sink and its timer
    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<AudioMixer> m_mixer;
    QAudioSink* m_sink = nullptr;
    QIODevice* m_target = nullptr; // owned by the sink
    QTimer* m_timer = nullptr;
    QByteArray m_chunk;
    std::atomic<bool> m_running{false};
    QTimer m_watch; // main thread
    QByteArray m_signature;
};

QtAudioOutput* systemOutput = nullptr;

void shutDownSystemOutput() {
    // Left allocated: code running after the application may still hold a reference.
    if (systemOutput) systemOutput->shutDown();
}

} // namespace
} // namespace tessik

// The module's one entry point; the program resolves it by name.
extern "C" Q_DECL_EXPORT tessik::AudioOutput* tessikCreateSystemAudioOutput() {
    using namespace tessik;
    if (!systemOutput) {
        systemOutput = new QtAudioOutput;
        qAddPostRoutine(shutDownSystemOutput);
    }
    return systemOutput;
}
