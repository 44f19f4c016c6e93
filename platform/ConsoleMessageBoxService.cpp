/*
 * Prints message-box text as one line on standard error, led by the program's name and an optional
 * subject, and answers OK at once.
 */
#include "platform/ConsoleMessageBoxService.h"

#include "platform/FileIo.h"

#include <unistd.h>

// Without a name, glibc's program_invocation_short_name is used.
ConsoleMessageBoxService::ConsoleMessageBoxService(std::string program)
    : m_program(program.empty() ? std::string(program_invocation_short_name) : std::move(program)) {}

// Program "lark", subject "a.txt", text "missing" gives "lark: a.txt: missing".
std::string ConsoleMessageBoxService::FormatLine(const std::string& text, const std::string& subject) const {
    std::string line = m_program + ": ";
    if (!subject.empty()) {
        line += subject + ": ";
    }
    return line + text;
}

int ConsoleMessageBoxService::Show(const std::string& text, UINT /*type*/, const std::string& subject) {
    // One write per line, so lines of several workers never interleave.
    const std::string line = FormatLine(text, subject) + '\n';
    WriteFully(STDERR_FILENO, line.data(), line.size());
    return IDOK;
}
