// SPDX-License-Identifier: BSD-3-Clause
// The one decision before a run, which the window's Start and imfconvert share.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/runsettings.h"
#include "iaga2002station.h"
#include "settings/headercheck.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace {

// Every check passes: a station whose IAGA-2002 values are all set, writing both formats.
TRunSettings Runnable()
{
    TRunSettings settings;
    settings.FilterCoefs = {0.25, 0.5, 0.25};
    settings.IDC = "TST";
    settings.COMP = "XYZF";
    settings.GIN = "GIN";
    // COLA and LONG fill four characters and DECBAS six; the "45" used below is refused as too
    // short.
    settings.COLA = "0326";
    settings.LONG = "2850";
    settings.DECBAS = "000000";
    settings.Format = TOutputFormat::Both;
    settings.Iaga2002 = TestIaga2002Station();
    return settings;
}

enum class TRefusal { None, NoFilter, NoInput, HeaderText, Iaga2002 };

// A catch clause also matches derived exception types, so the order of the handlers matters.
// EBasicException comes last and catches whatever the narrower handlers left, which is counted
// here as the IAGA-2002 refusal.
TRefusal RefusalOf(const TRunSettings& settings, bool hasInput)
{
    try {
        CheckBeforeRun(settings, hasInput);
        return TRefusal::None;
    } catch (const ENoFilterCoefficients&) {
        return TRefusal::NoFilter;
    } catch (const ENoInput&) {
        return TRefusal::NoInput;
    } catch (const EHeaderTextError&) {
        return TRefusal::HeaderText;
    } catch (const EBasicException&) {
        return TRefusal::Iaga2002;
    }
}

} // namespace

TEST(CheckBeforeRun, RefusesTheFirstFaultInOneOrder)
{
    // Each lambda breaks one setting. A case applies several of them to see which refusal comes
    // first.
    const auto noFilter = [](TRunSettings& s) { s.FilterCoefs.clear(); };
    const auto shortCola = [](TRunSettings& s) { s.COLA = "45"; };
    const auto noStation = [](TRunSettings& s) { s.Iaga2002.StationName.reset(); };
    const auto imfOnly = [](TRunSettings& s) { s.Format = TOutputFormat::Imf; };
    struct Case {
        const char* name;
        std::vector<std::function<void(TRunSettings&)>> faults;
        bool hasInput;
        TRefusal refusal;
    };
    // In the "IMFV1.22 alone" case the unset IAGA-2002 value passes, so those values are checked
    // only when IAGA-2002 is among the output formats.
    const Case cases[] = {
        {"runnable", {}, true, TRefusal::None},
        {"no filter", {noFilter}, true, TRefusal::NoFilter},
        {"no input", {}, false, TRefusal::NoInput},
        {"short header text", {shortCola}, true, TRefusal::HeaderText},
        {"IAGA-2002 value unset", {noStation}, true, TRefusal::Iaga2002},
        {"IAGA-2002 value unset, IMFV1.22 alone", {noStation, imfOnly}, true, TRefusal::None},
        // Where several fail, the first in the order: filter, input, header texts, IAGA-2002 values.
        {"no filter, no input", {noFilter}, false, TRefusal::NoFilter},
        {"no filter, short header text", {noFilter, shortCola}, true, TRefusal::NoFilter},
        {"no input, short header text", {shortCola}, false, TRefusal::NoInput},
        {"short header text, IAGA-2002 value unset", {shortCola, noStation}, true, TRefusal::HeaderText},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh runnable settings, so faults from one case never reach the
        // next.
        TRunSettings settings = Runnable();
        for (const auto& fault : c.faults)
            fault(settings);
        EXPECT_EQ(RefusalOf(settings, c.hasInput), c.refusal) << c.name;
    }
}

TEST(CheckBeforeRun, NamesTheFault)
{
    TRunSettings settings = Runnable();
    settings.FilterCoefs.clear();
    // Checks both the exception type and its exact message.
    EXPECT_THROW_MESSAGE(CheckBeforeRun(settings, true), ENoFilterCoefficients,
                         "Intermagnet digital filter not defined!");
    settings = Runnable();
    settings.COLA = "45";
    EXPECT_THROW_MESSAGE(CheckBeforeRun(settings, true), EHeaderTextError,
                         "Colatitude \"45\" is shorter than its field of 4 characters");
}

TEST(OutputPeriod, AMinuteForRateZeroElseFiveSeconds)
{
    const struct {
        int mode, period;
    } cases[] = {{0, 60}, {1, 5}, {2, 5}, {-1, 5}};
    for (const auto& c : cases) {
        SamplingMode = c.mode;
        EXPECT_EQ(OutputPeriod(), c.period) << c.mode;
        // RunSettingsFromGlobals takes its Period from the same global, so both must agree.
        EXPECT_EQ(RunSettingsFromGlobals("").Period, c.period) << c.mode;
    }
    // Puts SamplingMode back, so the mode left by the loop does not reach later tests.
    ResetSettings();
}
