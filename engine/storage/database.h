#pragma once
// SQLite databases.
//
// Values reach the database only as bound parameters: exec() runs SQL text
// without values (schema, transactions), and everything that carries data
// goes through prepare() and bind(). Text and blobs are byte strings and may
// hold NULs. Failures are results: a false / an invalid statement, with the
// reason in error().

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::storage {

enum class ColumnType { Integer, Real, Text, Blob, Null };

// A blob parameter (a string_view would bind as text).
struct Blob {
    std::string_view bytes;
};

class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // False when the SQL did not compile (see error()).
    bool valid() const { return stmt_ != nullptr; }
    explicit operator bool() const { return valid(); }

    // Parameters count from 1, as in SQL ("?1", or the order of "?").
    template <std::integral T>
    bool bind(int index, T value) {
        return bindInt64(index, static_cast<std::int64_t>(value));
    }
    template <std::floating_point T>
    bool bind(int index, T value) {
        return bindDouble(index, static_cast<double>(value));
    }
    bool bind(int index, std::string_view text);
    bool bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    bool bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    bool bind(int index, Blob blob);
    bool bind(int index, std::nullptr_t);
    template <class T>
    bool bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, nullptr);
    }

    // Named parameters, written with their prefix: ":name", "@name" or "$name".
    template <class T>
    bool bind(std::string_view name, const T& value) {
        int i = parameterIndex(name);
        return i > 0 ? bind(i, value) : fail("no parameter " + std::string(name));
    }
    bool bind(std::string_view name, const char* text) { return bind(name, std::string_view(text)); }
    int parameterIndex(std::string_view name) const;  // 0 when absent
    int parameterCount() const;

    bool bindInt64(int index, std::int64_t value);
    bool bindDouble(int index, double value);

    // Runs the statement to its next row: true when a row is available;
    // false when it is done or failed (ok() tells which).
    bool step();
    // True unless the last step (or bind) failed.
    bool ok() const { return ok_; }
    bool done() const { return done_; }
    // Runs the statement to the end (inserts, updates); true unless it failed.
    bool run();

    // Back to before the first step; bindings stay unless cleared.
    bool reset();
    bool clearBindings();

    int columnCount() const;
    std::string columnName(int index) const;
    int columnIndex(std::string_view name) const;  // -1 when absent
    ColumnType columnType(int index) const;
    bool isNull(int index) const;
    // Columns count from 0; a NULL reads as 0 / "".
    std::int64_t getInt64(int index) const;
    double getDouble(int index) const;
    std::string getText(int index) const;
    std::string getBlob(int index) const;
    // By column name; an unknown name reads as NULL.
    bool isNull(std::string_view name) const;
    std::int64_t getInt64(std::string_view name) const;
    double getDouble(std::string_view name) const;
    std::string getText(std::string_view name) const;
    std::string getBlob(std::string_view name) const;

    const std::string& error() const { return error_; }

    // Ends the statement early (also done by the destructor).
    void finalize();

private:
    friend class Database;
    Statement(sqlite3_stmt* stmt, std::string error);
    bool check(int rc);
    bool fail(std::string message);

    sqlite3_stmt* stmt_ = nullptr;
    std::string error_;
    bool ok_ = true;
    bool done_ = false;
};

class Database {
public:
    // Opens (creating when missing) the database file at a full path;
    // ":memory:" gives a private in-memory database.
    static std::optional<Database> open(const std::string& path);

    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return db_ != nullptr; }

    // Runs SQL without values, one or more statements separated by ";".
    bool exec(std::string_view sql);
    // Compiles one statement; an invalid Statement when the SQL is wrong.
    Statement prepare(std::string_view sql);

    std::int64_t lastInsertRowId() const;
    int changes() const;  // rows changed by the last statement

    // The last failure's text.
    const std::string& error() const { return error_; }

    // Closes the connection; with statements still alive, once the last ends.
    void close();

private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
    std::string error_;
};

}  // namespace engine::storage
