#include "common/config/general_data.h"

TGeneralData &GeneralData()
{
    static TGeneralData data;
    return data;
}
