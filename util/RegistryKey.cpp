/*
 * Wraps one HKEY with ANSI registry calls that open, create, read, write and delete keys and
 * values, keeping each call's status in m_lResult. Numbers are stored as REG_SZ decimal text and
 * read back with a wrapping parser. The value and enumeration methods need a key opened first by
 * Open or Create; without one they return FALSE and leave m_lResult as it was. DeleteKeyTree
 * collects a level's sub-key names before recursing into them, and ReadKeyDefault works on a
 * handle of its own.
 */
#include "util/RegistryKey.h"

#include "text/MultiByteText.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxSubKeyPath = 259;
constexpr DWORD kNumberBufferSize = 64;
constexpr DWORD kEnumeratedNameSize = 256;
constexpr DWORD kEnumerationBufferSize = 1024;

bool PathTooLong(LPCSTR pszSubKey) {
    // Null names the root key itself and is never too long; 259 characters pass and 260 are
    // refused.
    return pszSubKey != nullptr && std::strlen(pszSubKey) > kMaxSubKeyPath;
}

// Decimal text as the C library's atoi reads it, but wrapping modulo 2^32 instead of overflowing.
int ParseWrappingDecimal(const char* text) {
    // Skips what isspace accepts in the C locale: space, tab, newline, vertical tab, form feed and
    // carriage return.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-') {
        ++text;
    }
    std::uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Unsigned arithmetic wraps instead of overflowing: 4294967297 ends as 1.
        value = value * 10U + static_cast<std::uint32_t>(*text - '0');
    }
    if (negative) {
        // "-1" gives 4294967295 here, which the conversion to int below reads as -1.
        value = 0U - value;
    }
    return static_cast<int>(value);
}

} // namespace

CRegistryKey::~CRegistryKey() {
    Close();
}

BOOL CRegistryKey::Close() {
    if (m_hKey != nullptr) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
    return TRUE;
}

BOOL CRegistryKey::Open(HKEY hKeyRoot, LPCSTR pszSubKey) {
    try {
        // Any key held is released first, so reopening leaks no handle.
        Close();
        if (PathTooLong(pszSubKey)) {
            return FALSE;
        }
        m_lResult = RegOpenKeyExA(hKeyRoot, pszSubKey, 0, KEY_READ, &m_hKey);
    } catch (...) {
    }
    return m_lResult == ERROR_SUCCESS;
}

BOOL CRegistryKey::Create(HKEY hKeyRoot, LPCSTR pszSubKey) {
    try {
        Close();
        // Unlike Open, no path length check is made here.
        m_lResult = RegCreateKeyExA(hKeyRoot, pszSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_READ | KEY_WRITE, nullptr, &m_hKey, nullptr);
    } catch (...) {
    }
    return m_lResult == ERROR_SUCCESS;
}

BOOL CRegistryKey::DeleteKeyTree(HKEY hKeyRoot, LPCSTR pszSubKey) {
    try {
        Close();
        CRegistryKey local;
        if (local.Open(hKeyRoot, pszSubKey)) {
            // All names of this level are collected before any is deleted, so the deletions
            // never shift the indices of the enumeration.
            std::string name(kEnumerationBufferSize, '\0');
            DWORD count = 0;
            // The first pass only counts; it stops at the first index that fails, normally with
            // ERROR_NO_MORE_ITEMS.
            while (local.EnumSubKey(count, name.data(), kEnumeratedNameSize)) {
                ++count;
            }
            // One spare slot; if the second pass finds no extra name it stays empty and is skipped
            // below.
            std::vector<std::string> children(count + 1);
            for (DWORD i = 0; i < children.size() && local.EnumSubKey(i, name.data(), kEnumeratedNameSize);
                 ++i) {
                children[i] = name.c_str();
            }
            // The key is closed before the children are deleted, so no handle to it stays open
            // meanwhile.
            local.Close();
            for (const std::string& child : children) {
                if (!child.empty()) {
                    // Software\App with child Old first deletes Software\App\Old and all below it.
                    local.DeleteKeyTree(
                        hKeyRoot,
                        (std::string(pszSubKey != nullptr ? pszSubKey : "") + '\\' + child).c_str());
                }
            }
        }
        if (!PathTooLong(pszSubKey)) {
            // RegDeleteKeyA removes only keys without sub-keys, hence the children go first.
            m_lResult = RegDeleteKeyA(hKeyRoot, pszSubKey);
        }
    } catch (...) {
    }
    return m_lResult == ERROR_SUCCESS;
}

BOOL CRegistryKey::ReadString(LPCSTR pszName, LPSTR pszBuffer, DWORD nSize) {
    if (m_hKey == nullptr) {
        return FALSE;
    }
    // One byte more than the read may fill, so the data always ends in a NUL.
    std::vector<char> data(std::size_t{nSize} + 1, '\0');
    DWORD type = REG_NONE;
    // The read fills at most nSize bytes, so the extra byte of data stays NUL; a larger value ends
    // in ERROR_MORE_DATA and FALSE.
    DWORD size = nSize;
    m_lResult =
        RegQueryValueExA(m_hKey, pszName, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
    if (m_lResult != ERROR_SUCCESS) {
        return FALSE;
    }
    if (type != REG_SZ) {
        RegDeleteValueA(m_hKey, pszName);
    }
    // size counts the bytes stored, NUL included; the min keeps pszBuffer[length] within its nSize
    // + 1 bytes.
    const DWORD length = std::min(size, nSize);
    std::memset(pszBuffer, 0, nSize);
    mbtext::CopyWholeCharacters(pszBuffer, data.data(), length);
    pszBuffer[length] = '\0';
    return TRUE;
}

BOOL CRegistryKey::WriteString(LPCSTR pszName, LPCSTR pszValue) {
    if (m_hKey == nullptr) {
        return FALSE;
    }
    // Zero-filled with room for kMaxStoredText bytes and a NUL, so the text is terminated at any
    // length.
    char text[kMaxStoredText + 1] = {};
    const std::size_t length =
        mbtext::CopyWholeCharacters(text, pszValue != nullptr ? pszValue : "", kMaxStoredText);
    m_lResult = RegSetValueExA(m_hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                               static_cast<DWORD>(length + 1));
    return m_lResult == ERROR_SUCCESS;
}

BOOL CRegistryKey::ReadNumber(LPCSTR pszName, int& nValue) {
    if (m_hKey == nullptr) {
        return FALSE;
    }
    char text[kNumberBufferSize] = {};
    DWORD type = REG_NONE;
    // One byte less than the buffer, so the parsed text always ends in a NUL; longer values fail
    // with ERROR_MORE_DATA.
    DWORD size = kNumberBufferSize - 1;
    m_lResult = RegQueryValueExA(m_hKey, pszName, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
    if (m_lResult != ERROR_SUCCESS) {
        return FALSE;
    }
    if (type == REG_SZ) {
        nValue = ParseWrappingDecimal(text);
    }
    return TRUE;
}

BOOL CRegistryKey::WriteNumber(LPCSTR pszName, DWORD dwValue) {
    if (m_hKey == nullptr) {
        return FALSE;
    }
    char text[kNumberBufferSize] = {};
    // 4294967295 is written as those ten digits and read back by ReadNumber as -1.
    const int length = std::snprintf(text, sizeof text, "%" PRIu32, dwValue);
    m_lResult = RegSetValueExA(m_hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                               static_cast<DWORD>(length + 1));
    return m_lResult == ERROR_SUCCESS;
}

BOOL CRegistryKey::DeleteValue(LPCSTR pszName) {
    if (m_hKey == nullptr) {
        return FALSE;
    }
    m_lResult = RegDeleteValueA(m_hKey, pszName);
    return m_lResult == ERROR_SUCCESS;
}

BOOL CRegistryKey::EnumSubKey(DWORD nIndex, LPSTR pszName, DWORD nSize) {
    if (m_hKey == nullptr) {
        return FALSE;
    }
    std::memset(pszName, 0, nSize);
    m_lResult = RegEnumKeyA(m_hKey, nIndex, pszName, nSize);
    if (m_lResult != ERROR_SUCCESS) {
        return FALSE;
    }
    // pszName has nSize + 1 bytes, so index nSize is the spare one.
    pszName[nSize] = '\0';
    return TRUE;
}

LONG ReadKeyDefault(HKEY hKeyRoot, LPCSTR pszSubKey, LPSTR pszOut) {
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(hKeyRoot, pszSubKey, 0, KEY_QUERY_VALUE, &key);
    if (opened != ERROR_SUCCESS) {
        return opened;
    }
    // One byte beyond what the read may fill keeps the copy below within a terminated text.
    char value[kKeyDefaultSize + 1] = {};
    // value has one byte beyond what the read may fill, so strlen below stops inside it.
    LONG size = static_cast<LONG>(kKeyDefaultSize);
    RegQueryValueA(key, nullptr, value, &size);
    // Capped at 259 bytes so the NUL fits pszOut's 260; copying from the local value lets pszOut
    // share pszSubKey's buffer.
    const std::size_t length = std::min(std::strlen(value), kKeyDefaultSize - 1);
    std::memcpy(pszOut, value, length);
    pszOut[length] = '\0';
    RegCloseKey(key);
    return ERROR_SUCCESS;
}
