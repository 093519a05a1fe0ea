/*
 * The loop depends on enum order, so only flags between controlsChanged and laneLabelsChanged get
 * raised.
 */
#include "UiSync.h"

UiSync::UiSync (AppSettings& owner) noexcept : appSettings (&owner)
{
}

void UiSync::raiseAllChangeFlags() noexcept
{
    for (int flag = controlsChanged; flag <= laneLabelsChanged; ++flag)
        if (flag != ccColumnChanged)
            raise ((Flag) flag);
}
