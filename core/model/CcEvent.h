#pragma once

/** One controller value of a pattern row, sent when the row starts. */
struct CcEvent
{
    int cc = 0;
    int value = 0;
};
