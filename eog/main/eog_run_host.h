/*
 * Declares the adapter through which a run, written against the TEOGRunHost interface, reads its
 * record and samples and drives the target, lights, acquisition and displays. Being nested in
 * TfmEOG, it may use the form's private members. It keeps a reference to the form and no other
 * state, so the form must outlive it.
 */
#pragma once

#include "eog/core/eog_run.h"

// This declaration alone does not allow the nested class below: the language needs TfmEOG
// complete, so its definition has to be included first.
class TfmEOG;

// The main window as the run's host: forwards each request to its controls and devices.
class TfmEOG::TRunHost : public TEOGRunHost
{
public:
    explicit TRunHost(TfmEOG &Form) : m_form(Form) {}

    TEOGData &RunRecord() override;
    void SetFixationTarget(int State) override;
    void SetLightPhase(int Mode) override;
    bool AutoRedLight() const override;
    bool RedLightOn() const override;
    void SetRedLight(bool On) override;
    void SetSampleClock(bool On) override;
    void StartAcquisition() override;
    void StopAcquisition() override;
    void FetchTickSamples(int RightChannel, int LeftChannel, int First) override;
    const std::vector<float> &ChannelBuffer(int Channel) const override;
    void CheckAutoRange() override;
    void ShowPause(int Code, const QString &Caption, int Seconds) override;
    bool BeepOnTick() const override;
    void Beep() override;
    void ShowTargetSide(bool LeftLit) override;
    void ShowSOBlock(int Block) override;
    void ShowFOTick(int Tick) override;
    void ShowRestTime(double SecondsToGo) override;
    void ShowMstat(const QString &Text) override;
    void SetStatusText(const QString &Text) override;
    void EnableFinish(bool On) override;
    void EnableAbort(bool On) override;
    void EnablePatient(bool On) override;
    void SetRunCaption(const QString &Caption) override;
    void RunStopped() override;
    void TestFinished() override;

private:
    TfmEOG &m_form;
};
