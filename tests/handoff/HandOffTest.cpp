/*
 * Tests how a later start hands file names to the running copy. HandOffText appends its text to
 * the pending text of a registered clipboard format, joining with "|", and posts WM_COMMAND with
 * ID_HANDOFF to the window. TakeHandOffItems takes the whole pending text, clears it and calls
 * back once per item. The fixture makes a window whose posted messages a RecordingWindowSink
 * records, created inside a ScopedXdgEnvironment. Pending and PendingText write and read the raw
 * pending text straight through the clipboard calls, so cases can seed or inspect it apart from
 * sender and reader. Taking the clipboard's lock file through a separate FileLock plays another
 * program holding the clipboard.
 */
#include "handoff/CommandLine.h"
#include "handoff/HandOffReader.h"
#include "handoff/HandOffSender.h"
#include "handoff/RefusedNames.h"
#include "platform/Clipboard.h"
#include "platform/FileLock.h"
#include "platform/RuntimeFolder.h"
#include "res/resource.h"
#include "tests/support/RecordingWindowSink.h"
#include "tests/support/ScopedXdgEnvironment.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <thread>

namespace {

class HandOff : public testing::Test {
protected:
    void SetUp() override {
        // The sink receives every message posted to this window. An assertion failure here stops
        // the test before any hand-off runs without a window.
        m_window = CreateWindowEntry("Larkspur!", m_sink);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override { DestroyWindowEntry(m_window); }

    // Items come back in the order the reader calls back, so comparisons check order as well as
    // content.
    static std::vector<std::string> TakeAll() {
        std::vector<std::string> items;
        TakeHandOffItems([&](const std::string& item) { items.push_back(item); });
        return items;
    }

    // Stores text for the format directly, with its terminating NUL (size + 1 bytes), replacing
    // whatever that format held, as a copy that quit could have left it.
    static void Pending(UINT format, const std::string& text) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        ASSERT_NE(SetClipboardData(format, block), nullptr);
        CloseClipboard();
    }

    static std::string PendingText(UINT format) {
        EXPECT_TRUE(OpenClipboard(nullptr));
        HGLOBAL block = GetClipboardData(format);
        const char* bytes = static_cast<const char*>(GlobalLock(block));
        std::string text = bytes == nullptr ? "<none>" : bytes;
        GlobalUnlock(block);
        CloseClipboard();
        return text;
    }

    // Registering the same name again yields the same number, so every call names the one hand-off
    // format.
    static UINT Format() { return RegisterClipboardFormatA(kHandOffFormatName); }

    ScopedXdgEnvironment m_environment;
    RecordingWindowSink m_sink;
    HWND m_window = nullptr;
};

// The sender keeps each text as given, quotes included, and only the reader strips them. Each send
// also posts its own ID_HANDOFF, three in all here.
TEST_F(HandOff, SendersAppendInOrderAndOneReadTakesEverything) {
    ASSERT_TRUE(HandOffText(m_window, "\"/music/one.mp3\""));
    ASSERT_TRUE(HandOffText(m_window, "/music/two.mp3"));
    ASSERT_TRUE(HandOffText(m_window, "\"/music/three \".mp3\""));
    EXPECT_EQ(PendingText(Format()), "\"/music/one.mp3\"|/music/two.mp3|\"/music/three \".mp3\"");
    auto posted = m_sink.Messages();
    ASSERT_EQ(posted.size(), 3u);
    for (const PostedMessage& message : posted) {
        EXPECT_EQ(message.message, WM_COMMAND);
        EXPECT_EQ(message.wParam, static_cast<WPARAM>(ID_HANDOFF));
    }

    // The reader drops a quote that starts an item and the quote that ends it, keeping inner ones:
    // "\"/music/three \".mp3\"" becomes "/music/three \".mp3". One take empties the mailbox, so a
    // second take finds nothing.
    EXPECT_EQ(TakeAll(),
              (std::vector<std::string>{"/music/one.mp3", "/music/two.mp3", "/music/three \".mp3"}));
    EXPECT_EQ(PendingText(Format()), "<none>");
    EXPECT_TRUE(TakeAll().empty());
}

TEST_F(HandOff, AnEmptyCommandLineTouchesNothing) {
    Pending(Format(), "/left/by/a/copy/that/quit.mp3");
    // An empty command line counts as success, yet it posts nothing and does not touch text left
    // by an earlier copy.
    ASSERT_TRUE(HandOffText(m_window, ""));
    EXPECT_TRUE(m_sink.Messages().empty());
    EXPECT_EQ(PendingText(Format()), "/left/by/a/copy/that/quit.mp3");

    ASSERT_TRUE(HandOffText(m_window, "/new.mp3"));
    // The next send appends after the leftover, so the old item is taken first.
    EXPECT_EQ(TakeAll(), (std::vector<std::string>{"/left/by/a/copy/that/quit.mp3", "/new.mp3"}));
}

// name becomes the test name's suffix through the instantiation's name generator. pending is the
// raw text seeded, and items is what the reader must give.
struct ReaderCase {
    const char* name;
    std::string pending;
    std::vector<std::string> items;
};

class HandOffReader : public HandOff, public testing::WithParamInterface<ReaderCase> {};

// Whatever the text, one take must leave the format empty.
TEST_P(HandOffReader, TakesEveryItemOnce) {
    Pending(Format(), GetParam().pending);
    EXPECT_EQ(TakeAll(), GetParam().items);
    EXPECT_EQ(PendingText(Format()), "<none>");
}

// Per these cases, an item starting with a quote loses it and also a quote that ends it, and a
// blank does not split. Items made only of quotes, and the empty items between "||" or at either
// end, give nothing. An item that begins with anything else keeps every quote, e.g.
// "/m/trail.mp3\"".
INSTANTIATE_TEST_SUITE_P(
    Texts, HandOffReader,
    testing::Values(
        ReaderCase{"TwoQuotedPathsAreOneItem", "\"/a.mp3\" \"/b.mp3\"", {"/a.mp3\" \"/b.mp3"}},
        ReaderCase{"ClosingQuoteAndBlankStay", "\"/a.mp3\" ", {"/a.mp3\" "}},
        ReaderCase{"OnlyQuotesGiveNothing", "\"\"\"|/b.mp3", {"/b.mp3"}},
        ReaderCase{"ItemsAfterEmptyOnesAreKept", "/a.mp3||/b.mp3|||/c.mp3", {"/a.mp3", "/b.mp3", "/c.mp3"}},
        ReaderCase{"LeadingAndTrailingDelimiters", "|/a.mp3|", {"/a.mp3"}},
        ReaderCase{"AbsolutePathsKeepTheirQuotes",
                   "/m/\"lead.mp3|/m/trail.mp3\"|/m/\"both\"|/\"",
                   {"/m/\"lead.mp3", "/m/trail.mp3\"", "/m/\"both\"", "/\""}}),
    [](const testing::TestParamInfo<ReaderCase>& param) { return std::string(param.param.name); });

// arguments are what a later start receives; items are what the running copy must take.
struct FileNameCase {
    const char* name;
    std::vector<const char*> arguments;
    std::vector<std::string> items;
};

class FileNamesHandedOver : public HandOff, public testing::WithParamInterface<FileNameCase> {};

// From a later start's arguments to the running copy's items, as the two copies do it.
TEST_P(FileNamesHandedOver, ArriveUnchanged) {
    // Relative names are joined to the given home folder, "\"lead.mp3" becoming
    // "/home/u/\"lead.mp3", so each handed name here starts with "/" and keeps its quotes through
    // the reader. Blanks, tabs, newlines, bytes that are not UTF-8 and names that look like
    // options arrive as given, "--" included.
    CommandLine commandLine = ParseCommandLine(GetParam().arguments, "/home/u");
    ASSERT_EQ(commandLine.request, StartRequest::Run);
    // Two arguments must arrive as two separate items.
    ASSERT_TRUE(HandOffText(m_window, commandLine.text));
    EXPECT_EQ(TakeAll(), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNamesHandedOver,
    testing::Values(
        FileNameCase{"LeadingQuote", {"\"lead.mp3"}, {"/home/u/\"lead.mp3"}},
        FileNameCase{"TrailingQuote", {"/m/trail.mp3\""}, {"/m/trail.mp3\""}},
        FileNameCase{"QuotedWhole", {"\"both.mp3\""}, {"/home/u/\"both.mp3\""}},
        FileNameCase{"OnlyQuotes", {"/m/\"\"\""}, {"/m/\"\"\""}},
        FileNameCase{
            "BlanksTabsAndNewlines", {" a .mp3 ", "/m/t\tn\nx.mp3"}, {"/home/u/ a .mp3 ", "/m/t\tn\nx.mp3"}},
        FileNameCase{"NotUtf8", {"/m/\xe9t\xe9.mp3"}, {"/m/\xe9t\xe9.mp3"}},
        FileNameCase{"LooksLikeAnOption", {"-startup.mp3", "--"}, {"/home/u/-startup.mp3", "/home/u/--"}}),
    [](const testing::TestParamInfo<FileNameCase>& param) { return std::string(param.param.name); });

// The reader must handle a pending text far longer than any single item, and every name must come
// back once, in index order.
TEST_F(HandOff, ThousandsOfPendingItemsAreAllTakenInOrder) {
    std::vector<std::string> expected;
    std::string text;
    for (int index = 0; index < 2500; ++index) {
        expected.push_back("/music/" + std::to_string(index) + ".mp3");
        // Empty items sprinkled in, one right at the splitter's slot boundary.
        text += (index == 0 ? "" : (index % 700 == 0 || index == 1023) ? "||" : "|") + expected.back();
    }
    Pending(Format(), text);
    EXPECT_EQ(TakeAll(), expected);
}

// A take only reads and clears the hand-off format; data stored under another format is still
// there afterwards.
TEST_F(HandOff, OtherFormatsStayWhereTheyAre) {
    UINT other = RegisterClipboardFormatA("image/png");
    Pending(other, "a copied picture");
    ASSERT_TRUE(HandOffText(m_window, "/a.mp3"));
    EXPECT_EQ(TakeAll(), std::vector<std::string>{"/a.mp3"});
    EXPECT_EQ(PendingText(other), "a copied picture");
}

// While another holder has the clipboard lock, the reader takes nothing and returns, leaving the
// items for a later ID_HANDOFF. Once the lock's scope ends, the same item is taken.
TEST_F(HandOff, AReaderThatCannotOpenTheClipboardLeavesTheItemsPending) {
    Pending(Format(), "/a.mp3");
    {
        // A FileLock on the same lock file the clipboard uses, taken without waiting, holds the
        // clipboard for this block's duration.
        FileLock otherProgram(RuntimePath("clipboard.lock"), FileLock::Wait::DontBlock);
        ASSERT_TRUE(otherProgram.IsLocked());
        EXPECT_TRUE(TakeAll().empty());
    }
    EXPECT_EQ(TakeAll(), std::vector<std::string>{"/a.mp3"});
}

// The sender retries while the lock is held. Released after 1.5 s from another thread, the send
// still succeeds and posts one message, so its waiting must last longer than that.
TEST_F(HandOff, ASenderWaitsForTheClipboardToBeFree) {
    // Held through a pointer so the other thread can drop the lock by reset while this thread is
    // inside HandOffText.
    auto otherProgram = std::make_unique<FileLock>(RuntimePath("clipboard.lock"), FileLock::Wait::DontBlock);
    ASSERT_TRUE(otherProgram->IsLocked());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        otherProgram.reset();
    });
    EXPECT_TRUE(HandOffText(m_window, "/a.mp3"));
    releaser.join();
    EXPECT_EQ(m_sink.Messages().size(), 1u);
    EXPECT_EQ(TakeAll(), std::vector<std::string>{"/a.mp3"});
}

// 2000 items are pending, and at the thousandth callback a second start sends. The test requires
// that the reader no longer holds the clipboard while calling back, so the send succeeds at once
// instead of waiting for the take to end.
TEST_F(HandOff, ASecondStartDuringALongAddGetsThroughAtOnce) {
    std::string text;
    for (int index = 0; index < 2000; ++index) {
        text += (index == 0 ? "/music/" : "|/music/") + std::to_string(index) + ".mp3";
    }
    Pending(Format(), text);
    int added = 0;
    bool delivered = false;
    std::chrono::steady_clock::duration sendTime{};
    TakeHandOffItems([&](const std::string&) {
        if (++added == 1000) {
            const auto start = std::chrono::steady_clock::now();
            delivered = HandOffText(m_window, "/music/late.mp3");
            sendTime = std::chrono::steady_clock::now() - start;
        }
    });
    // The late item is not part of this take: exactly the 2000 seeded items reached the callback.
    EXPECT_EQ(added, 2000);
    EXPECT_TRUE(delivered);
    EXPECT_LT(sendTime, std::chrono::seconds(1)) << "the sender found the clipboard free at its first try";
    EXPECT_EQ(PendingText(Format()), "/music/late.mp3") << "left for the next ID_HANDOFF";
}

// A callback that throws lets the exception out of TakeHandOffItems. The clipboard must not stay
// held, so the next send finishes within a second. The items already taken, /a.mp3 and /b.mp3, are
// not put back.
TEST_F(HandOff, AnItemThatCannotBeAddedLeavesTheClipboardFree) {
    Pending(Format(), "/a.mp3|/b.mp3");
    EXPECT_THROW(TakeHandOffItems([](const std::string&) { throw std::bad_alloc(); }), std::bad_alloc);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(HandOffText(m_window, "/c.mp3"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(TakeAll(), std::vector<std::string>{"/c.mp3"});
}

// Names refused as files, here because they contain the "|" delimiter, go to a separate mailbox
// announced by ID_REFUSEDNAMES and keep the "|" whole. The hand-off's own message is posted first,
// at index 0.
TEST_F(HandOff, RefusedNamesArriveInOrderApartFromTheFiles) {
    ASSERT_TRUE(HandOffText(m_window, "/music/fine.mp3"));
    ASSERT_TRUE(ReportRefusedName(m_window, "/music/odd|one.mp3"));
    ASSERT_TRUE(ReportRefusedName(m_window, "odd|two.mp3"));
    const std::vector<PostedMessage> posted = m_sink.Messages();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[1].wParam, static_cast<WPARAM>(ID_REFUSEDNAMES));
    EXPECT_EQ(posted[2].wParam, static_cast<WPARAM>(ID_REFUSEDNAMES));

    // Taking refused names empties their mailbox and leaves the files' mailbox alone.
    EXPECT_EQ(TakeRefusedNames(), (std::vector<std::string>{"/music/odd|one.mp3", "odd|two.mp3"}));
    EXPECT_TRUE(TakeRefusedNames().empty());
    EXPECT_EQ(TakeAll(), std::vector<std::string>{"/music/fine.mp3"}) << "the files' mailbox is apart";

    // The user-facing message quotes the name and states that it contains "|".
    const std::string message = RefusedNameMessage("/music/odd|one.mp3");
    EXPECT_NE(message.find("\"/music/odd|one.mp3\""), std::string::npos) << message;
    EXPECT_NE(message.find("contains \"|\""), std::string::npos) << message;
}

} // namespace
