// The operations' contract apart from decoding: result texts, call order, output controls.
#include "decoder/StagedOutputFile.h"
#include "tests/decoder/DecoderTestSupport.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Every listed code must map to a non-null text that is neither the fallback for unknown codes nor
// shared with another code.
TEST(ErrorText, EveryCodeHasItsOwnText) {
    const int codes[] = {XA_SUCCESS,
                         XA_STEP_SKIPPED_DATA,
                         XA_STEP_NO_SAMPLES,
                         XA_END_OF_INPUT,
                         XA_ERROR_OUT_OF_MEMORY,
                         XA_ERROR_INVALID_PARAMETERS,
                         XA_ERROR_INTERNAL,
                         XA_ERROR_NO_SUCH_MODULE,
                         XA_ERROR_INPUT_NOT_FOUND,
                         XA_ERROR_INPUT_ACCESS_DENIED,
                         XA_ERROR_INPUT_IS_DIRECTORY,
                         XA_ERROR_INPUT_NOT_MPEG,
                         XA_ERROR_INPUT_READ_FAILED,
                         XA_ERROR_INPUT_NOT_OPEN,
                         XA_ERROR_OUTPUT_CREATE_FAILED,
                         XA_ERROR_OUTPUT_ACCESS_DENIED,
                         XA_ERROR_OUTPUT_WRITE_FAILED,
                         XA_ERROR_OUTPUT_DISK_FULL,
                         XA_ERROR_OUTPUT_NOT_OPEN,
                         XA_ERROR_OUTPUT_DEVICE_UNAVAILABLE};
    // Two codes outside the list must both get the same non-empty fallback text.
    const std::string unknown = xaudio_error_string(-9999);
    EXPECT_FALSE(unknown.empty());
    EXPECT_EQ(xaudio_error_string(12345), unknown);
    std::set<std::string> texts;
    for (const int code : codes) {
        const char* text = xaudio_error_string(code);
        ASSERT_NE(text, nullptr);
        // The const char* is compared with the std::string by content, not by pointer.
        EXPECT_NE(text, unknown) << "code " << code << " has only the generic text";
        // insert's second member is false when an equal text is already in the set.
        EXPECT_TRUE(texts.insert(text).second) << "code " << code << " shares its text";
    }
}

TEST(DecoderCalls, PlayNeedsAnOpenInputAndOutput) {
    TempFolder folder;
    TestDecoder decoder;
    // With neither input nor output open, the missing input is reported first.
    EXPECT_EQ(decoder_play(decoder.get()), XA_ERROR_INPUT_NOT_OPEN);
    decoder_input_new(decoder.get(), FixturePath("cbr-stereo.mp3").c_str(), XA_DECODER_MODULE_AUTO);
    ASSERT_EQ(decoder_input_open(decoder.get()), XA_SUCCESS);
    EXPECT_EQ(decoder_play(decoder.get()), XA_ERROR_OUTPUT_NOT_OPEN);
    // A failing play also leaves its result in the decoder's status.
    EXPECT_EQ(decoder.get()->status, XA_ERROR_OUTPUT_NOT_OPEN);
    EXPECT_EQ(decoder_output_set_control(decoder.get(), nullptr, XA_DECODER_CONTROL_DRAIN),
              XA_ERROR_OUTPUT_NOT_OPEN);

    // An output opened after the input works as well.
    const std::string output = "wav:" + folder / "out.wav";
    decoder_output_new(decoder.get(), output.c_str(), XA_DECODER_MODULE_AUTO);
    ASSERT_EQ(decoder_output_open(decoder.get()), XA_SUCCESS);
    int rc = XA_SUCCESS;
    while (PlayGoesOn(rc)) {
        rc = decoder_play(decoder.get());
    }
    EXPECT_EQ(rc, XA_END_OF_INPUT);
    EXPECT_EQ(decoder_play(decoder.get()), XA_END_OF_INPUT) << "the end stays the end";
    EXPECT_EQ(decoder_input_close(decoder.get()), XA_SUCCESS);
    EXPECT_EQ(decoder_input_close(decoder.get()), XA_ERROR_INPUT_NOT_OPEN);
    EXPECT_EQ(decoder.Delete(), XA_SUCCESS);
    const auto wav = ReadWav(folder / "out.wav");
    ASSERT_TRUE(wav.has_value());
    // 132300 frames is 3 s at 44.1 kHz.
    EXPECT_EQ(wav->layout.SampleFrames(), 132300u);
}

// Module numbers follow the registration order in TestDecoder: 0 is the file output, 1 the audio
// output, and 2 is not registered.
TEST(DecoderCalls, ModulesAreChosenByNumberOrName) {
    TempFolder folder;
    TestDecoder decoder;
    // Module 1 is the audio output, whatever the name says.
    const std::string output = "wav:" + folder / "out.wav";
    EXPECT_EQ(decoder_output_new(decoder.get(), output.c_str(), 1), XA_SUCCESS);
    EXPECT_EQ(decoder_output_open(decoder.get()), XA_ERROR_OUTPUT_DEVICE_UNAVAILABLE);
    // An unknown number fails at decoder_output_new, and the following open reports the same
    // error.
    EXPECT_EQ(decoder_output_new(decoder.get(), output.c_str(), 2), XA_ERROR_NO_SUCH_MODULE);
    EXPECT_EQ(decoder_output_open(decoder.get()), XA_ERROR_NO_SUCH_MODULE);
    // Choosing module 0 replaces the failed choice, and the open then succeeds.
    EXPECT_EQ(decoder_output_new(decoder.get(), output.c_str(), 0), XA_SUCCESS);
    EXPECT_EQ(decoder_output_open(decoder.get()), XA_SUCCESS);
    // An opened output publishes its information.
    EXPECT_NE(decoder.get()->output.load(), nullptr);
}

// Invalid controls are rejected, and a valid ports setting made before any output exists applies
// to the output opened later.
TEST(DecoderCalls, ControlsAreCheckedAndApplied) {
    TempFolder folder;
    TestDecoder decoder;
    XA_OutputControl control{};
    control.bytes_per_sample = 1;
    // A one-byte sample size is rejected.
    EXPECT_EQ(decoder_output_set_control(decoder.get(), &control, 0x01), XA_ERROR_INVALID_PARAMETERS)
        << "only 16-bit samples are written";
    // A ports control needs a control structure to read the ports from.
    EXPECT_EQ(decoder_output_set_control(decoder.get(), nullptr, XA_DECODER_CONTROL_PORTS),
              XA_ERROR_INVALID_PARAMETERS);
    EXPECT_EQ(decoder_output_set_control(decoder.get(), &control, 0x2000), XA_ERROR_INVALID_PARAMETERS);

    // Without the first port the opened output receives no samples, but still a valid file.
    control.ports = XA_OUTPUT_PORT_SECOND;
    // Set before decoder_output_new and still in force after it.
    EXPECT_EQ(decoder_output_set_control(decoder.get(), &control, XA_DECODER_CONTROL_PORTS), XA_SUCCESS);
    const std::string output = "wav:" + folder / "out.wav";
    decoder_output_new(decoder.get(), output.c_str(), XA_DECODER_MODULE_AUTO);
    ASSERT_EQ(decoder_output_open(decoder.get()), XA_SUCCESS);
    decoder_input_new(decoder.get(), FixturePath("mpeg2-mono.mp3").c_str(), XA_DECODER_MODULE_AUTO);
    ASSERT_EQ(decoder_input_open(decoder.get()), XA_SUCCESS);
    // A step still succeeds even though its samples reach no selected port.
    EXPECT_EQ(decoder_play(decoder.get()), XA_SUCCESS);
    EXPECT_EQ(decoder_output_set_control(decoder.get(), nullptr, XA_DECODER_CONTROL_DRAIN), XA_SUCCESS);
    // Until the decoder is deleted the file is written under its staging name.
    const auto staged = ReadWav(StagingPathFor(folder / "out.wav"));
    ASSERT_TRUE(staged.has_value()) << "a drain leaves the header up to date";
    // The header carries the input's rate, 22050 Hz, but no data bytes, since no samples went
    // through the first port.
    EXPECT_EQ(staged->layout.sampleRate, 22050u);
    EXPECT_EQ(staged->layout.dataBytes, 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.wav"));
    // After Delete the file exists only under its final name, with no staging file left behind.
    EXPECT_EQ(decoder.Delete(), XA_SUCCESS);
    EXPECT_TRUE(ReadWav(folder / "out.wav").has_value());
    EXPECT_FALSE(std::filesystem::exists(StagingPathFor(folder / "out.wav")));
}

} // namespace
