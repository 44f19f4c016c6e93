// A folder tree of 10,000 MP3 files handed to the main window: the time until every file is a job
// on the list (sequential mode, so nothing converts meanwhile), and the walk alone.
#include "conversion/FolderWalk.h"
#include "settings/AppSettings.h"
#include "tests/support/ScopedXdgEnvironment.h"
#include "tests/support/TempFolder.h"
#include "ui/CConverterDlg.h"
#include "ui/CReportListCtrl.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

// Tree/Artist N/Album N/Track M.mp3, each a link to one fixture, so the tree costs no space.
void MakeTree(const std::filesystem::path& tree) {
    const std::filesystem::path fixture = std::string(LARKSPUR_FIXTURES_DIR) + "/cbr-stereo.mp3";
    for (int folder = 0; folder < kFolders; ++folder) {
        const auto album =
            tree / ("Artist " + std::to_string(folder % 10)) / ("Album " + std::to_string(folder));
        std::filesystem::create_directories(album);
        for (int file = 1; file <= kFilesPerFolder; ++file) {
            std::filesystem::create_hard_link(fixture, album / ("Track " + std::to_string(file) + ".mp3"));
        }
    }
}

struct Tree {
    Tree() { MakeTree(folder.Path() / "Music"); }
    TempFolder folder;
    std::string Path() const { return folder / "Music"; }
};

void BM_HandOverAFolderTreeOf10000Files(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        state.PauseTiming();
        auto xdg = std::make_unique<ScopedXdgEnvironment>();
        AppSettings settings;
        settings.Async = 0;
        settings.iWavLoc = 1;
        settings.sWavLoc = tree.folder / "wav";
        settings.SaveSettings();
        auto window = std::make_unique<CConverterDlg>(settings);
        window->Create();
        state.ResumeTiming();
        window->AddGivenPath(tree.Path());
        state.PauseTiming();
        if (window->JobList().GetItemCount() != kFolders * kFilesPerFolder) {
            state.SkipWithError("not every file was listed");
        }
        window.reset();
        xdg.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandOverAFolderTreeOf10000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WalkAFolderTreeOf10000Files(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindMp3Files(tree.Path()));
    }
}
BENCHMARK(BM_WalkAFolderTreeOf10000Files)->Unit(benchmark::kMillisecond);

} // namespace
