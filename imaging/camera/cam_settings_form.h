#pragma once

#include <QDialog>

class TCaptureBackend;

// "Camera Settings": the user controls of the open capture device, each change applied at once.
class TfmCamSettings : public QDialog
{
    Q_OBJECT

public:
    TfmCamSettings(TCaptureBackend &Backend, QWidget *Parent = nullptr);
    ~TfmCamSettings() override;

    int Run();

private:
    void Apply(unsigned Id, int Value);

    TCaptureBackend &m_backend;
};
