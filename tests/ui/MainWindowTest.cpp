/*
 * Drives the converter window by hand to check its job list: which rows start and when, what each
 * status reads, when rows are removed, and when the window hides or asks the application to quit.
 * Real conversions use copies of one MP3 fixture. A named pipe (PipedSource) keeps a real worker
 * busy for exactly as long as a test needs it. Fake jobs that point at a test-owned decoder record
 * stand in for workers when only the figures matter. Tests call OnQueueTimer themselves to advance
 * the queue one tick at a time. The fixture's destructor aborts and ticks until the list is empty,
 * so no worker outlives the window.
 */
#include "conversion/ConversionJob.h"
#include "conversion/JobProgress.h"
#include "decoder/decoder.h"
#include "handoff/RefusedNames.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "res/resource.h"
#include "settings/AppSettings.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/RecordingMessageBoxService.h"
#include "tests/support/RecordingWindowSink.h"
#include "tests/support/ScopedXdgEnvironment.h"
#include "tests/support/TempFolder.h"
#include "ui/CConverterDlg.h"
#include "ui/CReportListCtrl.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Built from the compile-time LARKSPUR_FIXTURES_DIR; every real conversion in this file copies or
// repeats this one file.
const std::string kFixture = std::string(LARKSPUR_FIXTURES_DIR) + "/cbr-stereo.mp3";

// An MP3 source behind a named pipe: its worker runs exactly as long as the test feeds it. The
// pipe is held open from the start, so the worker's reads wait for data instead of ending.
class PipedSource {
public:
    explicit PipedSource(std::string path) : m_path(std::move(path)) {
        // Frames put one after the other still make one stream: a long input from a short fixture.
        const std::string fixture = ReadFileContents(kFixture);
        // Kept so Finish can round the written amount up to a whole copy of the fixture.
        m_fixtureSize = fixture.size();
        // Forty copies make an input much longer than the fixture, so feeding can stop well before
        // the end of m_mp3.
        for (int copy = 0; copy < 40; ++copy) {
            m_mp3 += fixture;
        }
        // Creates the FIFO with owner-only permissions inside the test's temporary folder.
        mkfifo(m_path.c_str(), 0600);
        // Opening a FIFO read-write does not wait for a reader, and the pipe keeps a writer
        // attached for as long as m_writer is open. O_NONBLOCK makes a write to a full pipe return
        // -1 at once instead of stalling the test thread. A failed open leaves m_writer negative,
        // and both FeedUntilConverting and Finish check for that.
        m_writer = open(m_path.c_str(), O_RDWR | O_NONBLOCK);
    }
    // Ends the stream even when a test never calls Finish, so the worker can read to the end and
    // exit.
    ~PipedSource() { Finish(); }
    // Copying would leave two objects that both close the same descriptor.
    PipedSource(const PipedSource&) = delete;
    PipedSource& operator=(const PipedSource&) = delete;

    const std::string& Path() const { return m_path; }

    // Feeds the input until `job` converts (its decoder has attached the input); false when it never does.
    bool FeedUntilConverting(ConversionJob& job) {
        // Each poll writes at most 4096 bytes and then asks whether the job reports progress. Once
        // all of m_mp3 is in the pipe, it only keeps polling.
        return m_writer >= 0 && Eventually([&] {
                   if (m_written < m_mp3.size()) {
                       const ssize_t written = write(m_writer, m_mp3.data() + m_written,
                                                     std::min<std::size_t>(4096, m_mp3.size() - m_written));
                       // A refused write (-1 when the pipe is full) adds nothing, so m_written
                       // only counts bytes the pipe actually took.
                       m_written += written > 0 ? static_cast<std::size_t>(written) : 0;
                   }
                   return ReadJobProgress(job).has_value();
               });
    }

    // The end of the input, after the rest of the current copy of the fixture, so the stream ends
    // on a whole frame: the worker reads what is in the pipe and then ends.
    void Finish() {
        if (m_writer < 0) {
            return;
        }
        // With a 1000-byte fixture and 2500 bytes written, end = min(40000, (2 + 1) * 1000) =
        // 3000, so 500 more bytes finish the third copy. With exactly 2000 written, end is still
        // 3000, one more whole copy.
        const std::size_t end = std::min(m_mp3.size(), (m_written / m_fixtureSize + 1) * m_fixtureSize);
        // Nonblocking writes may be partial, so this repeats until the pipe has taken everything
        // up to end.
        Eventually([&] {
            const ssize_t written = write(m_writer, m_mp3.data() + m_written, end - m_written);
            m_written += written > 0 ? static_cast<std::size_t>(written) : 0;
            return m_written == end;
        });
        // Closing the only writer lets the worker see end-of-file once it has drained the pipe.
        close(m_writer);
        // Marks the source finished, so the destructor's call after an explicit Finish returns at
        // once.
        m_writer = -1;
    }

private:
    std::string m_path;
    std::string m_mp3;
    int m_writer = -1;
    std::size_t m_written = 0;
    std::size_t m_fixtureSize = 0;
};

// A decoder record whose input reports the progress figures a test chooses.
struct FakeDecoder {
    XA_InputInfo input{};
    // Value-initialised, so decoder.input starts null and the job's status stays "pending". A test
    // points it at `input` to make the job report these figures.
    XA_DecoderInfo decoder{};
};

// Owns the window and the settings it was built from. Each test gets a fresh window that is
// created but not shown.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        // A write to a pipe with no reader would otherwise kill the test process. With SIGPIPE
        // ignored, write returns an error instead.
        std::signal(SIGPIPE, SIG_IGN);
        m_window = std::make_unique<CConverterDlg>(m_settings);
        m_window->Create();
    }

    // Up to 100 rounds of about 10 ms each: flag every job for abort, tick so the window removes
    // rows whose workers have ended, then give the workers time to notice.
    ~MainWindowTest() override {
        // Every worker ends before the window goes, so no record outlives the test.
        for (int round = 0; round < 100 && List().GetItemCount() > 0; ++round) {
            for (int row = 0; row < List().GetItemCount(); ++row) {
                if (ConversionJob* job = Job(row)) {
                    job->m_bAbort = 1;
                }
            }
            // Only the tick removes ended rows. Without it the loop would run all 100 rounds and
            // leave the records behind.
            m_window->OnQueueTimer();
            std::this_thread::sleep_for(10ms);
        }
    }

    CReportListCtrl& List() const { return m_window->JobList(); }
    // A row's item data holds its ConversionJob pointer. Rows inserted with 0 (as in the tick
    // test) give nullptr here.
    ConversionJob* Job(int row) const { return reinterpret_cast<ConversionJob*>(List().GetItemData(row)); }
    // Column 1 holds the status text, such as "pending" or "42.5% complete".
    QString Status(int row) const { return List().model()->index(row, 1).data().toString(); }
    // The cast holds only for ids that name a line edit; Click below likewise needs a push button
    // id.
    QString Text(int id) const { return static_cast<QLineEdit*>(m_window->Control(id))->text(); }
    bool Enabled(int id) const { return m_window->Control(id)->isEnabled(); }
    void Click(int id) const { static_cast<QPushButton*>(m_window->Control(id))->click(); }
    void Select(int row) const { List().setCurrentIndex(List().model()->index(row, 0)); }

    // Copies the fixture into the test folder so the .wav output lands there too.
    // std::filesystem::copy_file throws if the name already exists there.
    std::string AddCopy(const std::string& name) {
        const std::string path = m_files / name;
        std::filesystem::copy_file(kFixture, path);
        m_window->AddSourceFile(path);
        return path;
    }

    // A job whose progress comes from `fake`; it counts as running, so no worker is started for it.
    ConversionJob* AddFakeRunningJob(FakeDecoder& fake, const std::string& source) {
        // The row's item data then holds this record, just like the rows the window adds itself.
        auto* job = new ConversionJob;
        job->m_strSource = source;
        job->m_strDest = source + ".wav";
        job->m_hThread = 1;
        // The job reads progress through the test's FakeDecoder, so that object must stay alive
        // until EndFakeJob runs.
        job->m_pDecoder = &fake.decoder;
        const int row = List().InsertItemText(List().GetItemCount(), 0, QString::fromStdString(source),
                                              reinterpret_cast<LPARAM>(job));
        // The status column starts as "pending", matching rows the window queues itself.
        List().InsertItemText(row, 1, QStringLiteral("pending"), 0);
        return job;
    }

    // Drops the pointer to the test's FakeDecoder before that object goes out of scope. It also
    // marks the job done with no thread, so the next tick treats it as finished and removes its
    // row.
    static void EndFakeJob(ConversionJob* job) {
        job->m_pDecoder = nullptr;
        job->m_bDone = 1;
        job->m_hThread = 0;
    }

    // Runs the event loop until the window asks the application to quit (0) or 10 s pass (1).
    static int RunUntilQuit() {
        // Bounds the wait: if the window never asks to quit, the timer exits the loop with 1. exec
        // returns whichever code was passed to exit first.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        bound.start(10s);
        return QCoreApplication::exec();
    }

    // Declared first, so it is built before the settings and window and destroyed after them.
    ScopedXdgEnvironment m_xdg;
    TempFolder m_files;
    AppSettings m_settings;
    // Destroyed before m_settings and the temporary folder, since members are destroyed in reverse
    // order.
    std::unique_ptr<CConverterDlg> m_window;
};

TEST_F(MainWindowTest, IsCreatedHiddenWithTheTemplateControlsAndColumns) {
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Larkspur!"));
    EXPECT_EQ(m_window->minimumSize(), m_window->maximumSize()) << "fixed size";
    EXPECT_TRUE(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(m_window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(m_window->windowIcon().isNull());
    for (const int id : {IDC_START, IDC_STOP, IDC_DELETE}) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    EXPECT_EQ(static_cast<QPushButton*>(m_window->Control(IDOK))->text(), QStringLiteral("&Hide"));
    EXPECT_TRUE(static_cast<QPushButton*>(m_window->Control(IDOK))->isDefault());
    EXPECT_EQ(List().model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("MP3 Source File"));
    EXPECT_EQ(List().model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Status"));
    // Width factor 2: "MP3 Source File" (15 characters) is measured as 31, "Status" (6) as 13.
    EXPECT_GT(List().columnWidth(0), 2 * List().columnWidth(1));
    // Once shown, the status column takes the rest of the row and holds the widest status text.
    m_window->show();
    // Column widths are only final once the window has been laid out and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    EXPECT_GE(List().columnWidth(1),
              List().fontMetrics().horizontalAdvance(QStringLiteral("100.0% complete")));
    // The two columns exactly fill the viewport, with no gap and no horizontal overflow.
    EXPECT_EQ(List().columnWidth(0) + List().columnWidth(1), List().viewport()->width());
}

TEST_F(MainWindowTest, JobButtonsFollowTheSelectedJobAndEveryPressClearsTheSelection) {
    m_settings.Async = 0;
    AddCopy("pending.mp3");
    PipedSource piped(m_files / "piped.mp3");
    m_window->AddSourceFile(piped.Path());
    auto expectButtons = [this](bool start, bool stop, bool del, const char* state) {
        EXPECT_EQ(Enabled(IDC_START), start) << state;
        EXPECT_EQ(Enabled(IDC_STOP), stop) << state;
        EXPECT_EQ(Enabled(IDC_DELETE), del) << state;
    };

    expectButtons(false, false, false, "no selection");
    // A pending job can be started or deleted but not stopped.
    Select(0);
    expectButtons(true, false, true, "a pending job");

    Select(1);
    // Start launches the selected row's worker directly, without a tick, and then clears the
    // selection.
    Click(IDC_START);
    expectButtons(false, false, false, "after Start");
    EXPECT_EQ(List().GetSelectedItem(-1), -1);
    // Until the decoder attaches the piped input, the job does not read as running.
    ASSERT_TRUE(piped.FeedUntilConverting(*Job(1)));

    Select(1);
    expectButtons(false, true, true, "a running job");
    // Stop only raises the abort flag. The worker is still blocked on the pipe, so its row stays.
    Click(IDC_STOP);
    expectButtons(false, false, false, "after Stop/Abort");
    EXPECT_EQ(Job(1)->m_bAbort, 1);

    Select(0);
    // Deleting the pending row 0 leaves the piped job alone, now at row 0.
    Click(IDC_DELETE);
    expectButtons(false, false, false, "after Delete");
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(Job(0)->m_strSource, piped.Path());
}

TEST_F(MainWindowTest, TickRemovesDoneJobsAndRowsWithoutAJob) {
    m_settings.Async = 0;
    FakeDecoder fake;
    EndFakeJob(AddFakeRunningJob(fake, "/music/done.mp3"));
    // A row whose item data is 0 has no job, and the tick drops it as well.
    List().InsertItemText(List().GetItemCount(), 0, QStringLiteral("no job"), 0);
    FakeDecoder runningFake;
    ConversionJob* running = AddFakeRunningJob(runningFake, "/music/running.mp3");

    // One tick removes both the finished job and the jobless row, leaving only the running job.
    m_window->OnQueueTimer();
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(Job(0), running);
    // runningFake goes out of scope before the fixture's destructor ticks, so the job must stop
    // pointing at it.
    EndFakeJob(running);
}

TEST_F(MainWindowTest, SequentialJobsConvertOneAfterAnotherInListOrder) {
    m_settings.Async = 0;
    const std::array sources{AddCopy("a.mp3"), AddCopy("b.mp3"), AddCopy("c.mp3")};
    for (int row = 0; row < 3; ++row) {
        // Adding files only queues them; no worker starts until a tick runs.
        EXPECT_EQ(Job(row)->m_hThread, 0u) << "nothing starts before the tick";
        EXPECT_EQ(Status(row), QStringLiteral("pending"));
    }

    std::vector<std::string> headsStarted;
    // At most 5000 ticks about 2 ms apart, which bounds the whole test at roughly ten seconds of
    // sleeping plus conversion time.
    for (int tick = 0; tick < 5000 && List().GetItemCount() > 0; ++tick) {
        const int rowsBefore = List().GetItemCount();
        m_window->OnQueueTimer();
        const int rows = List().GetItemCount();
        // After every tick, every row behind the head must still have no thread.
        for (int row = 1; row < rows; ++row) {
            ASSERT_EQ(Job(row)->m_hThread, 0u) << "only the head job runs";
        }
        if (rows == 0) {
            break;
        }
        ConversionJob* head = Job(0);
        // The head is recorded on the first tick and on every tick that removed a row, which is
        // when a new head took over.
        if (rows < rowsBefore || headsStarted.empty()) {
            // Started in the very tick that removed its predecessor.
            EXPECT_TRUE(head->m_hThread != 0 || head->m_bDone != 0) << head->m_strSource;
            headsStarted.push_back(head->m_strSource);
        }
        std::this_thread::sleep_for(2ms);
    }
    // The heads must have started in the same order the files were added: a, b, c.
    EXPECT_EQ(headsStarted, std::vector<std::string>(sources.begin(), sources.end()));
    for (const std::string& source : sources) {
        // "a.mp3" gives "a.wav". Each output must be larger than a bare 44-byte WAV header, so
        // some audio was written.
        const std::string wav = source.substr(0, source.size() - 4) + ".wav";
        EXPECT_GT(std::filesystem::file_size(wav), 44u) << wav;
    }
}

TEST_F(MainWindowTest, StatusShowsEachJobsPercentageAndTheHeadControlsTheFirstJob) {
    FakeDecoder head;
    FakeDecoder second;
    FakeDecoder notAttached;
    ConversionJob* headJob = AddFakeRunningJob(head, "/music/head.mp3");
    ConversionJob* secondJob = AddFakeRunningJob(second, "/music/second.mp3");
    ConversionJob* waitingJob = AddFakeRunningJob(notAttached, "/music/waiting.mp3");
    // Only the first two jobs get an input. The third keeps a null input, so it must keep reading
    // "pending".
    head.decoder.input = &head.input;
    second.decoder.input = &second.input;

    struct Case {
        std::uint64_t position;
        std::uint64_t total;
        const char* status;
        int bar;
    };
    // The expected figures match position / (size + 1), capped at 100%: 1 / (3 + 1) gives 25.0%,
    // 425 / 1000 gives 42.5%, 1000 / 1001 gives 99.9%, and 1500 / 1000 is held at 100.0%. A zero
    // size gives 0 / 1, so there is no division by zero. The bar drops the fraction: 42.5 gives 42
    // and 99.9 gives 99.
    const std::array cases{
        Case{425, 999, "42.5% complete", 42},
        Case{1500, 999, "100.0% complete", 100},
        Case{1000, 1000, "99.9% complete", 99},
        Case{0, 0, "0.0% complete", 0},
    };
    for (const Case& c : cases) {
        head.input.position = c.position;
        head.input.size = c.total;
        second.input.position = 1;
        second.input.size = 3;
        m_window->OnQueueTimer();
        EXPECT_EQ(Status(0), QString::fromLatin1(c.status)) << c.position << "/" << c.total;
        EXPECT_EQ(m_window->Progress().value(), c.bar) << c.position << "/" << c.total;
        EXPECT_EQ(m_window->Progress().maximum(), 100);
        EXPECT_EQ(Status(1), QStringLiteral("25.0% complete"));
        EXPECT_EQ(Status(2), QStringLiteral("pending")) << "no input attached yet";
        // The source and destination fields always show the head job, whatever the other rows
        // report.
        EXPECT_EQ(Text(IDC_SOURCE), QStringLiteral("/music/head.mp3"));
        EXPECT_EQ(Text(IDC_DEST), QStringLiteral("/music/head.mp3.wav"));
    }

    // Ending all three jobs lets one tick empty the list, which resets the fields and the bar.
    for (ConversionJob* job : {headJob, secondJob, waitingJob}) {
        EndFakeJob(job);
    }
    m_window->OnQueueTimer();
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(Text(IDC_SOURCE), QString());
    EXPECT_EQ(Text(IDC_DEST), QString());
    EXPECT_EQ(m_window->Progress().value(), 0);
}

TEST_F(MainWindowTest, WindowHidesWhenTheListDrainsButNotWhileExitingOrWhenAlreadyEmpty) {
    m_window->show();
    // The window hides only when a tick removes the last row, not on a tick that finds the list
    // already empty.
    m_window->OnQueueTimer();
    EXPECT_TRUE(m_window->isVisible()) << "an empty list does not hide the window";

    FakeDecoder fake;
    EndFakeJob(AddFakeRunningJob(fake, "/music/done.mp3"));
    m_window->OnQueueTimer();
    EXPECT_FALSE(m_window->isVisible()) << "the last row left";
}

TEST_F(MainWindowTest, ExitMarksPendingJobsDoneSoTheTickRemovesThemWithoutStartingThem) {
    m_settings.Async = 0;
    AddCopy("a.mp3");
    AddCopy("b.mp3");
    m_window->show();

    // Exit flags every pending job as both done and aborted, as checked below, so no later tick
    // starts one of them.
    m_window->ExitProgram();
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Job(row)->m_bDone, 1);
        EXPECT_EQ(Job(row)->m_bAbort, 1);
    }
    // Returning 0 means the window asked the application to quit before the 10 s bound timer
    // fired.
    EXPECT_EQ(RunUntilQuit(), 0) << "Exit asks the application to quit";
    EXPECT_EQ(List().GetItemCount(), 2) << "no overdue tick takes the rows that the window's end stops again";

    // The tick removes the two finished rows without ever starting their workers.
    m_window->OnQueueTimer();
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_files / "a.wav")) << "a pending job never starts after Exit";
    EXPECT_TRUE(m_window->isVisible()) << "the window stays while the program exits";
}

TEST_F(MainWindowTest, DeleteRemovesARunningJobAtOnceAndFreesItOnceItsWorkerEnds) {
    PipedSource piped(m_files / "piped.mp3");
    m_window->AddSourceFile(piped.Path());
    ConversionJob* job = Job(0);
    // The job must have a live worker so that Delete meets a running job.
    ASSERT_TRUE(piped.FeedUntilConverting(*job));

    m_window->show();
    Select(0);
    // Delete takes a running row out of the list at once and only flags the job for abort.
    Click(IDC_DELETE);
    EXPECT_EQ(List().GetItemCount(), 0) << "the row goes at once";
    EXPECT_TRUE(m_window->isVisible()) << "Delete never hides the window";
    EXPECT_EQ(job->m_bAbort, 1);

    // Ending the input lets the blocked worker read to the end, see the abort flag and exit.
    piped.Finish();
    ASSERT_TRUE(Eventually([&] { return job->m_hThread == 0; }));
    // The next tick frees the record (the leak checker of the sanitizer build would see it otherwise).
    m_window->OnQueueTimer();
    // piped.mp3 converts to piped.wav, and removing an aborted job does not delete its output.
    EXPECT_TRUE(std::filesystem::exists(m_files / "piped.wav")) << "the partial file stays";
}

TEST_F(MainWindowTest, HideEnterAndCloseBoxHideTheWindowWhileEscapeAndWmCloseQuit) {
    m_window->show();
    // Hide, Enter and the close box only hide the window, so each step can show it again and go
    // on.
    Click(IDOK);
    EXPECT_FALSE(m_window->isVisible()) << "Hide";

    m_window->show();
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    EXPECT_FALSE(m_window->isVisible()) << "Enter";

    m_window->show();
    m_window->close();
    EXPECT_FALSE(m_window->isVisible()) << "the close box";

    m_window->show();
    // Escape and WM_CLOSE instead ask the application to quit, which RunUntilQuit sees as exit
    // code 0.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_EQ(RunUntilQuit(), 0) << "Escape quits";

    // The message is queued, so it is only handled once RunUntilQuit runs the event loop.
    m_window->PostMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(RunUntilQuit(), 0) << "WM_CLOSE quits";
}

TEST_F(MainWindowTest, WindowIsPlacedAtTheBottomRightOfThePrimaryScreen) {
    // In this example the window's right edge ends at 1004 (434 + 570) and its bottom edge at 728
    // (388 + 340).
    EXPECT_EQ(CConverterDlg::BottomRightPlacement(QSize(1024, 768), QSize(570, 340)), QPoint(434, 388));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The placement is measured from the screen's own top-left corner, so a primary screen that
    // does not start at 0,0 still matches.
    EXPECT_EQ(m_window->frameGeometry().topLeft(),
              screen.topLeft() +
                  CConverterDlg::BottomRightPlacement(screen.size(), m_window->frameGeometry().size()));
}

TEST_F(MainWindowTest, EachNameAStartCouldNotHandOverIsShownInAWarningBox) {
    RecordingMessageBoxService boxes;
    // Message boxes go to the recorder instead of the screen until the service is reset at the end
    // of the test.
    SetMessageBoxService(&boxes);
    RecordingWindowSink sink;
    // The window entry named "Refused names" receives the reported names, which the window reads
    // when it handles the command.
    HWND target = CreateWindowEntry("Refused names", sink);
    ASSERT_TRUE(ReportRefusedName(target, "/music/a|b.mp3"));
    ASSERT_TRUE(ReportRefusedName(target, "c|d.mp3"));

    // The command shows one warning box per stored name, in the order the names were reported.
    EXPECT_TRUE(m_window->OnCommand(ID_REFUSEDNAMES, 0));
    const std::vector<RecordingMessageBoxService::Message> shown = boxes.Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, RefusedNameMessage("/music/a|b.mp3"));
    EXPECT_EQ(shown[1].text, RefusedNameMessage("c|d.mp3"));
    EXPECT_EQ(shown[0].type & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
    EXPECT_EQ(List().GetItemCount(), 0) << "nothing is queued";

    // The second command finds nothing new, because the names shown the first time were consumed.
    EXPECT_TRUE(m_window->OnCommand(ID_REFUSEDNAMES, 0));
    EXPECT_EQ(boxes.Messages().size(), 2u) << "each name is shown once";
    DestroyWindowEntry(target);
    SetMessageBoxService(nullptr);
}

} // namespace
