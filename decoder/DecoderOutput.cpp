/*
 * Manages the decoder's output side. decoder_output_new closes any open output and selects a
 * module; decoder_output_open opens the module's state and publishes a zeroed XA_OutputInfo. The
 * stream's format is announced to the module once, on the first write, and then stays fixed.
 * WritePendingPcm hands the buffered samples to the module when the first port is enabled.
 * decoder_output_set_control validates its mask, applies the sample size and ports, and on DRAIN
 * flushes pending samples before draining. A failed drain marks the conversion failed, and
 * CloseOutput passes that flag to the module's close.
 */
#include "decoder/ApiGuard.h"
#include "decoder/DecoderState.h"
#include "decoder/ModuleSelection.h"

namespace {

// Bit n of a control mask applies member n + 1 of XA_OutputControl.
constexpr unsigned int kControlBytesPerSample = 0x01;
// Seven member bits, 0x01 to 0x40. Any mask bit outside these and DRAIN is rejected.
constexpr unsigned int kControlMembers = 0x7F;
constexpr unsigned int kKnownPorts = XA_OUTPUT_PORT_FIRST | XA_OUTPUT_PORT_SECOND;

const XA_OutputModule& OpenModule(const Decoder& decoder) {
    return decoder.outputModules[static_cast<std::size_t>(decoder.outputModule)];
}

int ApplyControl(Decoder& decoder, const XA_OutputControl& control, unsigned int mask) {
    // Only 16-bit samples are accepted. For example, mask 0x01 with bytes_per_sample 4 fails.
    if ((mask & kControlBytesPerSample) != 0 && control.bytes_per_sample != 2) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    if ((mask & XA_DECODER_CONTROL_PORTS) != 0) {
        // Unknown port bits are rejected before anything changes, so the current ports are kept.
        if ((control.ports & ~kKnownPorts) != 0) {
            return XA_ERROR_INVALID_PARAMETERS;
        }
        decoder.ports = control.ports;
    }
    // The rate and channels always follow the stream; the levels and balance are reserved.
    return XA_SUCCESS;
}

} // namespace

bool OutputIsOpen(const Decoder& decoder) {
    return decoder.outputState != nullptr;
}

int AnnounceFormat(Decoder& decoder) {
    // Only the first call reaches the module. After that, the format stays fixed and OpenStream
    // passes it to any later input.
    if (decoder.outputHasFormat) {
        return XA_SUCCESS;
    }
    const PcmFormat format = decoder.stream.Format();
    const auto sampleRate = static_cast<unsigned int>(format.sampleRate);
    const auto channels = static_cast<unsigned int>(format.channels);
    const int rc = OpenModule(decoder).set_format(decoder.outputState, sampleRate, channels);
    if (rc != XA_SUCCESS) {
        return rc;
    }
    decoder.outputHasFormat = true;
    // Stored so that OpenStream can require the same rate and channel count from the next input.
    decoder.outputInfo.sample_rate = sampleRate;
    decoder.outputInfo.channels = channels;
    return XA_SUCCESS;
}

int WritePendingPcm(Decoder& decoder) {
    const std::size_t bytes = decoder.pcmBytes;
    // Cleared before any early return, so the same bytes are never written twice. If the format or
    // the write fails, they are dropped.
    decoder.pcmBytes = 0;
    const XA_OutputModule& module = OpenModule(decoder);
    const int announced = AnnounceFormat(decoder);
    if (announced != XA_SUCCESS) {
        return announced;
    }
    // The format is announced even when there are no bytes. With the first port off, decoded
    // samples are discarded rather than written.
    if (bytes == 0 || (decoder.ports & XA_OUTPUT_PORT_FIRST) == 0) {
        return XA_SUCCESS;
    }
    const int rc = module.write(decoder.outputState, decoder.pcm.get(), bytes);
    if (rc == XA_SUCCESS) {
        // Only successful writes add to bytes_written.
        decoder.outputInfo.bytes_written += bytes;
    }
    return rc;
}

int CloseOutput(Decoder& decoder) {
    if (!OutputIsOpen(decoder)) {
        return XA_SUCCESS;
    }
    // Segments end, and the record stops pointing at the output info, before the module closes its
    // state.
    EndSegments(decoder);
    decoder.record.output.store(nullptr);
    // The module learns whether the conversion failed. The flag is then reset for the next output.
    const int rc = OpenModule(decoder).close(decoder.outputState, decoder.conversionFailed);
    decoder.outputState = nullptr;
    decoder.outputHasFormat = false;
    decoder.conversionFailed = false;
    return rc;
}

int decoder_output_new(XA_DecoderInfo* record, const char* name, int module) {
    Decoder* decoder = DecoderOf(record);
    if (decoder == nullptr || name == nullptr) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    return Guarded([&]() -> int {
        CloseOutput(*decoder);
        decoder->outputModule = SelectModule(decoder->outputModules, name, module);
        decoder->outputName = name;
        return decoder->outputModule < 0 ? decoder->outputModule : XA_SUCCESS;
    });
}

int decoder_output_open(XA_DecoderInfo* record) {
    Decoder* decoder = DecoderOf(record);
    if (decoder == nullptr) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    if (decoder->outputModule < 0) {
        return XA_ERROR_NO_SUCH_MODULE;
    }
    if (OutputIsOpen(*decoder)) {
        return XA_SUCCESS;
    }
    return Guarded([&]() -> int {
        const int rc = OpenModule(*decoder).open(decoder->outputName.c_str(), &decoder->outputState);
        if (rc != XA_SUCCESS) {
            decoder->outputState = nullptr;
            return rc;
        }
        // Zeroed fields reset the written-byte count and format fields for this output.
        decoder->outputInfo = XA_OutputInfo{decoder->outputName.c_str(), 0, 0, 0};
        decoder->record.output.store(&decoder->outputInfo);
        return XA_SUCCESS;
    });
}

int decoder_output_set_control(XA_DecoderInfo* record, const XA_OutputControl* control, unsigned int mask) {
    Decoder* decoder = DecoderOf(record);
    // Rejects any bit outside the member bits and DRAIN, and any member bit sent without a
    // control. DRAIN alone needs no control.
    if (decoder == nullptr || (mask & ~(kControlMembers | XA_DECODER_CONTROL_DRAIN)) != 0 ||
        ((mask & kControlMembers) != 0 && control == nullptr)) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    if ((mask & kControlMembers) != 0) {
        const int rc = ApplyControl(*decoder, *control, mask);
        if (rc != XA_SUCCESS) {
            return rc;
        }
    }
    // Without DRAIN, controls are applied even when no output is open.
    if ((mask & XA_DECODER_CONTROL_DRAIN) == 0) {
        return XA_SUCCESS;
    }
    if (!OutputIsOpen(*decoder)) {
        return XA_ERROR_OUTPUT_NOT_OPEN;
    }
    const int rc = Guarded([&]() -> int {
        // Pending samples are written first, so the drain covers them.
        if (decoder->pcmBytes != 0) {
            const int written = WritePendingPcm(*decoder);
            if (written != XA_SUCCESS) {
                return written;
            }
        }
        const auto drain = [&] { return OpenModule(*decoder).drain(decoder->outputState); };
        // Helpers may be moving the data length meanwhile.
        return decoder->segmented ? decoder->segmented->WithOutputLocked(drain) : drain();
    });
    // A failure stays recorded until CloseOutput, which hands it to the module's close.
    decoder->conversionFailed = decoder->conversionFailed || rc != XA_SUCCESS;
    return rc;
}
