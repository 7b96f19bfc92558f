#pragma once
// The output data files: an abstract data file, a buffered text file that
// reports its lines, and the IMFV1.22 day-file writer built on them.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

#include "datafiles/datetime.h"

class TDataFile;
class TTextDataFile;

using TOpenFileEvent = std::function<void(TDataFile& sender, const std::string& fileName)>;
using TWriteLineEvent = std::function<void(TTextDataFile& sender, const std::string& line)>;

// Takes the first p characters off text, p being the position of the first
// delimiter (delimiter included) or the whole text when there is none.
std::string PopToken(std::string& text, char delimiter);

class TDataFile {
public:
    TDataFile() = default;
    TDataFile(const TDataFile&) = delete;
    TDataFile& operator=(const TDataFile&) = delete;
    virtual ~TDataFile() = default; // descendants close an open file quietly

    void OpenFile();
    void CloseFile();
    static std::string MakeFileName(const std::string& ext, const std::string& dir, TDateTime time,
                                    const std::string& format);
    void SetFileName(const std::string& path);
    void SetDir(const std::string& dir);
    std::string FullName() const;

    virtual void FOpenforWrite() = 0;
    virtual void FCloseFile() = 0;
    virtual void Write(const std::string& text) = 0;
    virtual void WriteLine(const std::string& text) = 0;

    bool FOpened = false;
    std::string FDir;
    std::string FName;
    std::string FExt;
    TOpenFileEvent OnOpenFile;
};

class TTextDataFile : public TDataFile {
public:
    ~TTextDataFile() override;

    void FOpenforWrite() override;
    void FCloseFile() override;
    void Write(const std::string& text) override;
    void WriteLine(const std::string& text) override;
    void AppendFile();

    std::string FLineBuffer;
    TWriteLineEvent OnWriteLine;

protected:
    std::FILE* FFile = nullptr; // buffered; flushed only when full and at close
};

class TTextWithTimeDataFile : public TTextDataFile {
public:
    TDateTime FLastTime = 0;
    std::int32_t FRecordCount = 0;
};

constexpr int MaxRecordsPerOpen = 800;
inline constexpr const char* MissingRecord = "9999999 9999999 9999999 999999";

class TIntermagnetDataFile : public TTextWithTimeDataFile {
public:
    TIntermagnetDataFile(int period, const std::string& idc, const std::string& comp, const std::string& gin,
                         const std::string& cola, const std::string& longitude, const std::string& decbas);
    ~TIntermagnetDataFile() override;

    void SetBaseDir(const std::string& dir);
    // Filters one sample and writes what falls on the grid; line receives the
    // record written by this call, or an empty text.
    void WriteData(std::span<const double> values, TDateTime time, std::string& line);
    // Ends the run's output: completes the open hour block with missing records
    // and closes the file. Called at every orderly end of a run, before release.
    void Finish();

    void WriteHeader(TDateTime t);
    void WriteMissingRecords(int count);

    std::int32_t FPeriod;
    std::int32_t FLineState = 0;
    std::string FIDC, FCOMP, FGIN, FCOLA, FLONG, FDECBAS;
    std::string FBaseDir;
};
