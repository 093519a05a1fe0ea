/*
 * The base loader reads nothing and always reports that no settings were loaded.
 */
#include "BaseAppSettings.h"

bool BaseAppSettings::load (bool)
{
    return false;
}
