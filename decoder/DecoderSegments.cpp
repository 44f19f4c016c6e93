// The decoder's side of decoding one input in segments on several threads: when it applies, and
// the worker's steps while it runs.
#include "decoder/ApiGuard.h"
#include "decoder/DecoderState.h"

namespace {

const XA_OutputModule& OutputModuleOf(const Decoder& decoder) {
    return decoder.outputModules[static_cast<std::size_t>(decoder.outputModule)];
}

// Whether the open input may be decoded in segments into the open output.
bool CanSegment(const Decoder& decoder) {
    const XA_OutputModule& output = OutputModuleOf(decoder);
    const bool wanted = decoder.helperCores.borrow != nullptr || decoder.segmentCount > 1;
    // Only into an output that holds nothing yet, and only from a file with a known size (a pipe
    // cannot be read again from the middle).
    const bool fits = wanted && output.write_at != nullptr && output.set_data_length != nullptr &&
                      (decoder.ports & XA_OUTPUT_PORT_FIRST) != 0 && !decoder.outputHasFormat &&
                      decoder.inputInfo.size.load() != 0;
    // What the open stream already tells: a kind of frame the survey would refuse, or (when
    // helpers split freely) too few frames to split, would start a helper for nothing. The survey
    // still decides for the whole stream.
    return fits && decoder.stream.CurrentFrameCuttable() &&
           (decoder.segmentCount > 1 || SegmentedDecode::LongEnoughToSplit(decoder.stream.ExpectedFrames()));
}

} // namespace

int StartSegments(Decoder& decoder) {
    if (!OutputIsOpen(decoder) || !CanSegment(decoder)) {
        return XA_SUCCESS;
    }
    // A failure to announce the format shows at the first step, as in a decode in one piece.
    if (AnnounceFormat(decoder) != XA_SUCCESS) {
        return XA_SUCCESS;
    }
    const XA_OutputModule& output = OutputModuleOf(decoder);
    // An output that cannot be written at offsets (not a regular file) refuses a data length.
    if (output.set_data_length(decoder.outputState, 0) != XA_SUCCESS) {
        return XA_SUCCESS;
    }
    SegmentedDecodeSetup setup;
    setup.inputModule = &decoder.inputModules[static_cast<std::size_t>(decoder.inputModule)];
    setup.inputName = decoder.inputName;
    setup.inputBytes = decoder.inputInfo.size.load();
    setup.outputModule = &output;
    setup.output = decoder.outputState;
    setup.format = decoder.stream.Format();
    setup.blockAlign = static_cast<unsigned int>(setup.format.channels) * 2;
    setup.cores = decoder.helperCores;
    setup.segmentCount = decoder.segmentCount;
    decoder.segmented = std::make_unique<SegmentedDecode>(std::move(setup), decoder.stream);
    decoder.segmented->PlanFixedSegments();
    decoder.workerNeedsSamples = true;
    return XA_SUCCESS;
}

int SegmentedStep(Decoder& decoder) {
    SegmentedDecode& segmented = *decoder.segmented;
    int decoded = decoder.pcmDecodeResult;
    decoder.pcmDecodeResult = XA_SUCCESS;
    if (decoder.pcmBytes == 0 && decoded == XA_SUCCESS && decoder.workerNeedsSamples) {
        const std::size_t wanted = segmented.WorkerWantedBytes(kPcmBufferBytes);
        if (wanted != 0) {
            decoded = segmented.WorkerStream().Decode(decoder.pcm.get(), wanted, decoder.pcmBytes);
        }
    }
    const std::size_t bytes = decoder.pcmBytes;
    decoder.pcmBytes = 0;
    const int rc = segmented.Step(decoder.pcm.get(), bytes, decoded, decoder.workerNeedsSamples);
    decoder.inputInfo.position.store(segmented.InputPosition(decoder.stream.Consumed()));
    decoder.outputInfo.bytes_written = segmented.ContiguousBytes();
    return rc;
}

void EndSegments(Decoder& decoder) {
    if (!decoder.segmented) {
        return;
    }
    decoder.segmented->Stop();
    decoder.outputInfo.bytes_written = decoder.segmented->ContiguousBytes();
    decoder.segmented.reset();
    decoder.workerNeedsSamples = true;
}

int decoder_set_helper_cores(XA_DecoderInfo* record, const XA_HelperCores* cores) {
    Decoder* decoder = DecoderOf(record);
    if (decoder == nullptr ||
        (cores != nullptr && (cores->borrow == nullptr || cores->give_back == nullptr))) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    decoder->helperCores = cores != nullptr ? *cores : XA_HelperCores{};
    return XA_SUCCESS;
}

int decoder_set_segment_count(XA_DecoderInfo* record, unsigned int count) {
    Decoder* decoder = DecoderOf(record);
    if (decoder == nullptr) {
        return XA_ERROR_INVALID_PARAMETERS;
    }
    decoder->segmentCount = count;
    return XA_SUCCESS;
}
