#pragma once

// The abort flag of the batch transfers: the database dialogs clear it when they are
// activated and set it on Cancel; the patient and database transfers test it before each
// examination or patient. The GUI thread alone touches it.
void SetBatchAbortFlag(bool Value);
bool BatchAbortFlag();
