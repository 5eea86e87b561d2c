#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TExtInifile;

namespace mfwindows {

// "ZQ LED-Stimulator Setup": named profiles of the LED stimulator (distortion factor, fixation
// and ring brightness), one section each of the profile file the caller owns.
class TfmLEDDist : public QDialog
{
    Q_OBJECT

public:
    explicit TfmLEDDist(QWidget *Parent = nullptr);
    ~TfmLEDDist() override;

    void SetProfileFile(TExtInifile *File) { FProfiles = File; }
    int Execute();
    // An edit changed while the dialog was shown.
    bool Changed() const { return FChanged; }

    void LoadProfile(const QString &Name);
    void SaveProfile(const QString &Name);
    void RefreshProfiles(bool SelectFirst);

    QLabel *lbProfiles;
    QComboBox *cbProfiles;
    QLabel *lbDist;
    QLineEdit *edDist;
    QCheckBox *cb103;
    QLabel *lbBFx;
    QLineEdit *edBFx;
    QGroupBox *gbRings;
    QLineEdit *edBR0;
    QLineEdit *edBR1;
    QLineEdit *edBR2;
    QLineEdit *edBR3;
    QLineEdit *edBR4;
    QWidget *paRes103;
    QLineEdit *edBR5;
    QLineEdit *edBR6;
    QPushButton *btnSave;
    QPushButton *btnDelete;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *Event) override;

private slots:
    void btnSaveClick();
    void btnDeleteClick();
    void cbProfilesChange(int Index);
    void cb103Click(bool Checked);
    void edDistChange();

private:
    void FormCreate();
    void FormShow();
    void BuildLayout();
    // The section of a typed name; empty (with a message) for a name that is no profile's.
    QString SectionOf(const QString &Typed) const;
    // Runs a change of the file; a refused write is shown and false.
    bool WriteProfiles(const std::function<void()> &Change);

    TExtInifile *FProfiles = nullptr;
    bool FChanged = false;
};

} // namespace mfwindows
