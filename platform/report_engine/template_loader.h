#pragma once
// Report templates are JSON files compiled into the program as Qt resources. The format is
// documented in platform/report_engine/TEMPLATES.md. Positions and sizes are integers in
// thousandths of a millimetre; font sizes and line weights are in points.

#include <QByteArray>
#include <QString>

#include <memory>

#include "platform/report_engine/report.h"

namespace vorne::report {

// Loads a template from a file or resource path (":/reports/x.json"). Throws vorne::Exception
// naming the file and the fault when it cannot be read or is not a valid template.
VORNE_REPORT_EXPORT std::unique_ptr<Report> loadTemplate(const QString &path);
// The same from JSON text; origin names the source in error messages.
VORNE_REPORT_EXPORT std::unique_ptr<Report> loadTemplateJson(const QByteArray &json,
                                                             const QString &origin = {});

} // namespace vorne::report
