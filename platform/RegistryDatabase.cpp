/*
 * Stores registry keys and values in a SQLite database and turns each SQLite result into a Win32
 * code. Keys are rows addressed by their full path and linked to their parent's id. Values are
 * rows tied to a key id and a name. Each operation borrows a cached prepared statement through
 * Statement, which resets it when it goes out of scope. Every write runs inside
 * InWriteTransaction, so it commits whole or rolls back whole. The key operations assume the
 * tables made by CreateSchema, which CheckSchema verifies on an existing file.
 */
#include "platform/RegistryDatabase.h"

#include "platform/Registry.h"
#include "text/MultiByteText.h"

#include <sqlite3.h>
#include <string_view>

namespace {

// Marks the file as this program's registry ("LKRG").
constexpr int kApplicationId = 0x4C4B5247;

// Masking with 0xFF reduces an extended result code to its primary code, so a code such as
// SQLITE_READONLY_DBMOVED maps like SQLITE_READONLY. ROW and DONE count as success. `otherwise`
// lets each caller choose between a read fault and a write fault for codes not listed here.
LONG ToWin32(int rc, LONG otherwise) {
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_BADDB;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    default:
        return otherwise;
    }
}

} // namespace

// A cached statement in use: binds text (names and paths are 8-bit text of any encoding, kept
// byte for byte) and resets itself when done, so the next user finds it clean.
class RegistryDatabase::Statement {
public:
    // A cached statement leaves m_prepareResult at SQLITE_OK, because Prepare writes the result
    // only when it prepares anew.
    Statement(RegistryDatabase& database, const char* sql)
        : m_statement(database.Prepare(sql, m_prepareResult)) {}
    // The next Statement with the same SQL reuses this sqlite3_stmt, so it must be reset first.
    // Clearing the bindings drops the SQLITE_STATIC pointers into caller strings that may no
    // longer exist.
    ~Statement() {
        if (m_statement != nullptr) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return m_statement != nullptr; }

    // SQLITE_STATIC means SQLite does not copy the bytes, so they must outlive Step. The callers
    // here bind and step in one full expression, so temporaries such as path.substr(...) still
    // exist when Step runs. The explicit size keeps embedded zero bytes.
    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& Bind(int index, std::int64_t number) {
        sqlite3_bind_int64(m_statement, index, number);
        return *this;
    }
    // With a null pointer, sqlite3_bind_blob binds NULL, which the NOT NULL data column would
    // reject. A pointer to a real byte with size 0 binds an empty blob instead.
    Statement& BindBlob(int index, const BYTE* data, DWORD size) {
        // A zero-length blob still binds as a blob, never as NULL.
        static const BYTE kEmpty = 0;
        sqlite3_bind_blob(m_statement, index, size != 0 ? data : &kEmpty, static_cast<int>(size),
                          SQLITE_STATIC);
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code; a statement that failed to prepare gives the
    // preparation's error.
    int Step() { return m_statement != nullptr ? sqlite3_step(m_statement) : m_prepareResult; }

    std::int64_t Integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    // The length is read after the text pointer, so it counts the bytes of the converted text. A
    // NULL column yields an empty string.
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return text != nullptr
                   ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                   : std::string();
    }
    // A zero-length blob comes back as a null pointer, which yields an empty vector.
    std::vector<BYTE> Blob(int column) const {
        const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(m_statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column));
        return data != nullptr ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }
    // A value from a row that starts with its name, type and data.
    RegistryValue Value() const { return {Text(0), static_cast<DWORD>(Integer(1)), Blob(2)}; }

private:
    // This member is declared before m_statement, so it is set to SQLITE_OK first. Prepare can
    // then overwrite it during m_statement's initialisation, and the default initialiser never
    // clobbers the result.
    int m_prepareResult = SQLITE_OK;
    // Belongs to the database's statement cache, not to this object. It is finalized only in
    // ~RegistryDatabase.
    sqlite3_stmt* m_statement;
};

RegistryDatabase::RegistryDatabase(sqlite3* connection) : m_db(connection) {
    // Other processes hold the file only for single short transactions.
    if (m_db != nullptr) {
        // A lock held by another connection makes calls wait up to 10000 ms before they fail with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 10000);
        // Every committed write is on the disk before the call returns.
        sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    }
}

// Statements are finalized before the close, because sqlite3_close refuses to close while prepared
// statements remain. After Abandon, m_db is null and nothing is finalized or closed.
RegistryDatabase::~RegistryDatabase() {
    if (m_db == nullptr) {
        return;
    }
    for (auto& [sql, statement] : m_statements) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(m_db);
}

LONG RegistryDatabase::Checkpoint() {
    return Execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

int RegistryDatabase::SystemError() const {
    return m_db != nullptr ? sqlite3_system_errno(m_db) : 0;
}

// The cached statements are dropped without being finalized, and m_db is nulled so the destructor
// leaves the connection untouched.
void RegistryDatabase::Abandon() {
    m_statements.clear();
    m_db = nullptr;
}

// The cache is keyed by the address of the SQL text, not its contents. This works because every
// caller passes a string literal, so each call site finds its own statement again. A failed
// prepare caches nothing, so the next call tries again.
sqlite3_stmt* RegistryDatabase::Prepare(const char* sql, int& result) {
    if (auto found = m_statements.find(sql); found != m_statements.end()) {
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    result = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    m_statements.emplace(sql, statement);
    return statement;
}

LONG RegistryDatabase::Execute(const char* sql) {
    // sqlite3_exec runs every statement in a ';'-separated list, which CreateSchema relies on.
    return ToWin32(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), ERROR_WRITE_FAULT);
}

LONG RegistryDatabase::CreateSchema(bool writeAheadLog) {
    if (writeAheadLog) {
        Statement mode(*this, "PRAGMA journal_mode = WAL");
        if (mode.Step() != SQLITE_ROW || mode.Text(0) != "wal") {
            return ERROR_WRITE_FAULT;
        }
    }
    return InWriteTransaction([this] {
        return Execute("CREATE TABLE keys ("
                       "  id INTEGER PRIMARY KEY,"
                       "  parent INTEGER NOT NULL,"
                       "  path TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                       "  name TEXT NOT NULL COLLATE NOCASE);"
                       "CREATE INDEX keys_by_parent ON keys (parent, name);"
                       "CREATE TABLE vals ("
                       "  id INTEGER PRIMARY KEY,"
                       "  key INTEGER NOT NULL,"
                       "  name TEXT NOT NULL COLLATE NOCASE,"
                       "  type INTEGER NOT NULL,"
                       "  data BLOB NOT NULL,"
                       "  UNIQUE (key, name));"
                       "INSERT INTO keys (id, parent, path, name) VALUES (1, 0, '', '');"
                       "PRAGMA application_id = 1280004679;"
                       "PRAGMA user_version = 1;");
    });
}

LONG RegistryDatabase::CheckSchema(std::string& reason) {
    // Ties the constant and the schema version to the literals written in CreateSchema.
    static_assert(kApplicationId == 1280004679 && kSchemaVersion == 1, "keep CreateSchema in step");
    Statement header(*this, "SELECT (SELECT application_id FROM pragma_application_id),"
                            "       (SELECT user_version FROM pragma_user_version),"
                            "       (SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                            "('keys', 'vals'))");
    // The single row holds the application id, the user version and how many of the two tables
    // exist.
    const int rc = header.Step();
    if (rc != SQLITE_ROW) {
        const LONG result = ToWin32(rc, ERROR_READ_FAULT);
        // Only damage-type failures get a reason; other failures such as a busy lock or access
        // denied pass through as their own codes.
        if (result == ERROR_BADDB) {
            reason = sqlite3_errstr(rc);
        }
        return result;
    }
    // A foreign file is judged first, and a newer schema before incompleteness. For example,
    // user_version 2 reports "newer version (schema 2)", while version 0 with the right id reports
    // incomplete tables.
    if (header.Integer(0) != kApplicationId) {
        reason = "it is not a registry database";
    } else if (header.Integer(1) > kSchemaVersion) {
        reason = "it was written by a newer version (schema " + std::to_string(header.Integer(1)) + ")";
    } else if (header.Integer(1) != kSchemaVersion || header.Integer(2) != 2 ||
               KeyExists("") != ERROR_SUCCESS) {
        reason = "its tables are incomplete";
    } else {
        return ERROR_SUCCESS;
    }
    return ERROR_BADDB;
}

template <typename Body>
LONG RegistryDatabase::InWriteTransaction(Body&& body) {
    // IMMEDIATE takes the write lock at once, waiting for other writers, so two processes never
    // both read and then deadlock on the upgrade to writing.
    if (const LONG begun = Execute("BEGIN IMMEDIATE"); begun != ERROR_SUCCESS) {
        return begun;
    }
    // The body's own failure skips COMMIT. A failed COMMIT also leads to the rollback.
    LONG result = body();
    if (result == ERROR_SUCCESS) {
        result = Execute("COMMIT");
    }
    // SQLite may already have rolled back by itself on some errors. Testing autocommit avoids a
    // ROLLBACK outside a transaction. The rollback's result is ignored, so the caller sees the
    // first error.
    if (result != ERROR_SUCCESS && !sqlite3_get_autocommit(m_db)) {
        Execute("ROLLBACK");
    }
    return result;
}

// The path column's NOCASE collation makes "software" find "SOFTWARE", but it folds ASCII letters
// only.
LONG RegistryDatabase::FindKey(const std::string& path, std::int64_t& id) {
    Statement find(*this, "SELECT id FROM keys WHERE path = ?1");
    const int rc = find.Bind(1, path).Step();
    if (rc == SQLITE_ROW) {
        id = find.Integer(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ToWin32(rc, ERROR_READ_FAULT);
}

LONG RegistryDatabase::KeyExists(const std::string& path) {
    std::int64_t id = 0;
    return FindKey(path, id);
}

// Walks the path one prefix at a time. For "A\B\C", the prefixes "A", "A\B" and "A\B\C" are each
// found or inserted, and each id becomes the parent of the next. An empty path runs no step and
// succeeds as the root.
LONG RegistryDatabase::InsertKeyChain(const std::string& path, bool& created) {
    created = false;
    std::int64_t parent = 1;
    for (std::size_t end = 0; end < path.size();) {
        const std::size_t start = end == 0 ? 0 : end + 1;
        // Whole characters only: a double-byte character may end in the byte of '\\'.
        const std::size_t separator = mbtext::FindFirst(std::string_view(path).substr(start), '\\');
        // FindFirst searches from `start`, so its position is relative and is shifted back by
        // start.
        end = separator == std::string_view::npos ? path.size() : start + separator;
        const std::string prefix = path.substr(0, end);
        std::int64_t id = 0;
        LONG found = FindKey(prefix, id);
        if (found == ERROR_FILE_NOT_FOUND) {
            Statement insert(*this, "INSERT INTO keys (parent, path, name) VALUES (?1, ?2, ?3)");
            const int rc =
                insert.Bind(1, parent).Bind(2, prefix).Bind(3, path.substr(start, end - start)).Step();
            if (rc != SQLITE_DONE) {
                return ToWin32(rc, ERROR_WRITE_FAULT);
            }
            // The new row's id becomes the parent of the next component.
            id = sqlite3_last_insert_rowid(m_db);
            created = true;
            found = ERROR_SUCCESS;
        }
        if (found != ERROR_SUCCESS) {
            return found;
        }
        parent = id;
    }
    return ERROR_SUCCESS;
}

// The root "" always exists, so it returns success with `created` false.
LONG RegistryDatabase::CreateKey(const std::string& path, bool& created) {
    created = false;
    // Most calls find the key already there and need no write lock at all.
    const LONG existing = KeyExists(path);
    if (existing != ERROR_FILE_NOT_FOUND) {
        return existing;
    }
    // The chain is checked again under the write lock. If another process made the key since
    // KeyExists, nothing is inserted and `created` stays false.
    return InWriteTransaction([&] { return InsertKeyChain(path, created); });
}

LONG RegistryDatabase::QueryValue(const std::string& path, const std::string& name, RegistryValue& value) {
    // Path and name are matched without regard to case. The name returned is the spelling stored.
    Statement query(*this, "SELECT v.name, v.type, v.data FROM keys k JOIN vals v ON v.key = k.id "
                           "WHERE k.path = ?1 AND v.name = ?2");
    const int rc = query.Bind(1, path).Bind(2, name).Step();
    if (rc != SQLITE_ROW) {
        return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ToWin32(rc, ERROR_READ_FAULT);
    }
    value = query.Value();
    return ERROR_SUCCESS;
}

LONG RegistryDatabase::SetValue(const std::string& path, const std::string& name, DWORD type,
                                const BYTE* data, DWORD size) {
    return InWriteTransaction([&] {
        std::int64_t key = 0;
        if (const LONG found = FindKey(path, key); found != ERROR_SUCCESS) {
            // A key that vanished before the write is reported as deleted rather than not found.
            return found == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : found;
        }
        // An existing value keeps the spelling of its name, as it does on Windows.
        Statement upsert(*this,
                         "INSERT INTO vals (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                         "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
        // The upsert keeps the row's id on conflict, so overwriting a value does not move it in
        // EnumValue's order by v.id.
        const int rc =
            upsert.Bind(1, key).Bind(2, name).Bind(3, std::int64_t{type}).BindBlob(4, data, size).Step();
        return ToWin32(rc, ERROR_WRITE_FAULT);
    });
}

LONG RegistryDatabase::DeleteValue(const std::string& path, const std::string& name) {
    return InWriteTransaction([&] {
        // For a missing key the subquery yields NULL, which matches no row. A missing key and a
        // missing value therefore both end as ERROR_FILE_NOT_FOUND.
        Statement remove(*this,
                         "DELETE FROM vals WHERE key = (SELECT id FROM keys WHERE path = ?1) AND name = ?2");
        const int rc = remove.Bind(1, path).Bind(2, name).Step();
        if (rc != SQLITE_DONE) {
            return ToWin32(rc, ERROR_WRITE_FAULT);
        }
        return sqlite3_changes(m_db) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
    });
}

LONG RegistryDatabase::DeleteKey(const std::string& path) {
    return RemoveKey(path, Reach::KeyOnly);
}

LONG RegistryDatabase::DeleteTree(const std::string& path) {
    return RemoveKey(path, Reach::WholeTree);
}

LONG RegistryDatabase::RemoveKey(const std::string& path, Reach reach) {
    // The root key can never be removed, and no transaction is begun for it.
    if (path.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    return InWriteTransaction([&] {
        std::int64_t key = 0;
        if (const LONG found = FindKey(path, key); found != ERROR_SUCCESS) {
            return found;
        }
        if (reach == Reach::KeyOnly) {
            Statement children(*this, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
            const int rc = children.Bind(1, key).Step();
            if (rc == SQLITE_ROW) {
                return ERROR_ACCESS_DENIED;
            }
            if (rc != SQLITE_DONE) {
                return ToWin32(rc, ERROR_WRITE_FAULT);
            }
        }
        // Values go first because the WholeTree CTE finds the subtree through the keys table.
        // Deleting keys first would leave the values of the sub-keys behind. For example, key 5
        // with children 7 and 8 and grandchild 9 gives the tree {5, 7, 8, 9}.
        Statement values(*this, reach == Reach::KeyOnly
                                    ? "DELETE FROM vals WHERE key = ?1"
                                    : "WITH RECURSIVE tree (id) AS (SELECT ?1 UNION ALL "
                                      "SELECT k.id FROM keys k JOIN tree t ON k.parent = t.id) "
                                      "DELETE FROM vals WHERE key IN tree");
        Statement keys(*this, reach == Reach::KeyOnly
                                  ? "DELETE FROM keys WHERE id = ?1"
                                  : "WITH RECURSIVE tree (id) AS (SELECT ?1 UNION ALL "
                                    "SELECT k.id FROM keys k JOIN tree t ON k.parent = t.id) "
                                    "DELETE FROM keys WHERE id IN tree");
        const int valuesRc = values.Bind(1, key).Step();
        // The keys statement steps only after the values delete returned DONE. Either failure
        // rolls back both deletes.
        return ToWin32(valuesRc != SQLITE_DONE ? valuesRc : keys.Bind(1, key).Step(), ERROR_WRITE_FAULT);
    });
}

LONG RegistryDatabase::EnumKey(const std::string& path, DWORD index, std::string& name) {
    // Every call runs the query again and skips `index` rows, so a key added or removed between
    // calls shifts the indexes. A missing parent path also ends as ERROR_NO_MORE_ITEMS.
    Statement enumerate(*this, "SELECT c.name FROM keys p JOIN keys c ON c.parent = p.id WHERE p.path = ?1 "
                               "ORDER BY c.name LIMIT 1 OFFSET ?2");
    const int rc = enumerate.Bind(1, path).Bind(2, std::int64_t{index}).Step();
    if (rc != SQLITE_ROW) {
        return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : ToWin32(rc, ERROR_READ_FAULT);
    }
    name = enumerate.Text(0);
    return ERROR_SUCCESS;
}

LONG RegistryDatabase::EnumValue(const std::string& path, DWORD index, RegistryValue& value) {
    // Values come back in order of row id, which is the order of first insertion, since the upsert
    // in SetValue keeps the id.
    Statement enumerate(*this, "SELECT v.name, v.type, v.data FROM keys k JOIN vals v ON v.key = k.id "
                               "WHERE k.path = ?1 ORDER BY v.id LIMIT 1 OFFSET ?2");
    const int rc = enumerate.Bind(1, path).Bind(2, std::int64_t{index}).Step();
    if (rc != SQLITE_ROW) {
        return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : ToWin32(rc, ERROR_READ_FAULT);
    }
    value = enumerate.Value();
    return ERROR_SUCCESS;
}
