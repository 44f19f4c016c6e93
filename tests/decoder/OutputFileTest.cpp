// Where the WAV output writes: only its destination, never through a link, never over an
// existing file unless the conversion completed or was stopped, and never a file that looks like
// a WAV without being one.
#include "decoder/StagedOutputFile.h"
#include "tests/decoder/DecoderTestSupport.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/TmpfsMount.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Planted at out.wav (or at a file linked to it) before a run; the Left::Earlier and
// ExpectUnchanged checks compare against it to show that nothing was written there.
const std::string kEarlier = "earlier contents";

// Runs a conversion with writes failing past `fileSizeLimit` bytes of any file, as on a full
// disk or over a quota.
ConversionResult ConvertWithFileSizeLimit(const std::string& source, const std::string& wav,
                                          rlim_t fileSizeLimit) {
    // The limit is a local, so it covers only the Convert call and ends when this function
    // returns, before the test reads the output back.
    const ScopedFileSizeLimit limit(fileSizeLimit);
    return Convert(source, wav);
}

// Run picks which conversion a case performs, and Left picks what out.wav must hold afterwards;
// the switches in OnlyTheDestinationIsWritten map each value to one Convert call and one check.
enum class Run { Complete, InputFails, WriteFailsMidway, StoppedAfterOneStep };
enum class Left { NewWav, ShorterWav, Earlier, Nothing };

struct DestinationCase {
    const char* name;
    std::function<void(const TempFolder&)> plant; // what lies around out.wav beforehand
    Run run;
    int outputOpen; // what decoder_output_open gives
    Left left;      // what is at out.wav afterwards
    // Further checks: files that must be untouched.
    std::function<void(const TempFolder&)> check = [](const TempFolder&) {};
};

void PrintTo(const DestinationCase& destination, std::ostream* out) {
    *out << destination.name;
}

class Destination : public testing::TestWithParam<DestinationCase> {};

TEST_P(Destination, OnlyTheDestinationIsWritten) {
    const DestinationCase& c = GetParam();
    TempFolder folder;
    c.plant(folder);
    // A GTEST_SKIP inside plant only returns from that lambda, so the test must check IsSkipped
    // here before converting anything.
    if (IsSkipped()) {
        return;
    }
    const std::string out = folder / "out.wav";
    // Written in every case, but only Run::InputFails converts it: text with no MPEG frames, so
    // the input open fails after the output is open.
    WriteFileContents(folder / "notes.mp3", "These are not the frames you are looking for.\n");
    const std::string good = FixturePath("cbr-stereo.mp3");

    ConversionResult result;
    switch (c.run) {
    case Run::Complete:
        result = Convert(good, out);
        break;
    case Run::InputFails:
        result = Convert(folder / "notes.mp3", out);
        break;
    case Run::WriteFailsMidway:
        // A 100000-byte limit lets the header and some sample data through before a write fails.
        // Over an earlier file the earlier contents stay, while with nothing there a shorter WAV
        // is left.
        result = ConvertWithFileSizeLimit(good, out, 100000);
        EXPECT_EQ(result.lastPlay, XA_ERROR_OUTPUT_WRITE_FAILED);
        break;
    case Run::StoppedAfterOneStep:
        // The third argument stops the run after one play step, well before the 3 s of audio end.
        // Unlike a write failure, this leaves a shorter WAV even over an earlier file.
        result = Convert(good, out, 1);
        break;
    }
    EXPECT_EQ(result.outputOpen, c.outputOpen) << xaudio_error_string(result.outputOpen);

    const auto wav = ReadWav(out);
    switch (c.left) {
    case Left::NewWav:
    case Left::ShorterWav:
        EXPECT_FALSE(fs::is_symlink(out));
        ASSERT_TRUE(wav.has_value()) << "no valid WAV file at the destination";
        // cbr-stereo.mp3 holds 3 s, more than one step's worth.
        if (c.left == Left::NewWav) {
            // 3 s at 44100 Hz gives 132300 sample frames, the whole fixture.
            EXPECT_EQ(wav->layout.SampleFrames(), 3 * 44100u);
        } else {
            EXPECT_GT(wav->layout.SampleFrames(), 0u);
            EXPECT_LT(wav->layout.SampleFrames(), 3 * 44100u);
        }
        break;
    case Left::Earlier:
        EXPECT_EQ(ReadFileContents(out), kEarlier);
        break;
    case Left::Nothing:
        // symlink_status does not follow links, so a dangling link left at out.wav also counts as
        // something there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(out)));
        break;
    }
    c.check(folder);
    // Only checked when the output opened. In the refused cases a file planted at the staging name
    // must stay and is checked by c.check instead.
    if (c.outputOpen == XA_SUCCESS) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(StagingPathFor(out)))) << "a staging file was left";
    }
}

void ExpectUnchanged(const std::string& path, const std::string& contents) {
    // symlink_status makes a link put in place of the file fail the check, instead of being
    // followed to a file that still holds the contents.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << path;
    EXPECT_EQ(ReadFileContents(path), contents) << path;
}

const DestinationCase kDestinations[] = {
    {"NothingThere", [](const TempFolder&) {}, Run::Complete, XA_SUCCESS, Left::NewWav},
    {"SymlinkToAFile",
     [](const TempFolder& f) {
         WriteFileContents(f / "thesis.odt", "thesis");
         // The link is replaced by a new WAV while thesis.odt keeps its text, so the output never
         // writes through the link.
         fs::create_symlink(f / "thesis.odt", f / "out.wav");
     },
     Run::Complete, XA_SUCCESS, Left::NewWav,
     [](const TempFolder& f) { ExpectUnchanged(f / "thesis.odt", "thesis"); }},
    {"DanglingSymlink", [](const TempFolder& f) { fs::create_symlink(f / "created.odt", f / "out.wav"); },
     Run::Complete, XA_SUCCESS, Left::NewWav,
     [](const TempFolder& f) { EXPECT_FALSE(fs::exists(f / "created.odt")); }},
    {"HardLinkedFile",
     [](const TempFolder& f) {
         WriteFileContents(f / "other.wav", kEarlier);
         // Both names share one file, so writing out.wav in place would change other.wav too.
         // Keeping other.wav unchanged shows that a new file takes the name.
         fs::create_hard_link(f / "other.wav", f / "out.wav");
     },
     Run::Complete, XA_SUCCESS, Left::NewWav,
     [](const TempFolder& f) { ExpectUnchanged(f / "other.wav", kEarlier); }},
    {"EarlierWavInputFails", [](const TempFolder& f) { WriteFileContents(f / "out.wav", kEarlier); },
     Run::InputFails, XA_SUCCESS, Left::Earlier},
    {"EarlierWavWriteFailsMidway", [](const TempFolder& f) { WriteFileContents(f / "out.wav", kEarlier); },
     Run::WriteFailsMidway, XA_SUCCESS, Left::Earlier},
    {"NothingThereWriteFailsMidway", [](const TempFolder&) {}, Run::WriteFailsMidway, XA_SUCCESS,
     Left::ShorterWav},
    {"EarlierWavStopped", [](const TempFolder& f) { WriteFileContents(f / "out.wav", kEarlier); },
     Run::StoppedAfterOneStep, XA_SUCCESS, Left::ShorterWav},
    {"LeftoverOfAKilledConversion",
     [](const TempFolder& f) { WriteFileContents(f / ".out.wav.larkspur-part", "RIFF"); }, Run::Complete,
     XA_SUCCESS, Left::NewWav},
    {"LeftoverOfAnotherUser",
     [](const TempFolder& f) {
         WriteFileContents(f / ".out.wav.larkspur-part", kEarlier);
         // Gives the leftover a different owner. Without the privilege to do so chown fails, and
         // the case is skipped through IsSkipped.
         if (::chown((f / ".out.wav.larkspur-part").c_str(), 65534, 65534) != 0) {
             GTEST_SKIP() << "cannot give a file to another user here";
         }
     },
     Run::Complete, XA_ERROR_OUTPUT_CREATE_FAILED, Left::Nothing,
     [](const TempFolder& f) { ExpectUnchanged(f / ".out.wav.larkspur-part", kEarlier); }},
    {"SymlinkAtTheStagingName",
     [](const TempFolder& f) {
         WriteFileContents(f / "thesis.odt", "thesis");
         // A link at the staging name makes the open fail with XA_ERROR_OUTPUT_CREATE_FAILED, and
         // its target keeps its text.
         fs::create_symlink(f / "thesis.odt", f / ".out.wav.larkspur-part");
     },
     Run::Complete, XA_ERROR_OUTPUT_CREATE_FAILED, Left::Nothing,
     [](const TempFolder& f) { ExpectUnchanged(f / "thesis.odt", "thesis"); }},
};

INSTANTIATE_TEST_SUITE_P(Outputs, Destination, testing::ValuesIn(kDestinations),
                         [](const testing::TestParamInfo<DestinationCase>& param) {
                             return param.param.name;
                         });

TEST(Destination, StagingFileOfARunningConversionIsNotTakenForALeftover) {
    TempFolder folder;
    const std::string name = "wav:" + folder / "out.wav";
    TestDecoder first;
    decoder_output_new(first.get(), name.c_str(), XA_DECODER_MODULE_AUTO);
    // After this open the first decoder holds its staging file for out.wav until it is deleted.
    ASSERT_EQ(decoder_output_open(first.get()), XA_SUCCESS);
    decoder_input_new(first.get(), FixturePath("mpeg2-mono.mp3").c_str(), XA_DECODER_MODULE_AUTO);
    ASSERT_EQ(decoder_input_open(first.get()), XA_SUCCESS);

    TestDecoder second;
    decoder_output_new(second.get(), name.c_str(), XA_DECODER_MODULE_AUTO);
    // The second decoder finds that staging file while it is in use. It is refused rather than
    // clearing it away as a leftover, and the first conversion still ends in a valid WAV.
    EXPECT_EQ(decoder_output_open(second.get()), XA_ERROR_OUTPUT_CREATE_FAILED);

    int rc = XA_SUCCESS;
    while (PlayGoesOn(rc)) {
        rc = decoder_play(first.get());
    }
    EXPECT_EQ(rc, XA_END_OF_INPUT);
    EXPECT_EQ(first.Delete(), XA_SUCCESS);
    EXPECT_TRUE(ReadWav(folder / "out.wav").has_value());
}

// A device is written as it is: there is nothing to stage or replace.
TEST(Destination, DeviceIsWrittenDirectly) {
    const ConversionResult result = Convert(FixturePath("cbr-stereo.mp3"), "/dev/null");
    EXPECT_EQ(result.outputOpen, XA_SUCCESS);
    EXPECT_EQ(result.lastPlay, XA_END_OF_INPUT);
    EXPECT_EQ(result.deleted, XA_SUCCESS);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // A staging file for /dev/null would take this name, so its absence shows the device was
    // written directly.
    EXPECT_FALSE(fs::exists("/dev/.null.larkspur-part"));
}

// Fills the file system at `folder` but for about `freeBytes`.
void FillUpTo(const std::string& folder, std::uintmax_t freeBytes) {
    struct statvfs info {};
    ASSERT_EQ(::statvfs(folder.c_str(), &info), 0);
    // f_bavail counts the blocks open to an unprivileged writer, in units of f_frsize bytes.
    const std::uintmax_t available = static_cast<std::uintmax_t>(info.f_bavail) * info.f_frsize;
    ASSERT_GE(available, freeBytes);
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // posix_fallocate reserves real blocks, unlike a sparse write past the end. For example, with
    // 64 KiB asked to stay free, everything else available is taken.
    ASSERT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>(available - freeBytes)), 0);
    ::close(fd);
}

struct FullDiskCase {
    const char* name;
    std::uintmax_t freeBytes;
    bool earlierWav;
    Left left;
};

void PrintTo(const FullDiskCase& disk, std::ostream* out) {
    *out << disk.name;
}

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, LeavesAValidFileOrNone) {
    TempFolder folder;
    const std::string disk = folder / "disk";
    fs::create_directory(disk);
    // A 256 KiB tmpfs is small enough to fill quickly. If it cannot be mounted here, the test is
    // skipped.
    TmpfsMount mount(disk, "size=256k");
    if (!mount.Mounted()) {
        GTEST_SKIP() << mount.Why();
    }
    const std::string out = disk + "/out.wav";
    if (GetParam().earlierWav) {
        WriteFileContents(out, kEarlier);
    }
    FillUpTo(disk, GetParam().freeBytes);

    const ConversionResult result = Convert(FixturePath("cbr-stereo.mp3"), out);
    EXPECT_EQ(result.outputOpen, XA_SUCCESS);
    EXPECT_EQ(result.lastPlay, XA_ERROR_OUTPUT_DISK_FULL) << xaudio_error_string(result.lastPlay);
    // Whichever way the disk fills, the staging file is removed.
    EXPECT_FALSE(fs::exists(StagingPathFor(out)));
    switch (GetParam().left) {
    case Left::Nothing:
        EXPECT_FALSE(fs::exists(out)) << "a file that is no WAV was left";
        break;
    case Left::Earlier:
        EXPECT_EQ(ReadFileContents(out), kEarlier);
        break;
    default: {
        const auto wav = ReadWav(out);
        ASSERT_TRUE(wav.has_value()) << "the header does not describe the file";
        EXPECT_GT(wav->layout.dataBytes, 0u);
        // Sample data cannot take more than the space that was left free.
        EXPECT_LE(wav->layout.dataBytes, GetParam().freeBytes);
    }
    }
}

const FullDiskCase kFullDisks[] = {
    {"BeforeTheHeader", 0, false, Left::Nothing},
    {"AfterTheHeader", 64 * 1024, false, Left::ShorterWav},
    {"AfterTheHeaderOverAnEarlierWav", 64 * 1024, true, Left::Earlier},
};

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk, testing::ValuesIn(kFullDisks),
                         [](const testing::TestParamInfo<FullDiskCase>& param) { return param.param.name; });

// As root a folder without write permission is still writable; a read-only file system is not.
TEST(ReadOnlyDestination, IsRefusedAtOpen) {
    TempFolder folder;
    const std::string disk = folder / "disk";
    fs::create_directory(disk);
    // A read-only mount refuses writes even to root. This test holds where the permission cases of
    // BadOutput are skipped.
    TmpfsMount mount(disk, "ro,size=64k");
    if (!mount.Mounted()) {
        GTEST_SKIP() << mount.Why();
    }
    TestDecoder decoder;
    const std::string name = "wav:" + disk + "/out.wav";
    decoder_output_new(decoder.get(), name.c_str(), XA_DECODER_MODULE_AUTO);
    EXPECT_EQ(decoder_output_open(decoder.get()), XA_ERROR_OUTPUT_ACCESS_DENIED);
    // Neither the output nor a staging file was created on the mount.
    EXPECT_TRUE(fs::is_empty(disk));
}

} // namespace
