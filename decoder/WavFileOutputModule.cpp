// The "wav:" output: writes a WAV file under a staging name beside its destination and puts it in
// place at close (see StagedOutputFile). The header is valid at every moment: written before the
// first sample, brought up to date twice a second by a thread of its own while samples come in,
// so that a killed conversion leaves a file whose header covers what was written up to half a
// second before, and completed at every drain and at close.
#include "decoder/OutputErrorCodes.h"
#include "decoder/PeriodicTask.h"
#include "decoder/StagedOutputFile.h"
#include "decoder/WavHeader.h"
#include "decoder/decoder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

struct XA_OutputModuleState {
    StagedOutputFile file;
    bool headerWritten = false; // the format is set and its first header is on disk
    WavFormat format{};
    std::uint64_t dataBytes = 0; // PCM bytes written after the header
    // PCM bytes on disk without a gap from the start of the data: all that a header may count.
    std::atomic<std::uint64_t> contiguousBytes{0};
    std::uint64_t refreshedBytes = 0; // what the refresher's last header counted
    std::mutex headerLock;            // one header write at a time
    PeriodicTask refresher;
};

namespace {

constexpr char kPrefix[] = "wav:";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
// Half a second, so that the header never lags more than a second behind the samples written
// even when syncing them takes a while.
constexpr std::chrono::milliseconds kHeaderRefreshInterval{500};

bool HasPrefix(const char* name) {
    return std::strncmp(name, kPrefix, kPrefixLength) == 0;
}

// Writes all of `bytes` at `offset`; `written` tells how much made it before a failure.
int WriteAt(int fd, const void* data, std::size_t bytes, std::uint64_t offset, std::size_t& written) {
    written = 0;
    while (written < bytes) {
        const ssize_t n = ::pwrite(fd, static_cast<const unsigned char*>(data) + written, bytes - written,
                                   static_cast<off_t>(offset + written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return OutputWriteErrorCode(n < 0 ? errno : ENOSPC);
        }
        written += static_cast<std::size_t>(n);
    }
    return XA_SUCCESS;
}

// The data chunk covers whole sample frames only: a frame cut by a failed write is left out.
std::uint64_t WholeFrames(const XA_OutputModuleState& file, std::uint64_t dataBytes) {
    return dataBytes - dataBytes % WavBlockAlign(file.format);
}

// Writes the header for the first `contiguousBytes` bytes of PCM data, which must all be on disk
// already (written without a gap from the start of the data).
int WriteHeader(XA_OutputModuleState& file, std::uint64_t contiguousBytes) {
    const WavHeader header = MakeWavHeader(file.format, WholeFrames(file, contiguousBytes));
    std::lock_guard guard(file.headerLock);
    std::size_t written = 0;
    return WriteAt(file.file.Descriptor(), header.data(), header.size(), 0, written);
}

// The refresher's task: the header counts what the file holds by now. The samples are not synced
// first: that would cost a quarter of the conversion's speed on ext4. A killed process leaves
// the page cache, and so a header that covers the samples, behind; after a power cut the file
// system may have kept the header without all the samples it counts.
void RefreshHeader(XA_OutputModuleState& file) {
    const std::uint64_t covered = file.contiguousBytes.load();
    if (covered != file.refreshedBytes && WriteHeader(file, covered) == XA_SUCCESS) {
        file.refreshedBytes = covered;
    }
}

int OpenWav(const char* name, XA_OutputModuleState** state) {
    if (name == nullptr || state == nullptr) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    const std::string path = HasPrefix(name) ? name + kPrefixLength : name;
    if (path.empty()) {
        return XA_ERROR_OUTPUT_CREATE_FAILED;
    }
    auto file = std::make_unique<XA_OutputModuleState>();
    const int rc = file->file.Open(path);
    if (rc != XA_SUCCESS) {
        return rc;
    }
    *state = file.release();
    return XA_SUCCESS;
}

int SetFormat(XA_OutputModuleState* file, unsigned int sampleRate, unsigned int channels) {
    if (sampleRate == 0 || channels == 0 || channels > 0xFFFF) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    if (file->headerWritten) {
        // One file, one format.
        return sampleRate == file->format.sampleRate && channels == file->format.channels
                   ? XA_SUCCESS
                   : XA_ERROR_INVALID_PARAMETERS;
    }
    file->format = WavFormat{sampleRate, channels};
    const int rc = WriteHeader(*file, 0);
    if (rc != XA_SUCCESS) {
        return rc;
    }
    file->headerWritten = true;
    if (file->file.IsStaged()) {
        // Without the thread the header is still completed at every drain and at close.
        file->refresher.Start(kHeaderRefreshInterval, [file] { RefreshHeader(*file); });
    }
    return XA_SUCCESS;
}

int WriteWav(XA_OutputModuleState* file, const void* pcm, std::size_t bytes) {
    if (!file->headerWritten) {
        return XA_ERROR_INTERNAL;
    }
    std::size_t written = 0;
    const int rc = WriteAt(file->file.Descriptor(), pcm, bytes, kWavHeaderBytes + file->dataBytes, written);
    file->dataBytes += written;
    file->contiguousBytes.store(file->dataBytes);
    return rc;
}

// May run on several threads at once: it changes nothing but the file's bytes.
int WriteWavAt(XA_OutputModuleState* file, std::uint64_t offset, const void* pcm, std::size_t bytes,
               std::size_t* written) {
    *written = 0;
    if (!file->headerWritten) {
        return XA_ERROR_INTERNAL;
    }
    return WriteAt(file->file.Descriptor(), pcm, bytes, kWavHeaderBytes + offset, *written);
}

// The refresher and close count only this much; bytes written beyond it are cut off at close.
int SetDataLength(XA_OutputModuleState* file, std::uint64_t bytes) {
    if (!file->headerWritten) {
        return XA_ERROR_INTERNAL;
    }
    if (!file->file.IsStaged()) {
        // A device takes bytes only in order.
        return XA_ERROR_INVALID_PARAMETERS;
    }
    file->dataBytes = bytes;
    file->contiguousBytes.store(bytes);
    return XA_SUCCESS;
}

int DrainWav(XA_OutputModuleState* file) {
    return file->headerWritten ? WriteHeader(*file, file->contiguousBytes.load()) : XA_SUCCESS;
}

// Completes the header and cuts off a sample frame that a failed write left incomplete.
int CompleteFile(XA_OutputModuleState& file) {
    const std::uint64_t dataBytes = file.contiguousBytes.load();
    const int rc = WriteHeader(file, dataBytes);
    if (rc != XA_SUCCESS || !file.file.IsStaged()) {
        return rc;
    }
    const auto fileBytes = static_cast<off_t>(kWavHeaderBytes + WholeFrames(file, dataBytes));
    return ::ftruncate(file.file.Descriptor(), fileBytes) == 0 ? XA_SUCCESS : OutputWriteErrorCode(errno);
}

int CloseWav(XA_OutputModuleState* state, bool failed) {
    std::unique_ptr<XA_OutputModuleState> file(state);
    file->refresher.Stop();
    if (!file->headerWritten) {
        // Nothing was ever decoded into it, or not even its header could be written: nothing
        // that looks like a WAV file appears.
        file->file.Discard();
        return XA_SUCCESS;
    }
    const int rc = CompleteFile(*file);
    if (rc != XA_SUCCESS) {
        file->file.Discard();
        return rc;
    }
    return file->file.PutInPlace(!failed);
}

} // namespace

int file_output_module_register(XA_OutputModule* module) {
    if (module == nullptr) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    *module = XA_OutputModule{HasPrefix, OpenWav,  SetFormat,  WriteWav,
                              DrainWav,  CloseWav, WriteWavAt, SetDataLength};
    return XA_SUCCESS;
}
