// The main window given folders (handed over or dropped), and its word when the list drains.
#include "conversion/ConversionJob.h"
#include "settings/AppSettings.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RecordingNotificationServer.h"
#include "tests/support/ScopedXdgEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavFile.h"
#include "ui/CConverterDlg.h"
#include "ui/CReportListCtrl.h"
#include "ui/DesktopNotifier.h"

#include <QApplication>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every .mp3 or .MP3 file a test makes is a copy of this decodable MP3 file.
const std::string kFixture = std::string(LARKSPUR_FIXTURES_DIR) + "/cbr-stereo.mp3";

// How long a test waits, in milliseconds, for what the event loop is to bring about.
constexpr int kWaitBound = 30000;

// Collects the visible message boxes among the top-level windows, so a test sees which boxes the
// window has put up.
std::vector<QMessageBox*> MessageBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

class GivenFoldersTest : public testing::Test {
protected:
    GivenFoldersTest() {
        m_settings.Async = 0; // nothing runs until the test ticks
        m_settings.SaveSettings();
        m_window = std::make_unique<CConverterDlg>(m_settings);
        m_window->Create();
        // The window's notifier is replaced by one on the private bus, so its notifications reach
        // the recording server, and its folder opener does nothing.
        m_window->ReplaceNotifier(std::make_unique<DesktopNotifier>(m_bus.Connect(), [](const QString&) {}));
    }
    ~GivenFoldersTest() override {
        // Every remaining job is marked aborted, and the queue is then ticked until the list is
        // empty, before the window is destroyed.
        for (int row = 0; row < List().GetItemCount(); ++row) {
            Job(row)->m_bAbort = 1;
        }
        DrainList();
        m_window->DestroyWindow();
    }

    CReportListCtrl& List() const { return m_window->JobList(); }
    // Each row's item data holds a pointer to its ConversionJob.
    ConversionJob* Job(int row) const { return reinterpret_cast<ConversionJob*>(List().GetItemData(row)); }

    // Sources and destinations of the rows, below the temporary folder.
    std::vector<std::string> Rows() const {
        // Both paths are cut by the length of the temporary folder plus one slash, so a row reads
        // like "Album/a.mp3 -> Album/a.wav".
        const std::string prefix = m_files.Path().string() + '/';
        std::vector<std::string> rows;
        for (int row = 0; row < List().GetItemCount(); ++row) {
            const ConversionJob* job = Job(row);
            rows.push_back(job->m_strSource.substr(prefix.size()) + " -> " +
                           job->m_strDest.substr(prefix.size()));
        }
        return rows;
    }

    // A name ending in a slash makes only the folder. .mp3 and .MP3 names get a copy of the MP3
    // file, and any other name gets a short text file that is not audio.
    void MakeFiles(const std::vector<std::string>& names) const {
        for (const std::string& name : names) {
            fs::create_directories((m_files.Path() / name).parent_path());
            if (name.ends_with('/')) {
                continue;
            }
            if (name.ends_with(".mp3") || name.ends_with(".MP3")) {
                fs::copy_file(kFixture, m_files.Path() / name);
            } else {
                std::ofstream(m_files.Path() / name) << "not audio";
            }
        }
    }

    void UseWavFolder(const std::string& folder) {
        // Location 1, together with a folder, puts the WAV files below that folder, with the
        // source structure kept, instead of beside their sources.
        m_settings.iWavLoc = 1;
        m_settings.sWavLoc = folder;
        m_settings.SaveSettings();
    }

    // Ticks until the list is empty; false when it never is.
    bool DrainList() {
        // Each check runs one queue tick by hand and then asks whether the list is empty, and
        // qWaitFor processes events between checks.
        return QTest::qWaitFor(
            [&] {
                m_window->OnQueueTimer();
                return List().GetItemCount() == 0;
            },
            kWaitBound);
    }

    // m_window is declared last, so it is destroyed before the settings, server, bus and
    // environment it uses.
    ScopedXdgEnvironment m_xdg;
    TempFolder m_files;
    PrivateSessionBus m_bus;
    RecordingNotificationServer m_server{m_bus.Connect()};
    AppSettings m_settings;
    std::unique_ptr<CConverterDlg> m_window;
};

TEST_F(GivenFoldersTest, AFolderBecomesItsMp3FilesWithTheStructureKeptBelowTheWavFolder) {
    // Neither the text file nor the hidden folder's file makes a row. "track 2" comes before
    // "track 10", so numbers inside names are ordered by value, and the upper-case .MP3 extension
    // counts.
    MakeFiles({"Album/CD1/01 Intro.mp3", "Album/CD1/02 Song.MP3", "Album/CD2/track 10.mp3",
               "Album/CD2/track 2.mp3", "Album/cover.txt", "Album/.hidden/x.mp3", "single.mp3"});
    UseWavFolder(m_files / "wav");

    m_window->AddGivenPath(m_files / "Album");
    m_window->AddGivenPath(m_files / "single.mp3");

    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Album/CD1/01 Intro.mp3 -> wav/Album/CD1/01 Intro.wav",
                          "Album/CD1/02 Song.MP3 -> wav/Album/CD1/02 Song.wav",
                          "Album/CD2/track 2.mp3 -> wav/Album/CD2/track 2.wav",
                          "Album/CD2/track 10.mp3 -> wav/Album/CD2/track 10.wav",
                          "single.mp3 -> wav/single.wav",
                      }));
    EXPECT_TRUE(fs::is_directory(m_files / "wav/Album/CD1")) << "made as the file is added";
    EXPECT_TRUE(fs::is_directory(m_files / "wav/Album/CD2"));
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(GivenFoldersTest, BesideTheSourcesNothingChanges) {
    MakeFiles({"Album/CD1/a.mp3"});
    m_window->AddGivenPath(m_files / "Album");
    // With default settings, each WAV file goes beside its MP3.
    EXPECT_EQ(Rows(), std::vector<std::string>{"Album/CD1/a.mp3 -> Album/CD1/a.wav"});
}

TEST_F(GivenFoldersTest, AFolderWithoutMp3FilesSaysSoWithoutWaiting) {
    MakeFiles({"Empty/", "Other/notes.txt", "Other/.hidden.mp3"});
    m_window->AddGivenPath(m_files / "Empty");
    m_window->AddGivenPath(m_files / "Other");

    EXPECT_EQ(List().GetItemCount(), 0);
    const std::vector<QMessageBox*> boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u) << "both up at once, neither waited for";
    std::set<std::string> folders;
    for (QMessageBox* box : boxes) {
        EXPECT_EQ(box->windowTitle(), "Larkspur!");
        EXPECT_EQ(box->text(), "No MP3 file in this folder");
        folders.insert(box->informativeText().toStdString());
    }
    // Each box names its folder in the informative text.
    EXPECT_EQ(folders, (std::set<std::string>{m_files / "Empty", m_files / "Other"}));
    for (QMessageBox* box : boxes) {
        EXPECT_EQ(box->parentWidget(), nullptr) << "the window is hidden: nothing to belong to";
        box->close();
    }

    // Over the shown window, a box belongs to it.
    m_window->show();
    m_window->AddGivenPath(m_files / "Empty");
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes().front()->parentWidget(), m_window.get());
    MessageBoxes().front()->close();
}

TEST_F(GivenFoldersTest, DroppedFoldersAndFilesBecomeJobsInTheirOrder) {
    MakeFiles({"Album/b.mp3", "Album/a.mp3", "single.mp3", "notes.txt"});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(m_files / "single.mp3")),
                  QUrl::fromLocalFile(QString::fromStdString(m_files / "notes.txt")),
                  QUrl::fromLocalFile(QString::fromStdString(m_files / "Album"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    // The enter event must be accepted for a drop to be allowed.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);

    EXPECT_EQ(Rows(), (std::vector<std::string>{"single.mp3 -> single.wav", "Album/a.mp3 -> Album/a.wav",
                                                "Album/b.mp3 -> Album/b.wav"}));
}

TEST_F(GivenFoldersTest, ADrainedListIsAnnouncedOnceWithWhatBecameOfItsJobs) {
    MakeFiles({"Album/CD1/a.mp3", "Album/CD1/b.mp3", "broken.mp3"});
    // broken.mp3 is overwritten with text so that its conversion fails.
    std::ofstream(m_files / "broken.mp3", std::ios::trunc) << "no audio in here";
    std::ofstream(m_files / "stopped.mp3") << "never started";
    UseWavFolder(m_files / "wav");
    m_window->AddGivenPath(m_files / "Album");
    m_window->AddGivenPath(m_files / "broken.mp3");
    // Rows 0 and 1 are the album's two files, row 2 is broken.mp3 and row 3 is this file.
    m_window->AddGivenPath(m_files / "stopped.mp3");
    Job(3)->m_bAbort = 1; // stopped by the user: neither converted nor failed
    Job(3)->m_bDone = 1;

    // The broken file's message box is dismissed as the user would.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMessageBox* box : MessageBoxes()) {
                box->close();
            }
            m_window->OnQueueTimer();
            return List().GetItemCount() == 0;
        },
        kWaitBound));
    // The whole drain gives exactly one notification, counting two converted and one failed, and
    // the stopped job is in neither count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.Calls().size() == 1; }, kWaitBound));
    const RecordedNotification sent = m_server.Calls().front();
    EXPECT_EQ(sent.body, "2 files converted, 1 failed");
    EXPECT_FALSE(sent.actions.isEmpty());
    // The folder structure below the WAV folder was kept, and the file reads back as WAV.
    EXPECT_TRUE(ReadWavLayout(m_files / "wav/Album/CD1/b.wav").has_value());

    // Ticks over an empty list, and a drain of stopped jobs only, say nothing; the next drain
    // counts afresh.
    m_window->OnQueueTimer();
    m_window->AddGivenPath(m_files / "stopped.mp3");
    Job(0)->m_bAbort = 1;
    Job(0)->m_bDone = 1;
    ASSERT_TRUE(DrainList());
    m_window->AddGivenPath(m_files / "Album/CD1/a.mp3");
    ASSERT_TRUE(DrainList());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.Calls().size() >= 2; }, kWaitBound));
    // A short extra wait gives any surplus notification time to arrive before the count is
    // checked.
    QTest::qWait(50);
    ASSERT_EQ(m_server.Calls().size(), 2u);
    // The counts start afresh: only the one file converted in this drain.
    EXPECT_EQ(m_server.Calls()[1].body, "1 file converted");
}

} // namespace
