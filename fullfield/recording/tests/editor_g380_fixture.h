#pragma once

#include "devices/ganzfeld/g380_ctrl.h"
#include "fullfield/recording/editor/g380_page_form.h"
#include "fullfield/recording/tests/editor_fixture.h"

#include <QComboBox>
#include <QFile>

#include <memory>

// The editor on the fixture program with an offline Ganzfeld control whose capabilities and
// identification come from the system configuration, and an LED configuration file in the
// base folder. Step 3 is the Ganzfeld step.
class G380PageFixture : public EditorFixture
{
protected:
    void TearDown() override
    {
        EditorFixture::TearDown();
        m_ctrl.reset();
    }

    // Caps as stored ("$ffffff"); Led the text of the LED configuration file.
    TG380Ctrl &UseDevice(const QByteArray &Caps, const QByteArray &Version = "GFG382,C090101",
                         const QByteArray &Led = QByteArray())
    {
        UseSysIni("[G380]\nVer=" + Version + "\nZQK=" + Caps + "\n");
        QFile led(BaseFile(QStringLiteral("g380.ini")));
        EXPECT_TRUE(led.open(QIODevice::WriteOnly));
        led.write(Led);
        led.close();
        m_ctrl = std::make_unique<TG380Ctrl>();
        Record().GanzfeldCtrl = m_ctrl.get();
        return *m_ctrl;
    }
    TTestSet &G380Step() { return *Record().GetStep(3); }
    // The editor open on step 3.
    TG380Page &OpenOnG380()
    {
        Open();
        ClickStep(3);
        return *Form().paG380;
    }
    QStringList ModeNames()
    {
        QStringList names;
        for (int i = 0; i < Form().paG380->cbG380Mode->count(); ++i)
            names << Form().paG380->cbG380Mode->itemText(i);
        return names;
    }

private:
    std::unique_ptr<TG380Ctrl> m_ctrl;
};
