#pragma once

#include "model/rules/CollectionType.h"

#include <QList>
#include <QObject>
#include <QString>

// Where on the card the export sheet writes, as the user picks it: the destinations the
// collection type offers, and the Multigrain project or Squid Salmple bank number.
// Main thread only.
class ExportDestinationState : public QObject {
    Q_OBJECT
public:
    // The sheet's own choice; numbers and the card root are attached when the export starts.
    enum class Destination { folder, globalWavs, project, morphageneRoot, squidBank };
    static QString toString(Destination destination);

    static constexpr int maxProjectNumber = 48;
    static constexpr int maxBankNumber = 99;

    explicit ExportDestinationState(CollectionType collectionType, QObject* parent = nullptr);

    QList<Destination> availableDestinations() const;
    Destination destination() const { return destination_; }
    int projectNumber() const { return projectNumber_; }
    int bankNumber() const { return bankNumber_; }
    bool showsDestinationPicker() const { return availableDestinations().size() >= 2; }
    bool showsProjectStepper() const { return destination_ == Destination::project; }
    bool showsBankStepper() const { return destination_ == Destination::squidBank; }
    QString projectLabel() const;
    QString bankLabel() const;

    void setDestination(Destination destination);
    // A card was chosen: the first destination again; the numbers stay.
    void resetDestination();
    // Kept within the stepper's range.
    void setProjectNumber(int number);
    void setBankNumber(int number);

signals:
    void changed();

private:
    void set(int& field, int value);

    CollectionType collectionType_;
    Destination destination_ = Destination::globalWavs;
    int projectNumber_ = 1;
    int bankNumber_ = 1;
};
