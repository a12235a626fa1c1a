#pragma once
// The host's main window: what the ERP's menu offers of the plug-in.

#include <QMainWindow>

class PluginModule;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // session: a line describing the logged-on user and company, shown in the status bar.
    HostWindow(PluginModule &plugin, const QString &session, QWidget *parent = nullptr);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void openReport(bool modal);

    PluginModule &m_plugin;
};
