#pragma once

// The period the views show: every row with FromDate <= date < ToDate (day numbers).
struct TWorkingPeriod
{
    double FromDate = 0;
    double ToDate = 0;
};
