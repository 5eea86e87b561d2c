#pragma once

// The marker search windows a, b and c of a scan record in seconds; Delta is kept for the
// analysis window, not used by the search.
struct TScanSearchRanges
{
    float StartA = 0;
    float EndA = 0;
    float StartB = 0;
    float EndB = 0;
    float StartC = 0;
    float EndC = 0;
    float Delta = 0;
    friend bool operator==(const TScanSearchRanges &, const TScanSearchRanges &) = default;
};
