/*
 * Checks that the section names of DSP_FILT.INI in the base folder are listed in file order.
 */
#include "mfcommon/display/filters/dsp_filter_names.h"

#include "common/config/general_data.h"
#include "platform/testkit/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DspFilterNames, SectionsOfTheBaseFoldersFileInFileOrder)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // The base path is shared by the whole program, so it is put back at the end.
    const QString saved = GeneralData().BasePath;
    GeneralData().BasePath = base.path() + QLatin1Char('/');

    // Old entries must go even while the file does not exist.
    QStringList names{QStringLiteral("left over")};
    ReadDspFilterNames(names);
    EXPECT_TRUE(names.isEmpty());

    WriteBytes(base.path() + QStringLiteral("/DSP_FILT.INI"),
               "[Zeta]\r\nType=2\r\n[Alpha beta]\r\nType=1\r\n[DSP]\r\n");
    ReadDspFilterNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zeta"), QStringLiteral("Alpha beta"), QStringLiteral("DSP")}));

    GeneralData().BasePath = saved;
}
