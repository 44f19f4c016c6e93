/*
 * Tests JobEngine, which names each job's WAV destination when a source is added and starts jobs
 * within the job slots of a shared CoreBudget. On each Tick it removes finished rows from a job
 * list and starts pending ones in list order. ListRows is that list and records what the engine
 * removes, shows and how often it reports the list drained. HeldInput sources keep a job
 * converting until the test feeds them the MP3 data, so the test decides when each job can end.
 * The CoreBudget tests at the end check lending idle cores and waking a waiter on a release.
 */
#include "conversion/JobEngine.h"

#include "conversion/CoreBudget.h"
#include "conversion/JobProgress.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/HeldInput.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kFixture = std::string(LARKSPUR_FIXTURES_DIR) + "/cbr-stereo.mp3";

// The job list as a test keeps it, with what the engine showed on it.
class ListRows : public JobRows {
public:
    int Count() const override { return static_cast<int>(jobs.size()); }
    ConversionJob* JobAt(int row) const override { return jobs[static_cast<std::size_t>(row)]; }
    // The removed job's source is recorded before erasing, since the row is gone afterwards; a
    // null row records an empty string.
    void RemoveRow(int row) override {
        removed.push_back(jobs[static_cast<std::size_t>(row)] == nullptr ? std::string()
                                                                         : JobAt(row)->m_strSource);
        jobs.erase(jobs.begin() + row);
    }
    // The sequential test expects this exactly once for the whole run, not once per removed row.
    void Drained() override { ++drained; }
    // Only the source is kept. The initial text shows that ShowHead was never called, and an empty
    // string after a run shows the last call passed no source.
    void ShowHead(const std::string& source, const std::string& /*dest*/, int /*percent*/) override {
        headSource = source;
    }

    std::vector<ConversionJob*> jobs;
    std::vector<std::string> removed;
    int drained = 0;
    std::string headSource = "<never shown>";
};

// Lets a job whose source is `input` convert: the whole MP3 file, then its end.
void Release(HeldInput& input) {
    // Feeding in the background lets the test thread keep ticking and checking while the worker
    // reads the input.
    input.FeedInBackground(ReadFileContents(kFixture));
}

// Read under the job's life lock: a worker gives its slot back and marks its job done in one step.
bool IsRunning(ConversionJob* job) {
    std::lock_guard guard(job->m_lifeLock);
    return job->m_hThread != 0 && job->m_bDone == 0;
}

// A job that Exit kept from starting is marked done, so it no longer counts as pending.
bool IsPending(ConversionJob* job) {
    std::lock_guard guard(job->m_lifeLock);
    return job->m_hThread == 0 && job->m_bDone == 0;
}

int RunningCount(const ListRows& rows) {
    return static_cast<int>(std::count_if(rows.jobs.begin(), rows.jobs.end(), IsRunning));
}

class JobEngineTest : public ::testing::Test {
protected:
    // Ticks until the list is empty; false when it never empties.
    bool TickUntilEmpty(JobEngine& engine, ListRows& rows, const std::function<void()>& eachTick = {}) {
        // Each round ticks once and then runs eachTick, so the callback sees the list as that tick
        // left it; the round ends the wait once the list is empty.
        return Eventually([&] {
            engine.Tick(rows);
            if (eachTick) {
                eachTick();
            }
            return rows.jobs.empty();
        });
    }

    // The row is listed before StartAdded, so a job started now, or on a later tick, is already in
    // the list Tick walks. Passing 0 and an empty folder puts each WAV beside its source.
    ConversionJob* Add(JobEngine& engine, ListRows& rows, const std::string& source, bool startNow) {
        ConversionJob* job = engine.AddSource(source, 0, {});
        rows.jobs.push_back(job);
        engine.StartAdded(job, startNow);
        return job;
    }

    TempFolder m_folder;
};

// -- Naming: a destination is never a live job's source or destination, however it is spelled.

struct NamingCase {
    // Shown by PrintTo in gtest output and used by the instantiation to name each case.
    const char* name;
    // Makes the files in the folder; returns the settings' folder for WAV files ("" for beside).
    std::function<std::string(const fs::path& folder)> prepare;
    std::vector<std::string> sources;      // relative to the folder, added in this order
    std::vector<std::string> destinations; // relative to the folder, as expected
};

// copy_file does not overwrite by default, so this fails if the target exists; each test gets a
// fresh temporary folder.
void CopyFixture(const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(kFixture, to);
}

// Each case shows one identity rule. A hard or symbolic link named song.wav is the source itself,
// so the plain name is skipped. A folder setting with a doubled slash or a trailing '.' still
// names the source's own folder, and the result keeps that spelling. A later job avoids a live
// job's source and destination even when spelled through ./. Example: a.wav takes a (2).wav, so
// a.mp3 skips a.wav (a source) and a (2).wav and gets a (3).wav. Two folders sharing one output
// folder get numbered names.
const NamingCase kNamingCases[] = {
    {"PlainNameWhenNothingClashes",
     [](const fs::path& f) {
         CopyFixture(f / "song.mp3");
         return std::string();
     },
     {"song.mp3"},
     {"song.wav"}},
    {"HardLinkToTheSource",
     [](const fs::path& f) {
         CopyFixture(f / "song.mp3");
         fs::create_hard_link(f / "song.mp3", f / "song.wav");
         return std::string();
     },
     {"song.mp3"},
     {"song (2).wav"}},
    {"SymlinkToTheSource",
     [](const fs::path& f) {
         CopyFixture(f / "song.mp3");
         fs::create_symlink("song.mp3", f / "song.wav");
         return std::string();
     },
     {"song.mp3"},
     {"song (2).wav"}},
    {"FolderSettingWithDoubledSlash",
     [](const fs::path& f) {
         CopyFixture(f / "song.wav"); // an MP3 file named .wav
         // (f / "") already ends in a separator, so appending '/' gives a setting that ends in two
         // slashes.
         return (f / "").string() + "/";
     },
     {"song.wav"},
     {"/song (2).wav"}},
    {"FolderSettingEndingInDot",
     [](const fs::path& f) {
         CopyFixture(f / "song.wav");
         return (f / ".").string();
     },
     {"song.wav"},
     {"./song (2).wav"}},
    {"Mp3NamedWavAddedBeforeItsSibling",
     [](const fs::path& f) {
         CopyFixture(f / "a.wav");
         CopyFixture(f / "a.mp3");
         return std::string();
     },
     {"a.wav", "a.mp3"},
     {"a (2).wav", "a (3).wav"}},
    {"TwoSpellingsOfOneOutput",
     [](const fs::path& f) {
         CopyFixture(f / "f/a.mp3");
         CopyFixture(f / "f/a.mp2");
         return std::string();
     },
     {"f/a.mp3", "./f/a.mp2"},
     {"f/a.wav", "./f/a (2).wav"}},
    {"OneOutputFolderForTwoFolders",
     [](const fs::path& f) {
         CopyFixture(f / "x/a.mp3");
         CopyFixture(f / "y/a.mp3");
         return (f / "out").string();
     },
     {"x/a.mp3", "y/a.mp3"},
     {"out/a.wav", "out/a (2).wav"}},
};

void PrintTo(const NamingCase& naming, std::ostream* out) {
    *out << naming.name;
}

class NamingByIdentity : public JobEngineTest, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(NamingByIdentity, GivesEachJobAFileOfItsOwn) {
    const NamingCase& naming = GetParam();
    // prepare runs first, so every file that decides a clash exists before any job is added.
    const std::string wavFolder = naming.prepare(m_folder.Path());
    JobEngine engine(std::make_shared<CoreBudget>(1, 1));
    std::vector<ConversionJob*> jobs;
    for (const std::string& source : naming.sources) {
        // A non-empty setting selects 1 and writes into that folder. Jobs are only added, never
        // started, since the destination is chosen in AddSource.
        jobs.push_back(engine.AddSource(m_folder / source, wavFolder.empty() ? 0 : 1, wavFolder));
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(jobs[i]->m_strDest, m_folder.Path().string() + "/" + naming.destinations[i])
            << naming.sources[i];
    }
    // Each job is handed back to the engine, which, as the next test shows, also returns the names
    // it held.
    for (ConversionJob* job : jobs) {
        engine.Release(job);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NamingByIdentity, ::testing::ValuesIn(kNamingCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The second source is the first spelled with a doubled slash, so it names the same file and gets
// a numbered destination. After both are released, a third spelling gets the plain name again, so
// released jobs hold no names.
TEST_F(JobEngineTest, AReleasedJobGivesItsNamesBack) {
    CopyFixture(m_folder.Path() / "f/a.mp3");
    JobEngine engine(std::make_shared<CoreBudget>(1, 1));
    ConversionJob* first = engine.AddSource(m_folder / "f/a.mp3", 0, {});
    ConversionJob* second = engine.AddSource(m_folder / "f//a.mp3", 0, {});
    EXPECT_EQ(second->m_strDest, m_folder / "f//a (2).wav");
    engine.Release(first);
    engine.Release(second);
    ConversionJob* third = engine.AddSource(m_folder / "f/./a.mp3", 0, {});
    EXPECT_EQ(third->m_strDest, m_folder / "f/./a.wav");
    engine.Release(third);
}

// -- Bounded concurrency.

TEST_F(JobEngineTest, JobsBeyondTheBoundWaitPendingAndStartInListOrderAsSlotsFree) {
    // Two cores and a bound of two jobs: of five held jobs added to start now, only the first two
    // get threads and the rest stay pending.
    auto budget = std::make_shared<CoreBudget>(2, 2);
    JobEngine engine(budget);
    ListRows rows;
    std::vector<std::unique_ptr<HeldInput>> sources;
    std::vector<bool> released(5, false);
    for (int i = 0; i < 5; ++i) {
        sources.push_back(std::make_unique<HeldInput>(m_folder / ("held" + std::to_string(i) + ".mp3")));
        Add(engine, rows, sources.back()->Path(), true);
    }
    const std::vector<ConversionJob*> jobs = rows.jobs;
    EXPECT_TRUE(IsRunning(jobs[0]) && IsRunning(jobs[1]));
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(jobs[i]->m_hThread, 0u) << "job " << i << " waits pending";
    }
    EXPECT_EQ(budget->RunningJobs(), 2u);

    // The second job ends first: the next tick removes it and starts the third, not a later one.
    Release(*sources[1]);
    released[1] = true;
    // Waiting on the budget as well as on done makes sure the slot is free before the tick, so the
    // tick has a slot for the third job.
    ASSERT_TRUE(Eventually([&] { return jobs[1]->m_bDone != 0 && budget->RunningJobs() == 1; }));
    engine.Tick(rows);
    EXPECT_EQ(rows.removed, std::vector<std::string>{sources[1]->Path()});
    EXPECT_TRUE(IsRunning(jobs[2]));
    EXPECT_EQ(jobs[3]->m_hThread, 0u);
    EXPECT_EQ(jobs[4]->m_hThread, 0u);

    int mostRunning = 0;
    // A job's input is fed only once it is seen running, so jobs end only after they have run, and
    // the number running is sampled on every round.
    ASSERT_TRUE(TickUntilEmpty(engine, rows, [&] {
        mostRunning = std::max(mostRunning, RunningCount(rows));
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (!released[i] && IsRunning(jobs[i])) {
                Release(*sources[i]);
                released[i] = true;
            }
        }
    }));
    EXPECT_LE(mostRunning, 2);
    EXPECT_EQ(budget->RunningJobs(), 0u);
    for (int i = 0; i < 5; ++i) {
        // Each held input converts to a WAV beside it, so a file for each of the five shows that
        // no job was dropped.
        EXPECT_TRUE(fs::exists(m_folder / ("held" + std::to_string(i) + ".wav"))) << i;
    }
}

TEST_F(JobEngineTest, ManyJobsAllConvertInListOrderNeverMoreThanTheBound) {
    constexpr int kJobs = 40;
    JobEngine engine(std::make_shared<CoreBudget>(2, 2));
    ListRows rows;
    std::vector<std::string> sources;
    for (int i = 0; i < kJobs; ++i) {
        sources.push_back(m_folder / ("song" + std::to_string(100 + i) + ".mp3"));
        fs::copy_file(kFixture, sources.back());
        // Each job is a full copy of the fixture, so jobs finish on their own while the ticks run
        // and the order check races real conversions.
        Add(engine, rows, sources.back(), true);
    }
    int mostRunning = 0;
    ASSERT_TRUE(TickUntilEmpty(engine, rows, [&] {
        mostRunning = std::max(mostRunning, RunningCount(rows));
        // List order: no job has started while one before it still waits.
        const auto firstWaiting = std::find_if(rows.jobs.begin(), rows.jobs.end(), IsPending);
        EXPECT_TRUE(std::all_of(firstWaiting, rows.jobs.end(), IsPending));
    }));
    EXPECT_LE(mostRunning, 2);
    for (const std::string& source : sources) {
        // Replaces the four-character .mp3 to find the WAV beside each source. A canonical WAV
        // header is 44 bytes, so a larger file holds sample data.
        const std::string wav = source.substr(0, source.size() - 4) + ".wav";
        EXPECT_GT(fs::file_size(wav), 44u) << wav;
    }
}

// -- The tick and job control.

TEST_F(JobEngineTest, SequentialJobsRunOneAfterAnotherAndTheListDrainsOnce) {
    // Four slots would allow four jobs, but jobs added with startNow false wait for ticks, and the
    // check on every round expects at most one running.
    JobEngine engine(std::make_shared<CoreBudget>(4, 4));
    ListRows rows;
    std::vector<std::string> sources;
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) {
        sources.push_back(m_folder / name);
        fs::copy_file(kFixture, sources.back());
        Add(engine, rows, sources.back(), false);
    }
    EXPECT_EQ(rows.jobs[0]->m_hThread, 0u) << "nothing starts before the tick";
    ASSERT_TRUE(TickUntilEmpty(engine, rows, [&] { EXPECT_LE(RunningCount(rows), 1); }));
    // Rows leave in the order added, and drained is reported once for the whole run.
    EXPECT_EQ(rows.removed, sources);
    EXPECT_EQ(rows.drained, 1);
    EXPECT_EQ(rows.headSource, "");
}

TEST_F(JobEngineTest, StartBeyondTheBoundWaitsForASlotAndExitKeepsPendingJobsFromStarting) {
    // A bound of one: the first tick starts only the head job, and the other two stay pending.
    JobEngine engine(std::make_shared<CoreBudget>(1, 1));
    ListRows rows;
    HeldInput head(m_folder / "head.mp3");
    HeldInput other(m_folder / "other.mp3");
    HeldInput third(m_folder / "third.mp3");
    ConversionJob* headJob = Add(engine, rows, head.Path(), false);
    ConversionJob* otherJob = Add(engine, rows, other.Path(), false);
    ConversionJob* thirdJob = Add(engine, rows, third.Path(), false);
    engine.Tick(rows);
    ASSERT_TRUE(IsRunning(headJob));

    engine.StartJob(otherJob); // Start: no slot now, so it goes as soon as one is free
    EXPECT_EQ(otherJob->m_hThread, 0u);
    Release(head);
    ASSERT_TRUE(Eventually([&] { return headJob->m_bDone != 0; }));
    // This tick removes the finished head and gives the freed slot to the job that was asked to
    // start, ahead of the third, which is earlier in no way but was not asked.
    engine.Tick(rows);
    EXPECT_TRUE(IsRunning(otherJob)) << "the started job has moved up to the head and runs";

    // The count matches the rows still listed, two here and one in the next test. The running job
    // is asked to abort, and the pending job is marked done so no later tick starts it.
    EXPECT_EQ(JobEngine::StopAllForExit(rows), 2);
    EXPECT_NE(thirdJob->m_bDone, 0) << "a pending job never starts after Exit";
    EXPECT_NE(otherJob->m_bAbort, 0);
    // The aborted worker still needs input to reach an end before its row can go.
    Release(other);
    ASSERT_TRUE(TickUntilEmpty(engine, rows));
    // The pending job never ran, so it left no WAV.
    EXPECT_FALSE(fs::exists(m_folder / "third.wav"));
}

// A job that ended in the last round but is still listed was converted: Exit must not mark it as
// stopped, or the batch counts it neither converted nor failed.
TEST_F(JobEngineTest, ExitLeavesAJobThatIsDoneAsItEnded) {
    JobEngine engine(std::make_shared<CoreBudget>(1, 1));
    ListRows rows;
    CopyFixture(m_folder / "done.mp3");
    ConversionJob* job = Add(engine, rows, m_folder / "done.mp3", true);
    // Done is awaited without a tick, so the finished job is still listed when Exit runs.
    ASSERT_TRUE(Eventually([&] { return job->m_bDone != 0; }));

    EXPECT_EQ(JobEngine::StopAllForExit(rows), 1);
    // Abort and failed stay 0, so the batch counts the job as converted.
    EXPECT_EQ(job->m_bAbort, 0);
    EXPECT_EQ(job->m_bFailed, 0);
    ASSERT_TRUE(TickUntilEmpty(engine, rows));
    EXPECT_TRUE(fs::exists(m_folder / "done.wav"));
}

// Traced with four cores and four slots. One job holds one core, so TryBorrow(8) gets the 3 idle
// ones and a further borrow gets 0. A second job still starts, leaving the budget over by one (2
// jobs + 3 lent = 5 on 4 cores). Giving back 1 clears that, and after giving back 2 more,
// TryBorrow(5) gets the 2 cores that two jobs leave idle.
TEST(CoreBudget, LendsOnlyIdleCoresAndAsksThemBackWhenJobsNeedThem) {
    CoreBudget budget(4, 4);
    ASSERT_TRUE(budget.TryAcquireJobSlot());
    EXPECT_EQ(budget.TryBorrow(8), 3u);
    EXPECT_EQ(budget.TryBorrow(1), 0u);
    EXPECT_EQ(budget.Overcommitted(), 0u);
    ASSERT_TRUE(budget.TryAcquireJobSlot()) << "a job's start never waits for borrowers";
    EXPECT_EQ(budget.Overcommitted(), 1u);
    budget.GiveBack(1);
    EXPECT_EQ(budget.Overcommitted(), 0u);
    budget.GiveBack(2);
    EXPECT_EQ(budget.TryBorrow(5), 2u);

    CoreBudget narrow(2, 1); // -j 1 on two cores: one job, one core to lend
    ASSERT_TRUE(narrow.TryAcquireJobSlot());
    // The job bound of one refuses a second job although a core is idle; lending goes by cores, so
    // that idle core can be borrowed.
    EXPECT_FALSE(narrow.TryAcquireJobSlot());
    EXPECT_EQ(narrow.TryBorrow(4), 1u);
}

// A slot given back between a look at the jobs and the wait that follows it wakes that wait at
// once; before, the waiter slept its whole timeout.
TEST(CoreBudget, AWaitSeesAReleaseThatCameBeforeIt) {
    CoreBudget budget(1, 1);
    ASSERT_TRUE(budget.TryAcquireJobSlot());
    // Releases counts slot releases. WaitForRelease is given the count seen before the release, so
    // it returns at once because the count has moved on, instead of sleeping its 30-second
    // timeout.
    const unsigned long seen = budget.Releases();
    budget.ReleaseJobSlot();
    const auto start = std::chrono::steady_clock::now();
    budget.WaitForRelease(seen, std::chrono::seconds(30));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
