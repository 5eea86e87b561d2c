#pragma once

// What the imaging tests share: the database module on temporary folders (open for the
// takeover, made only for the frames), the camera library played by the test, the snapshot
// folder below the test's folder, the camera log level and a test clock.

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/log/debug_log.h"
#include "imaging/firewire/fg_library.h"
#include "imaging/fundus/fundus_settings.h"
#include "imaging/takeover/img_take_form.h"
#include "imaging/tests/fake_fg_library.h"
#include "platform/testkit/files.h"
#include "records/db/current_patient_picture.h"
#include "records/testkit/open_db_fixture.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>

// Plays the operator in the takeover dialog: the first file, taken over.
inline int TakeFirstFile(QDialog &Dialog)
{
    auto &take = dynamic_cast<TfmImgTake &>(Dialog);
    take.lbImages->setCurrentRow(0);
    take.lbImagesClick();
    take.btnMoveToDB->click();
    return int(mrOk);
}

class ImagingFixture : public OpenDbFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        m_savedMask = GeneralData().LogMask;
        GeneralData().LogMask = 0x40000;
        ResetDebugLog();
        SetSnapshotBaseDir(m_dir.filePath("prog"));
        CurrentPatientPicture().clear();
        Xchg = m_dir.filePath("xchg");
        QDir().mkpath(Xchg);
    }
    void TearDown() override
    {
        CurrentPatientPicture().clear();
        SetSnapshotBaseDir(QString());
        ResetDebugLog();
        GeneralData().LogMask = m_savedMask;
        OpenDbFixture::TearDown();
    }

    // The database module made but not opened: enough for the frames.
    void MakeModule() { dm = std::make_unique<TDM1>(); }

    QStringList Logged(const QString &Start) const
    {
        QStringList found;
        for (const QString &line : DebugLog())
            if (const qsizetype at = line.indexOf(Start); at >= 0) found << line.mid(at);
        return found;
    }

    static void WritePicture(const QString &Path, int Grey, int Width = 64, int Height = 48)
    {
        QImage picture(Width, Height, QImage::Format_RGB32);
        picture.fill(QColor(Grey, Grey, Grey));
        ASSERT_TRUE(picture.save(Path)) << Path.toStdString();
    }

    std::shared_ptr<TFakeFGState> fg = std::make_shared<TFakeFGState>();
    TScopedFGLibraryOpener m_opener{[this] { return std::make_unique<TFakeFGLibrary>(fg); }};
    QString Xchg;

private:
    int m_savedMask = 0;
};
