// SPDX-License-Identifier: BSD-3-Clause
#include "engine/conversionrun.h"

#include <stdexcept>
#include <string>

#include "util/datetime.h"

TConversionRun::TConversionRun(std::vector<double> coefs, int period)
    : FWindow(std::move(coefs))
    , FPeriod(period)
    , FDecided([this](const TGridValue& value) { Decided(value); })
{
    // Each grid time must fall at the same seconds in every hour: a period of 60 passes, while 7
    // fails because 3600 % 7 = 2.
    if (period <= 0 || 3600 % period != 0)
        throw std::invalid_argument("An output period of " + std::to_string(period) +
                                    " seconds does not divide an hour");
}

void TConversionRun::SetDayRange(std::int64_t firstDay, std::int64_t lastDay)
{
    FFirstDay = firstDay;
    FLastDay = lastDay;
}

void TConversionRun::AddOutput(IGridValueSink& output)
{
    FOutputs.push_back(&output);
}

void TConversionRun::Take(const TSample& sample)
{
    FWindow.Take(sample, FPeriod, FDecided);
}

void TConversionRun::Finish()
{
    FWindow.DecideAll(FPeriod, FDecided);
    // DecideAll has already sent the last grid times to every output, so each one finishes with
    // all its values.
    for (auto output = FOutputs.rbegin(); output != FOutputs.rend(); ++output)
        (*output)->Finish();
}

void TConversionRun::Decided(const TGridValue& value)
{
    const std::int64_t day = DayOfSeconds(value.Second);
    // Every output hears of every grid time, so a writer outside the range can still close the day
    // file whose day has passed.
    const bool inRange = day >= FFirstDay && day <= FLastDay;
    for (IGridValueSink* output : FOutputs) {
        if (inRange)
            output->TakeGridValue(value);
        else
            output->GridTimePassed(value.Second);
    }
}
