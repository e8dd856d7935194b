#pragma once

#include "audio/player/AudioOutput.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>
#include <vector>

class AudioFileReader;
class PcmBuffer;
class AudioPlayerDelegate;

// Plays one audio file, decoding it while it plays so that sound starts before the file has
// been read. Loops endlessly with numberOfLoops -1; reports the end of the file to its delegate.
class FilePlayer final : public QObject, public RenderSource {
    Q_OBJECT
public:
    // Absent, with the reader's reason in `error`, when the file cannot be opened.
    static std::unique_ptr<FilePlayer> open(const QString& path, std::unique_ptr<AudioOutput> output,
                                            QString* error);
    ~FilePlayer() override;

    double duration() const;
    // Seconds into the file of what is being heard.
    double currentTime() const;
    void setCurrentTime(double seconds);
    int numberOfLoops() const;
    // -1 repeats endlessly, 0 plays to the end once; takes effect at the next end of the file.
    void setNumberOfLoops(int loops);
    void setDelegate(AudioPlayerDelegate* delegate) { delegate_ = delegate; }

    // Starts or continues the device; false, with the reason, when no device can play.
    bool play(QString* error = nullptr);
    void pause();
    void stop();
    bool isPlaying() const { return playing_; }

    qint64 render(float* interleaved, qint64 frames) override;
    bool awaitsEndHeard() const override;
    // When the end of the file will have been heard; nothing while it loops endlessly.
    ProgressDue nextProgressDue() const override;

private:
    FilePlayer(std::unique_ptr<AudioFileReader> reader, std::unique_ptr<AudioOutput> output);
    void checkFinished();

    // Where output frame `outputFrame` lies in the file; kept for every jump the stream makes.
    struct Mark {
        qint64 outputFrame = 0;
        qint64 fileFrame = 0;
    };

    // --- main thread only --------------------------------------------------------------------
    std::unique_ptr<AudioOutput> output_;
    QPointer<AudioPlayerDelegate> delegate_;
    bool playing_ = false;
    bool outputRunning_ = false;
    bool finishReported_ = false;

    // --- set before the output starts, then only read (any thread) ----------------------------
    OutputFormat format_;
    qint64 length_ = 0;

    // --- shared with the output's thread, under mutex_ -----------------------------------------
    // render() holds it while it decodes; the main thread holds it only to read or reset these.
    mutable std::mutex mutex_;
    std::unique_ptr<AudioFileReader> reader_;
    std::unique_ptr<PcmBuffer> chunk_;
    qint64 filePosition_ = 0;
    qint64 rendered_ = 0;
    int loops_ = 0;
    bool ended_ = false;
    qint64 endStamp_ = 0;
    quint64 generation_ = 0;
    mutable std::vector<Mark> marks_;
};
