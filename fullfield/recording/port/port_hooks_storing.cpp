#include "fullfield/recording/port/port_form.h"

// Storing and loading examinations, until they are built here.

bool TfmPort::StoreExamination()
{
    return false;
}

void TfmPort::LoadExamination() {}
