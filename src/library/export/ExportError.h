#pragma once

#include "audio/convert/ConversionError.h"
#include "audio/io/AudioFileError.h"

#include <QString>

#include <variant>

// Why an export stopped, or why one sample of it could not be written.
class ExportError {
public:
    enum class Kind { tooManyFiles, fileOperation, outOfSpace };

    static ExportError tooManyFiles(int existing, int adding, int max);
    // detail is the platform's own text for the failed operation.
    static ExportError fileOperation(const QString& what, const QString& path, const QString& detail);
    static ExportError outOfSpace(const QString& folder);

    Kind kind() const { return kind_; }
    int existing() const { return existing_; }
    int adding() const { return adding_; }
    int max() const { return max_; }
    const QString& description() const { return description_; }

    bool operator==(const ExportError&) const = default;

private:
    ExportError(Kind kind, QString description) : kind_(kind), description_(std::move(description)) {}

    Kind kind_;
    int existing_ = 0;
    int adding_ = 0;
    int max_ = 0;
    QString description_;
};

// The error of one sample that could not be written: a file operation of the export itself, or
// the converter's own failure, kept as the value it was.
using SampleExportError = std::variant<ExportError, ConversionError, AudioFileError>;
QString describe(const SampleExportError& error);
