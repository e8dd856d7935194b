/*
 * Tags a root folder with its kind, plus a number when it is a project folder. New values are
 * built through the static functions, because the constructor is private.
 */
#pragma once

// What a collection's root folder is.
struct LibraryStructureType {
public:
    enum class Kind { projectFolder, sdCardRoot, globalWavsFolder, reelsFolder, banksFolder, genericFolder };

    static LibraryStructureType projectFolder(int number) { return {Kind::projectFolder, number}; }
    static LibraryStructureType sdCardRoot() { return {Kind::sdCardRoot}; }
    static LibraryStructureType globalWavsFolder() { return {Kind::globalWavsFolder}; }
    static LibraryStructureType reelsFolder() { return {Kind::reelsFolder}; }
    static LibraryStructureType banksFolder() { return {Kind::banksFolder}; }
    static LibraryStructureType genericFolder() { return {Kind::genericFolder}; }

    Kind kind() const { return kind_; }
    // Meaningful for projectFolder only.
    int projectNumber() const { return projectNumber_; }

    bool operator==(const LibraryStructureType& other) const
    {
        // The number counts only between two project folders: projectFolder(1) differs from
        // projectFolder(2), while for other kinds the kind alone decides.
        return kind_ == other.kind_ && (kind_ != Kind::projectFolder || projectNumber_ == other.projectNumber_);
    }

private:
    // The default 0 is a filler for kinds that have no number.
    LibraryStructureType(Kind kind, int projectNumber = 0) : kind_(kind), projectNumber_(projectNumber) {}

    Kind kind_;
    int projectNumber_;
};
