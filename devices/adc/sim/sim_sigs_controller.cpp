/*
 * Gives the dialog's controller interface its out-of-line virtual destructor.
 */
#include "devices/adc/sim/sim_sigs_controller.h"

TSimSigsController::~TSimSigsController() = default;
