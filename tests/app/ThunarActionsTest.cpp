/*
 * Tests the merging of the program's Thunar custom action. It covers the text functions
 * WithThunarAction and WithoutThunarAction on documents, and AddThunarAction and
 * RemoveThunarAction on files under a scoped XDG environment. Summary keeps only ids, untranslated
 * names and commands in order, while Tokens keeps everything Thunar reads except blank text
 * between elements. Comparing these lets the untouched parts be re-indented but not otherwise
 * changed.
 */
#include "app/ThunarActions.h"

#include "tests/support/FileContents.h"
#include "tests/support/ScopedXdgEnvironment.h"

#include <QXmlStreamReader>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The expected summaries list its name, then unique-id, then command: the element order
// WithThunarAction is expected to write.
const ThunarAction kOurs{
    "larkspur-make-wav-file", "Make WAV File...", "Convert the selected MP3 files into WAV files", "larkspur",
    "/usr/bin/larkspur %F",   "*.mp3;*.MP3"};

// As Thunar ships it: a declaration, a DTD, an action without an id and names in many languages.
constexpr char kSystemDefault[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE actions [
  <!ELEMENT actions (action)+>
  <!ELEMENT name (#PCDATA)>
  <!ATTLIST name xml:lang CDATA #IMPLIED>
]>
<actions>

  <action>
    <icon>utilities-terminal</icon>
    <patterns>*</patterns>
    <range/>
    <name>Open Terminal Here</name>
    <name xml:lang="de">Terminal hier öffnen</name>
    <command>exo-open --working-directory %f --launch TerminalEmulator</command>
    <startup-notify/>
    <directories/>
  </action>

</actions>
)";

// A user's own actions as Thunar's editor saves them, with escapes and a comment.
constexpr char kUsersOwn[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<actions>
<action>
	<icon></icon>
	<name>Count &amp; show</name>
	<unique-id>1700000000000001-1</unique-id>
	<command>wc -l %F | zenity --text-info --title=&quot;Lines&quot;</command>
	<patterns>*.txt</patterns>
	<text-files/>
</action>
<!-- tried this once -->
<action>
	<name>Second</name>
	<unique-id>1700000000000002-2</unique-id>
	<command>true</command>
</action>
</actions>
)";

// The text of every <unique-id>, <name> (without a language) and <command>, in order.
std::vector<std::string> Summary(const QByteArray& document) {
    // The xml:lang check drops translated names: kSystemDefault summarizes to just "name=Open
    // Terminal Here" and its command, since it has no unique-id.
    QXmlStreamReader reader(document);
    std::vector<std::string> items;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && !reader.attributes().hasAttribute("xml:lang") &&
            (reader.name() == u"unique-id" || reader.name() == u"name" || reader.name() == u"command")) {
            // readElementText consumes the element through its end tag; these three elements hold
            // only text here.
            items.push_back(reader.name().toString().toStdString() + "=" +
                            reader.readElementText().toStdString());
        }
    }
    // Checked after the loop: a parse error makes atEnd true, and would otherwise just end the
    // list early.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << document.toStdString();
    return items;
}

// Every token but the blanks between elements: what Thunar reads of the file.
std::vector<std::string> Tokens(const QByteArray& document) {
    QXmlStreamReader reader(document);
    std::vector<std::string> tokens;
    while (!reader.atEnd()) {
        reader.readNext();
        // Only blank text is skipped, so re-indentation is no change, but text with any other
        // character is.
        if (reader.isCharacters() && reader.isWhitespace()) {
            continue;
        }
        // Kind, name and text plus every attribute, so a changed comment, DTD or attribute shows
        // up as a difference.
        std::string token = reader.tokenString().toStdString() + " " +
                            reader.name().toString().toStdString() + " " +
                            reader.text().toString().toStdString();
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            token += " " + attribute.qualifiedName().toString().toStdString() + "=" +
                     attribute.value().toString().toStdString();
        }
        tokens.push_back(token);
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return tokens;
}

int Count(const QByteArray& document, const char* text) {
    return static_cast<int>(document.count(text));
}

TEST(ThunarActions, AddingThenRemovingGivesBackEveryOtherPartOfTheFile) {
    // Three starting points: Thunar's shipped file with a DTD and translations, a user's file with
    // escapes and a comment, and an empty <actions/>.
    for (const char* document : {kSystemDefault, kUsersOwn, "<?xml version=\"1.0\"?>\n<actions/>\n"}) {
        const std::optional<QByteArray> added = WithThunarAction(document, kOurs);
        ASSERT_TRUE(added) << document;
        EXPECT_EQ(Count(*added, "<unique-id>larkspur-make-wav-file</unique-id>"), 1) << added->toStdString();
        // Merging again must give the identical bytes.
        EXPECT_EQ(WithThunarAction(*added, kOurs), added) << "a second start changes nothing";

        // Ours is expected after every existing action.
        std::vector<std::string> expected = Summary(document);
        expected.insert(expected.end(), {"name=Make WAV File...", "unique-id=larkspur-make-wav-file",
                                         "command=/usr/bin/larkspur %F"});
        EXPECT_EQ(Summary(*added), expected);

        const std::optional<QByteArray> removed = WithoutThunarAction(*added, kOurs.uniqueId);
        ASSERT_TRUE(removed);
        // Compared as tokens: removing may change blanks between elements, but must give back
        // every declaration, DTD, comment, attribute and text.
        EXPECT_EQ(Tokens(*removed), Tokens(document));
        EXPECT_EQ(WithoutThunarAction(*removed, kOurs.uniqueId), removed) << "nothing more to take";
    }
}

TEST(ThunarActions, AnEarlierCopyIsReplacedWhereItStandsAndFurtherCopiesGo) {
    // Two earlier copies of ours, with their children in different orders.
    const QByteArray document =
        "<actions>\n"
        "  <action><name>A</name></action>\n"
        "  <action><unique-id>larkspur-make-wav-file</unique-id><command>/old/larkspur "
        "%F</command></action>\n"
        "  <action><name>B</name></action>\n"
        "  <action><command>/older</command><unique-id>larkspur-make-wav-file</unique-id>"
        "</action>\n"
        "</actions>\n";
    const std::optional<QByteArray> merged = WithThunarAction(document, kOurs);
    ASSERT_TRUE(merged);
    // The first copy is replaced where it stands, between A and B, and the second is dropped; both
    // old commands vanish.
    EXPECT_EQ(Summary(*merged),
              (std::vector<std::string>{"name=A", "name=Make WAV File...", "unique-id=larkspur-make-wav-file",
                                        "command=/usr/bin/larkspur %F", "name=B"}));
    // Without ours, both copies go whatever the order of their children.
    EXPECT_EQ(Summary(*WithoutThunarAction(document, kOurs.uniqueId)),
              (std::vector<std::string>{"name=A", "name=B"}));
}

TEST(ThunarActions, AwkwardTextIsEscapedAndReadsBackTheSame) {
    ThunarAction action = kOurs;
    // Ampersand, angle brackets and double quotes must be escaped when written; reading the text
    // back shows they round-trip.
    action.command = "'/opt/a&b <c> \"d\"/larkspur' %F";
    const std::optional<QByteArray> merged = WithThunarAction(kUsersOwn, action);
    ASSERT_TRUE(merged);
    // back() works because our command is the last element Summary collects.
    EXPECT_EQ(Summary(*merged).back(), "command=" + action.command.toStdString());
}

TEST(ThunarActions, WhatIsNotAnActionsFileIsRefused) {
    // Empty text, an unclosed root, a mismatched end tag, another root element, plain text and two
    // roots: each fails to parse or is not a single <actions> root.
    for (const char* document :
         {"", "<actions>", "<actions><action></actions>", "<other/>", "not xml", "<actions/><actions/>"}) {
        EXPECT_FALSE(WithThunarAction(document, kOurs)) << document;
        EXPECT_FALSE(WithoutThunarAction(document, kOurs.uniqueId)) << document;
    }
}

class ThunarActionsFile : public testing::Test {
protected:
    ThunarActionsFile() {
        // The first folder has no Thunar file: the next one's counts.
        m_environment.Set("XDG_CONFIG_DIRS", (Root() / "nothing").string() + ":" + (Root() / "xdg").string());
        // Only the second folder gets a Thunar subfolder; tests that need a system default write
        // uca.xml there.
        fs::create_directories(Root() / "xdg" / "Thunar");
        // The user's Thunar folder exists from the start, so tests can write or link uca.xml
        // directly.
        fs::create_directories(UserFile().parent_path());
    }
    fs::path Root() const { return m_environment.Root(); }
    fs::path UserFile() const { return m_environment.ConfigHome() / "Thunar" / "uca.xml"; }
    QByteArray UserText() const { return QByteArray::fromStdString(ReadFileContents(UserFile())); }

    ScopedXdgEnvironment m_environment;
};

TEST_F(ThunarActionsFile, AUserWithoutAFileStartsFromTheSystemsDefault) {
    WriteFileContents(Root() / "xdg" / "Thunar" / "uca.xml", kSystemDefault);
    ASSERT_TRUE(AddThunarAction(kOurs));
    // With no user file, the user's file becomes the system default plus ours, byte for byte as
    // WithThunarAction makes it.
    EXPECT_EQ(UserText(), *WithThunarAction(kSystemDefault, kOurs));

    // An empty file is no actions at all, as for Thunar.
    WriteFileContents(UserFile(), "");
    ASSERT_TRUE(AddThunarAction(kOurs));
    // The same result as before: the empty file is passed over and the system default used again.
    EXPECT_EQ(UserText(), *WithThunarAction(kSystemDefault, kOurs));
}

TEST_F(ThunarActionsFile, WithoutAnySystemDefaultOursIsTheOnlyAction) {
    // With neither a user file nor a system one, adding starts from an empty list of actions.
    ASSERT_TRUE(AddThunarAction(kOurs));
    EXPECT_EQ(Summary(UserText()),
              (std::vector<std::string>{"name=Make WAV File...", "unique-id=larkspur-make-wav-file",
                                        "command=/usr/bin/larkspur %F"}));
    ASSERT_TRUE(RemoveThunarAction(kOurs.uniqueId));
    // Removing ours leaves no id, name or command behind.
    EXPECT_TRUE(Summary(UserText()).empty());
}

TEST_F(ThunarActionsFile, AFileThatCannotBeReadAsActionsIsLeftAlone) {
    // A truncated file fails to parse, so both calls return false and the bytes stay as written.
    WriteFileContents(UserFile(), "<actions><action>half");
    EXPECT_FALSE(AddThunarAction(kOurs));
    EXPECT_FALSE(RemoveThunarAction(kOurs.uniqueId));
    EXPECT_EQ(ReadFileContents(UserFile()), "<actions><action>half");
}

TEST_F(ThunarActionsFile, ALinkedFileStaysLinkedAndKeepsItsPermissions) {
    const fs::path kept = Root() / "dotfiles" / "uca.xml";
    fs::create_directories(kept.parent_path());
    WriteFileContents(kept, kUsersOwn);
    ::chmod(kept.c_str(), 0600);
    fs::create_symlink(kept, UserFile());

    // The change must go through the link: the target gets the merged text and keeps mode 0600,
    // and the link stays a link.
    ASSERT_TRUE(AddThunarAction(kOurs));
    EXPECT_TRUE(fs::is_symlink(UserFile()));
    EXPECT_EQ(QByteArray::fromStdString(ReadFileContents(kept)), *WithThunarAction(kUsersOwn, kOurs));
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0600));
    // Only uca.xml may remain in the target's folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(kept.parent_path()), {}), 1) << "no temporary file left";

    ASSERT_TRUE(RemoveThunarAction(kOurs.uniqueId));
    // Removing through the link gives back the user's own actions.
    EXPECT_EQ(Tokens(QByteArray::fromStdString(ReadFileContents(kept))), Tokens(kUsersOwn));
}

TEST_F(ThunarActionsFile, RemovingWithoutAFileCreatesNone) {
    // Removing with no file counts as success and writes nothing.
    EXPECT_TRUE(RemoveThunarAction(kOurs.uniqueId));
    EXPECT_FALSE(fs::exists(UserFile()));
}

} // namespace
