#include "views/common/FolderChooser.h"

#include "support/TestSandbox.h"
#include "views/sheets/SheetDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace folder_chooser_test {
namespace {

// Runs a chooser, notes the folder its dialog opens in and answers it with `answer` (or
// cancels it when there is none).
struct ChooserRun {
    QString openedIn;
    std::optional<QString> result;
};

ChooserRun run(const std::function<std::optional<QString>()>& chooser, const std::optional<QString>& answer)
{
    ChooserRun out;
    QTimer opened;
    QObject::connect(&opened, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = modal ? (qobject_cast<QFileDialog*>(modal) ? qobject_cast<QFileDialog*>(modal)
                                                                  : modal->findChild<QFileDialog*>())
                             : nullptr;
        if (!dialog)
            return;
        opened.stop();
        out.openedIn = dialog->directory().absolutePath();
        if (!answer) {
            dialog->reject();
            return;
        }
        // A folder is chosen from inside it, as a user opens it and confirms; a new file by name.
        const QFileInfo chosen(*answer);
        if (chosen.isDir()) {
            dialog->setDirectory(*answer);
        } else {
            dialog->setDirectory(chosen.path());
            // Typed into the name field: selectFile leaves the field alone once it has the focus,
            // which it gains whenever the panel's window has been activated.
            auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameField, nullptr);
            nameField->setText(chosen.fileName());
        }
        static_cast<QDialog*>(dialog)->accept(); // as its confirm button does
    });
    opened.start(10);
    out.result = chooser();
    return out;
}

TEST(FolderChooserTest, EveryChooserOpensAtHomeThenWhereTheUserLastWent)
{
    TestSandbox sandbox;
    QDir().mkpath(sandbox.path("Started/Here"));
    QDir().mkpath(sandbox.path("Sounds/Kicks"));
    QDir().mkpath(sandbox.path("Card"));
    const QString startedIn = QDir::currentPath();
    QDir::setCurrent(sandbox.path("Started/Here"));
    rememberChosenFolder({});

    const FolderChooser window = systemFolderChooser(nullptr);
    const SheetDialogs sheets = SheetDialogs::standard(nullptr);
    const auto windowChooser = [&] { return window("Select a folder", "Add Library"); };
    const auto sheetChooser = [&] { return sheets.chooseFolder("Choose the card", "Choose"); };
    const auto savePanel = [&] {
        return sheets.chooseSaveLocation({"Create a collection", "Create", "Name:", "New Collection"});
    };

    // Not where the program was started: home.
    ChooserRun first = run(windowChooser, std::nullopt);
    EXPECT_EQ(first.openedIn, QDir::homePath());
    EXPECT_FALSE(first.result);
    EXPECT_EQ(run(sheetChooser, std::nullopt).openedIn, QDir::homePath());

    // A folder chosen in one chooser is where the next one opens, whichever it is.
    const QString kicks = sandbox.path("Sounds/Kicks");
    EXPECT_EQ(run(windowChooser, kicks).result, kicks);
    EXPECT_EQ(run(sheetChooser, sandbox.path("Card")).openedIn, kicks);
    const ChooserRun saved = run(savePanel, sandbox.path("Sounds/Kit"));
    EXPECT_EQ(saved.openedIn, sandbox.path("Card"));
    EXPECT_EQ(saved.result, sandbox.path("Sounds/Kit"));
    // The save panel names a new item: the next chooser opens in the folder that holds it.
    EXPECT_EQ(run(windowChooser, std::nullopt).openedIn, sandbox.path("Sounds"));

    // A remembered folder that has gone: home again.
    QDir(sandbox.path("Sounds")).removeRecursively();
    EXPECT_EQ(run(sheetChooser, std::nullopt).openedIn, QDir::homePath());

    rememberChosenFolder({});
    QDir::setCurrent(startedIn);
}

} // namespace
} // namespace folder_chooser_test
