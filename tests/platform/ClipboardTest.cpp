/*
 * Tests the clipboard calls the hand-off builds on. Format names register to numbers at or above
 * 0xC000, one per name whatever its case. OpenClipboard admits one opener at a time across threads
 * and, through the clipboard.lock file in the runtime folder, across processes. Data given to
 * SetClipboardData between OpenClipboard and CloseClipboard is kept in a per-format mailbox file,
 * clipboard-XXXX.block, so it outlives its writer. A damaged, linked or foreign mailbox reads as
 * empty, and every runtime file is created 0600 without following planted links; the GlobalAlloc
 * family supplies the blocks passed in and handed back.
 */
#include "platform/Clipboard.h"

#include "platform/FileLock.h"
#include "platform/RuntimeFolder.h"
#include "tests/support/ScopedXdgEnvironment.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The block is zeroed and sized for the text and its NUL, e.g. "abc" needs 4 bytes.
HGLOBAL BlockWith(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}

// The length is capped by GlobalSize, so a block with no NUL is not read past its end. A null
// block reads as "".
std::string TextOf(HGLOBAL block) {
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    std::string text = bytes == nullptr ? "" : std::string(bytes, strnlen(bytes, GlobalSize(block)));
    GlobalUnlock(block);
    return text;
}

class ClipboardTest : public testing::Test {
protected:
    // Registered inside the fixture's environment, so MailboxPath names this format's file.
    void SetUp() override { m_format = RegisterClipboardFormatA("LarkspurFormat"); }
    // Closes a clipboard a failed assertion left open. When it is already closed, the call just
    // returns FALSE.
    void TearDown() override { CloseClipboard(); }

    // The file name carries the format number as four hex digits, e.g. 0xC001 gives
    // "clipboard-C001.block".
    std::string MailboxPath() const {
        char name[32];
        std::snprintf(name, sizeof name, "clipboard-%04X.block", m_format);
        return RuntimePath(name);
    }

    // Stores `text` the way a sender does and closes the clipboard again.
    void Store(UINT format, const std::string& text) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_NE(SetClipboardData(format, BlockWith(text)), nullptr);
        ASSERT_TRUE(CloseClipboard());
    }

    // Opens, reads and closes, so callers see only what was stored between separate open sessions.
    std::string Stored(UINT format) {
        EXPECT_TRUE(OpenClipboard(nullptr));
        std::string text = TextOf(GetClipboardData(format));
        EXPECT_TRUE(CloseClipboard());
        return text;
    }

    ScopedXdgEnvironment m_environment;
    UINT m_format = 0;
};

// A lowercase spelling maps to the same number and a second name gets its own. The empty name and
// a name with a newline are refused with 0.
TEST_F(ClipboardTest, AFormatNameHasOneNumberWhateverItsCase) {
    EXPECT_GE(m_format, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("larkspurformat"), m_format);
    UINT other = RegisterClipboardFormatA("Another");
    EXPECT_NE(other, m_format);
    EXPECT_GE(other, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("Another"), other);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    EXPECT_EQ(RegisterClipboardFormatA("two\nlines"), 0u);
}

// A second open fails in the same thread and in another thread while this one holds it. Closing
// twice fails the second time.
TEST_F(ClipboardTest, OnlyOneOpenerAtATime) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    bool openedElsewhere = true;
    std::thread([&] { openedElsewhere = OpenClipboard(nullptr) != FALSE; }).join();
    EXPECT_FALSE(openedElsewhere);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());

    // Another process holds the lock: the same lock file taken through a descriptor of its own.
    {
        FileLock otherProcess(RuntimePath("clipboard.lock"), FileLock::Wait::DontBlock);
        ASSERT_TRUE(otherProcess.IsLocked());
        EXPECT_FALSE(OpenClipboard(nullptr));
    }
    // With the other holder's lock released at the block's end, opening works again; TearDown
    // closes it.
    EXPECT_TRUE(OpenClipboard(nullptr));
}

// A stored block stays in its mailbox file after CloseClipboard, with mode 0600, and a later store
// replaces it. Storing null removes the format's data while leaving other formats' blocks alone.
TEST_F(ClipboardTest, ABlockOutlivesItsWriterAndIsRemovedByStoringNothing) {
    UINT other = RegisterClipboardFormatA("Another");
    Store(other, "a picture");
    Store(m_format, "\"/music/a.mp3\"");
    struct stat info {};
    ASSERT_EQ(stat(MailboxPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Stored(m_format), "\"/music/a.mp3\"");

    Store(m_format, "replaced");
    EXPECT_EQ(Stored(m_format), "replaced");

    ASSERT_TRUE(OpenClipboard(nullptr));
    // SetClipboardData with no block returns null and empties the format, so the following
    // GetClipboardData finds nothing.
    EXPECT_EQ(SetClipboardData(m_format, nullptr), nullptr);
    EXPECT_EQ(GetClipboardData(m_format), nullptr);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(Stored(other), "a picture");
    // No temporary file is left behind.
    int files = 0;
    // The one match must be the other format's mailbox; the emptied format has no file of its own
    // left.
    for (const auto& entry : std::filesystem::directory_iterator(RuntimeFolder())) {
        files += entry.path().filename().string().find(".block") != std::string::npos;
    }
    EXPECT_EQ(files, 1);
}

// While the clipboard is closed, GetClipboardData returns null and SetClipboardData refuses the
// block, leaving stored data unchanged.
TEST_F(ClipboardTest, NothingIsReadOrWrittenWhileTheClipboardIsClosed) {
    Store(m_format, "pending");
    EXPECT_EQ(GetClipboardData(m_format), nullptr);
    HGLOBAL block = BlockWith("lost");
    EXPECT_EQ(SetClipboardData(m_format, block), nullptr);
    EXPECT_EQ(GlobalFree(block), nullptr); // still the caller's
    EXPECT_EQ(Stored(m_format), "pending");
}

// bytes is written as the mailbox file's whole content.
struct MailboxCase {
    const char* name;
    std::string bytes;
};

class DamagedMailbox : public ClipboardTest, public testing::WithParamInterface<MailboxCase> {};

// A mailbox header: the eight bytes "LKSPMBX1", then the claimed data size as eight raw bytes in
// the machine's own byte order.
std::string Header(std::uint64_t size) {
    std::string header = "LKSPMBX1";
    header.append(reinterpret_cast<const char*>(&size), sizeof size);
    return header;
}

// Whatever the file holds, reading yields "" instead of failing, and the next store writes a good
// mailbox in its place.
TEST_P(DamagedMailbox, IsIgnoredAndReplacedByTheNextBlock) {
    ASSERT_FALSE(RuntimeFolder().empty());
    { std::ofstream(MailboxPath(), std::ios::binary) << GetParam().bytes; }
    EXPECT_EQ(Stored(m_format), "");
    Store(m_format, "fresh");
    EXPECT_EQ(Stored(m_format), "fresh");
}

// The cases are: no bytes; 4096 bytes of 0x7f; six bytes of the magic; a size of 100 with 16 bytes
// after it; a size of 2 with 6 after; and a size of 2^40 with one byte.
INSTANTIATE_TEST_SUITE_P(Files, DamagedMailbox,
                         testing::Values(MailboxCase{"Empty", ""},
                                         MailboxCase{"Garbage", std::string(4096, '\x7f')},
                                         MailboxCase{"ShortHeader", "LKSPMB"},
                                         MailboxCase{"Truncated", Header(100) + "only a few bytes"},
                                         MailboxCase{"LongerThanItSays", Header(2) + "abcdef"},
                                         MailboxCase{"Oversized", Header(std::uint64_t{1} << 40) + "x"}),
                         [](const testing::TestParamInfo<MailboxCase>& param) {
                             return std::string(param.param.name);
                         });

// A mailbox turned into a link to a file with genuine contents reads as empty. As root, the real
// file given to another owner also reads as empty. Other users stop after the link case because
// they cannot chown.
TEST_F(ClipboardTest, AMailboxThatIsALinkOrAnotherUsersFileIsIgnored) {
    ASSERT_FALSE(RuntimeFolder().empty());
    std::string elsewhere = (m_environment.Root() / "planted").string();
    Store(m_format, "genuine");
    // The real mailbox is moved away and linked to, so following the link would yield "genuine".
    std::filesystem::rename(MailboxPath(), elsewhere);
    std::filesystem::create_symlink(elsewhere, MailboxPath());
    EXPECT_EQ(Stored(m_format), "");
    if (geteuid() != 0) {
        return;
    }
    std::filesystem::remove(MailboxPath());
    std::filesystem::rename(elsewhere, MailboxPath());
    ASSERT_EQ(chown(MailboxPath().c_str(), 65534, 65534), 0);
    EXPECT_EQ(Stored(m_format), "");
}

// With umask 0, a plain create would give wider modes. Every runtime file must still be exactly
// 0600, checked with lstat so a link would show its own mode.
TEST_F(ClipboardTest, EveryRuntimeFileIsPrivateWhateverTheUmask) {
    const mode_t previous = umask(0);
    Store(m_format, "text");
    RegisterClipboardFormatA("Another");
    { WindowDirectoryLock lock; }
    // The umask is restored before the checks, so a failing assertion does not leave umask 0 for
    // later tests.
    umask(previous);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RuntimeFolder())) {
        struct stat info {};
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 5); // the format list and its lock, the clipboard lock, a mailbox, the window lock
}

// A runtime file name planted as a link to another file, and the call that would write it.
struct PlantedLinkCase {
    const char* name;
    const char* file;
    // Runs the call that would write the planted name and reports whether it succeeded.
    std::function<bool()> succeeds;
};

class PlantedLink : public ClipboardTest, public testing::WithParamInterface<PlantedLinkCase> {};

// The runtime file name is replaced by a link to a victim file. The call must fail, and the victim
// must keep "precious".
TEST_P(PlantedLink, IsNeverFollowed) {
    const std::string victim = (m_environment.Root() / "victim.txt").string();
    std::ofstream(victim) << "precious";
    const std::string planted = RuntimePath(GetParam().file);
    // The name is removed first because SetUp's registration may already have created it, and
    // create_symlink throws on an existing name.
    std::filesystem::remove(planted);
    std::filesystem::create_symlink(victim, planted);

    EXPECT_FALSE(GetParam().succeeds());
    std::ifstream kept(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "precious");
}

// Each case pairs a runtime file with a call that writes it. Registering a new name writes the
// format list under its lock, OpenClipboard takes clipboard.lock, and WindowDirectoryLock takes
// windows.lock.
INSTANTIATE_TEST_SUITE_P(Files, PlantedLink,
                         testing::Values(PlantedLinkCase{"FormatList", "clipboard-formats",
                                                         [] { return RegisterClipboardFormatA("New") != 0; }},
                                         PlantedLinkCase{"FormatListLock", "clipboard-formats.lock",
                                                         [] { return RegisterClipboardFormatA("New") != 0; }},
                                         PlantedLinkCase{"ClipboardLock", "clipboard.lock",
                                                         [] { return OpenClipboard(nullptr) != FALSE; }},
                                         PlantedLinkCase{"WindowLock", "windows.lock",
                                                         [] { return WindowDirectoryLock().IsLocked(); }}),
                         [](const testing::TestParamInfo<PlantedLinkCase>& param) {
                             return std::string(param.param.name);
                         });

// Two locks return the same pointer. The first GlobalUnlock returns TRUE since a lock remains, and
// the second returns FALSE as the count reaches zero. GlobalFree returns null on success;
// afterwards the handle locks to null, has size 0, and a second free returns the handle itself.
TEST(GlobalMemory, BlocksAreZeroedCountTheirLocksAndRefuseHandlesThatAreNoBlock) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 16u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::count(bytes, bytes + 16, 0), 16);
    EXPECT_EQ(GlobalLock(block), bytes);
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);

    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalFree(block), block);
}

} // namespace
