/*
 * Checks the technical support form against a small ini file whose TechSupport key may name a
 * picture. SetPicture rewrites that ini and a form is built only afterwards, so the form meets the
 * setting under test; ExpectPartner then shows it and checks which of the two blocks is visible.
 * The link tests send events to the two labels and put a lambda in place of the URL opener, while
 * a recording responder catches the message boxes.
 */
#include "mfcommon/core/support/tech_supp_form.h"

#include "common/dialogs/program_start.h"
#include "common/images/image_view.h"
#include "common/testkit/config_ini_scope.h"
#include "common/testkit/ini_values.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {
class TechSupport : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        SetPicture(QString());
    }

    // A null path writes an empty ini, without section or key, which differs from a key that names
    // a missing file. The old scope is ended before the next one opens on the same file name.
    void SetPicture(const QString &path)
    {
        m_sysIni.reset();
        m_sysIni.emplace(&TGeneralData::SysIni, Path(QStringLiteral("diroduro.ini")),
                         path.isNull() ? QByteArray() : ("[OEM]\nTechSupport=" + path + "\n").toUtf8());
    }

    // The partner picture replaces the maker's block, or the block stays.
    static void ExpectPartner(TfmTechSuppOstrel &form, bool partner)
    {
        // Children of a window that was not shown report isVisible() as false, so without show()
        // the checks could not tell the two blocks apart.
        form.show();
        EXPECT_EQ(form.imOEMSupp->isVisible(), partner);
        EXPECT_EQ(form.lbManufactured->isVisible(), partner);
        EXPECT_EQ(form.gbTechSupp->isVisible(), !partner);
        EXPECT_EQ(form.imOEMSupp->Picture().isNull(), !partner);
    }

    std::optional<TScopedConfigIni> m_sysIni;
};
} // namespace

TEST_F(TechSupport, WithoutAPartnerPictureTheMakersBlockShowsAndTheKeyIsAdded)
{
    TfmTechSuppOstrel form;
    ExpectPartner(form, false);
    EXPECT_EQ(IniValue(Path(QStringLiteral("diroduro.ini")), "OEM", "TechSupport"), QString());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Technical Support"));
}

TEST_F(TechSupport, AMissingFileOrANonPictureKeepsTheMakersBlock)
{
    const QString text = Path(QStringLiteral("partner.bmp"));
    WriteText(text, QStringLiteral("not a picture"));
    for (const QString &path : {Path(QStringLiteral("missing.bmp")), text, Path(QString())}) {
        SetPicture(path);
        TfmTechSuppOstrel form;
        SCOPED_TRACE(path.toStdString());
        ExpectPartner(form, false);
    }
}

TEST_F(TechSupport, APartnerPictureReplacesTheMakersBlock)
{
    const QString picture = Path(QStringLiteral("partner.bmp"));
    QImage image(40, 20, QImage::Format_RGB888);
    image.fill(Qt::darkGreen);
    // Without this stop a failed save would leave no file, and the form would rightly show the
    // other block.
    ASSERT_TRUE(image.save(picture, "BMP"));
    SetPicture(picture);
    TfmTechSuppOstrel form;
    ExpectPartner(form, true);
    EXPECT_EQ(form.imOEMSupp->Picture().size(), QSize(40, 20));
}

TEST_F(TechSupport, LinkLabelsLookLikeLinksUnderThePointer)
{
    TfmTechSuppOstrel form;
    form.show();
    for (QLabel *label : {form.lbMail, form.lbWWW}) {
        // The events are sent straight to the label, so the test does not depend on where the real
        // pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(label, &enter);
        EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(label->font().underline());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
        EXPECT_FALSE(label->font().underline());
    }
}

TEST_F(TechSupport, AClickOpensTheLinkAndAFailureNamesIt)
{
    TfmTechSuppOstrel form;
    form.show();
    QStringList opened;
    bool succeed = true;
    bool raise = false;
    // Captures by reference let the test change succeed and raise between clicks without a new
    // opener; raise wins over succeed.
    TScopedShellOpener opener([&](const QUrl &url) {
        opened << url.toString();
        if (raise) throw std::runtime_error("no desktop");
        return succeed;
    });
    {
        TRecordingResponder boxes;
        QTest::mouseClick(form.lbMail, Qt::LeftButton);
        QTest::mouseClick(form.lbWWW, Qt::LeftButton);
        EXPECT_TRUE(boxes.Texts().isEmpty());
        EXPECT_EQ(opened, (QStringList{"mailto:support@ostrel.example", "http://www.ostrel.example"}));
    }
    succeed = false;
    {
        TRecordingResponder boxes;
        QTest::mouseClick(form.lbWWW, Qt::LeftButton);
        ASSERT_EQ(boxes.Requests().size(), 1);
        // The message holds the address without the scheme that was passed to the opener.
        EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("Cannot start: www.ostrel.example"));
        EXPECT_EQ(boxes.Requests()[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(boxes.Requests()[0].Buttons, TMsgDlgButtons(mbOK));
    }
    // An exception from the opener must end in the same kind of message as a false result and not
    // leave the click handler.
    raise = true;
    {
        TRecordingResponder boxes;
        QTest::mouseClick(form.lbMail, Qt::LeftButton);
        EXPECT_EQ(boxes.Texts(), QStringList{"Cannot start: support@ostrel.example"});
    }
}
