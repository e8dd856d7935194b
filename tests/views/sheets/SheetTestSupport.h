#pragma once

#include "audio/io/AudioFileReader.h"
#include "library/manager/ManagerTestSupport.h"
#include "support/AudioFixtures.h"
#include "support/QStringPrinting.h"
#include "views/sheets/SheetDialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace sheettest {

using managertest::TestManager;
using managertest::waitUntil;

// The texts of the labels and buttons the user can see in the sheet, top to bottom.
inline QStringList visibleTexts(const QWidget* sheet)
{
    struct Shown {
        QPoint at;
        QString text;
    };
    QList<Shown> shown;
    for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(sheet))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        if (!text.isEmpty())
            shown << Shown{widget->mapTo(sheet, QPoint(0, 0)), text};
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    QStringList texts;
    for (const Shown& entry : shown)
        texts << entry.text;
    return texts;
}

inline bool shows(const QWidget* sheet, const QString& text) { return visibleTexts(sheet).contains(text); }

template <typename T = QWidget>
T* named(const QWidget* sheet, const char* name)
{
    T* found = sheet->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

template <typename T = QAbstractButton>
T* withText(const QWidget* sheet, const QString& text)
{
    for (T* widget : sheet->findChildren<T*>())
        if (widget->text() == text && widget->isVisibleTo(sheet))
            return widget;
    ADD_FAILURE() << "nothing shows " << text.toStdString();
    return nullptr;
}

// Lays out a shown sheet so that positions and visibility are final.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A sine of the given format; returns the path.
inline QString writeWav(const QString& path, double rate, int channels, double seconds, int bitDepth = 16,
                        bool isFloat = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(seconds, rate, channels);
    spec.bitDepth = bitDepth;
    spec.isFloat = isFloat;
    QString error;
    EXPECT_TRUE(AudioFixtures::write(path, spec, &error)) << error.toStdString();
    return path;
}

inline QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// "44100 Hz 1 ch" as read back from the file; empty when it cannot be read.
inline QString formatOf(const QString& path)
{
    const auto reader = AudioFileReader::open(path);
    if (!reader)
        return {};
    return QString::number(reader->processingFormat().sampleRate()) + QStringLiteral(" Hz ")
         + QString::number(reader->processingFormat().channelCount()) + QStringLiteral(" ch");
}

// Choosers and alerts that fail the test unless the test answers them itself.
inline SheetDialogs unexpectedDialogs()
{
    SheetDialogs dialogs;
    dialogs.chooseFolder = [](const QString& message, const QString&) -> std::optional<QString> {
        ADD_FAILURE() << "unexpected folder chooser: " << message.toStdString();
        return std::nullopt;
    };
    dialogs.chooseSaveLocation = [](const SheetDialogs::SaveRequest& request) -> std::optional<QString> {
        ADD_FAILURE() << "unexpected save panel: " << request.message.toStdString();
        return std::nullopt;
    };
    dialogs.warn = [](const QString& message, const QString&) {
        ADD_FAILURE() << "unexpected alert: " << message.toStdString();
    };
    dialogs.revealFolder = [](const QString& folder) {
        ADD_FAILURE() << "unexpected reveal: " << folder.toStdString();
    };
    return dialogs;
}

// With CW_RENDER_DIR set, saves the sheet as it looks now (for looking at it, not for checking).
// Inside a handler of the work being watched, pass laidOut false: events are not processed then.
inline void render(QWidget* sheet, const QString& name, bool laidOut = true)
{
    const QString folder = qEnvironmentVariable("CW_RENDER_DIR");
    if (folder.isEmpty())
        return;
    if (laidOut)
        settle();
    QDir().mkpath(folder);
    sheet->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace sheettest
