// SPDX-License-Identifier: BSD-3-Clause
#include "window/inputloader.h"

#include <QMetaObject>
#include <cmath>
#include <exception>
#include <string>

#include "engine/miniseedinput.h"
#include "settings/stationsettings.h"
#include "window/inputtext.h"

namespace {

// Pieces of the file read, and of its bytes split into lines, between two looks at the stop request.
constexpr qint64 StepBytes = qint64(4) << 20;
constexpr int StepLines = 1 << 14;

// Parts of the whole load: reading the bytes, splitting them into lines, reading the samples.
constexpr double ReadPart = 0.25, ScanPart = 0.2;

} // namespace

TInputLoader::TInputLoader(const QString& fileName, QObject& context, std::function<void(int)> progress,
                           std::function<void()> done)
    : FContext(&context), FProgress(std::move(progress)), FDone(std::move(done)),
      FMiniSeedSettings(MiniSeedSettings), FComp(HeaderCOMP)
{
    // The posted calls run on the context's thread; this object lives there too.
    FPostContext.moveToThread(context.thread());
    FThread = std::thread([this, fileName] { Load(fileName); });
}

TInputLoader::~TInputLoader()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

bool TInputLoader::Report(double part)
{
    if (FStop.load())
        return false;
    const int percent = static_cast<int>(std::floor(part * 100));
    if (percent != FPercent) {
        FPercent = percent;
        QMetaObject::invokeMethod(
            &FPostContext, [this, percent] {
                if (FProgress)
                    FProgress(percent);
            },
            Qt::QueuedConnection);
    }
    return true;
}

void TInputLoader::Load(const QString& fileName)
{
    try {
        std::string bytes;
        bool read = ReadSingleByteFile(fileName, bytes, StepBytes, [&](double part) { return Report(part * ReadPart); });
        if (read && IsMiniSeed(std::string_view(bytes).substr(0, std::size_t(1) << 16))) {
            // What goes into the filter, as text: the records' samples at their own times.
            FMiniSeed = true;
            bytes = MiniSeedText(bytes, fileName.toStdString(), MiniSeedMappingOf(FMiniSeedSettings), FComp);
        }
        if (read) {
            FText.BeginAssign(std::move(bytes));
            while (read && !FText.ScanSome(static_cast<std::size_t>(StepBytes)))
                read = Report(ReadPart + FText.ScanFraction() * ScanPart);
        }
        if (read) {
            // The plot's samples come with the text, so that the plot is whole as soon as the text is in.
            const int lines = FText.LineCount();
            FSamples.BeginSamples(static_cast<std::size_t>(lines));
            std::string line;
            for (int i = 0; read && i < lines; ++i) {
                line.clear();
                FText.AppendLatin1(i, line);
                FSamples.AddInputLine(i, line);
                if (i % StepLines == 0)
                    read = Report(ReadPart + ScanPart + (1 - ReadPart - ScanPart) * i / lines);
            }
            FSamples.FinishSamples();
        }
        FSucceeded = read && !FStop.load();
    } catch (const EMiniSeedSettingsError& e) {
        FFailure = fileName.toStdString() + " holds miniSEED records, and " + e.what() +
                   ": set the miniSEED input in Options, then open the file again";
        FSucceeded = false;
    } catch (const std::exception&) {
        // Too large for memory or for the pane: a failed load like any other.
        FSucceeded = false;
    }
    if (!FSucceeded) {
        FText = TLineText();
        FSamples = TPlotData();
    }
    FFinished = true;
    QMetaObject::invokeMethod(
        &FPostContext, [this] {
            if (FDone && FContext)
                FDone();
        },
        Qt::QueuedConnection);
}
