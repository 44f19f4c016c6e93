/*
 * A command-line tool that queries, sets, deletes and exports registry keys and values.
 * RunRegistryTool handles --help first, then SplitOptions takes out --type, and then the command
 * word and the number of words after it pick one Tool method. Tool writes results to its out
 * stream and messages to its err stream. It turns each outcome into kToolSucceeded, kToolFailed or
 * kToolUsageError. Every key name goes through Tool::Key, which prints its own usage message, so
 * its callers only return the usage status.
 */
#include "cli/RegistryTool.h"

#include "cli/RegistryExport.h"
#include "cli/RegistryKeyName.h"
#include "cli/RegistryListing.h"
#include "cli/RegistryValueText.h"

#include <optional>

namespace {

constexpr char kUsage[] =
    "usage: larkspur-reg query KEY [NAME]\n"
    "       larkspur-reg set KEY NAME [--type REG_SZ|REG_EXPAND_SZ|REG_DWORD|REG_BINARY] DATA\n"
    "       larkspur-reg delete KEY [NAME]\n"
    "       larkspur-reg export [KEY]\n"
    "KEY is HKCU, HKCR or HKLM (or HKEY_CURRENT_USER, ...), then '\\' and a path;\n"
    "NAME \"\" is the key's default value.\n";

// Any code without a case here is shown as "error " followed by its number.
std::string Describe(LONG result) {
    switch (result) {
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_BAD_PATHNAME:
        return "the key path has an empty name in it";
    case ERROR_KEY_DELETED:
        return "the key was deleted meanwhile";
    case ERROR_DISK_FULL:
        return "the disk is full";
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
        return "the registry database could not be used";
    default:
        return "error " + std::to_string(result);
    }
}

class Tool {
public:
    Tool(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    // The reason comes first, then the full usage text.
    int Usage(const std::string& problem) {
        m_err << "larkspur-reg: " << problem << '\n' << kUsage;
        return kToolUsageError;
    }

    // Reports a failed call on `what` and gives the exit status for it; a change refused because
    // the database cannot be written names the file and the reason.
    int Failure(LONG result, const std::string& what, HKEY root) {
        // The refusal text is asked for only for access denied or a full disk. If it comes back
        // empty, the plain form below is used.
        const std::string refusal =
            result == ERROR_ACCESS_DENIED || result == ERROR_DISK_FULL ? RegistryWriteRefusal(root) : "";
        // Not found is checked first, so its message never carries a refusal.
        if (result == ERROR_FILE_NOT_FOUND) {
            m_err << "larkspur-reg: " << what << " does not exist\n";
        } else if (!refusal.empty()) {
            m_err << "larkspur-reg: " << what << ": " << Describe(result) << " (" << refusal << ")\n";
        } else {
            m_err << "larkspur-reg: " << what << ": " << Describe(result) << '\n';
        }
        // An empty name inside the path is a mistake in the input, so it gives the usage status.
        // Every other error, including not found, counts as a failure.
        return result == ERROR_BAD_PATHNAME ? kToolUsageError : kToolFailed;
    }

    // Returns nothing after printing the usage text. The caller must then return kToolUsageError
    // without printing again.
    std::optional<RegistryKeyName> Key(const std::string& text) {
        std::optional<RegistryKeyName> key = ParseRegistryKeyName(text);
        if (!key) {
            Usage("\"" + text + "\" does not start with HKCU, HKCR or HKLM");
        }
        return key;
    }

    // With a value name, only that value's data is printed. Without one, the whole key is listed.
    // The handle is closed on both paths once the status is known.
    int Query(const RegistryKeyName& key, const std::optional<std::string>& valueName) {
        HKEY handle = nullptr;
        LONG result = RegOpenKeyExA(key.root, key.path.c_str(), 0, KEY_READ, &handle);
        if (result != ERROR_SUCCESS) {
            return Failure(result, "the key " + key.FullName(), key.root);
        }
        int status = kToolSucceeded;
        if (valueName) {
            RegistryValue value;
            result = QueryValue(handle, *valueName, value);
            if (result == ERROR_SUCCESS) {
                m_out << DisplayData(value.type, value.data) << '\n';
            } else {
                status = Failure(result, "the value \"" + *valueName + "\" of " + key.FullName(), key.root);
            }
        } else {
            status = List(key, handle);
        }
        RegCloseKey(handle);
        return status;
    }

    // The data is parsed before the key is opened, so invalid data leaves the registry untouched.
    // RegCreateKeyExA opens the key, or creates it and any missing keys above it.
    int Set(const RegistryKeyName& key, const std::string& valueName, DWORD type, const std::string& text) {
        const std::optional<std::vector<BYTE>> data = ParseData(type, text);
        if (!data) {
            return Usage("\"" + text + "\" is no " + TypeName(type) + " value");
        }
        HKEY handle = nullptr;
        LONG result = RegCreateKeyExA(key.root, key.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_READ | KEY_WRITE, nullptr, &handle, nullptr);
        if (result != ERROR_SUCCESS) {
            return Failure(result, "the key " + key.FullName(), key.root);
        }
        result = RegSetValueExA(handle, valueName.c_str(), 0, type, data->data(),
                                static_cast<DWORD>(data->size()));
        // The handle is closed before the result is checked, so a failed write does not leave it
        // open.
        RegCloseKey(handle);
        return result == ERROR_SUCCESS
                   ? kToolSucceeded
                   : Failure(result, "the value \"" + valueName + "\" of " + key.FullName(), key.root);
    }

    // Without a value name, the key and everything below it go through RegDeleteTreeA, and a root
    // is refused. With a name, only that value is deleted; the name "" deletes the default value.
    int Delete(const RegistryKeyName& key, const std::optional<std::string>& valueName) {
        if (!valueName) {
            if (key.path.empty()) {
                return Usage("a root cannot be deleted");
            }
            const LONG result = RegDeleteTreeA(key.root, key.path.c_str());
            return result == ERROR_SUCCESS ? kToolSucceeded
                                           : Failure(result, "the key " + key.FullName(), key.root);
        }
        HKEY handle = nullptr;
        LONG result = RegOpenKeyExA(key.root, key.path.c_str(), 0, KEY_READ | KEY_WRITE, &handle);
        if (result != ERROR_SUCCESS) {
            return Failure(result, "the key " + key.FullName(), key.root);
        }
        result = RegDeleteValueA(handle, valueName->c_str());
        RegCloseKey(handle);
        return result == ERROR_SUCCESS
                   ? kToolSucceeded
                   : Failure(result, "the value \"" + *valueName + "\" of " + key.FullName(), key.root);
    }

    // The header is written first, so on a failure it and any sections already written stay on the
    // output.
    int Export(const std::optional<RegistryKeyName>& key) {
        m_out << kExportHeader << "\n\n";
        if (key) {
            const LONG result = ExportKey(*key, m_out);
            return result == ERROR_SUCCESS ? kToolSucceeded
                                           : Failure(result, "the key " + key->FullName(), key->root);
        }
        // The condition declares root, so the loop ends when StoredRoot returns nothing, after the
        // two stored roots. It also stops at the first root that fails.
        for (int index = 0; const std::optional<RegistryKeyName> root = StoredRoot(index); ++index) {
            if (const LONG result = ExportKey(*root, m_out); result != ERROR_SUCCESS) {
                return Failure(result, root->FullName(), root->root);
            }
        }
        return kToolSucceeded;
    }

private:
    // For a key X with sub-keys A and B, the output is X, one indented line per value, a blank
    // line, then X\A and X\B on lines of their own.
    int List(const RegistryKeyName& key, HKEY handle) {
        std::vector<RegistryValue> values;
        std::vector<std::string> subKeys;
        LONG result = ListValues(handle, values);
        if (result == ERROR_SUCCESS) {
            result = ListSubKeys(handle, subKeys);
        }
        if (result != ERROR_SUCCESS) {
            return Failure(result, "the key " + key.FullName(), key.root);
        }
        m_out << key.FullName() << '\n';
        for (const RegistryValue& value : values) {
            // The unnamed default value is shown as (Default).
            m_out << "    " << (value.name.empty() ? "(Default)" : value.name) << "    "
                  << TypeName(value.type) << "    " << DisplayData(value.type, value.data) << '\n';
        }
        for (const std::string& subKey : subKeys) {
            m_out << '\n' << key.FullName() << '\\' << subKey;
        }
        m_out << (subKeys.empty() ? "" : "\n");
        return kToolSucceeded;
    }

    std::ostream& m_out;
    std::ostream& m_err;
};

// The positional arguments, with "--type TYPE" (or "--type=TYPE") taken out; "--" ends the options.
struct CommandLine {
    // The non-option words in the order given, with the command first.
    std::vector<std::string> positional;
    // When --type is given more than once, the last one wins.
    std::optional<std::string> type;
    // Only the last unknown option is kept; each new one replaces the earlier message.
    std::optional<std::string> problem;
};

// Only arguments that start with "--" are options here, so "-5" or "-x" is a positional word. A
// "--type" with nothing after it reaches the last branch and is reported as an unknown option.
CommandLine SplitOptions(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-' || argument[1] != '-') {
            line.positional.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--type" && i + 1 < arguments.size()) {
            line.type = arguments[++i];
        } else if (argument.starts_with("--type=")) {
            line.type = argument.substr(7);
        } else {
            line.problem = "unknown option " + argument;
        }
    }
    return line;
}

} // namespace

int RunRegistryTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    Tool tool(out, err);
    // Checked only as the first argument and before SplitOptions. Later, "--help" is an unknown
    // option and "-h" is a positional word.
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kUsage;
        return kToolSucceeded;
    }
    const CommandLine line = SplitOptions(arguments);
    if (line.problem) {
        return tool.Usage(*line.problem);
    }
    const std::vector<std::string>& words = line.positional;
    if (words.empty()) {
        return tool.Usage("no command given");
    }
    const std::string& command = words[0];
    // The number of words after the command; for "set KEY NAME DATA" it is 3.
    const std::size_t count = words.size() - 1;
    // A --type with any command other than set is a usage error, even when the rest of the line is
    // valid.
    if (line.type && command != "set") {
        return tool.Usage("--type belongs to set");
    }
    // A missing third word gives nothing, which means the whole key. An empty word "" is present
    // and names the default value.
    const auto optionalWord = [&](std::size_t index) {
        return index < words.size() ? std::optional<std::string>(words[index]) : std::nullopt;
    };

    // Export without a key writes both stored roots; export with one word writes that key.
    if (command == "export" && count <= 1) {
        if (count == 0) {
            return tool.Export(std::nullopt);
        }
        const std::optional<RegistryKeyName> key = tool.Key(words[1]);
        return key ? tool.Export(key) : kToolUsageError;
    }
    if ((command == "query" || command == "delete") && (count == 1 || count == 2)) {
        const std::optional<RegistryKeyName> key = tool.Key(words[1]);
        if (!key) {
            return kToolUsageError;
        }
        return command == "query" ? tool.Query(*key, optionalWord(2)) : tool.Delete(*key, optionalWord(2));
    }
    if (command == "set" && count == 3) {
        const std::optional<RegistryKeyName> key = tool.Key(words[1]);
        if (!key) {
            return kToolUsageError;
        }
        // Without --type, the data is stored as REG_SZ.
        const std::optional<DWORD> type =
            line.type ? ParseSettableType(*line.type) : std::optional<DWORD>(REG_SZ);
        if (!type) {
            return tool.Usage("unknown type " + *line.type);
        }
        return tool.Set(*key, words[2], *type, words[3]);
    }
    // A known command with the wrong number of words gets its own message, separate from an
    // unknown command.
    if (command == "query" || command == "set" || command == "delete" || command == "export") {
        return tool.Usage("wrong number of arguments for " + command);
    }
    return tool.Usage("unknown command " + command);
}
