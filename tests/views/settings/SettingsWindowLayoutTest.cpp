#include "views/settings/SettingsView.h"

#include "../TextFit.h"
#include "../ViewRender.h"
#include "model/templates/PresetManager.h"
#include "platform/Updater.h"
#include "support/PresetScope.h"
#include "support/TestSandbox.h"
#include "views/templates/CollectionTypesSettingsView.h"
#include "views/templates/PresetEditorSheet.h"

#include <QCoreApplication>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

void settleLayout()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

CustomPreset fullPreset()
{
    CustomPreset preset;
    preset.id = "field-recorder";
    preset.name = "Field Recorder With A Name Longer Than Its Card";
    preset.icon = "waveform";
    preset.color = "orange";
    preset.audio.sampleRate = 48000;
    preset.audio.bitDepth = 24;
    preset.audio.channels = 2;
    preset.audio.maxDuration = 30;
    preset.audio.durationIsHardLimit = true;
    preset.audio.formats = QStringList{"wav", "aiff"};
    preset.structure = CustomPreset::FolderStructure{CustomPreset::FolderStructure::StructureType::numberedFolders,
                                                    "Samples", "Bank", 16, 8, 128, QStringList{"Recordings"}};
    preset.filename = CustomPreset::FilenameRules{CustomPreset::FilenameRules::PatternType::maxLength, {}, {}, "wav", 24};
    return preset;
}


std::string faults(QWidget& root)
{
    return cutOffOrOverlapping(root).join('\n').toStdString();
}

// Everything a scroll area holds, not only the part in view.
void saveWholeRender(QWidget& root, const QString& name)
{
    saveRender(root, name);
    int part = 0;
    for (QScrollArea* area : root.findChildren<QScrollArea*>()) {
        if (area->widget() && area->isVisibleTo(&root))
            saveRender(*area->widget(), name + "-whole" + (part++ ? QString::number(part) : QString()));
    }
}

} // namespace

// Each pane at the window's own size (Templates without and with templates of its own), and the
// template editor as it opens for a new template and for a template with every requirement set.
TEST(SettingsWindowLayoutTest, NoTextIsCutOffOrCoveredInAnyPaneOrInTheEditor)
{
    TestSandbox sandbox;
    // The store is shared by the whole process: the panes start without templates whatever an
    // earlier test left there, and it gets its templates back afterwards.
    const PresetScope noTemplates({});
    Updater updater;
    SettingsView view(updater, [] { return new CollectionTypesSettingsView; });
    view.show();
    for (const SettingsTab tab : allSettingsTabs()) {
        view.setSelectedTab(tab);
        settleLayout();
        EXPECT_EQ(faults(view), "") << toString(tab).toStdString();
        saveWholeRender(view, "settings-" + toString(tab).toLower());
    }

    CustomPreset small;
    small.id = "kit";
    small.name = "Kit";
    small.icon = "drum";
    small.color = "blue";
    const PresetScope templates({fullPreset(), small});
    view.setSelectedTab(SettingsTab::general);
    view.setSelectedTab(SettingsTab::templates);
    settleLayout();
    EXPECT_EQ(faults(view), "") << "with templates";
    saveWholeRender(view, "settings-templates-with-cards");

    for (const std::optional<CustomPreset>& preset : {std::optional<CustomPreset>{}, std::optional(fullPreset())}) {
        PresetEditorSheet sheet(preset, {}, [](const CustomPreset&) { return std::nullopt; }, [] {});
        sheet.show();
        settleLayout();
        const std::string which = preset ? "edit" : "new";
        EXPECT_EQ(faults(sheet), "") << which;
        saveWholeRender(sheet, QString::fromStdString("template-editor-" + which));
    }
}
