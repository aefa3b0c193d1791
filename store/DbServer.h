#pragma once
// The shared store of an office: a PostgreSQL server that every clerk's copy
// of the program uses instead of the data folder's SQLite file.
//
// Where the server is comes from config.ini (section [数据库]) or from a libpq
// URL on the command line. The password never comes from either: libpq takes
// it from ~/.pgpass or PGPASSWORD.
//
// The statements of the system are written once, for both stores. On the
// server every identifier is folded to ASCII lower case (PostgreSQL's own
// rule for unquoted names), so the bracketed and quoted names of the
// statements become lower-case quoted names and match the unquoted ones.
// Text columns that compare without letter case are citext (a width is a
// CHECK on the length); date-times are the domain "datetime" over double
// precision day counts; booleans are boolean; autonumbers are identity columns.
#include "Database.h"
#include "Settings.h"

#include <QString>
#include <optional>

namespace zq {

struct ServerAddress {
    QString Host;    // a host name or address, or a Unix-socket directory ("/..."); empty: libpq's default
    int Port = 0;    // 0: libpq's default
    QString Name;    // the database
    QString User;    // empty: libpq's default (the login name)
    QString SslMode; // handed to libpq as it is; empty: libpq's default
    // "USER@HOST:PORT/NAME" for messages.
    QString describe() const;
    bool operator==(const ServerAddress&) const = default;
};

// "postgresql://USER@HOST:PORT/NAME?sslmode=...&host=/socket/dir" (also
// "postgres://"). Throws zq::Error for another scheme, a missing database
// name, a bad port or a password in the URL.
ServerAddress parseServerUrl(const QString& url);

namespace settings {
// [数据库]: "类型" SQLite (or absent) keeps Data.db of the data folder;
// PostgreSQL uses the server of the other keys.
inline constexpr TextSetting DbKind{u"数据库", u"类型", u"SQLite"};
inline constexpr TextSetting DbHost{u"数据库", u"主机", u""};
inline constexpr IntSetting DbPort{u"数据库", u"端口", 0};
inline constexpr TextSetting DbName{u"数据库", u"库名", u""};
inline constexpr TextSetting DbUser{u"数据库", u"用户", u""};
inline constexpr TextSetting DbSslMode{u"数据库", u"sslmode", u""};
} // namespace settings

// The server config.ini names; nothing for the local SQLite file. Throws
// zq::Error for an unknown kind, a server without a database name, or a
// password written into the file.
std::optional<ServerAddress> configuredServer(const Settings& settings);

// What a copy moved: rows per table, in the order copied.
struct CopiedTable {
    QString Table;
    qint64 Rows = 0;
};

// Moves a data folder's database into a server database, in one transaction:
// the users, bank accounts, cheque register, print records, the list of
// preset tables and every preset table it names. The target must be empty or
// as "db init" leaves it (only the administrator, who is replaced by the
// copied users); anything else is refused, as is a source whose schema is
// incomplete. Autonumbers keep their values and continue after the highest.
// A value the server's column cannot take stops the copy, naming it.
QList<CopiedTable> copyToServer(Database& from, Database& to);

namespace server {

// A statement of the system in the server's spelling: names in brackets or
// double quotes become lower-case quoted names; string literals are kept.
QString statement(const QString& sql);
// The server's column type for a column of the schema's notation; noCase
// makes text compare without letter case (citext).
QString columnType(const Column& column, const QString& quotedName, bool noCase);

} // namespace server

} // namespace zq
