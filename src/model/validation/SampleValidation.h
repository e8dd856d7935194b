#pragma once

#include "model/validation/ValidationIssue.h"

#include <QList>

// The verdict on one sample. The flags always follow from the issues. Deliberately without
// equality: observers are told of every assignment.
struct SampleValidation {
public:
    explicit SampleValidation(QList<ValidationIssue> issues = {});

    const QList<ValidationIssue>& issues() const { return issues_; }
    bool hasFilenameIssue() const { return hasFilenameIssue_; }
    bool hasFormatIssue() const { return hasFormatIssue_; }
    bool hasDurationIssue() const { return hasDurationIssue_; }
    bool hasSampleRateIssue() const { return hasSampleRateIssue_; }
    bool hasBitDepthIssue() const { return hasBitDepthIssue_; }
    bool hasChannelIssue() const { return hasChannelIssue_; }

    // Both in the order of issues(); every issue is in exactly one of them.
    QList<ValidationIssue> errors() const;
    QList<ValidationIssue> warnings() const;

private:
    QList<ValidationIssue> issues_;
    bool hasFilenameIssue_ = false;
    bool hasFormatIssue_ = false;
    bool hasDurationIssue_ = false;
    bool hasSampleRateIssue_ = false;
    bool hasBitDepthIssue_ = false;
    bool hasChannelIssue_ = false;
};
