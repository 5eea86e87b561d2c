#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace mfwindows {

// Asks which default values to restore: the active page's (6), all pages' (8) or none (2).
class TfmLoadDef : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kPage = 6;
    static constexpr int kAll = 8;
    static constexpr int kCancel = 2;

    explicit TfmLoadDef(QWidget *Parent = nullptr);
    ~TfmLoadDef() override;

    // "Only "<caption>" Page?" on the page button.
    void SetPageCaption(const QString &Caption);

    QLabel *lbQuestion;
    QPushButton *btnPage;
    QPushButton *btnAll;
    QPushButton *btnCancel;

    // Closing the window any other way cancels.
    void reject() override;
};

} // namespace mfwindows
