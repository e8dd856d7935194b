/*
 * Builds the WAV files, samples and editors the editor tests share, and reads files back for their
 * checks. rampWav writes a file, analysed turns it into a sample listed in the library, and
 * editorFor opens that sample with work from makeWork. File commands end asynchronously, so a test
 * calls finish before it looks at their effects.
 */
#include "EditorTestSupport.h"

#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "support/AudioFixtures.h"
#include "support/LibrarySamples.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

QString EditorTest::rampWav(const QString& name, int64_t frames, int channels, const QList<CuePoint>& cues)
{
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(0, rate, channels);
    spec.isFloat = true;
    // Replaces the length of 0 s given above, so the file has exactly the frames asked for.
    spec.frames = frames;
    std::vector<std::vector<float>> data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            data[size_t(c)][size_t(f)] = c ? -ramp(f) : ramp(f);
    const QString path = library + QLatin1Char('/') + name;
    // The name may contain a subfolder, which has to exist before the file is written.
    QDir().mkpath(QFileInfo(path).path());
    QString error;
    EXPECT_TRUE(AudioFixtures::write(path, data, spec, &error)) << error.toStdString();
    if (!cues.isEmpty()) {
        // writeCuePoints returns a value only when it fails.
        EXPECT_FALSE(writeCuePoints(cues, path).has_value());
    }
    return path;
}

SamplePtr EditorTest::analysed(const QString& path)
{
    const SamplePtr sample = Sample::create(path, library);
    const int64_t frames = frameCount(path);
    sample->setSampleRate(rate);
    sample->setDuration(double(frames) / rate);
    sample->setCuePoints(readCuePoints(path, rate, quint32(frames)));
    return listed(sample);
}

const SamplePtr& EditorTest::listed(const SamplePtr& sample)
{
    // Passes the whole list with the sample appended, so samples listed earlier stay in it.
    setJoinedSamples(*sounds, sounds->samples() + QList<SamplePtr>{sample});
    return sample;
}

std::unique_ptr<EditWork> EditorTest::makeWork()
{
    QDir().mkpath(temporary);
    AudioEditService editing;
    // The callback writes into this fixture's addedFiles, so the work must not outlive the
    // fixture.
    editing.setOnFilesAdded([this](SamplePtr, QStringList files) { addedFiles += files; });
    auto work = std::make_unique<EditWork>(player.get(), std::move(editing));
    work->setTemporaryFolder(temporary);
    return work;
}

std::unique_ptr<WaveformEditorState> EditorTest::editorFor(const SamplePtr& sample)
{
    return std::make_unique<WaveformEditorState>(sample, sounds, player.get(), makeWork());
}

std::vector<float> EditorTest::channel(const QString& path, int c)
{
    const auto reader = AudioFileReader::open(path);
    if (!reader)
        return {};
    // An empty file still gets a buffer of one frame; the copy below takes only the frames really
    // read.
    auto buffer = PcmBuffer::create(reader->processingFormat(), uint32_t(std::max<int64_t>(reader->length(), 1)));
    if (!reader->read(*buffer))
        return {};
    const float* data = buffer->floatChannelData(c);
    return std::vector<float>(data, data + buffer->frameLength());
}

int64_t EditorTest::frameCount(const QString& path)
{
    const auto reader = AudioFileReader::open(path);
    return reader ? reader->length() : -1;
}

QStringList EditorTest::temporaryFiles() const
{
    // Hidden files count too, so leftovers with a dot name show up, and sorting by name gives
    // comparisons a fixed order.
    return QDir(temporary).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList EditorTest::libraryFiles() const
{
    return QDir(library).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray EditorTest::bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void EditorTest::select(AudioPlayer& player, double start, double end)
{
    player.setSelectionRange(SelectionRange{start, end});
}

void EditorTest::finish(WaveformEditorState& editor)
{
    // With nothing pending, idle would not be signalled, and the wait below would run its full 20
    // s and fail.
    if (!editor.work().hasPendingFileTasks())
        return;
    QSignalSpy idle(&editor.work(), &EditWork::idle);
    ASSERT_TRUE(idle.wait(20000)) << "file tasks did not end";
}

void LoopEditorTest::run(EditCommand command, double start, double end)
{
    // Start and end are fractions of the duration: 0.25 to 0.5 of the 4 s loop is 1 s to 2 s.
    select(*player, start, end);
    editor->commands().perform(command);
    finish(*editor);
}
