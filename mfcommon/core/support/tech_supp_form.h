#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class TImage;
class TOstrelLogo;

// "Technical Support": whom to call about this software. An installation sold by a partner
// shows the partner's picture (OEM/TechSupport of the system configuration) in place of the
// maker's contact block.
class TfmTechSuppOstrel : public QDialog
{
    Q_OBJECT

public:
    explicit TfmTechSuppOstrel(QWidget *parent = nullptr);
    ~TfmTechSuppOstrel() override;

    QGroupBox *gbTechSupp;
    TOstrelLogo *imLogo;
    QLabel *lbName;
    QLabel *lbAddress;
    QLabel *lbPhone;
    QLabel *lbMail;
    QLabel *lbWWW;
    TImage *imOEMSupp;
    QLabel *lbManufactured;
    QPushButton *btnClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    void lbMailMouseEnter(QLabel *Sender);
    void lbMailMouseLeave(QLabel *Sender);
    void lbWWWClick(QLabel *Sender);
};
