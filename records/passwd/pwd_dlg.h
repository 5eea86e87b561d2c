#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

// Protection states of TPwdDlg.
constexpr uint8_t pwMaster = 0;  // the master password was entered (or is what is stored)
constexpr uint8_t pwNone = 1;    // no password set: nothing stored, or the initial password
constexpr uint8_t pwCleared = 2; // protection switched off: the clearing password is stored
constexpr uint8_t pwUser = 3;    // a user password is stored (and was entered correctly)
constexpr uint8_t pwEntry = 4;   // an entry in the dialog is under way or failed

// Where the database module keeps the password: the user's registry store, key and value.
extern const char *const kPasswordRegKey; // "Software\Ostrel\DUREdeduro\Redivedi"
extern const char *const kPasswordRegVal; // "Design"

// Guards the use of the patient database with a password kept per user in the user's
// registry store (a file only that user can read). It gates the programs, not the table files.
//
// The three passwords are settings: the master password (accepted in place of the user's and
// never stored; without one there is none), the initial password (stored: no password set yet)
// and the clearing password (stored: protection off).
class TPwdDlg : public QObject
{
public:
    explicit TPwdDlg(QObject *AOwner = nullptr);

    QString RegKey;
    QString RegVal;

    const QString &MasterPassword() const { return m_master; }
    // An empty text: no master password.
    void SetMasterPassword(const QString &Value);
    const QString &InitPassword() const { return m_init; }
    void SetInitPassword(const QString &Value);
    const QString &ClearPassword() const { return m_clear; }
    void SetClearPassword(const QString &Value);
    // The scrambled forms, kept up to date by the setters.
    const QString &EncryptedMaster() const { return m_encryptedMaster; }
    const QString &EncryptedInit() const { return m_encryptedInit; }
    const QString &EncryptedClear() const { return m_encryptedClear; }

    bool HasMasterPassword() const { return !m_master.isEmpty(); }
    bool IsMasterPassword(const QString &Text) const { return HasMasterPassword() && Text == m_master; }

    // The state after the last check or dialog.
    uint8_t State = pwNone;

    // Reads the stored password and sets State; true.
    bool LoadState();
    // The unscrambled stored value; false (and Text empty) when nothing is stored.
    bool ReadStoredPassword(QString &Text) const;
    // Stores the text scrambled (the key is created when missing); true on success.
    [[nodiscard]] bool WriteStoredPassword(const QString &Text);
    // The dialog: Mode 1 asks for a new password with confirmation, Mode 0 checks the
    // password. True when it ends with OK.
    bool Execute(int Mode);

private:
    QString m_master;
    QString m_init;
    QString m_clear;
    QString m_encryptedMaster;
    QString m_encryptedInit;
    QString m_encryptedClear;
};

// The machine registry store's settings of the three passwords, under kPasswordRegKey:
// "Master" (none when missing), "Init" and "Clear" (defaults of this system when missing).
void LoadPasswordSettings(TPwdDlg &Dialog);
