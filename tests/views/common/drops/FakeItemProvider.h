#pragma once

#include "views/common/drops/ItemProvider.h"

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <thread>

// An item provider whose answers a test sets: what each type delivers, an error, how often
// the completion is called, and whether it is called on a thread of its own. A file
// representation is a file that exists only while the completion runs.
class FakeItemProvider : public ItemProvider {
public:
    struct Answer {
        QVariant item;                   // loadItem; and loadDataRepresentation when a QByteArray
        std::optional<QString> error;
        std::optional<QByteArray> file;  // loadFileRepresentation: the file's bytes
        QString fileName = QStringLiteral("dropped.wav");
        QVariant laterItem; // what a second completion delivers
    };
    QList<std::pair<QString, Answer>> answers; // by type, in registration order
    int completions = 1;
    bool onOtherThread = true;
    // When set, a delivery on another thread waits for the test to release it.
    QSemaphore* gate = nullptr;
    // The file URL the drop carries, the thread that last asked for it, and the loads started.
    std::optional<QUrl> dropped;
    mutable std::atomic<QThread*> droppedAskedOn = nullptr;
    std::atomic<int> loads = 0;

    FakeItemProvider& with(const QString& type, Answer answer)
    {
        answers.append({type, std::move(answer)});
        return *this;
    }

    QStringList registeredTypeIdentifiers() const override
    {
        QStringList types;
        for (const auto& [type, answer] : answers)
            types << type;
        return types;
    }

    std::optional<QUrl> droppedFileURL() const override
    {
        droppedAskedOn = QThread::currentThread();
        return dropped;
    }

    void loadDataRepresentation(const QString& type, DataCompletion completion) override
    {
        const Answer answer = answerFor(type);
        deliver([completion, answer](int call) {
            const QVariant item = call == 0 ? answer.item : answer.laterItem;
            completion(item.typeId() == QMetaType::QByteArray ? std::optional(item.toByteArray()) : std::nullopt,
                       call == 0 ? answer.error : std::nullopt);
        });
    }

    void loadItem(const QString& type, ItemCompletion completion) override
    {
        const Answer answer = answerFor(type);
        deliver([completion, answer](int call) { completion(call == 0 ? answer.item : answer.laterItem, answer.error); });
    }

    void loadFileRepresentation(const QString& type, FileCompletion completion) override
    {
        const Answer answer = answerFor(type);
        deliver([completion, answer](int) {
            if (!answer.file) {
                completion(std::nullopt, answer.error);
                return;
            }
            QTemporaryDir folder;
            QFile file(folder.filePath(answer.fileName));
            file.open(QIODevice::WriteOnly);
            file.write(*answer.file);
            file.close();
            completion(file.fileName(), std::nullopt);
        });
    }

private:
    Answer answerFor(const QString& type) const
    {
        for (const auto& [offered, answer] : answers)
            if (DragTypes::conforms(offered, type))
                return answer;
        return Answer{};
    }

    void deliver(std::function<void(int call)> call)
    {
        ++loads;
        const int times = completions;
        const auto callAll = [call, times, gate = gate] {
            if (gate)
                gate->acquire();
            for (int i = 0; i < times; ++i)
                call(i);
        };
        if (onOtherThread)
            std::thread(callAll).detach();
        else
            callAll();
    }
};
