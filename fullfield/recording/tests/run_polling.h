#pragma once

#include "common/plot/graph2d.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/recording/port/port_form.h"
#include "fullfield/recording/tests/vantrel_fixture.h"

#include <QCoreApplication>
#include <QStringList>

// Polls the A/D simulation as its timer would, with the window's and the session's posted
// messages, for Polls rounds or until the run stops; the "Skipping" captions of the average plot
// seen on the way.
inline QStringList PollSimulation(TfmPort &Port, int Polls)
{
    constexpr int kSkipCaption = 4;
    QStringList captions;
    for (int n = 0; n < Polls && Port.RunState() == rsAcquiring; ++n) {
        Port.DevCtrl()->Simulation().PollTimer();
        QCoreApplication::sendPostedEvents(&Port);
        QCoreApplication::sendPostedEvents(&Port.Session());
        const QString caption = Child<TGraph2D>(Port, "spAvg1")->GetCaption(kSkipCaption);
        if (!caption.isEmpty() && !captions.contains(caption)) captions << caption;
    }
    return captions;
}
