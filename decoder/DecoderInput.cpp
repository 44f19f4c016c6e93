/*
 * Manages one decoder input through its life. decoder_input_new closes any open input and selects
 * a module by name. decoder_input_open opens the module's state, records the input size, opens the
 * stream and decodes up to the first samples, then starts the segments. Only after all of that
 * succeeds does it publish the input info through the record. CloseInput undoes these steps in
 * reverse and resets the per-input counters, so a new name or a reopen starts fresh.
 * decoder_get_state reports the stream's skipped bytes while an input is open.
 */
#include "decoder/ApiGuard.h"
#include "decoder/DecoderState.h"
#include "decoder/ModuleSelection.h"

namespace {

// Callers reach this only after checking that inputModule is non-negative, or with an input
// already open.
const XA_InputModule& SelectedModule(const Decoder& decoder) {
    return decoder.inputModules[static_cast<std::size_t>(decoder.inputModule)];
}

// Reads until the first samples, so that a file without decodable audio fails here, at open,
// and not at its first step. The samples wait in the buffer for that first step.
int DecodeFirstSamples(Decoder& decoder) {
    int rc = XA_SUCCESS;
    do {
        // The loop stops at the first call that yields samples or at the first code other than
        // success.
        rc = decoder.stream.Decode(decoder.pcm.get(), kPcmBufferBytes, decoder.pcmBytes);
    } while (rc == XA_SUCCESS && decoder.pcmBytes == 0);
    // If no samples came at all, reaching the end of input means the file held no decodable MPEG
    // audio. Any other failure code passes through unchanged.
    if (decoder.pcmBytes == 0) {
        return rc == XA_END_OF_INPUT ? XA_ERROR_INPUT_NOT_MPEG : rc;
    }
    // The code returned alongside the first samples is kept with them, so it is not lost while the
    // samples wait in the buffer.
    decoder.pcmDecodeResult = rc;
    return XA_SUCCESS;
}

int OpenStream(Decoder& decoder) {
    const XA_InputModule& module = SelectedModule(decoder);
    // Built only to be passed when outputHasFormat is set. That flag is true once AnnounceFormat
    // has stored this rate and channel count.
    const PcmFormat outputFormat{static_cast<long>(decoder.outputInfo.sample_rate),
                                 static_cast<int>(decoder.outputInfo.channels)};
    // An output that already has samples keeps its format for this input too.
    int rc =
        decoder.stream.Open(module, decoder.inputState, decoder.outputHasFormat ? &outputFormat : nullptr);
    if (rc == XA_SUCCESS) {
        rc = DecodeFirstSamples(decoder);
    }
    return rc;
}

} // namespace

bool InputIsOpen(const Decoder& decoder) {
    return decoder.inputState != nullptr;
}

void CloseInput(Decoder& decoder) {
    if (!InputIsOpen(decoder)) {
        return;
    }
    // Unpublished first, so a reader such as ReadJobProgress stops seeing this info before the
    // stream and module state are torn down.
    decoder.record.input.store(nullptr);
    EndSegments(decoder);
    decoder.stream.Close();
    SelectedModule(decoder).close(decoder.inputState);
    decoder.inputState = nullptr;
    // The remaining fields are reset so that the next input does not inherit end-of-input, skip or
    // buffered-sample state.
    decoder.inputEnded = false;
    decoder.skippedBytesReported = 0;
    decoder.pcmBytes = 0;
    decoder.pcmDecodeResult = XA_SUCCESS;
}

int decoder_input_new(XA_DecoderInfo* record, const char* name, int module) {
    Decoder* decoder = DecoderOf(record);
    if (decoder == nullptr || name == nullptr) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    return Guarded([&]() -> int {
        CloseInput(*decoder);
        // SelectModule returns a negative error code when no module matches; that code is stored
        // and also returned.
        decoder->inputModule = SelectModule(decoder->inputModules, name, module);
        decoder->inputName = name;
        return decoder->inputModule < 0 ? decoder->inputModule : XA_SUCCESS;
    });
}

int decoder_input_open(XA_DecoderInfo* record) {
    Decoder* decoder = DecoderOf(record);
    if (decoder == nullptr) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    if (decoder->inputModule < 0) {
        return XA_ERROR_NO_SUCH_MODULE;
    }
    // Opening an already open input succeeds without touching it.
    if (InputIsOpen(*decoder)) {
        return XA_SUCCESS;
    }
    return Guarded([&]() -> int {
        const XA_InputModule& module = SelectedModule(*decoder);
        int rc = module.open(decoder->inputName.c_str(), &decoder->inputState);
        if (rc != XA_SUCCESS) {
            // Cleared because a failed open may still have written to inputState, and InputIsOpen
            // must stay false.
            decoder->inputState = nullptr;
            return rc;
        }
        XA_InputInfo& info = decoder->inputInfo;
        info.name = decoder->inputName.c_str();
        // The size is stored before decoding starts, so a reader never pairs a position with a
        // stale size.
        info.size.store(module.size(decoder->inputState));
        info.position.store(0);
        rc = OpenStream(*decoder);
        if (rc == XA_SUCCESS) {
            rc = StartSegments(*decoder);
        }
        // A failure in either the stream or the segments goes through CloseInput, which also
        // closes the module state opened above.
        if (rc != XA_SUCCESS) {
            CloseInput(*decoder);
            return rc;
        }
        // The position starts at the bytes consumed to reach the first samples. The info is
        // published last, so readers see it only when it is complete.
        info.position.store(decoder->stream.Consumed());
        decoder->record.input.store(&info);
        return XA_SUCCESS;
    });
}

int decoder_input_close(XA_DecoderInfo* record) {
    Decoder* decoder = DecoderOf(record);
    if (decoder == nullptr) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    if (!InputIsOpen(*decoder)) {
        return XA_ERROR_INPUT_NOT_OPEN;
    }
    CloseInput(*decoder);
    return XA_SUCCESS;
}

int decoder_get_state(XA_DecoderInfo* record, int key, std::uint64_t* value) {
    Decoder* decoder = DecoderOf(record);
    // XA_STATE_SKIPPED_BYTES is the only key accepted; any other key fails as invalid.
    if (decoder == nullptr || value == nullptr || key != XA_STATE_SKIPPED_BYTES) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    if (!InputIsOpen(*decoder)) {
        return XA_ERROR_INPUT_NOT_OPEN;
    }
    *value = decoder->stream.SkippedBytes();
    return XA_SUCCESS;
}
