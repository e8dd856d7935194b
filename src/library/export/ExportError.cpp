/*
 * Builds the errors an export can end with, wording the text at creation so that it travels with
 * the value.
 */
#include "library/export/ExportError.h"

ExportError ExportError::tooManyFiles(int existing, int adding, int max)
{
    ExportError error(Kind::tooManyFiles,
                      QStringLiteral("Too many files: %1 existing + %2 new exceeds limit of %3")
                          .arg(existing)
                          .arg(adding)
                          .arg(max));
    // The counts stay 0 for the other kinds.
    error.existing_ = existing;
    error.adding_ = adding;
    error.max_ = max;
    return error;
}

ExportError ExportError::fileOperation(const QString& what, const QString& path, const QString& detail)
{
    return {Kind::fileOperation, QStringLiteral("%1 \u201c%2\u201d: %3").arg(what, path, detail)};
}

ExportError ExportError::outOfSpace(const QString& folder)
{
    return {Kind::outOfSpace,
            QStringLiteral("Not enough space left in \u201c%1\u201d; this file and the ones after it were not written")
                .arg(folder)};
}

QString describe(const SampleExportError& error)
{
    // The lambda must return the same type for each alternative of the variant, hence the explicit
    // QString.
    return std::visit([](const auto& e) { return QString(e.description()); }, error);
}
