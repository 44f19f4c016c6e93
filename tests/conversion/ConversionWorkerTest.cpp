#include "conversion/ConversionWorker.h"

#include "conversion/ConversionJob.h"
#include "conversion/CoreBudget.h"
#include "conversion/JobProgress.h"
#include "conversion/WorkerStart.h"
#include "decoder/decoder.h"
#include "platform/MessageBox.h"
#include "platform/Thread.h"
#include "res/StringTable.h"
#include "res/resource.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/HeldInput.h"
#include "tests/support/LongMp3.h"
#include "tests/support/RecordingMessageBoxService.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kFixtures = LARKSPUR_FIXTURES_DIR;

// Installs a recording message-box service for the life of the test.
class ConversionWorkerTest : public ::testing::Test {
protected:
    explicit ConversionWorkerTest(bool holdBoxesOpen = false) : m_boxes(holdBoxesOpen) {
        SetMessageBoxService(&m_boxes);
    }
    ~ConversionWorkerTest() override {
        m_boxes.Release();
        SetMessageBoxService(nullptr);
    }

    // Starts the job's worker as the program does and waits for its end.
    static void RunToEnd(ConversionJob& job) {
        ASSERT_NE(StartWorkerThread(job), 0u);
        ASSERT_TRUE(Eventually([&] { return job.m_hThread == 0; }));
        EXPECT_NE(job.m_bDone, 0);
        std::lock_guard lifeEnded(job.m_lifeLock);
    }

    static std::string Filled(unsigned int id, int code) {
        std::string text = LoadStringResource(id);
        return text.replace(text.find("%s"), 2, xaudio_error_string(code));
    }

    TempFolder m_temp;
    RecordingMessageBoxService m_boxes;
};

TEST_F(ConversionWorkerTest, ConvertsLikeMpg123AndLosesAStopRequestMadeBeforeTheStart) {
    for (const char* fixture : {"cbr-stereo.mp3", "vbr-lame.mp3", "mpeg2-mono.mp3", "layer2.mp2"}) {
        SCOPED_TRACE(fixture);
        ConversionJob job;
        job.m_strSource = kFixtures + "/" + fixture;
        job.m_strDest = m_temp / (std::string(fixture) + ".wav");
        job.m_bAbort = 1;
        job.m_bDone = 1;
        job.m_bFailed = 1;
        RunToEnd(job);

        EXPECT_EQ(job.m_pDecoder, nullptr);
        EXPECT_EQ(job.m_bFailed, 0);
        EXPECT_TRUE(m_boxes.Messages().empty());
        const auto layout = ReadWavLayout(job.m_strDest);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->bitsPerSample, 16u);
        const auto reference = ReferenceSampleFrames(job.m_strSource, m_temp / "reference.wav");
        if (reference) {
            EXPECT_EQ(layout->SampleFrames(), *reference);
        } else {
            EXPECT_GT(layout->SampleFrames(), 0u);
        }
    }
}

// The input comes through a pipe, so the test decides how far the decoder can get: the stop
// request is made while the rest of the input has not been written yet.
TEST_F(ConversionWorkerTest, StopMidwayLeavesAValidShorterFile) {
    const std::string longMp3 = m_temp / "long.mp3";
    if (!MakeLongMp3(longMp3, 20)) {
        GTEST_SKIP() << "sox and lame are needed to make a long input";
    }
    const std::string mp3 = ReadFileContents(longMp3);
    HeldInput input(m_temp / "input.mp3");

    ConversionJob job;
    job.m_strSource = input.Path();
    job.m_strDest = m_temp / "stopped.wav";
    ASSERT_NE(StartWorkerThread(job), 0u);

    const std::size_t third = mp3.size() / 3;
    ASSERT_TRUE(input.Feed(mp3.substr(0, third)));
    ASSERT_TRUE(Eventually([&] { return ReadJobProgress(job).has_value(); }));
    job.m_bAbort = 1;
    // The worker may stop reading at any moment now; the rest goes only as far as it reads.
    input.FeedInBackground(mp3.substr(third));
    ASSERT_TRUE(Eventually([&] { return job.m_bDone != 0 && job.m_hThread == 0; }));
    std::lock_guard lifeEnded(job.m_lifeLock);

    EXPECT_TRUE(m_boxes.Messages().empty());
    EXPECT_EQ(job.m_bFailed, 0) << "a stopped job is no failure";
    const auto stopped = ReadWavLayout(job.m_strDest);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_GT(stopped->SampleFrames(), 0u);
    EXPECT_LT(stopped->SampleFrames(), 44100u * 10) << "stopped within the first half";
}

class ConversionWorkerFailureTest : public ConversionWorkerTest {
protected:
    ConversionWorkerFailureTest() : ConversionWorkerTest(true) {}
};

TEST_F(ConversionWorkerFailureTest, OpenFailuresAreReportedWhileTheJobsStayRunning) {
    const std::string text = m_temp / "notes.mp3";
    std::ofstream(text) << "These are not the frames you are looking for.\n";
    struct FailureCase {
        std::string source;
        std::string dest;
        unsigned int stringId;
        int code;
    };
    const std::array cases{
        FailureCase{text, m_temp / "notes.wav", IDS_ERR_INPUT_OPEN, XA_ERROR_INPUT_NOT_MPEG},
        FailureCase{m_temp / "missing.mp3", m_temp / "missing.wav", IDS_ERR_INPUT_OPEN,
                    XA_ERROR_INPUT_NOT_FOUND},
        FailureCase{kFixtures + "/cbr-stereo.mp3", m_temp / "no/such/folder/out.wav", IDS_ERR_OUTPUT_OPEN,
                    XA_ERROR_OUTPUT_CREATE_FAILED},
    };
    std::array<ConversionJob, cases.size()> jobs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        jobs[i].m_strSource = cases[i].source;
        jobs[i].m_strDest = cases[i].dest;
        StartWorkerThread(jobs[i]);
    }
    // Every box is up at once, and none of the jobs is done while its box is.
    ASSERT_TRUE(m_boxes.WaitForMessages(cases.size(), 30s));
    std::this_thread::sleep_for(20ms);
    for (const auto& job : jobs) {
        EXPECT_EQ(job.m_bDone, 0);
        EXPECT_NE(job.m_hThread, 0u);
    }
    const auto messages = m_boxes.Messages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto shown = std::find_if(messages.begin(), messages.end(),
                                        [&](const auto& message) { return message.subject == c.source; });
        ASSERT_NE(shown, messages.end());
        EXPECT_EQ(shown->text, Filled(c.stringId, c.code));
    }

    m_boxes.Release();
    for (auto& job : jobs) {
        ASSERT_TRUE(Eventually([&] { return job.m_bDone != 0 && job.m_hThread == 0; }));
        std::lock_guard lifeEnded(job.m_lifeLock);
        EXPECT_EQ(job.m_pDecoder, nullptr);
        EXPECT_EQ(job.m_bFailed, 1);
    }
}

// A write that fails midway (here: past the process's file size limit, as on a full disk) is
// reported, and what was written keeps a valid header.
TEST_F(ConversionWorkerTest, FailedStepIsReportedAndThePartialFileStaysValid) {
    constexpr rlim_t kLimit = 64 * 1024;
    ConversionJob job;
    {
        const ScopedFileSizeLimit limit(kLimit);
        ASSERT_TRUE(limit.IsSet());
        job.m_strSource = kFixtures + "/cbr-stereo.mp3";
        job.m_strDest = m_temp / "cut.wav";
        RunToEnd(job);
    }

    const auto messages = m_boxes.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Filled(IDS_ERR_CONVERSION, XA_ERROR_OUTPUT_WRITE_FAILED));
    EXPECT_EQ(job.m_bFailed, 1);
    const auto layout = ReadWavLayout(job.m_strDest);
    ASSERT_TRUE(layout.has_value());
    EXPECT_LE(std::filesystem::file_size(job.m_strDest), kLimit);
    EXPECT_GT(layout->dataBytes, 0u);
}

// Whoever wakes when a job's slot comes back finds the job done, so the batch loop that the
// release wakes can take the row away at once instead of waiting for its next poll.
TEST_F(ConversionWorkerTest, ASlotComesBackOnlyOnceItsJobIsDone) {
    const auto budget = std::make_shared<CoreBudget>(1, 1);
    ConversionJob job;
    job.m_strSource = kFixtures + "/cbr-stereo.mp3";
    job.m_strDest = m_temp / "out.wav";
    std::vector<int> doneAtRelease;
    budget->SetReleaseListener([&] { doneAtRelease.push_back(job.m_bDone); });
    ASSERT_TRUE(budget->TryAcquireJobSlot());
    job.m_coreBudget = budget;
    ConversionWorker(&job);
    budget->SetReleaseListener(nullptr);

    ASSERT_FALSE(doneAtRelease.empty());
    EXPECT_EQ(doneAtRelease.back(), 1) << "the slot came back before the job was done";
    EXPECT_EQ(budget->RunningJobs(), 0u);
}

// Jobs that share a budget of two cores: a job alone borrows the idle core for a helper, two
// jobs leave nothing to borrow, and jobs plus lent cores never exceed the two. The files come
// out the same as when each converts alone.
TEST_F(ConversionWorkerTest, HelpersBorrowOnlyIdleCoresOfTheBudget) {
    const std::string source = m_temp / "long.mp3";
    if (!MakeLongMp3(source, 60)) {
        GTEST_SKIP() << "sox or lame is missing";
    }
    const auto budget = std::make_shared<CoreBudget>(2, 2);
    std::atomic<bool> running = true;
    std::atomic<unsigned> mostBusy = 0;
    std::atomic<unsigned> mostLent = 0;
    std::thread watcher([&] {
        while (running.load()) {
            const unsigned lent = budget->BorrowedCores();
            mostBusy = std::max(mostBusy.load(), budget->RunningJobs() + lent);
            mostLent = std::max(mostLent.load(), lent);
        }
    });
    const auto convert = [&](const std::vector<std::string>& names) {
        std::vector<std::unique_ptr<ConversionJob>> jobs;
        for (const std::string& name : names) {
            auto job = std::make_unique<ConversionJob>();
            job->m_strSource = source;
            job->m_strDest = m_temp / name;
            EXPECT_TRUE(budget->TryAcquireJobSlot());
            job->m_coreBudget = budget;
            EXPECT_NE(StartWorkerThread(*job), 0u);
            jobs.push_back(std::move(job));
        }
        for (const auto& job : jobs) {
            EXPECT_TRUE(Eventually([&] { return job->m_hThread == 0; }));
            std::lock_guard lifeEnded(job->m_lifeLock);
        }
    };
    convert({"alone.wav"});
    const unsigned lentToOneJob = mostLent.exchange(0);
    convert({"first.wav", "second.wav"});
    running = false;
    watcher.join();

    EXPECT_GE(lentToOneJob, 1u) << "a job alone left the other core idle";
    EXPECT_LE(mostBusy.load(), 2u);
    EXPECT_EQ(budget->BorrowedCores(), 0u);
    EXPECT_EQ(budget->RunningJobs(), 0u);
    const auto alone = ReadFileContents(m_temp / "alone.wav");
    EXPECT_FALSE(alone.empty());
    EXPECT_TRUE(ReadFileContents(m_temp / "first.wav") == alone);
    EXPECT_TRUE(ReadFileContents(m_temp / "second.wav") == alone);
    EXPECT_TRUE(m_boxes.Messages().empty());
}

} // namespace
