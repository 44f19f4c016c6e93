// Feeds arbitrary bytes to the decoder as an input file and converts them into a WAV file, the
// way the conversion worker does.
#include "decoder/decoder.h"
#include "platform/FileIo.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// decoder_play is called again only while it reports success or one of these two step results; any
// other code ends the loop in Convert.
bool PlayGoesOn(int rc) {
    return rc == XA_SUCCESS || rc == XA_STEP_NO_SAMPLES || rc == XA_STEP_SKIPPED_DATA;
}

// One scratch folder for the whole run; every conversion overwrites the same file.
const std::string& OutputName() {
    // The lambda runs once, on the first call. mkdtemp fills in the XXXXXX inside the string's own
    // buffer, and failing to get the folder aborts the whole run.
    static const std::string name = [] {
        std::string folder = "/tmp/larkspur-fuzz-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr) {
            std::abort();
        }
        return "wav:" + folder + "/out.wav";
    }();
    return name;
}

// The input is opened only after the output has opened, and decoder_delete runs on every path, so
// a failed open still frees the decoder.
void Convert(const std::string& source) {
    XA_DecoderInfo* decoder = nullptr;
    if (decoder_new(&decoder) != XA_SUCCESS) {
        std::abort();
    }
    XA_InputModule input{};
    XA_OutputModule output{};
    file_input_module_register(&input);
    decoder_input_module_register(decoder, &input);
    file_output_module_register(&output);
    decoder_output_module_register(decoder, &output);
    decoder_output_new(decoder, OutputName().c_str(), XA_DECODER_MODULE_AUTO);
    if (decoder_output_open(decoder) == XA_SUCCESS) {
        decoder_input_new(decoder, source.c_str(), XA_DECODER_MODULE_AUTO);
        if (decoder_input_open(decoder) == XA_SUCCESS) {
            // Starting at XA_SUCCESS makes the loop call decoder_play at least once.
            int rc = XA_SUCCESS;
            while (PlayGoesOn(rc)) {
                rc = decoder_play(decoder);
            }
            decoder_output_set_control(decoder, nullptr, XA_DECODER_CONTROL_DRAIN);
            decoder_input_close(decoder);
        }
    }
    decoder_delete(decoder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes go to an in-memory file whose /proc/self/fd path lets the decoder's file input
    // open them by name without touching the disk. A short write aborts rather than fuzzing a
    // truncated input.
    const int fd = memfd_create("larkspur-fuzz-input", MFD_CLOEXEC);
    if (fd < 0) {
        std::abort();
    }
    if (!WriteFully(fd, data, size)) {
        std::abort();
    }
    Convert("/proc/self/fd/" + std::to_string(fd));
    close(fd);
    return 0;
}
