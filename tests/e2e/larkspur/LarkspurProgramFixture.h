// The tray program run from outside: a fixture with its own XDG folders, a first copy, later
// starts, MP3 files to convert and the places where the program leaves its entries.
#pragma once

#include "platform/Window.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedXdgEnvironment.h"
#include "tests/support/WavFile.h"
#include "util/RegistryKey.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr char kSettingsKey[] = "SoftWare\\Larkspur\\Larkspur";
inline constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Output thrown away, for the helper programs whose output tells nothing.
inline ChildProcess::Options Silenced(ChildProcess::EnvironmentChanges environment = {}) {
    return {std::move(environment), {}, ChildProcess::Output::ToFile, "/dev/null"};
}

inline bool Found(const std::string& program) {
    ChildProcess which({"/usr/bin/which", program}, Silenced());
    return which.WaitForExit() == 0;
}

class LarkspurProgram : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Music());
        fs::create_directories(Output());
        UseSettings(true);
    }

    void TearDown() override {
        if (m_firstCopy && m_firstCopy->Running()) {
            HWND window = FindWindowA(nullptr, "Larkspur!");
            PostMessageA(window, WM_CLOSE, 0, 0);
            // A clean end: no crash, no sanitizer report at exit.
            EXPECT_EQ(m_firstCopy->WaitForExit(), 0);
        }
    }

    fs::path Music() const { return m_environment.Root() / "music"; }
    fs::path Output() const { return m_environment.Root() / "wav"; }
    fs::path SocketPath() const { return m_environment.RuntimeDir() / "larkspur" / "Larkspur%21.window"; }
    // The application entry for audio/mpeg that earlier versions wrote.
    fs::path EarlierVerbEntry() const {
        return m_environment.DataHome() / "applications" / "larkspur-make-wav-file.desktop";
    }
    fs::path DolphinServiceMenu() const {
        return m_environment.DataHome() / "kio" / "servicemenus" / "larkspur-make-wav-file.desktop";
    }
    fs::path NemoAction() const {
        return m_environment.DataHome() / "nemo" / "actions" / "larkspur-make-wav-file.nemo_action";
    }
    fs::path FileManagerAction() const {
        return m_environment.DataHome() / "file-manager" / "actions" / "larkspur-make-wav-file.desktop";
    }
    fs::path NautilusScript() const {
        return m_environment.DataHome() / "nautilus" / "scripts" / "Make WAV File...";
    }
    fs::path ThunarActions() const { return m_environment.ConfigHome() / "Thunar" / "uca.xml"; }
    // The entries that are whole files of the program's own.
    std::vector<fs::path> FileManagerEntries() const {
        return {DolphinServiceMenu(), NemoAction(), FileManagerAction(), NautilusScript()};
    }
    fs::path AutostartEntry() const { return m_environment.ConfigHome() / "autostart" / "larkspur.desktop"; }

    // WAV files go to Output(); jobs run at once (async) or one after the other.
    static void UseSettings(bool async) {
        CRegistryKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kSettingsKey));
        key.WriteNumber("iWavLoc", 1);
        key.WriteNumber("Async", async ? 1 : 0);
        key.Close();
    }
    void SetUpOutputFolder() {
        CRegistryKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kSettingsKey));
        key.WriteString("sWavLoc", Output().c_str());
    }

    std::string Mp3(const std::string& name) const {
        fs::path path = Music() / (name + ".mp3");
        if (!fs::exists(path)) {
            fs::copy_file(fs::path(LARKSPUR_FIXTURES_DIR) / "cbr-stereo.mp3", path);
        }
        return path.string();
    }
    bool Converted(const std::string& name) const {
        return ReadWavLayout((Output() / (name + ".wav")).string()).has_value();
    }
    std::set<std::string> OutputFiles() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Output())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // A start of the program; a later start runs without any display.
    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments, bool withDisplay,
                                        const std::string& workingFolder = {},
                                        const std::string& output = {}) {
        // No session bus either, so no notification reaches the desktop the tests run on.
        ChildProcess::EnvironmentChanges changes{{"DISPLAY", std::nullopt},
                                                 {"WAYLAND_DISPLAY", std::nullopt},
                                                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
        changes["QT_QPA_PLATFORM"] = withDisplay ? std::optional<std::string>("offscreen") : std::nullopt;
        std::vector<std::string> command{LARKSPUR_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(
            command, ChildProcess::Options{changes, workingFolder,
                                           output.empty() ? ChildProcess::Output::Inherited
                                                          : ChildProcess::Output::ToFile,
                                           output});
    }

    void StartFirstCopy(const std::vector<std::string>& arguments = {}) {
        SetUpOutputFolder();
        m_firstCopy = Start(arguments, true);
        ASSERT_TRUE(Eventually([&] { return fs::exists(SocketPath()); })) << "the first copy did not come up";
    }

    // A later start that must end by itself, successfully and quickly.
    void SecondStart(const std::vector<std::string>& arguments, const std::string& workingFolder = {}) {
        auto second = Start(arguments, false, workingFolder);
        EXPECT_EQ(second->WaitForExit(), 0);
        EXPECT_TRUE(m_firstCopy->Running());
    }

    static bool HasVerbKey() {
        CRegistryKey key;
        return key.Open(HKEY_CLASSES_ROOT, ".mp3\\Shell\\Larkspur\\Command") != FALSE;
    }
    static bool HasRunValue() {
        CRegistryKey key;
        char value[1025] = {};
        return key.Open(HKEY_CURRENT_USER, kRunKey) && key.ReadString("Larkspur", value, 1024);
    }

    ScopedXdgEnvironment m_environment;
    std::unique_ptr<ChildProcess> m_firstCopy;
};
