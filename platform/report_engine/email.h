#pragma once
// Sending a report by e-mail through the desktop's own mail client: the pages go into a PDF
// file in a private temporary folder, which the mail client gets as an attachment from
// xdg-email (the freedesktop.org way to start "compose a message" in whatever client the
// user chose). Nothing is sent by this program: the user sees the message and sends it.

#include <QString>

#include "platform/report_engine/document.h"

namespace vorne::report {

// Writes `document` to "<subject>.pdf" in a new folder only the user can read, and asks the
// mail client to compose a message with that attachment and `subject`. The folder is removed
// when the program ends (the client may read the file after this returns). Throws
// vorne::Exception with a message for the user when the PDF cannot be written or no mail
// client can be started.
VORNE_REPORT_EXPORT void emailDocument(const ReportDocument &document, const QString &subject);

} // namespace vorne::report
