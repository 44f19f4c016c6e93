/*
 * Builds desktop-entry text: each group is a bracketed name followed by escaped key=value lines,
 * and QuoteExecArgument quotes single arguments meant for an Exec value. FormatDesktopEntry fills
 * one "Desktop Entry" group from a DesktopEntry and formats it through FormatDesktopFile. The
 * Write functions pass the formatted text to ReplaceFileWith, and RemoveDesktopEntry passes the
 * path to RemoveFileIfPresent.
 */
#include "platform/DesktopEntry.h"

#include "platform/FileReplace.h"

#include <string>

namespace {

// Every character that forces an argument into double quotes; each character of kEscapedInQuotes
// is among them.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// The escapes of the format's string values; a leading blank would otherwise be trimmed away.
std::string EscapeValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        switch (value[i]) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case ' ':
            // Only a first space becomes "\s": "  a" is written as "\s a".
            escaped += i == 0 ? "\\s" : " ";
            break;
        default:
            escaped += value[i];
        }
    }
    return escaped;
}

void AppendLine(std::string& text, std::string_view key, std::string_view value) {
    text.append(key).append(1, '=').append(EscapeValue(value)).append(1, '\n');
}

} // namespace

// A '%' is always doubled, quoted or not. A backslash is only ever added inside quotes, because
// any character that takes one also forces quoting: "a$b" becomes "\"a\$b\"", and "" becomes two
// quote marks. Placed in an Exec value, EscapeValue doubles that backslash again.
std::string QuoteExecArgument(std::string_view argument) {
    std::string body;
    for (const char ch : argument) {
        if (ch == '%') {
            body += "%%";
            continue;
        }
        if (kEscapedInQuotes.find(ch) != std::string_view::npos) {
            body += '\\';
        }
        body += ch;
    }
    const bool needsQuotes =
        argument.empty() || argument.find_first_of(kReservedInExec) != std::string_view::npos;
    return needsQuotes ? '"' + body + '"' : body;
}

std::string FormatDesktopFile(const std::vector<DesktopFileGroup>& groups) {
    std::string text;
    for (const DesktopFileGroup& group : groups) {
        // A blank line separates groups; none is written before the first.
        if (!text.empty()) {
            text += '\n';
        }
        text.append(1, '[').append(group.name).append("]\n");
        for (const auto& [key, value] : group.keys) {
            AppendLine(text, key, value);
        }
    }
    return text;
}

std::string FormatDesktopEntry(const DesktopEntry& entry) {
    // Keys come out as Type, Name, Comment, Exec, Icon, autostart; Exec is always written, while
    // an empty comment or icon and a false autostart flag are left out.
    DesktopFileGroup group{"Desktop Entry", {{"Type", "Application"}, {"Name", entry.name}}};
    if (!entry.comment.empty()) {
        group.keys.emplace_back("Comment", entry.comment);
    }
    group.keys.emplace_back("Exec", entry.exec);
    if (!entry.icon.empty()) {
        group.keys.emplace_back("Icon", entry.icon);
    }
    if (entry.autostartEnabled) {
        group.keys.emplace_back("X-GNOME-Autostart-enabled", "true");
    }
    return FormatDesktopFile({group});
}

bool WriteDesktopFile(const std::string& path, const std::vector<DesktopFileGroup>& groups, mode_t mode) {
    return ReplaceFileWith(path, FormatDesktopFile(groups), mode);
}

bool WriteDesktopEntry(const std::string& path, const DesktopEntry& entry) {
    // An entry file is always written with mode 0644, unlike WriteDesktopFile, which takes its
    // mode from the caller.
    return ReplaceFileWith(path, FormatDesktopEntry(entry), 0644);
}

bool RemoveDesktopEntry(const std::string& path) {
    return RemoveFileIfPresent(path);
}
