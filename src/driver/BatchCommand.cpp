#include "driver/BatchCommand.h"

#include "driver/BatchPlan.h"
#include "driver/ConvertFile.h"
#include "driver/FileMessages.h"
#include "driver/OutputTree.h"
#include "driver/ProgressLine.h"
#include "driver/RunReport.h"
#include "platform/BaseFolder.h"
#include "platform/Console.h"
#include "platform/Interrupts.h"

#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

namespace {

// What the command's settings ask of each conversion.
ConvertSettings convertSettingsOf(const BatchSettings& settings) {
    ConvertSettings convertSettings;
    convertSettings.read = settings.read;
    convertSettings.dryRun = settings.dryRun;
    convertSettings.strict = settings.strict;
    convertSettings.noClobber = settings.noClobber;
    convertSettings.links =
        settings.followLinks ? Links::FollowedToTheirOwnersFiles : Links::NotFollowed;
    return convertSettings;
}

// The host a script's folders are read with: one of the base folder when one is given (masks
// are still taken in the current folder); null when there is none.
std::unique_ptr<BaseFolderHost> baseFolderHostOf(const BatchSettings& settings, Host& host) {
    return settings.baseFolder.empty()
               ? nullptr
               : std::make_unique<BaseFolderHost>(host, settings.baseFolder);
}

// Whether the tables of the code page scripts are read in can be had, before anything is read;
// false, with the line that says why, when not.
bool codePageReady(const BatchSettings& settings, Host& host, std::FILE* err) {
    const unsigned codePage =
        settings.read.codePage != 0 ? settings.read.codePage : host.ansiCodePage();
    unsigned unreadable = 0;
    if (prepareCodePage(codePage, unreadable)) {
        return true;
    }
    std::string line = codePageUnreadableLine(unreadable);
    writeLine(err, line);
    return false;
}

// One run of the command over all of its masks: the plan lists the files, the run converts
// them and tells of each.
class Batch final : public WalkSteps {
public:
    Batch(const BatchSettings& settings, Host& host, std::FILE* out, std::FILE* err,
          ProgressSetup progress)
        : settings_(settings), host_(host), baseFolderHost_(baseFolderHostOf(settings, host)),
          out_(out), err_(err), progress_(std::move(progress), err),
          convertSettings_(convertSettingsOf(settings)), plan_(settings, host, outputs_, *this) {
        convertSettings_.progress = [this](std::uint64_t done, std::uint64_t size) {
            progress_.fileRead(done, size);
        };
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Makes ready, before any folder is opened, what the run cannot do without: the code page's
    // tables, the output folder, then the report the settings ask for. False, with the line that
    // says why, when one cannot be had; nothing is converted then.
    bool prepare();
    void convertMatching(const wxString& fileMask, bool lastMask) {
        plan_.walk(fileMask, lastMask);
    }
    // Prints the closing lines; returns the exit status.
    int finish();

    void convertFiles(const std::vector<FolderEntry>& files, bool allListed) override;
    // Writes a line on standard output, at once; a line that cannot be written stops the run.
    void printOut(std::string& line) override;
    void printErr(std::string& line) override;
    // Whether an interrupt has come, or standard output can no longer be written: the run lists
    // and converts nothing more.
    bool stopRequested() override {
        interrupted_ = interrupted_ || interruptRequested();
        return interrupted_ || outputError_ != 0;
    }
    bool interrupted() const override { return interrupted_; }

private:
    bool createReport();
    bool openOutputRoot();
    void convertOne(const FolderEntry& file, const OutputFolder* outputFolder);
    // The file's line on standard output, then its reason or its warnings on standard error.
    void printResult(const wxString& path, const ConvertResult& result);
    void addToReport(const wxString& path, const ConvertResult& result);
    // Counts the file for the closing lines.
    void tally(const ConvertResult& result);
    // The closing line on standard error of a run of several files in which one was not converted
    // or has warnings; nothing after any other run, or with --quiet.
    void printSummary();

    const BatchSettings& settings_;
    Host& host_;
    std::unique_ptr<BaseFolderHost> baseFolderHost_;
    std::FILE* out_;
    std::FILE* err_;
    ProgressLine progress_;
    ConvertSettings convertSettings_;
    RunOutputs runOutputs_;
    OutputTree outputs_;
    BatchPlan plan_;
    std::unique_ptr<RunReport> report_;
    int tried_ = 0;
    RunCounts counts_;
    // No file failed, nor the report.
    bool allConverted_ = true;
    bool interrupted_ = false;
    // Why standard output could not be written (a closed pipe, a full disk); 0 while it can.
    int outputError_ = 0;
};

void Batch::printOut(std::string& line) {
    progress_.beforeOut();
    errno = 0;
    if ((!writeLine(out_, line) || std::fflush(out_) != 0) && outputError_ == 0) {
        outputError_ = errno != 0 ? errno : EIO;
    }
}

void Batch::printErr(std::string& line) {
    progress_.beforeErr();
    writeLine(err_, line);
}

void Batch::convertFiles(const std::vector<FolderEntry>& files, bool allListed) {
    progress_.filesListed(static_cast<int>(files.size()), allListed);
    const OutputFolder* outputFolder = files.empty() ? nullptr : outputs_.here(settings_.dryRun);
    for (const FolderEntry& file : files) {
        if (stopRequested()) {
            break;
        }
        convertOne(file, outputFolder);
        progress_.showCount();
    }
}

void Batch::convertOne(const FolderEntry& file, const OutputFolder* outputFolder) {
    progress_.startFile(file.path);
    // An output made where nothing was is no file a later listing may take for an input: one of
    // a later mask, or, with an output folder, one of a folder this walk has still to read.
    const FolderEntry output = outputEntry(file, outputFolder);
    const bool outputIsNew = (plan_.laterMasks() || (outputs_.active() && settings_.recursive)) &&
                             !settings_.dryRun && output.folder && !fileIdentity(output);
    const ConvertResult result = convertFile(file, baseFolderHost_ ? *baseFolderHost_ : host_,
                                             convertSettings_, &runOutputs_, outputFolder);
    if (outputIsNew && result.converted()) {
        plan_.leaveOut(newFileKey(output));
    }
    progress_.fileDone();
    // The file being read, or its output being written, when the interrupt came was abandoned:
    // it is neither converted nor a failure of the file.
    const bool abandoned =
        result.failure == ConvertFailure::CannotWrite ||
        (result.failure == ConvertFailure::CannotRead && result.error == std::errc::interrupted);
    if (stopRequested() && abandoned) {
        return;
    }
    ++tried_;
    printResult(file.path, result);
    addToReport(file.path, result);
    tally(result);
}

void Batch::printResult(const wxString& path, const ConvertResult& result) {
    std::string line = resultLine(path, result, settings_.dryRun, outputs_.active());
    // The lines on standard error follow the file's line, also on one terminal.
    printOut(line);
    if (!result.converted()) {
        std::string reason = reasonLine(path, result, settings_.dryRun);
        printErr(reason);
        allConverted_ = allConverted_ && result.passedOver();
    } else if (!settings_.quiet) {
        for (const Finding& finding : result.findings.list()) {
            std::string warning = warningLine(path, finding);
            printErr(warning);
        }
    }
}

void Batch::tally(const ConvertResult& result) {
    if (result.passedOver()) {
        ++counts_.passedOver;
    } else if (!result.converted()) {
        ++counts_.notConverted;
    } else {
        ++counts_.converted;
        if (!result.findings.empty()) {
            ++counts_.withWarnings;
            for (const Finding& finding : result.findings.list()) {
                ++counts_.filesWithKind[static_cast<std::size_t>(finding.kind)];
            }
        }
    }
}

void Batch::printSummary() {
    // One file's own lines say all there is.
    if (settings_.quiet || tried_ < 2 || (counts_.withWarnings == 0 && counts_.notConverted == 0)) {
        return;
    }
    // After the count, also where both go to one terminal.
    std::fflush(out_);
    std::string line = summaryLine(counts_, settings_.dryRun);
    printErr(line);
}

void Batch::addToReport(const wxString& path, const ConvertResult& result) {
    if (!report_) {
        return;
    }
    std::error_code error;
    if (!report_->add(path, result, settings_.dryRun, error)) {
        // Told once; the run goes on, but cannot end as a complete success.
        std::string line = reportFailureLine(settings_.reportPath, error.message());
        printErr(line);
        report_.reset();
        allConverted_ = false;
    }
}

bool Batch::prepare() {
    if (!codePageReady(settings_, host_, err_)) {
        return false;
    }
    return (settings_.outputDir.empty() || openOutputRoot()) &&
           (settings_.reportPath.empty() || createReport());
}

bool Batch::openOutputRoot() {
    std::error_code error;
    if (!outputs_.open(settings_.outputDir, error)) {
        std::string line = outputFolderFailureLine(settings_.outputDir, error);
        printErr(line);
        return false;
    }
    return true;
}

bool Batch::createReport() {
    auto report = std::make_unique<RunReport>();
    wxString refused;
    if (!report->create(settings_.reportPath, refused)) {
        std::string line = reportFailureLine(settings_.reportPath, refused);
        printErr(line);
        return false;
    }
    plan_.leaveOut(report->key());
    report_ = std::move(report);
    return true;
}

int Batch::finish() {
    progress_.finish();
    // Without a signal to tell of it, a broken output says why the run stopped.
    if (outputError_ != 0 && !interrupted_) {
        std::string line =
            standardOutputFailureLine(std::error_code(outputError_, std::generic_category()));
        printErr(line);
        return kExitNotAllConverted;
    }
    // Every mask that listed nothing has said so already.
    if (tried_ == 0 && !interrupted_) {
        return kExitNotAllConverted;
    }
    std::string line = countLine(counts_, settings_.dryRun, interrupted_);
    writeLine(out_, line);
    printSummary();
    if (interrupted_) {
        return interruptedExitStatus();
    }
    return allConverted_ && plan_.everythingListed() ? kExitSuccess : kExitNotAllConverted;
}

} // namespace

int runStandardInput(const BatchSettings& settings, Host& host, std::FILE* out, std::FILE* err) {
    if (!codePageReady(settings, host, err)) {
        return kExitUsage;
    }
    const std::unique_ptr<BaseFolderHost> baseFolderHost = baseFolderHostOf(settings, host);
    const ConvertResult result = convertStandardInput(baseFolderHost ? *baseFolderHost : host,
                                                      convertSettingsOf(settings), out);
    if (interruptRequested()) {
        return interruptedExitStatus();
    }
    if (!result.converted()) {
        std::string reason = reasonLine(kStandardInputName, result, settings.dryRun);
        writeLine(err, reason);
        return kExitNotAllConverted;
    }
    if (!settings.quiet) {
        for (const Finding& finding : result.findings.list()) {
            std::string warning = warningLine(kStandardInputName, finding);
            writeLine(err, warning);
        }
    }
    return kExitSuccess;
}

int runBatch(const wxArrayString& fileMasks, const BatchSettings& settings, Host& host,
             std::FILE* out, std::FILE* err) {
    return runBatch(fileMasks, settings, host, out, err, terminalProgress(out, err));
}

int runBatch(const wxArrayString& fileMasks, const BatchSettings& settings, Host& host,
             std::FILE* out, std::FILE* err, ProgressSetup progress) {
    progress.shown = progress.shown && !settings.quiet;
    Batch batch(settings, host, out, err, std::move(progress));
    if (!batch.prepare()) {
        return kExitUsage;
    }
    for (std::size_t i = 0; i < fileMasks.size() && !batch.stopRequested(); ++i) {
        batch.convertMatching(fileMasks[i], i + 1 == fileMasks.size());
    }
    return batch.finish();
}

} // namespace qv
