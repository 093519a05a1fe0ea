#include "core/plugin/BaseAppSettings.h"

bool BaseAppSettings::load (bool)
{
    return false;
}
