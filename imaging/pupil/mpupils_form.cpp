/*
 * Builds a small always-on-top dialog with a picture above and the result text and two buttons
 * below. ShowPupilDialog hands it the camera frame and the measurement, clears the last result,
 * calls Measure once and then shows the dialog modally; Retry calls Measure again and OK closes
 * the dialog.
 */
#include "imaging/pupil/mpupils_form.h"

#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmMPupils::TfmMPupils(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmMPupils"));
    setWindowTitle(QStringLiteral("Measure pupil sizes"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The picture takes 240 of the 281 rows, and with no margins or spacing 41 stay for the text
    // and buttons.
    setFixedSize(320, 281);
    imRes = new QLabel(this);
    imRes->setObjectName(QStringLiteral("imRes"));
    imRes->setFixedSize(320, 240);
    imRes->setScaledContents(true);
    lbPSize = new QLabel(this);
    lbPSize->setObjectName(QStringLiteral("lbPSize"));
    QFont font = lbPSize->font();
    font.setBold(true);
    font.setPixelSize(15);
    lbPSize->setFont(font);
    lbPSize->setStyleSheet(QStringLiteral("color: red"));
    btnRetry = new QPushButton(QStringLiteral("Retry"), this);
    btnRetry->setObjectName(QStringLiteral("btnRetry"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbPSize, 1);
    bottom->addWidget(btnRetry);
    bottom->addWidget(btnOK);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(imRes);
    layout->addLayout(bottom);
    connect(btnRetry, &QPushButton::clicked, this, &TfmMPupils::btnRetryClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    InitForm(this);
}

TfmMPupils::~TfmMPupils()
{
    UnregisterForm(this);
}

void TfmMPupils::Measure() {}

void TfmMPupils::btnRetryClick()
{
    Measure();
}

void ShowPupilDialog(TfmMPupils &Dialog, TfrmCamera *CameraFrame, TMeasurePupils *Measurement)
{
    Dialog.CameraFrame = CameraFrame;
    Dialog.Measurement = Measurement;
    // The dialog belongs to the caller and may be shown again, so text of an earlier run is
    // removed.
    Dialog.lbPSize->clear();
    Dialog.Measure();
    RunModal(Dialog);
}
