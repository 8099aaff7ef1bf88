#include "AudioOutput.h"

#include "AudioMixer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <atomic>

namespace tessik {
namespace {

std::optional<AudioMixer::SampleFormat> mixerFormat(QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::UInt8: return AudioMixer::SampleFormat::UInt8;
    case QAudioFormat::Int16: return AudioMixer::SampleFormat::Int16;
    case QAudioFormat::Int32: return AudioMixer::SampleFormat::Int32;
    case QAudioFormat::Float: return AudioMixer::SampleFormat::Float;
    default: return std::nullopt;
    }
}

QString describe(QAudio::Error error) {
    switch (error) {
    case QAudio::NoError: return QStringLiteral("no error");
    case QAudio::OpenError: return QStringLiteral("the audio device could not be opened");
    case QAudio::IOError: return QStringLiteral("the audio device could not be written");
    case QAudio::UnderrunError: return QStringLiteral("the audio device ran out of data");
    case QAudio::FatalError: return QStringLiteral("the audio device is unusable");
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

// What the sink pulls from, on the mixer thread: the mixer in the device's layout.
class MixerDevice : public QIODevice {
public:
    MixerDevice(AudioMixer& mixer, const QAudioFormat& format, AudioMixer::SampleFormat sampleFormat)
        : m_mixer(mixer), m_channels(format.channelCount()), m_sampleFormat(sampleFormat),
          m_frameBytes(m_channels * AudioMixer::bytesPerSample(sampleFormat)) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 16; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 frames = maxSize / m_frameBytes;
        m_mixer.read(data, frames, m_channels, m_sampleFormat);
        return frames * m_frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    AudioMixer& m_mixer;
    int m_channels;
    AudioMixer::SampleFormat m_sampleFormat;
    int m_frameBytes;
};

// QAudioSink in pull mode on a thread of its own, so the device's reads are
// served by the mixer whatever the main thread is doing.
class QtAudioOutput final : public AudioOutput {
public:
    QtAudioOutput() : m_devices((QuietAudioServerWarnings(), new QMediaDevices)) {
        m_thread.setObjectName(QStringLiteral("tessik-audio"));
        m_context.moveToThread(&m_thread);
        QObject::connect(m_devices, &QMediaDevices::audioOutputsChanged, m_devices, [this] {
            if (onConfigurationChange) onConfigurationChange();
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
        QMetaObject::invokeMethod(&m_context, [this, &result] { result = startOnMixerThread(); },
                                  Qt::BlockingQueuedConnection);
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
            QMetaObject::invokeMethod(&m_context, [this] { stopOnMixerThread(); }, Qt::BlockingQueuedConnection);
            m_thread.quit();
            m_thread.wait();
        }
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
    QAudio::Error startOnMixerThread() {
        if (!m_sink) {
            const auto sampleFormat = mixerFormat(m_format.sampleFormat());
            if (!sampleFormat) return QAudio::OpenError;
            m_sink = new QAudioSink(m_device, m_format, &m_context);
            // Short enough that a click follows the click that made it.
            m_sink->setBufferSize(m_format.bytesForDuration(40000));
            m_source = new MixerDevice(*m_mixer, m_format, *sampleFormat);
            m_source->setParent(&m_context);
            m_source->open(QIODevice::ReadOnly);
            QObject::connect(m_sink, &QAudioSink::stateChanged, &m_context, [this](QAudio::State state) {
                m_running = state == QAudio::ActiveState || state == QAudio::IdleState;
            });
        }
        m_sink->start(m_source);
        const QAudio::Error error = m_sink->error();
        m_running = error == QAudio::NoError &&
                    (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::IdleState);
        return error;
    }

    void stopOnMixerThread() {
        m_running = false;
        if (m_sink) m_sink->stop();
        delete m_sink;
        delete m_source;
        m_sink = nullptr;
        m_source = nullptr;
    }

    QMediaDevices* m_devices;
    QThread m_thread;
    QObject m_context; // lives on m_thread; parent of the sink and its source
    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<AudioMixer> m_mixer;
    QAudioSink* m_sink = nullptr;
    MixerDevice* m_source = nullptr;
    std::atomic<bool> m_running{false};
};

QtAudioOutput* systemOutput = nullptr;
AudioOutput* sharedOverride = nullptr;

void shutDownSystemOutput() {
    // Left allocated: code running after the application may still hold a reference.
    if (systemOutput) systemOutput->shutDown();
}

} // namespace

AudioOutput& AudioOutput::shared() {
    if (sharedOverride) return *sharedOverride;
    if (!systemOutput) {
        systemOutput = new QtAudioOutput;
        qAddPostRoutine(shutDownSystemOutput);
    }
    return *systemOutput;
}

void AudioOutput::setShared(AudioOutput* override) { sharedOverride = override; }

} // namespace tessik
