#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Manage list of available databases": adds and removes entries of "databaselist.xml".
class TfmDBList : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDBList(QWidget *Parent = nullptr);
    ~TfmDBList() override;

    QPlainTextEdit *mmDBList;
    QComboBox *cbDBList;
    QPushButton *btnRemove;
    QLineEdit *edNick;
    QLineEdit *edPath;
    QPushButton *btnSelDir;
    QPushButton *btnAdd;

    // The paths belonging to the combo's items.
    const QStringList &Paths() const { return m_paths; }

public slots:
    void btnSelDirClick();
    void btnAddClick();
    void btnRemoveClick();

private:
    void FormCreate();
    void Reload();

    QStringList m_paths;
    QString m_current;
};
