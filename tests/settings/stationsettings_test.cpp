// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/filter.h"
#include "settings/profilefile.h"
#include "settings/settingstesthelpers.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace {

using THeaders = std::array<std::string, 6>;

// Headers gathers the six header globals in one fixed order (IDC, COMP, GIN, COLA, LONG, DECBAS),
// so that a single comparison checks them all; DefaultHeaders and every expected THeaders below
// use the same order.
THeaders Headers()
{
    return {HeaderIDC, HeaderCOMP, HeaderGIN, HeaderCOLA, HeaderLONG, HeaderDECBAS};
}

// These are the texts a restore gives when a key is absent: each default is the key's own name, as
// the "no settings file" and "empty sections" cases show.
const THeaders DefaultHeaders = {"IDC", "COMP", "GIN", "COLA", "LONG", "DECBAS"};

// Every test starts and ends with ResetSettings, so globals that one test changes never reach the
// next; each test also gets its own temporary folder holding imfencoder.ini.
class StationSettings : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }

    // The bytes are written in binary and the file is truncated first, so CRLF endings and a lone
    // CR reach the file unchanged; the path comes back as text for the restore and save calls.
    std::string Write(const std::string& bytes) const
    {
        WriteFileBytes(FPath, bytes);
        return FPath.string();
    }

    TempDir FDir;
    // Members are initialised in declaration order, so FDir is built before this line calls its
    // Path(); swapping the two declarations would read a TempDir that does not exist yet.
    std::filesystem::path FPath = FDir.Path() / "imfencoder.ini";
};

} // namespace

// These are the globals before any restore: rate 0, empty header texts, no coefficients, and the
// Filter section not marked as restored.
TEST_F(StationSettings, ValuesBeforeTheRestore)
{
    SamplingMode = 5;
    HeaderIDC = "X";
    FilterCoefTexts = {"1"};
    FilterCoefs = {1.0};
    ResetSettings();
    EXPECT_EQ(SamplingMode, 0);
    EXPECT_EQ(Headers(), THeaders{});
    EXPECT_TRUE(FilterCoefTexts.empty());
    EXPECT_TRUE(FilterCoefs.empty());
    EXPECT_FALSE(FilterSectionRestored());
}

TEST_F(StationSettings, RestoreReadsKeysWithTheirDefaults)
{
    struct Case {
        const char* Name;
        std::optional<std::string> File; // none: no settings file
        int Mode;
        THeaders Headers;
        std::vector<std::string> Texts;
        std::vector<double> Numbers;
    };
    // Header fields have these lengths: IDC 3, COMP 4, GIN 3, COLA 4, LONG 4, DECBAS 6, so "ABCDE"
    // becomes "ABC" and "1234567" becomes "123456". Section and key names match whatever their
    // case, values are trimmed (" 7" reads as 7), and a rate that is no integer reads as 0.
    // Coefficients are read from C0 upward and stop at the first missing key, so C3 after a
    // missing C2 is not read. Each text is kept exactly as typed next to its number.
    const Case cases[] = {
        {"no settings file", std::nullopt, 0, DefaultHeaders, {}, {}},
        {"empty sections", "[Intermagnet]\r\n[Filter]\r\n", 0, DefaultHeaders, {}, {}},
        {"header texts cut to their lengths",
         "[Intermagnet]\r\nIDC=ABCDE\r\nCOMP=HDZFX\r\nGIN=EDIN\r\nCOLA=045.7\r\nLONG=3468x\r\nDECBAS=1234567\r\n", 0,
         {"ABC", "HDZF", "EDI", "045.", "3468", "123456"}, {}, {}},
        {"short and empty header texts stay", "[Intermagnet]\r\nIDC=E\r\nCOMP=\r\n", 0,
         {"E", "", "GIN", "COLA", "LONG", "DECBAS"}, {}, {}},
        {"rate x", "[Intermagnet]\r\nminuteor5seconds=x\r\n", 0, DefaultHeaders, {}, {}},
        {"rate 1", "[Intermagnet]\r\nminuteor5seconds=1\r\n", 1, DefaultHeaders, {}, {}},
        {"rate 7 kept as read", "[intermagnet]\r\nMINUTEOR5SECONDS= 7\r\n", 7, DefaultHeaders, {}, {}},
        {"C0, C1 and C3 without C2", "[Filter]\r\nC0=0.25\r\nC1=0.5\r\nC3=0.25\r\n", 0, DefaultHeaders,
         {"0.25", "0.5"}, {0.25, 0.5}},
        {"lower-case names count", "[filter]\r\nc0=1\r\nc1=-2\r\n", 0, DefaultHeaders, {"1", "-2"}, {1.0, -2.0}},
        {"texts kept as written", "[Filter]\r\nC0=+5.0e-1\r\nC1=1.0E-2\r\nC2= .5 \r\nC3=5.\r\n", 0, DefaultHeaders,
         {"+5.0e-1", "1.0E-2", ".5", "5."}, {0.5, 0.01, 0.5, 5.0}},
    };
    for (const Case& c : cases) {
        ResetSettings();
        // The file is removed first so that a case without a File really has none, rather than the
        // file left by the case before it.
        std::filesystem::remove(FPath);
        if (c.File)
            Write(*c.File);
        RestoreSettings(TProfileFile(FPath.string()));
        EXPECT_EQ(SamplingMode, c.Mode) << c.Name;
        EXPECT_EQ(Headers(), c.Headers) << c.Name;
        EXPECT_EQ(FilterCoefTexts, c.Texts) << c.Name;
        EXPECT_EQ(FilterCoefs, c.Numbers) << c.Name;
        // A restore that meets no bad coefficient marks the Filter section as restored, even when
        // there was no file or no Filter section at all.
        EXPECT_TRUE(FilterSectionRestored()) << c.Name;
    }
}

TEST_F(StationSettings, BadCoefficientStopsTheRestoreNamingTheFile)
{
    struct Case {
        const char* Name;
        const char* File;
        int Index;
        std::vector<std::string> Texts;
        std::vector<double> Numbers;
    };
    // Reading stops at the bad text. The coefficients before it keep their numbers, the bad text
    // is still stored with the number 0.0, and later keys are never read. For example "0,5" at C1
    // gives texts {"0.25","0,5"} and numbers {0.25, 0.0}, and C2 is not reached. Key names match
    // without regard to case, so "c2" counts as C2.
    const Case cases[] = {
        {"decimal comma in C1", "[Intermagnet]\r\nIDC=ABCDE\r\n[Filter]\r\nC0=0.25\r\nC1=0,5\r\nC2=0.25\r\n", 1,
         {"0.25", "0,5"}, {0.25, 0.0}},
        {"empty C0", "[Intermagnet]\r\nIDC=ABCDE\r\n[Filter]\r\nC0=\r\nC1=1\r\n", 0, {""}, {0.0}},
        {"trailing letters in C2", "[Intermagnet]\r\nIDC=ABC\r\n[Filter]\r\nC0=1\r\nC1=2\r\nc2=0.5x\r\n", 2,
         {"1", "2", "0.5x"}, {1.0, 2.0, 0.0}},
    };
    for (const Case& c : cases) {
        ResetSettings();
        const std::string name = Write(c.File);
        try {
            RestoreSettings(TProfileFile(name));
            // This line is reached only if the restore did not throw; when it throws, the catch
            // block checks the file name, the index and all three messages.
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EIniFileError& e) {
            EXPECT_EQ(e.FileName, name) << c.Name;
            EXPECT_EQ(e.CoefIndex, c.Index) << c.Name;
            // The two short messages carry only a prefix and the path; only what() names the
            // coefficient and quotes its text.
            EXPECT_EQ(e.IniFileMessage(), "Error in ini-file:" + name) << c.Name;
            EXPECT_EQ(e.WindowMessage(), "Error in ini-file:" + name) << c.Name;
            // The bad text is always the last stored text, because reading stops at it.
            const std::string& bad = c.Texts.back();
            EXPECT_EQ(std::string(e.what()), "Invalid filter coefficient C" + std::to_string(c.Index) + " \"" + bad +
                                                 "\" in " + name)
                << c.Name;
        }
        // IDC is read and cut to three characters before the Filter section is reached, so a
        // failed restore leaves the settings read before the failure in place.
        EXPECT_EQ(HeaderIDC, "ABC") << c.Name; // read before the bad text: stays
        EXPECT_EQ(FilterCoefTexts, c.Texts) << c.Name;
        EXPECT_EQ(FilterCoefs, c.Numbers) << c.Name;
        // Because the section stays unmarked, a later save leaves the Filter keys in the file
        // untouched (see LateSaveAfterAFailedRestoreLeavesTheFilterSection).
        EXPECT_FALSE(FilterSectionRestored()) << c.Name;
    }
}

TEST_F(StationSettings, ErrorCarriesTheFullPathOfARelativeName)
{
    Write("[Filter]\r\nC0=0,5\r\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working folder is switched so that the bare name "imfencoder.ini" resolves to FPath.
    std::filesystem::current_path(FDir.Path());
    std::optional<EIniFileError> error;
    try {
        RestoreSettings(TProfileFile("imfencoder.ini"));
    } catch (const EIniFileError& e) {
        // The exception is copied out so that the working folder can be put back before any
        // ASSERT; a failing ASSERT returns at once, and the process would otherwise stay in a
        // folder that is removed with this test.
        error = e;
    }
    std::filesystem::current_path(previous);
    ASSERT_TRUE(error.has_value());
    // Even for a relative name, the message carries the absolute path, built from the working
    // folder at restore time.
    EXPECT_EQ(error->IniFileMessage(), "Error in ini-file:" + FPath.string());
}

TEST_F(StationSettings, UnreadableSettingsFileIsAnIniFileError)
{
    // A folder standing at the settings path makes the read fail with EISDIR; that failure is
    // reported as an EIniFileError with CoefIndex -1, because no coefficient is involved.
    std::filesystem::create_directory(FPath);
    try {
        RestoreSettingsFromFile(FPath.string());
        ADD_FAILURE() << "no error";
    } catch (const EIniFileError& e) {
        EXPECT_EQ(e.WindowMessage(), "Error in ini-file:" + FPath.string());
        EXPECT_EQ(e.CoefIndex, -1);
        EXPECT_EQ(std::string(e.what()), "Cannot read the file (" + ErrorText(EISDIR) + ") in " + FPath.string());
    }
    EXPECT_FALSE(FilterSectionRestored());
}

namespace {

// The keys appear in the order in which a save writes them, so saving unchanged settings
// reproduces this text byte for byte.
const char* const FiveCoefficients = "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=ESK\r\nCOMP=HDZF\r\nGIN=EDI\r\n"
                                     "COLA=0457\r\nLONG=3468\r\nDECBAS=000000\r\n"
                                     "[Filter]\r\nC0=0.1\r\nC1=0.2\r\nC2=0.4\r\nC3=0.2\r\nC4=0.1\r\n";

// A case with no File starts with no settings file; Expected holds the exact bytes of the file
// after the save.
struct TSaveCase {
    const char* Name;
    std::optional<std::string> File;
    std::function<void()> Change; // after the restore
    std::string Expected;
};

// These cases show how a save writes. Existing keys are rewritten in place, and a missing key is
// added to its section; in the "longer filter" case minuteor5seconds comes after IDC. Filter keys
// beyond the new count are deleted after a cut to three, but a C3 after a gap stays when the
// coefficients were only restored. Typed texts and the case of a key stay as they were. With no
// file and no coefficients, no Filter section is written.
const std::vector<TSaveCase> SaveCases = {
    {"no file: Intermagnet with the defaults, no Filter", std::nullopt, [] {},
     "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=IDC\r\nCOMP=COMP\r\nGIN=GIN\r\nCOLA=COLA\r\nLONG=LONG\r\n"
     "DECBAS=DECBAS\r\n"},
    {"unchanged settings leave the file byte-identical", std::string(FiveCoefficients), [] {}, FiveCoefficients},
    {"C0, C1, C3 without C2: C3 stays",
     "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=ESK\r\nCOMP=HDZF\r\nGIN=EDI\r\nCOLA=0457\r\nLONG=3468\r\n"
     "DECBAS=000000\r\n[Filter]\r\nC0=0.25\r\nC1=0.5\r\nC3=0.25\r\n",
     [] {},
     "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=ESK\r\nCOMP=HDZF\r\nGIN=EDI\r\nCOLA=0457\r\nLONG=3468\r\n"
     "DECBAS=000000\r\n[Filter]\r\nC0=0.25\r\nC1=0.5\r\nC3=0.25\r\n"},
    {"five cut to three: C3 and C4 deleted", std::string(FiveCoefficients),
     [] { SetFilterCoefficients({"0.25", "0.5", "0.25"}); },
     "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=ESK\r\nCOMP=HDZF\r\nGIN=EDI\r\nCOLA=0457\r\nLONG=3468\r\n"
     "DECBAS=000000\r\n[Filter]\r\nC0=0.25\r\nC1=0.5\r\nC2=0.25\r\n"},
    {"no coefficients taken over: the Filter keys go", std::string(FiveCoefficients),
     [] { SetFilterCoefficients({}); },
     "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=ESK\r\nCOMP=HDZF\r\nGIN=EDI\r\nCOLA=0457\r\nLONG=3468\r\n"
     "DECBAS=000000\r\n[Filter]\r\n"},
    {"longer filter and new rate and headers",
     "[Intermagnet]\r\nIDC=ESK\r\n[Filter]\r\nC0=1\r\n",
     [] {
         SamplingMode = 1;
         // SetHeaderTexts cuts each text to its field, so "LERWICK" is saved as "LER".
         SetHeaderTexts("LERWICK", "XYZF", "EDI", "0299", "3588", "-00123");
         // The texts are written exactly as given, so "1.0E-2" stays in that form rather than
         // being rewritten from its number 0.01.
         SetFilterCoefficients({"0.5", "1.0E-2"});
     },
     "[Intermagnet]\r\nIDC=LER\r\nminuteor5seconds=1\r\nCOMP=XYZF\r\nGIN=EDI\r\nCOLA=0299\r\nLONG=3588\r\n"
     "DECBAS=-00123\r\n[Filter]\r\nC0=0.5\r\nC1=1.0E-2\r\n"},
    {"lower-case c0 and +5.0e-1 written back unchanged",
     "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=IDC\r\nCOMP=COMP\r\nGIN=GIN\r\nCOLA=COLA\r\nLONG=LONG\r\n"
     "DECBAS=DECBAS\r\n[filter]\r\nc0=+5.0e-1\r\n",
     [] {},
     "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=IDC\r\nCOMP=COMP\r\nGIN=GIN\r\nCOLA=COLA\r\nLONG=LONG\r\n"
     "DECBAS=DECBAS\r\n[filter]\r\nc0=+5.0e-1\r\n"},
};

} // namespace

TEST_F(StationSettings, SaveWritesRateHeadersAndFilter)
{
    for (const TSaveCase& c : SaveCases) {
        ResetSettings();
        std::filesystem::remove(FPath);
        if (c.File)
            Write(*c.File);
        // A missing file is no error for this restore: the first case starts with no file and
        // still reaches the save.
        RestoreSettingsFromFile(FPath.string());
        c.Change();
        SaveSettingsToFile(FPath.string());
        EXPECT_EQ(ReadFileBytes(FPath), c.Expected) << c.Name;
    }
}

// A save writes FilterCoefTexts rather than a formatted FilterCoefs, so "+5.0e-1" comes back as
// typed instead of as "0.5".
TEST_F(StationSettings, PlusFiveEMinusOneIsHalfAndStaysAsTyped)
{
    Write("[Filter]\r\nc0=+5.0e-1\r\n");
    RestoreSettingsFromFile(FPath.string());
    EXPECT_EQ(FilterCoefTexts, std::vector<std::string>{"+5.0e-1"});
    EXPECT_EQ(FilterCoefs, std::vector<double>{0.5});
    SaveSettingsToFile(FPath.string());
    // The lookup uses "Filter" and "C0", yet the file holds "[filter]" and "c0", so ReadValue
    // finds keys whatever their case.
    EXPECT_EQ(TProfileFile(FPath.string()).ReadValue("Filter", "C0"), "+5.0e-1");
}

TEST_F(StationSettings, OtherSectionsCommentsAndSpacingStayByteIdentical)
{
    // IMF_TEST_DATA_DIR is joined with the file names by string-literal concatenation; the
    // expected file is compared byte for byte, so any change in how untouched lines, comments or
    // spacing are written shows up as a difference.
    const std::string input = ReadFileBytes(IMF_TEST_DATA_DIR "/settings/station-odd.ini");
    const std::string expected = ReadFileBytes(IMF_TEST_DATA_DIR "/settings/station-odd-saved.ini");
    // Without this check, a missing data file would be read as an empty string and the test would
    // go on with no input.
    ASSERT_FALSE(input.empty());
    Write(input);
    RestoreSettingsFromFile(FPath.string());
    EXPECT_EQ(Headers(), (THeaders{"ESK", "HDZF", "EDI", "0457", "LONG", "000000"}));
    EXPECT_EQ(FilterCoefTexts, (std::vector<std::string>{"0.25", "0.5", "0.25", "1.0E-2", "-.5"}));
    SamplingMode = 1;
    HeaderCOMP = "XYZF";
    SetFilterCoefficients({"0.25", "0.5", "0.25"});
    SaveSettingsToFile(FPath.string());
    EXPECT_EQ(ReadFileBytes(FPath), expected);
}

// The failed restore leaves the Filter section unmarked, so the save writes it back as it was,
// "0,5" and C3 included. The Intermagnet keys were read before the failure, with defaults for the
// absent ones, and the save writes them from the globals.
TEST_F(StationSettings, LateSaveAfterAFailedRestoreLeavesTheFilterSection)
{
    const std::string filter = "[Filter]\r\nC0=0.25\r\nC1=0,5\r\nC2=0.25\r\nC3=0.125\r\n";
    Write("[Intermagnet]\r\nminuteor5seconds=1\r\nIDC=ABCDE\r\n" + filter);
    EXPECT_THROW(RestoreSettingsFromFile(FPath.string()), EIniFileError);
    HeaderCOLA = "0457"; // whatever the globals hold is written
    SaveSettingsToFile(FPath.string());
    EXPECT_EQ(ReadFileBytes(FPath), "[Intermagnet]\r\nminuteor5seconds=1\r\nIDC=ABC\r\nCOMP=COMP\r\nGIN=GIN\r\n"
                                    "COLA=0457\r\nLONG=LONG\r\nDECBAS=DECBAS\r\n" +
                                        filter);
}

// With no restore at all, the header globals are empty, so the keys are written with empty values.
// The Intermagnet section is added after the existing Filter section, with a blank line before it,
// and the Filter section stays as it was.
TEST_F(StationSettings, SaveWithoutARestoreLeavesTheFilterSection)
{
    const std::string filter = "[Filter]\r\nC0=0.25\r\nC1=0.5\r\n";
    Write(filter);
    SaveSettingsToFile(FPath.string()); // as before any restore: empty texts, no coefficients
    EXPECT_EQ(ReadFileBytes(FPath), filter + "\r\n[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=\r\nCOMP=\r\nGIN=\r\n"
                                             "COLA=\r\nLONG=\r\nDECBAS=\r\n");
}

TEST_F(StationSettings, TakingOverCoefficientsAfterAFailedRestoreWritesTheFilterAgain)
{
    Write("[Filter]\r\nC0=0.25\r\nC1=0,5\r\nC2=0.25\r\n");
    EXPECT_THROW(RestoreSettingsFromFile(FPath.string()), EIniFileError);
    // Taking over new coefficients marks the Filter section as restored even after a failed
    // restore, so the save below rewrites Filter with only C0.
    SetFilterCoefficients({"1"});
    EXPECT_TRUE(FilterSectionRestored());
    TProfileFile ini(FPath.string());
    SaveSettings(ini);
    // Both checks read the TProfileFile object that was saved into.
    EXPECT_EQ(ini.ReadSection("Filter"), std::vector<std::string>{"C0"});
    EXPECT_EQ(ini.ReadValue("Filter", "C0"), "1");

    ResetSettings();
    EXPECT_THROW(RestoreSettingsFromFile(FPath.string()), EIniFileError);
    // Assigning the globals directly does not mark the section; MarkFilterSettled does, and it is
    // what lets the save rewrite Filter with C0 and C1.
    FilterCoefTexts = {"2", "3"};
    FilterCoefs = {2.0, 3.0};
    MarkFilterSettled();
    TProfileFile marked(FPath.string());
    SaveSettings(marked);
    EXPECT_EQ(marked.ReadSection("Filter"), (std::vector<std::string>{"C0", "C1"}));
}

TEST_F(StationSettings, SaveIntoAFolderThatCannotBeWrittenNamesFileAndReason)
{
    // A plain file stands where a folder would be needed, so the settings path lies under a
    // non-folder.
    WriteFileBytes(FDir.Path() / "plain", "x");
    const std::string name = (FDir.Path() / "plain" / "imfencoder.ini").string();
    // With nothing there to read, the restore does not throw; the save then fails with ENOTDIR,
    // and its message names the file and the reason.
    RestoreSettingsFromFile(name);
    EXPECT_THROW_MESSAGE(SaveSettingsToFile(name), EBasicException,
                         "Cannot save " + name + ": " + ErrorText(ENOTDIR));
}

TEST_F(StationSettings, CoefficientTextsReadAsNumbers)
{
    struct Case {
        std::vector<std::string> Texts;
        bool Ok;
        int BadIndex;
        std::vector<double> Numbers;
    };
    // A leading blank, "5." and exponents are accepted. A decimal comma, an empty text and "inf"
    // are refused, and the result gives the index of the first refused text. The numbers read
    // before the refusal are kept; for example {"1","2",""} gives false, index 2 and {1.0, 2.0}.
    const Case cases[] = {
        {{}, true, -1, {}},
        {{"0.25", " .5", "5.", "+5.0e-1", "-1E2"}, true, -1, {0.25, 0.5, 5.0, 0.5, -100.0}},
        {{"0.25", "x", "0.25"}, false, 1, {0.25}},
        {{"1,5"}, false, 0, {}},
        {{"1", "2", ""}, false, 2, {1.0, 2.0}},
        {{"1", "inf"}, false, 1, {1.0}},
    };
    for (const Case& c : cases) {
        // Both outputs start with the value 99, so the checks prove that numbers is replaced
        // rather than appended to, and that badIndex is set to -1 on success.
        std::vector<double> numbers{99.0};
        int badIndex = 99;
        EXPECT_EQ(ReadCoefficientTexts(c.Texts, numbers, badIndex), c.Ok) << ::testing::PrintToString(c.Texts);
        EXPECT_EQ(badIndex, c.BadIndex) << ::testing::PrintToString(c.Texts);
        EXPECT_EQ(numbers, c.Numbers) << ::testing::PrintToString(c.Texts);
    }
}

TEST_F(StationSettings, SetFilterCoefficientsRefusesANonNumberAndChangesNothing)
{
    SetFilterCoefficients({"0.5", "1.0E-2"});
    EXPECT_EQ(FilterCoefTexts, (std::vector<std::string>{"0.5", "1.0E-2"}));
    EXPECT_EQ(FilterCoefs, (std::vector<double>{0.5, 0.01}));
    // A refused list throws before anything is assigned, so the texts and numbers taken over
    // before it remain in place, as the next two checks show.
    EXPECT_THROW_MESSAGE(SetFilterCoefficients({"1", "x"}), EBasicException, "Invalid filter coefficient C1 \"x\"");
    EXPECT_EQ(FilterCoefTexts, (std::vector<std::string>{"0.5", "1.0E-2"}));
    EXPECT_EQ(FilterCoefs, (std::vector<double>{0.5, 0.01}));
}

TEST_F(StationSettings, HeaderTextsAreCutWhereverAssigned)
{
    EXPECT_EQ(CutText("ABCDE", 3), "ABC");
    EXPECT_EQ(CutText("AB", 3), "AB");
    EXPECT_EQ(CutText("", 6), "");
    // SetHeaderTexts cuts to the same field lengths as a restore: 3, 4, 3, 4, 4, 6.
    SetHeaderTexts("ABCDE", "HDZFX", "GINXX", "123456", "234567", "12345678");
    EXPECT_EQ(Headers(), (THeaders{"ABC", "HDZF", "GIN", "1234", "2345", "123456"}));
    // Empty texts are assigned as given; they are not replaced by the key-name defaults.
    SetHeaderTexts("", "XY", "", "", "", "");
    EXPECT_EQ(Headers(), (THeaders{"", "XY", "", "", "", ""}));
}

TEST_F(StationSettings, SettingsReadInAnUnexpectedWayAreWarnedAbout)
{
    struct Case {
        const char* Name;
        std::string File;
        int Rate;
        std::size_t Coefficients;
        std::vector<std::string> Warnings; // key: message
    };
    // Only settings read in an unexpected way give a warning; a missing rate key does not. A rate
    // of 7 or -1 is stored as read but reported as being treated as every 5 seconds. A gap warning
    // names the key that is not read and the first missing key.
    const Case cases[] = {
        {"all as expected", "[Intermagnet]\r\nminuteor5seconds=1\r\n[Filter]\r\nC0=1\r\n", 1, 1, {}},
        {"no rate key", "[Filter]\r\nC0=1\r\n", 0, 1, {}},
        {"a rate that is no integer",
         "[Intermagnet]\r\nminuteor5seconds=5s\r\n",
         0,
         0,
         {"minuteor5seconds: key minuteor5seconds of section [Intermagnet] holds \"5s\", not an integer: read as 0, "
          "one value a minute"}},
        {"an empty rate",
         "[Intermagnet]\r\nminuteor5seconds=\r\n",
         0,
         0,
         {"minuteor5seconds: key minuteor5seconds of section [Intermagnet] holds \"\", not an integer: read as 0, "
          "one value a minute"}},
        {"a rate other than 0 and 1",
         "[Intermagnet]\r\nminuteor5seconds=7\r\n",
         7,
         0,
         {"minuteor5seconds: key minuteor5seconds of section [Intermagnet] holds \"7\", neither 0 (one value a "
          "minute) nor 1 (every 5 seconds): read as every 5 seconds"}},
        {"a negative rate",
         "[Intermagnet]\r\nminuteor5seconds=-1\r\n",
         -1,
         0,
         {"minuteor5seconds: key minuteor5seconds of section [Intermagnet] holds \"-1\", neither 0 (one value a "
          "minute) nor 1 (every 5 seconds): read as every 5 seconds"}},
        {"header texts longer than their fields",
         "[Intermagnet]\r\nIDC=TSTX\r\nCOMP=XYZF\r\nDECBAS=1234567\r\n",
         0,
         0,
         {"IDC: key IDC of section [Intermagnet] holds \"TSTX\", longer than its field of 3 characters: cut to "
          "\"TST\"",
          "DECBAS: key DECBAS of section [Intermagnet] holds \"1234567\", longer than its field of 6 characters: "
          "cut to \"123456\""}},
        {"a gap in the filter",
         "[Filter]\r\nC0=0.5\r\nC2=0.5\r\n",
         0,
         1,
         {"C2: key C2 of section [Filter] is not read: the coefficients end at the first missing key, C1"}},
    };
    for (const Case& c : cases) {
        ResetSettings();
        const std::string path = Write(c.File);
        std::vector<TSettingsWarning> warnings;
        // When given a vector, the restore adds the warnings to it and still completes, setting
        // the globals as usual.
        RestoreSettingsFromFile(path, &warnings);
        EXPECT_EQ(SamplingMode, c.Rate) << c.Name;
        EXPECT_EQ(FilterCoefs.size(), c.Coefficients) << c.Name;
        std::vector<std::string> texts;
        for (const TSettingsWarning& warning : warnings) {
            EXPECT_EQ(warning.FileName, path);
            // Each warning is flattened to "key: message" so that one vector comparison checks
            // both the order and the text.
            texts.push_back(warning.Key + ": " + warning.Message);
        }
        EXPECT_EQ(texts, c.Warnings) << c.Name;
    }
}

TEST_F(StationSettings, ALineBreakInAValueIsRefusedOnReadingNamingTheKey)
{
    // A lone CR stays in a value as read, and no save could write it back (the
    // window saves as it closes): the restore refuses it, naming the key.
    struct Case {
        std::string File;
        std::string Detail;
    };
    const Case cases[] = {
        {"[Intermagnet]\r\nGIN=E\rD\r\n", "The value of key GIN of section [Intermagnet] holds a line break (CR)"},
        {"[IAGA2002]\r\nStationName=Test\rstation\r\n",
         "The value of key StationName of section [IAGA2002] holds a line break (CR)"},
    };
    for (const Case& c : cases) {
        ResetSettings();
        const std::string path = Write(c.File);
        EXPECT_THROW_CHECKED(RestoreSettingsFromFile(path), EIniFileError, {
            EXPECT_EQ(e.Detail, c.Detail);
            EXPECT_EQ(e.FileName, path);
        });
    }
}

TEST_F(StationSettings, AHeaderTextCutBeforeABlankRestoresAsItWasCut)
{
    // "12345 67" cut to its six characters would end in a blank, which no settings
    // file keeps: the cut drops it, so that a save and a restore give the same text
    // (which, shorter than its field, a run then refuses).
    ResetSettings();
    // GIN cut to three characters is "A" followed by two blanks, and DECBAS cut to six ends in a
    // blank; trailing blanks are dropped after the cut, giving "A" and "12345".
    RestoreSettingsFromFile(Write("[Intermagnet]\r\nDECBAS=12345 67\r\nGIN=A  B\r\n"));
    EXPECT_EQ(HeaderDECBAS, "12345");
    EXPECT_EQ(HeaderGIN, "A");
    // SetHeaderTexts applies the same cut and the same dropping of trailing blanks as the restore.
    SetHeaderTexts("TST", "XYZF", "A  B", "0339", "3567", "12345 67");
    EXPECT_EQ(HeaderGIN, "A");
    EXPECT_EQ(HeaderDECBAS, "12345");
    // Write("") makes an empty settings file; the inner block saves into it, writes it out with
    // UpdateFile, and closes it before the file is read again.
    const std::string path = Write("");
    {
        TProfileFile ini(path);
        SaveSettings(ini);
        ini.UpdateFile();
    }
    ResetSettings();
    // The texts read back match the cut ones, so a save followed by a restore changes nothing.
    RestoreSettingsFromFile(path);
    EXPECT_EQ(HeaderDECBAS, "12345");
    EXPECT_EQ(HeaderGIN, "A");
}
