#pragma once

#include <cstdint>

// The run state of the main window; it gates every change of a step's settings.
constexpr uint8_t rsAcquiring = 1;
constexpr uint8_t rsIdle = 2;
constexpr uint8_t rsStimReady = 3;
constexpr uint8_t rsWaitAlive = 4;
constexpr uint8_t rsStopping = 5;

// The global trigger source left by the stimulus programming of a step: 0 Off, 1 TIMER,
// 2 SBC, 3 BNC1, 4 BNC2, 5 BNC3.
uint8_t &GTriggerSource();
