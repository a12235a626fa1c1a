#pragma once
// The host's main window: what the ERP's menu offers of the plug-in.

#include <QMainWindow>

#include <functional>
#include <memory>

class PluginModule;
class QTranslator;

// The texts of Qt's own windows (the print dialog, choosing a file) in the language the
// plug-in is given (1 Portuguese, 2 Spanish, 3 English), so the whole screen speaks one
// language; null for English, Qt's own, or when the system lacks Qt's translations.
std::unique_ptr<QTranslator> qtTranslator(int language);

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // session: a line describing the logged-on user and company, shown in the status bar.
    HostWindow(PluginModule &plugin, const QString &session, QWidget *parent = nullptr);

    // Arms a failure of the database for the plug-in's next report routine call ("CTB_ONLINE"
    // or "BANCO"), on the host's session. Without it the menu "Simulações" is not offered.
    void setFailureArming(std::function<void(const QString &kind)> arm);
    // Turns a failure's raw text into the words shown to the user (the raw text stays in the
    // box's details). Without it the raw text is shown.
    void setErrorWording(std::function<QString(const QString &raw)> wording) { m_wording = std::move(wording); }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void openReport(bool modal);
    void openArchive();
    void simulateFailure(const QString &kind);
    void showFailure(const std::exception &e);

    PluginModule &m_plugin;
    std::function<void(const QString &)> m_arm;
    std::function<QString(const QString &)> m_wording;
    QMenu *m_simulacoes = nullptr;
};
