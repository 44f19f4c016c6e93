/*
 * Adds or removes one custom action, picked out by its unique-id, in Thunar's uca.xml. FindActions
 * reads the document once to check it and to find the positions of the matching actions. Rewrite
 * then copies the document token by token, dropping those positions and putting the new action in
 * place of the first one or at the end. WithThunarAction and WithoutThunarAction only transform
 * bytes. AddThunarAction and RemoveThunarAction read the user's file, fall back to the system
 * default when it is missing or blank, and store the result with the file's existing mode.
 */
#include "app/ThunarActions.h"

#include "platform/FileReplace.h"
#include "platform/XdgFolders.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace {

const QString kRootElement = QStringLiteral("actions");
const QString kActionElement = QStringLiteral("action");
const QString kUniqueIdElement = QStringLiteral("unique-id");

// What Thunar makes of a user who has no actions at all.
constexpr char kEmptyActions[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

// True only for a character token made entirely of blanks.
bool IsWhitespace(const QXmlStreamReader& reader) {
    return reader.isCharacters() && reader.isWhitespace();
}

// The positions, among the actions of the file, of those with `uniqueId`; nothing when the file
// is not well-formed or its root is not <actions>.
std::optional<std::vector<int>> FindActions(const QByteArray& document, const QString& uniqueId) {
    QXmlStreamReader reader(document);
    if (!reader.readNextStartElement() || reader.name() != kRootElement) {
        return std::nullopt;
    }
    std::vector<int> found;
    // Starts at -1 so the first <action> is position 0; other elements directly under the root are
    // skipped and not counted.
    int position = -1;
    while (reader.readNextStartElement()) {
        if (reader.name() != kActionElement) {
            reader.skipCurrentElement();
            continue;
        }
        ++position;
        // Reads the action's children; any child that is not a unique-id is skipped whole.
        while (reader.readNextStartElement()) {
            if (reader.name() != kUniqueIdElement) {
                reader.skipCurrentElement();
            } else if (reader.readElementText() == uniqueId) {
                found.push_back(position);
            }
        }
    }
    // Reads to the end so that an error after the last action, such as an unclosed root, still
    // rejects the document.
    while (!reader.atEnd()) {
        reader.readNext();
    }
    if (reader.hasError()) {
        return std::nullopt;
    }
    return found;
}

void WriteChild(QXmlStreamWriter& writer, const QString& name, const QString& text) {
    // Each child goes on its own line, indented four spaces inside an action that sits two spaces
    // in.
    writer.writeCharacters(QStringLiteral("\n    "));
    writer.writeTextElement(name, text);
}

// The action as Thunar's own editor writes one for audio files matching the patterns.
void WriteAction(QXmlStreamWriter& writer, const ThunarAction& action) {
    writer.writeStartElement(kActionElement);
    WriteChild(writer, QStringLiteral("icon"), action.icon);
    WriteChild(writer, QStringLiteral("name"), action.name);
    WriteChild(writer, QStringLiteral("submenu"), QString());
    WriteChild(writer, kUniqueIdElement, action.uniqueId);
    WriteChild(writer, QStringLiteral("command"), action.command);
    WriteChild(writer, QStringLiteral("description"), action.description);
    WriteChild(writer, QStringLiteral("range"), QString());
    WriteChild(writer, QStringLiteral("patterns"), action.patterns);
    writer.writeCharacters(QStringLiteral("\n    "));
    writer.writeEmptyElement(QStringLiteral("audio-files"));
    writer.writeCharacters(QStringLiteral("\n  "));
    writer.writeEndElement();
}

// Copies the document token by token, so everything else in it stays as it was: the actions at
// the positions in `dropped` are left out with the blank space before them, and `action`, when
// given, takes the place of the first of them or else goes last.
QByteArray Rewrite(const QByteArray& document, const std::vector<int>& dropped, const ThunarAction* action) {
    QByteArray output;
    QXmlStreamWriter writer(&output);
    QXmlStreamReader reader(document);
    QString pendingBlank;
    int depth = 0;
    int position = -1;
    // With no action to insert it counts as already written, so the copy only drops.
    bool actionWritten = action == nullptr;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartDocument()) {
            writer.writeStartDocument();
            writer.writeCharacters(QStringLiteral("\n"));
            continue;
        }
        // Blanks outside the root are dropped; the newlines written below replace them.
        if (depth == 0 && IsWhitespace(reader)) {
            continue;
        }
        // Its text carries the blanks before it, which would grow with every rewrite.
        if (reader.isDTD()) {
            writer.writeDTD(reader.text().trimmed().toString());
            writer.writeCharacters(QStringLiteral("\n"));
            continue;
        }
        // Blanks directly inside the root are held until the next token is known: they vanish with
        // a dropped action and are written before anything else.
        if (depth == 1 && IsWhitespace(reader)) {
            pendingBlank += reader.text();
            continue;
        }
        const bool isAction = depth == 1 && reader.isStartElement() && reader.name() == kActionElement;
        // Because of the short-circuit, position grows only for root-level actions, numbering them
        // as FindActions does. For example, with three actions and dropped = {1}, action 0 is
        // copied, action 1 is replaced (or removed), and action 2 is copied.
        if (isAction && std::find(dropped.begin(), dropped.end(), ++position) != dropped.end()) {
            if (!actionWritten) {
                writer.writeCharacters(pendingBlank);
                WriteAction(writer, *action);
                actionWritten = true;
            }
            pendingBlank.clear();
            reader.skipCurrentElement();
            continue;
        }
        // At the root's end tag with nothing replaced, the new action goes last, on its own line
        // two spaces in.
        if (depth == 1 && reader.isEndElement() && !actionWritten) {
            writer.writeCharacters(QStringLiteral("\n  "));
            WriteAction(writer, *action);
            actionWritten = true;
        }
        if (!pendingBlank.isEmpty()) {
            writer.writeCharacters(pendingBlank);
            pendingBlank.clear();
        }
        // The depth changes before the token is written, so after the root's end tag it is 0
        // again.
        depth += reader.isStartElement() ? 1 : reader.isEndElement() ? -1 : 0;
        writer.writeCurrentToken(reader);
        // Outside the root, one line for each part, whatever the reader reported of the blanks.
        if (depth == 0 && (reader.isComment() || reader.isProcessingInstruction())) {
            writer.writeCharacters(QStringLiteral("\n"));
        }
    }
    if (!output.endsWith('\n')) {
        output += '\n';
    }
    return output;
}

std::optional<QByteArray> ReadFile(const std::string& path) {
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// The user's file as Thunar would read it: missing or empty, it is the system's default.
QByteArray SystemDefaultActions() {
    for (const std::filesystem::path& folder : XdgConfigDirs()) {
        const std::optional<QByteArray> document = ReadFile((folder / "Thunar" / "uca.xml").string());
        // An empty id is only used to check well-formedness and the <actions> root; the first file
        // that passes is used.
        if (document && FindActions(*document, QString())) {
            return *document;
        }
    }
    return kEmptyActions;
}

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    // Keeps the existing permission bits; 0644 when the file cannot be examined, for instance when
    // it does not yet exist.
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0644;
}

bool Store(const std::string& path, const QByteArray& document) {
    return ReplaceFileWith(path, std::string_view(document.constData(), document.size()), ModeOf(path));
}

} // namespace

std::optional<QByteArray> WithThunarAction(const QByteArray& document, const ThunarAction& action) {
    const std::optional<std::vector<int>> found = FindActions(document, action.uniqueId);
    if (!found) {
        return std::nullopt;
    }
    return Rewrite(document, *found, &action);
}

std::optional<QByteArray> WithoutThunarAction(const QByteArray& document, const QString& uniqueId) {
    const std::optional<std::vector<int>> found = FindActions(document, uniqueId);
    if (!found) {
        return std::nullopt;
    }
    // With no match, the original bytes come back untouched rather than reformatted.
    return found->empty() ? document : Rewrite(document, *found, nullptr);
}

std::string ThunarActionsPath() {
    return (XdgConfigHome() / "Thunar" / "uca.xml").string();
}

bool AddThunarAction(const ThunarAction& action) {
    const std::string path = ThunarActionsPath();
    QByteArray current;
    // A missing file counts as empty; a file that exists but cannot be read stops here rather than
    // being overwritten.
    if (QFile::exists(QFile::decodeName(path.c_str()))) {
        const std::optional<QByteArray> read = ReadFile(path);
        if (!read) {
            return false;
        }
        current = *read;
    }
    // A file of blanks only is also replaced by the system default before the action is merged in.
    const QByteArray base = current.trimmed().isEmpty() ? SystemDefaultActions() : current;
    const std::optional<QByteArray> merged = WithThunarAction(base, action);
    return merged && Store(path, *merged);
}

bool RemoveThunarAction(const QString& uniqueId) {
    const std::string path = ThunarActionsPath();
    if (!QFile::exists(QFile::decodeName(path.c_str()))) {
        // With no file there is nothing to remove, which counts as success.
        return true;
    }
    const std::optional<QByteArray> current = ReadFile(path);
    if (!current || current->trimmed().isEmpty()) {
        // A blank file has nothing to remove (true); an unreadable one fails (false).
        return current.has_value();
    }
    const std::optional<QByteArray> cleaned = WithoutThunarAction(*current, uniqueId);
    return cleaned && Store(path, *cleaned);
}
