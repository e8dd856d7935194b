// Changes the user's metadata and pitch notes, as a tool or benchmark using the library does,
// waits a while and returns from main without closing anything: the process must end cleanly
// whatever the settings' flush thread is doing at that moment (it writes 300 ms after the last
// change).
//   exit_probe <settings file> <app|bare> <milliseconds to wait>
// "app" runs with a QCoreApplication (which closes the settings when it goes); "bare" without.

#include "model/metadata/MetadataStore.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    std::unique_ptr<QCoreApplication> app;
    if (std::strcmp(argv[2], "app") == 0)
        app = std::make_unique<QCoreApplication>(argc, argv);
    UserDefaults::setStoragePath(QString::fromLocal8Bit(argv[1]));
    MetadataStore& store = MetadataStore::shared();
    const char* const notes[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int i = 0; i < 200; ++i) {
        const QString path = QStringLiteral("/Lib/%1.wav").arg(i);
        store.setPitchNote(QString::fromLatin1(notes[i % 12]), path);
        SampleMetadata record;
        record.tags = {QStringLiteral("t%1").arg(i % 7)};
        record.notes = QStringLiteral("run %1").arg(i);
        store.updateMetadata(record, path);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    return 0;
}
