#ifndef PROXYDIALOG_H
#define PROXYDIALOG_H

#include <QDialog>

#include "ui_ProxyDialog.h"

class QSettings;

// The proxy of the update check: address, port, type (HTTP or SOCKS5) and an
// optional login, edited in the settings store handed in (the framework
// preferences, "kvlrFramework" scope). The password goes to the desktop
// keyring, never into the settings file; without a keyring the dialog says
// that it is kept only until the program ends.
class ProxyDialog : public QDialog, public Ui_ProxyDialog
{
    Q_OBJECT

public:
    // settings: not owned; must outlive the dialog.
    ProxyDialog(QWidget* parent, QSettings* settings);
    ~ProxyDialog() override;

public slots:
    // Stores the entry; an empty address or port switches the proxy off.
    void pOK();
    // Switches the proxy off; nothing else changes.
    void pCancel();
    void pNeedLogin();

private:
    // The note that the password is kept only until the program ends, on its
    // own row: the dialog grows by that row while it shows.
    void showKeyringNote(bool shown);

    QSettings* settings;
    bool noteShown = false;
};

#endif // PROXYDIALOG_H
