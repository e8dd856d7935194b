#pragma once

#include <QStringList>

// What a card already holds for a module, shown before an export. It only informs: a card is
// never refused here.
struct SDCardValidation {
    bool isValid = true;
    QStringList issues;
    QStringList info;
};
