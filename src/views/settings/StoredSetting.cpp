/*
 * Creates check boxes and radio groups that load a preference once and save it on each change.
 * Initial states are set before the signals are connected, so building a control writes nothing
 * and an absent key stays absent. The saving handlers live as long as the control they belong to.
 */
#include "views/settings/StoredSetting.h"

#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "views/common/icons/SymbolIcons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace StoredSetting {

QCheckBox* toggle(const Preferences::Setting<bool>& setting, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(setting.key);
    box->setChecked(Preferences::value(setting));
    QObject::connect(box, &QCheckBox::toggled, box,
                     [setting](bool on) { Preferences::setValue(setting, on); });
    return box;
}

QWidget* radioGroup(const QString& key, const QList<Choice>& choices, const QString& selectedValue,
                    const std::function<void(const QString&)>& onChange, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(key);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* group = new QButtonGroup(box);
    for (const Choice& choice : choices) {
        auto* button = new QRadioButton(choice.value, box);
        button->setObjectName(choice.value);
        if (!choice.symbol.isEmpty())
            button->setIcon(SymbolIcons::icon(choice.symbol));
        button->setChecked(choice.value == selectedValue);
        group->addButton(button);
        column->addWidget(button);
        // Captures copies, because the arguments referred to here may be gone by the time the user
        // clicks.
        QObject::connect(button, &QRadioButton::toggled, box, [key, value = choice.value, onChange](bool on) {
            // A pick toggles two buttons, the old one off and the new one on; only the latter
            // saves.
            if (!on)
                return;
            // Stored first, so a callback that reads the preference sees the new value.
            UserDefaults::standard().setString(key, value);
            if (onChange)
                onChange(value);
        });
    }
    return box;
}

} // namespace StoredSetting
