#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TSimRandom;

// Responses of an eye and a visual cortex for the simulated A/D: what a channel records after
// each stimulus of a step, so that a demonstration without hardware shows curves a clinician
// recognises, with markers at their usual latencies. The recording side tells the simulation
// the kind of stimulus of the step it programs; without one the simulation keeps its test waves.

enum class TSimResponseKind : uint8_t {
    None,       // the test waves of the simulation dialog
    FlashErg,   // full-field flash: a-wave, b-wave and oscillatory potentials
    Flicker,    // a flash train faster than the retina recovers (30 Hz flicker)
    PatternErg, // pattern reversal at the eye: N35, P50, N95
    PatternVep, // pattern reversal at the occiput: N75, P100, N135
    OnsetVep,   // pattern onset at the occiput: C1, C2, C3
    FlashVep,   // flash at the occiput: N2, P2, N3
};

// What the simulated eye is shown.
struct TSimStimulus
{
    TSimResponseKind Kind = TSimResponseKind::None;
    double FlashStrength = 3;  // cd.s/m2 of a flash
    bool LightAdapted = false; // flash on a rod-saturating background
    double CheckMinutes = 60;  // check size of a pattern in minutes of arc
};

// One wave of a response: a gamma-shaped pulse that peaks with Amplitude at PeakMs after the
// stimulus. Order sets its width: the higher, the narrower around the peak.
struct TSimComponent
{
    double PeakMs;
    double AmplitudeUV;
    double Order;
};

// The parameters of every kind in one place.
struct TSimResponseTable
{
    // Flash ERG, dark- and light-adapted: a-wave as a saturating exponential of the flash
    // strength, b-wave as a Naka-Rushton function, peak times shortening with strength.
    double DarkAMaxUV = -350, DarkAK = 0.33, DarkATroughMs = 19, DarkATroughPerDecade = -3;
    double DarkBMaxUV = 480, DarkBSigma = 0.008, DarkBPeakMs = 90, DarkBPeakPerDecade = -16;
    double LightAMaxUV = -40, LightAK = 0.5, LightATroughMs = 14.5, LightATroughPerDecade = -1;
    double LightBMaxUV = 120, LightBSigma = 0.5, LightBPeakMs = 31, LightBPeakPerDecade = -1;
    double AOrder = 3, BOrder = 6;
    // The b-wave rises from this fraction of the a-wave's trough time on.
    double BOnsetFraction = 0.8;
    // Oscillatory potentials on the rising b-wave of flashes of 1 cd.s/m2 and more.
    double OpMinStrength = 1, OpFraction = 0.08, OpHz = 130, OpCentreMs = 26, OpWidthMs = 7;
    // One flash of a flicker train; the train's waves overlap into a periodic response.
    TSimComponent FlickerA{13, -25, 3}, FlickerB{27, 90, 6};
    TSimComponent PergN35{35, -2, 30}, PergP50{50, 4, 25}, PergN95{95, -5, 12};
    TSimComponent VepN75{75, -5, 40}, VepP100{100, 10, 35}, VepN135{135, -6, 25};
    // Small checks give a later and larger P100.
    double SmallCheckMinutes = 30, SmallCheckDelayMs = 8, SmallCheckGain = 1.2;
    // Below checks of FullCheckMinutes a normal eye resolves the pattern less and less: the
    // pattern VEP falls linearly in log check size and is gone at checks of AcuityCheckMinutes,
    // so that a series of check sizes gives the acuity estimate its falling line.
    double FullCheckMinutes = 15, AcuityCheckMinutes = 5;
    TSimComponent OnsetC1{75, 6, 35}, OnsetC2{125, -10, 30}, OnsetC3{170, 6, 25};
    TSimComponent FlashN2{90, -8, 30}, FlashP2{120, 12, 28}, FlashN3{160, -6, 22};
    // Background activity (random walk low-passed to a few ms), rms in microvolts: larger on
    // a corneal electrode after a flash than for the small pattern responses.
    double ErgNoiseUV = 8, PatternNoiseUV = 3, NoiseCornerHz = 150;
    // A blink: a slow deflection through the sweep, in about one sweep of 40.
    double BlinkPerSweep = 0.025, BlinkUV = 400, BlinkMs = 180;
};

const TSimResponseTable &SimResponseTable();

// The pass band of an amplifier channel: a second-order (Butterworth) high-pass and low-pass,
// corners in Hz, 0 for a filter that is off. What the electrodes pick up reaches the A/D only
// through it, so an oscillatory-potential step of 75-300 Hz records the OPs without the b-wave.
struct TSimBand
{
    double HighPassHz = 0;
    double LowPassHz = 0;
};

// Filters Count samples taken every SampleDist seconds through Band, from rest. A corner that is
// not above 0, not finite or (low-pass) not below half the sampling rate filters nothing.
void SimPassBand(double *Samples, size_t Count, double SampleDist, const TSimBand &Band);

// The noise-free response of one channel to stimuli at 0, +-1/Rate, +-2/Rate, ... seconds
// from the trigger, sampled every SampleDist seconds from PretriggerSamples before it, in volts,
// as it leaves an amplifier of the given band (the filters settled on the stimuli before).
std::vector<double> SimResponse(const TSimStimulus &Stimulus, double Rate, uint32_t SampleCount, double SampleDist,
                                uint32_t PretriggerSamples, const TSimBand &Band = {});

// The response with the background activity and, now and then, a blink, in volts, all of it
// through the amplifier's band.
void SimRecordedSweep(const TSimStimulus &Stimulus, double Rate, uint32_t SampleCount, double SampleDist,
                      uint32_t PretriggerSamples, TSimRandom &Random, float *Volts, const TSimBand &Band = {});
