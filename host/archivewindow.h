#pragma once
// A window of the host that shows a report archive: the pages a report printed to an archive,
// paged through, printed or saved as PDF without the database or the plug-in.

#include <QMainWindow>

#include <functional>
#include <memory>

class QLabel;
class QSpinBox;

namespace vorne::report {
class ReportDocument;
class ReportViewer;
} // namespace vorne::report

class ArchiveWindow : public QMainWindow {
    Q_OBJECT
public:
    ArchiveWindow(std::shared_ptr<vorne::report::ReportDocument> document, QWidget *parent = nullptr);
    ~ArchiveWindow() override;

    // Reads the archive and makes its window (deleted when closed; a parent makes it a window
    // of its own that goes with the parent). Throws vorne::Exception when the file cannot be read.
    static ArchiveWindow *open(const QString &fileName, QWidget *parent = nullptr);

    vorne::report::ReportViewer *viewer() const { return m_viewer; }
    QString statusText() const;

    // Replaces the host's file dialogs (tests, unattended runs): gets the dialog's caption and
    // filter and whether it saves, returns the chosen file or an empty text for "cancel".
    // An empty function restores the dialogs.
    using FileDialogHook = std::function<QString(const QString &caption, const QString &filter, bool save)>;
    static void setFileDialogHook(FileDialogHook hook);
    // The file dialog, or its hook; `folder` is where the dialog starts.
    static QString chooseFile(QWidget *parent, const QString &caption, const QString &folder,
                              const QString &filter, bool save);

private:
    void print();
    void savePdf();
    void showPage(int page);

    std::shared_ptr<vorne::report::ReportDocument> m_document;
    vorne::report::ReportViewer *m_viewer = nullptr;
    QSpinBox *m_page = nullptr;
    QLabel *m_status = nullptr;
};
