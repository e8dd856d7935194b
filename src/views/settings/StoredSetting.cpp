#include "views/settings/StoredSetting.h"

#include "platform/UserDefaults.h"
#include "views/icons/SymbolIcons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace StoredSetting {

bool boolean(const QString& key, bool defaultValue)
{
    return UserDefaults::standard().boolean(key).value_or(defaultValue);
}

QString text(const QString& key, const QString& defaultValue)
{
    return UserDefaults::standard().string(key).value_or(defaultValue);
}

QCheckBox* toggle(const QString& key, bool defaultValue, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(key);
    box->setChecked(boolean(key, defaultValue));
    QObject::connect(box, &QCheckBox::toggled, box,
                     [key](bool on) { UserDefaults::standard().setBoolean(key, on); });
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
        QObject::connect(button, &QRadioButton::toggled, box, [key, value = choice.value, onChange](bool on) {
            if (!on)
                return;
            UserDefaults::standard().setString(key, value);
            if (onChange)
                onChange(value);
        });
    }
    return box;
}

} // namespace StoredSetting
