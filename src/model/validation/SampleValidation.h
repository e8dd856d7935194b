#pragma once

#include "model/validation/ValidationIssue.h"

#include <QList>

// The verdict on one sample. The flags are read from the issues, not kept beside them: every
// sample holds one, and a sample has few issues. Deliberately without equality: observers are
// told of every assignment.
struct SampleValidation {
public:
    explicit SampleValidation(QList<ValidationIssue> issues = {});

    const QList<ValidationIssue>& issues() const { return issues_; }
    bool hasFilenameIssue() const { return has(ValidationIssue::Kind::invalidFilename); }
    bool hasFormatIssue() const { return has(ValidationIssue::Kind::wrongFormat); }
    bool hasDurationIssue() const { return has(ValidationIssue::Kind::tooLong); }
    bool hasSampleRateIssue() const { return has(ValidationIssue::Kind::wrongSampleRate); }
    bool hasBitDepthIssue() const { return has(ValidationIssue::Kind::wrongBitDepth); }
    bool hasChannelIssue() const { return has(ValidationIssue::Kind::wrongChannelCount); }

    // Both in the order of issues(); every issue is in exactly one of them.
    QList<ValidationIssue> errors() const;
    QList<ValidationIssue> warnings() const;

private:
    bool has(ValidationIssue::Kind kind) const;

    QList<ValidationIssue> issues_;
};
