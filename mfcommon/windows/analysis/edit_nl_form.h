#pragma once

#include "mfcommon/windows/acquisition/text_edit_form.h"

#include <QByteArray>

class QIODevice;

namespace mfwindows {

// The DFT result text of a scan record: shown, edited, saved as a file or dropped into a
// chosen folder under the first free name DFT<n>.TXT.
class TfmEditNL : public TTextEditForm
{
    Q_OBJECT

public:
    explicit TfmEditNL(QWidget *Parent = nullptr);

    // Writes the memo in one piece through a save file; false after showing why it failed.
    bool SaveWholeText(const QString &FileName);

private slots:
    void mOpenFileClick();
    void mSaveAsFileClick();
    void mSaveToStimulatorClick();
};

// The first of DFT1.TXT .. DFT9999.TXT that no entry of Folder bears in any case; empty when all
// are taken.
QString FirstFreeDftName(const QString &Folder);

// The message of a write in one piece to FileName that did not complete, or empty when it did.
QString WriteFailureText(const QString &FileName, QIODevice &Device, const QByteArray &Bytes);

} // namespace mfwindows
