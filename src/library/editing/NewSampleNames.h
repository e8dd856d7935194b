#pragma once

#include <QString>

#include <optional>

// Names of files made from a sample, beside it: "<stem>-<n>.<ext>" with n from 2. A name is
// taken by an atomic create that refuses an existing file, so nothing is ever replaced, even
// when another program takes a name between the test and the write.
namespace NewSampleNames {

QString nameInSeries(const QString& sampleFile, int n);
// The first name of the series at which nothing exists now.
QString firstFreeName(const QString& sampleFile);

// Gives `file` (a finished file in the sample's folder) the name `preferred` or, when that is
// taken, the first free name of the series. The name used, or nothing with the failure in
// `error`; the file then stays where it was.
std::optional<QString> placeUnderFreeName(const QString& file, const QString& sampleFile,
                                          const std::optional<QString>& preferred, QString* error);

} // namespace NewSampleNames
