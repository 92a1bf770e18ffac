/*
 * Wraps SQLite's C handles in two move-only owners: a connection that compiles SQL, and the
 * statements it hands out, which are bound, stepped and read. SQLite failures come back as false,
 * an empty optional or a statement without a handle, with the text kept in error_ where there is
 * an object to hold it. The flag ok_ links a statement's calls: a failed bind clears it, step()
 * then refuses to run, and reset() sets it again. The usual order is open, prepare, bind, step
 * while it returns true with column reads in between, then reset to run again.
 */
#include "engine/storage/database.h"

#include <sqlite3.h>

#include <utility>

namespace engine::storage {

// --- Statement -------------------------------------------------------------------

Statement::Statement(sqlite3_stmt* stmt, std::string error) : stmt_(stmt), error_(std::move(error)) {
    // A statement that did not compile is not ok from the start; a default-built one counts as ok
    // until its first use fails.
    ok_ = stmt_ != nullptr;
}

Statement::~Statement() { finalize(); }

// The source is left with a null handle, so the handle is finalized once, by its new owner.
Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), error_(std::move(other.error_)), ok_(other.ok_), done_(other.done_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this check a self-move would finalize the very statement being kept.
    if (this != &other) {
        finalize();
        stmt_ = std::exchange(other.stmt_, nullptr);
        error_ = std::move(other.error_);
        ok_ = other.ok_;
        done_ = other.done_;
    }
    return *this;
}

// May be called again, since the handle is nulled. ok_ and error_ stay as they were; a later
// step() fails with "invalid statement".
void Statement::finalize() {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

bool Statement::fail(std::string message) {
    error_ = std::move(message);
    ok_ = false;
    return false;
}

bool Statement::check(int rc) {
    if (rc == SQLITE_OK) return true;
    // The connection's message describes its latest call, so it is fetched right after the bind
    // that failed.
    sqlite3* db = stmt_ ? sqlite3_db_handle(stmt_) : nullptr;
    return fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

bool Statement::bindInt64(int index, std::int64_t value) {
    if (!stmt_) return fail("invalid statement");
    return check(sqlite3_bind_int64(stmt_, index, value));
}

bool Statement::bindDouble(int index, double value) {
    if (!stmt_) return fail("invalid statement");
    return check(sqlite3_bind_double(stmt_, index, value));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view need only live until
// bind returns. The length is passed along, which keeps NULs inside the text.
bool Statement::bind(int index, std::string_view text) {
    if (!stmt_) return fail("invalid statement");
    // An empty view may have no data pointer; SQLite takes a NULL pointer as NULL.
    return check(
        sqlite3_bind_text64(stmt_, index, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool Statement::bind(int index, Blob blob) {
    if (!stmt_) return fail("invalid statement");
    // An empty view without a data pointer binds a zero-length blob here, not NULL, as for text.
    return check(sqlite3_bind_blob64(stmt_, index, blob.bytes.data() ? blob.bytes.data() : "", blob.bytes.size(),
                                     SQLITE_TRANSIENT));
}

bool Statement::bind(int index, std::nullptr_t) {
    if (!stmt_) return fail("invalid statement");
    return check(sqlite3_bind_null(stmt_, index));
}

int Statement::parameterIndex(std::string_view name) const {
    if (!stmt_) return 0;
    // SQLite looks names up by a terminated string, which a view need not be, hence the copy.
    return sqlite3_bind_parameter_index(stmt_, std::string(name).c_str());
}

int Statement::parameterCount() const { return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0; }

// After a failure, further calls return false without reaching SQLite until reset(). After the
// end, call reset() before stepping again: by default SQLite would start the statement over by
// itself.
bool Statement::step() {
    if (!stmt_) return fail("invalid statement");
    if (!ok_) return false;  // a failed bind: do not run with a missing value
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        done_ = true;
        return false;
    }
    fail(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    return false;
}

bool Statement::run() {
    // Rows are discarded. The loop ends on both the end and a failure, so ok_ gives the answer.
    while (step()) {
    }
    return ok_;
}

bool Statement::reset() {
    if (!stmt_) return false;
    sqlite3_reset(stmt_);  // its code repeats the last step's failure, already recorded
    // This also forgets a failed bind, so bind that parameter again before the next step().
    ok_ = true;
    done_ = false;
    error_.clear();
    return true;
}

bool Statement::clearBindings() { return stmt_ && sqlite3_clear_bindings(stmt_) == SQLITE_OK; }

int Statement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

std::string Statement::columnName(int index) const {
    const char* n = stmt_ ? sqlite3_column_name(stmt_, index) : nullptr;
    return n ? n : "";
}

// Names are compared exactly, case included, and the first match wins: with two columns called
// "id", the left one is found.
int Statement::columnIndex(std::string_view name) const {
    int n = columnCount();
    for (int i = 0; i < n; ++i) {
        const char* c = sqlite3_column_name(stmt_, i);
        if (c && name == c) return i;
    }
    return -1;
}

ColumnType Statement::columnType(int index) const {
    // This range check is what lets the getters answer 0 or "" for the -1 that columnIndex()
    // returns for an unknown name.
    if (!stmt_ || index < 0 || index >= columnCount()) return ColumnType::Null;
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER: return ColumnType::Integer;
        case SQLITE_FLOAT: return ColumnType::Real;
        case SQLITE_TEXT: return ColumnType::Text;
        case SQLITE_BLOB: return ColumnType::Blob;
        default: return ColumnType::Null;
    }
}

bool Statement::isNull(int index) const { return columnType(index) == ColumnType::Null; }

// Only NULL and a bad index are caught here; SQLite converts the rest, so the text "42" reads as
// 42.
std::int64_t Statement::getInt64(int index) const {
    if (isNull(index)) return 0;
    return sqlite3_column_int64(stmt_, index);
}

double Statement::getDouble(int index) const {
    if (isNull(index)) return 0;
    return sqlite3_column_double(stmt_, index);
}

std::string Statement::getText(int index) const {
    if (isNull(index)) return {};
    // The text is fetched before its length because this call may convert the value: the integer
    // 12 becomes "12", and the length is then 2.
    const unsigned char* p = sqlite3_column_text(stmt_, index);
    int n = sqlite3_column_bytes(stmt_, index);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::string Statement::getBlob(int index) const {
    if (isNull(index)) return {};
    // SQLite gives a null pointer for a zero-length blob, so it reads as "" just like NULL;
    // isNull() tells them apart.
    const void* p = sqlite3_column_blob(stmt_, index);
    int n = sqlite3_column_bytes(stmt_, index);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// Each read by name searches the columns again; a loop over many rows can call columnIndex() once
// and use the index.
bool Statement::isNull(std::string_view name) const { return isNull(columnIndex(name)); }
std::int64_t Statement::getInt64(std::string_view name) const { return getInt64(columnIndex(name)); }
double Statement::getDouble(std::string_view name) const { return getDouble(columnIndex(name)); }
std::string Statement::getText(std::string_view name) const { return getText(columnIndex(name)); }
std::string Statement::getBlob(std::string_view name) const { return getBlob(columnIndex(name)); }

// --- Database ----------------------------------------------------------------------

std::optional<Database> Database::open(const std::string& path) {
    // c_str() would end at a NUL and open another file, and SQLite takes an empty path as a
    // private temporary database.
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    sqlite3* db = nullptr;
    // With NOMUTEX SQLite does not lock the connection itself, so threads must not use it or its
    // statements at the same time.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it still has to be closed.
        if (db) sqlite3_close_v2(db);
        return std::nullopt;
    }
    // A call that meets another connection's lock retries for up to 2000 ms before it fails as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_extended_result_codes(db, 1);
    return Database(db);
}

Database::~Database() { close(); }

// Statements prepared earlier keep working after a move: they hold SQLite's handle, not this
// object.
Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), error_(std::move(other.error_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

void Database::close() {
    // close_v2 waits for statements still alive and then closes.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool Database::exec(std::string_view sql) {
    if (!db_) {
        error_ = "database is closed";
        return false;
    }
    std::string text(sql);
    char* message = nullptr;
    // Statements run in order up to the first failure; those before it stay in effect unless the
    // text opened a transaction.
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        error_ = message ? message : sqlite3_errmsg(db_);
        // SQLite allocated the message, so SQLite frees it; a null is accepted.
        sqlite3_free(message);
        return false;
    }
    return true;
}

Statement Database::prepare(std::string_view sql) {
    if (!db_) {
        error_ = "database is closed";
        return Statement(nullptr, error_);
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    // Text with only blanks or comments compiles without an error but gives no statement.
    if (rc != SQLITE_OK || !stmt) {
        error_ = rc != SQLITE_OK ? sqlite3_errmsg(db_) : "empty statement";
        if (stmt) sqlite3_finalize(stmt);
        return Statement(nullptr, error_);
    }
    // One statement only: the rest would silently not run.
    for (const char* end = sql.data() + sql.size(); tail && tail < end; ++tail) {
        // "SELECT 1; " passes, while "SELECT 1; SELECT 2" is refused. A comment after the
        // semicolon counts as more text and is refused too.
        if (*tail != ' ' && *tail != '\n' && *tail != '\t' && *tail != '\r' && *tail != ';') {
            sqlite3_finalize(stmt);
            error_ = "more than one statement";
            return Statement(nullptr, error_);
        }
    }
    return Statement(stmt, {});
}

std::int64_t Database::lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

// Counts rows of the latest INSERT, UPDATE or DELETE; a SELECT in between leaves the number as it
// was.
int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

}  // namespace engine::storage
