#include "DbServer.h"

#include <QDir>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/Gbk.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace zq {

QString ServerAddress::describe() const
{
    // Parts that are empty or zero are left out instead of shown blank, except the host: user "u",
    // host "", port 0 and name "d" give "u@localhost/d".
    QString s;
    if (!User.isEmpty())
        s += User + u'@';
    s += Host.isEmpty() ? QStringLiteral("localhost") : Host;
    if (Port > 0)
        s += u':' + QString::number(Port);
    return s + u'/' + Name;
}

ServerAddress parseServerUrl(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    auto bad = [&](const QString& why) { return Error(QStringLiteral("数据库服务器地址“%1”无效：%2").arg(url, why)); };
    if (!u.isValid())
        throw bad(u.errorString());
    if (u.scheme() != u"postgresql" && u.scheme() != u"postgres")
        throw bad(QStringLiteral("应以 postgresql:// 开头"));
    if (!u.password().isEmpty())
        throw bad(QStringLiteral("密码不能写在地址中，请放在 ~/.pgpass 或环境变量 PGPASSWORD 中"));
    ServerAddress a;
    a.Host = u.host();
    a.User = u.userName();
    // port(0) gives 0 when the authority names no port, which leaves the port to libpq.
    a.Port = u.port(0);
    // The path keeps its leading slash, so mid(1) turns "/ledger" into "ledger". A missing path
    // gives an empty name, which is refused below.
    a.Name = u.path().mid(1);
    const QUrlQuery q(u);
    // Query keys override the authority, so "?host=/run/sock" replaces the host part. Any key not
    // handled here is refused instead of being ignored.
    for (const auto& [key, value] : q.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host")
            a.Host = value;
        else if (key == u"port") {
            bool ok = false;
            a.Port = value.toInt(&ok);
            if (!ok)
                throw bad(QStringLiteral("端口“%1”不是数字").arg(value));
        } else if (key == u"sslmode")
            a.SslMode = value;
        else if (key == u"user")
            a.User = value;
        else if (key == u"dbname")
            a.Name = value;
        else if (key == u"password")
            throw bad(QStringLiteral("密码不能写在地址中，请放在 ~/.pgpass 或环境变量 PGPASSWORD 中"));
        else
            throw bad(QStringLiteral("不认识的参数“%1”").arg(key));
    }
    // Runs after the loop so that it covers both the authority's port and a port from the query.
    if (a.Port < 0 || a.Port > 65535)
        throw bad(QStringLiteral("端口超出范围"));
    // A slash left in the name means the path had several segments, e.g. "/a/b" gives "a/b".
    if (a.Name.isEmpty() || a.Name.contains(u'/'))
        throw bad(QStringLiteral("缺少数据库名"));
    return a;
}

std::optional<ServerAddress> configuredServer(const Settings& settings)
{
    const QString section = QString::fromUtf16(settings::DbKind.section);
    // Strict: a settings file that is there but cannot be read must not pass
    // for one without a server (the clerk would record into a local file).
    const IniDocument doc = IniDocument::load(settings.fileName(), true);
    // Every text key is trimmed and falls back to its setting's default when it is absent.
    auto text = [&](const TextSetting& t) {
        return doc.readString(section, QStringView(t.key), QString::fromUtf16(t.def)).trimmed();
    };
    auto refuse = [&](const QString& why) {
        return Error(QStringLiteral("配置文件“%1”的[%2]中%3").arg(settings.fileName(), section, why));
    };
    // A password written here would sit in a shared folder for every clerk to read.
    for (const QString& key : doc.keys(section))
        if (sameTextAscii(key, u"password") || key == u"密码" || key == u"口令")
            throw refuse(QStringLiteral("不能保存密码：请把密码放在 ~/.pgpass 或环境变量 PGPASSWORD 中"));
    const QString kind = text(settings::DbKind);
    // A settings file saved as UTF-8 (as editors on Linux do) reads as other
    // characters in GBK: its [数据库] would pass unseen and the clerk would
    // record into the data folder's own file, apart from the office.
    if (!doc.hasSection(section) && QFileInfo::exists(settings.fileName())
        && readWholeFile(settings.fileName()).contains(section.toUtf8()))
        throw Error(QStringLiteral("配置文件“%1”是UTF-8编码，其中的[%2]读不出来：请以GBK编码保存")
                        .arg(settings.fileName(), section));
    // The kind compares in ASCII case only, so "sqlite" and "postgresql" are accepted too.
    if (kind.isEmpty() || sameTextAscii(kind, u"SQLite"))
        return std::nullopt;
    if (!sameTextAscii(kind, u"PostgreSQL"))
        throw refuse(QStringLiteral("“类型”为“%1”：应为 SQLite 或 PostgreSQL").arg(kind));
    ServerAddress a;
    a.Host = text(settings::DbHost);
    a.Name = text(settings::DbName);
    a.User = text(settings::DbUser);
    a.SslMode = text(settings::DbSslMode);
    // The port is read with no default, so an empty value becomes 0 (libpq's own default). Text
    // such as "54x" fails toInt and is refused.
    const QString port = doc.readString(section, QStringView(settings::DbPort.key)).trimmed();
    bool ok = true;
    a.Port = port.isEmpty() ? 0 : port.toInt(&ok);
    if (!ok || a.Port < 0 || a.Port > 65535)
        throw refuse(QStringLiteral("“端口”“%1”无效").arg(port));
    if (a.Name.isEmpty())
        throw refuse(QStringLiteral("缺少“库名”"));
    return a;
}

namespace {

// copyToServer copies these tables in this order. It also uses the list to drop preset names that
// clash with them in any ASCII case.
const char16_t* const kSystemTables[] = {u"User",       u"Account",   u"ChequeBook",    u"PrtInfo",
                                         u"PrtContent", u"CustomTbl", u"SerialCounter", u"PrtWritten"};

bool isSystemTable(const QString& name)
{
    for (const char16_t* t : kSystemTables)
        if (sameTextAscii(name, QStringView(t)))
            return true;
    return false;
}

// A found column in the schema's notation, for making its twin on the server.
// Text compares without letter case, as it did in the original database.
ColumnDecl declOf(const Column& c)
{
    // ColumnType::Any, and any value outside the enum, falls through to plain TEXT without NOCASE.
    switch (c.type) {
    case ColumnType::Autonumber:
        return {c.name, QStringLiteral("INTEGER"), QStringLiteral("PRIMARY KEY AUTOINCREMENT")};
    case ColumnType::Integer: return {c.name, QStringLiteral("INTEGER"), {}};
    case ColumnType::Double: return {c.name, QStringLiteral("DOUBLE"), {}};
    case ColumnType::Decimal: return {c.name, QStringLiteral("DECIMAL(%1,%2)").arg(c.precision).arg(c.scale), {}};
    case ColumnType::DateTime: return {c.name, QStringLiteral("DATETIME"), {}};
    case ColumnType::Boolean: return {c.name, QStringLiteral("BOOLEAN"), {}};
    case ColumnType::Text:
        // A width of 0 means no limit, so such a column becomes TEXT rather than VARCHAR(0).
        return {c.name, c.width > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.width) : QStringLiteral("TEXT"),
                QStringLiteral("COLLATE NOCASE")};
    case ColumnType::Any: break;
    }
    return {c.name, QStringLiteral("TEXT"), {}};
}

qint64 countRows(Database& db, const QString& table)
{
    // The table name may come from CustomTbl data, so it is quoted instead of pasted in.
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(Database::quoteName(table))).toLongLong();
}

} // namespace

QList<CopiedTable> copyToServer(Database& from, Database& to)
{
    if (!to.isServer())
        throw Error(QStringLiteral("只能复制到数据库服务器"));
    // A damaged page met part-way would stop the copy, but one in a part the
    // copy never reads (an index) would pass: the whole file is checked first.
    if (!from.isServer())
        if (const QStringList problems = from.checkIntegrity(); !problems.isEmpty())
            throw Error(QStringLiteral("数据库“%1”已损坏，未复制：%2。请先用备份恢复")
                            .arg(QDir::toNativeSeparators(from.fileName()), problems.join(QStringLiteral("；"))));
    if (const QStringList problems = from.checkSchema(); !problems.isEmpty())
        throw Error(
            QStringLiteral("数据库“%1”结构不完整：%2").arg(from.fileName(), problems.join(QStringLiteral("；"))));
    // Emptiness is judged before addMissingTables runs; after that call the target would no longer
    // count as empty.
    const bool fresh = to.isEmpty();
    if (!fresh) {
        if (const QStringList problems = to.checkSchema(); !problems.isEmpty())
            throw Error(QStringLiteral("数据库“%1”不是空的，也不是新建立的：%2")
                            .arg(to.fileName(), problems.join(QStringLiteral("；"))));
        // Made before counting rows, because countRows on an added table the target lacks would
        // throw.
        to.addMissingTables();
        for (const char16_t* t : kSystemTables) {
            const QString table = QString::fromUtf16(t);
            // "db init" leaves the administrator; anything more is someone's data.
            if (countRows(to, table) > (table == u"User" ? 1 : 0))
                throw Error(QStringLiteral("数据库“%1”的表“%2”中已有数据：复制只写入空数据库，不合并")
                                .arg(to.fileName(), table));
        }
    }

    QStringList tables;
    for (const char16_t* t : kSystemTables)
        if (from.tableExists(QString::fromUtf16(t))) // a file made before the added tables has none
            tables.append(QString::fromUtf16(t));
    // Presets are taken in CustomTbl id order. Blank names, system names, names without a table
    // and ASCII-case duplicates of an earlier name are skipped.
    Rows listed = from.query(QStringLiteral("SELECT TblName FROM CustomTbl ORDER BY id"));
    QStringList presets;
    while (listed.next()) {
        const QString name = listed.text(u"TblName").trimmed();
        if (name.isEmpty() || isSystemTable(name) || !from.tableExists(name)
            || std::any_of(presets.begin(), presets.end(), [&](const QString& p) { return sameTextAscii(p, name); }))
            continue;
        presets.append(name);
    }

    QList<CopiedTable> copied;
    to.transaction([&] {
        if (fresh)
            to.installSchema(false);
        else
            to.exec(QStringLiteral("DELETE FROM [User]"));
        for (const QString& p : presets) {
            // A throw here rolls back the whole transaction, including the schema installed above.
            if (to.tableExists(p))
                throw Error(QStringLiteral("数据库“%1”中已有表“%2”").arg(to.fileName(), p));
            QList<ColumnDecl> decls;
            for (const Column& c : from.columns(p))
                decls.append(declOf(c));
            to.createTable(p, decls);
        }
        // System tables go first and presets after them, and every preset table already exists at
        // this point.
        for (const QString& table : tables + presets) {
            CopiedTable done{table, 0};
            Rows r = from.query(QStringLiteral("SELECT * FROM %1").arg(Database::quoteName(table)));
            const QStringList names = r.names();
            while (r.next()) {
                // Columns are matched by name. insert converts each value by the target column's
                // declared type, so a value the server cannot take throws and is reported with its
                // table and 1-based row number.
                Values row;
                for (const QString& n : names)
                    row.append({n, r.value(n)});
                try {
                    to.insert(table, row);
                } catch (const Error& e) {
                    throw Error(
                        QStringLiteral("表“%1”的第 %2 行无法复制：%3").arg(table).arg(done.Rows + 1).arg(e.message()));
                }
                ++done.Rows;
            }
            // New rows continue after the highest copied number.
            for (const Column& c : to.columns(table))
                if (c.type == ColumnType::Autonumber)
                    to.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                             "(SELECT coalesce(max(%2), 0) + 1 FROM %1), false)")
                                  .arg(Database::quoteName(table), Database::quoteName(c.name)),
                              {server::statement(Database::quoteName(table)), asciiLower(c.name)});
            copied.append(done);
        }
    });
    return copied;
}

namespace server {

// Makes one pass over the text; characters outside literals and quoted names are copied unchanged.
QString statement(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A literal's brackets and quotes must survive, so it is copied verbatim. An unterminated
        // literal is copied to the end of the text.
        if (c == u'\'') {
            // A literal, with '' inside it, copied as it is.
            const qsizetype start = i;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != u'\'')
                    continue;
                // A doubled quote stays inside the literal, so 'it''s' is one literal.
                if (i + 1 < sql.size() && sql[i + 1] == u'\'') {
                    ++i;
                    continue;
                }
                break;
            }
            out += QStringView(sql).mid(start, i - start + 1);
        } else if (c == u'[' || c == u'"') {
            // Inside brackets nothing is escaped; only the double-quoted form reads a doubled
            // quote as one quote.
            const QChar close = c == u'[' ? u']' : u'"';
            QString name;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] == close) {
                    if (close == u'"' && i + 1 < sql.size() && sql[i + 1] == u'"') {
                        name += u'"';
                        ++i;
                        continue;
                    }
                    break;
                }
                name += sql[i];
            }
            // [PrtInfo.id] becomes "prtinfo.id", and "a""b" reads as a"b and is written back as
            // "a""b". A name that is never closed takes the rest of the text.
            out += u'"' + asciiLower(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
        } else {
            out += c;
        }
    }
    return out;
}

QString columnType(const Column& c, const QString& quotedName, bool noCase)
{
    switch (c.type) {
    // BY DEFAULT still accepts explicit values, which lets copyToServer keep the copied ids.
    case ColumnType::Autonumber: return QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    case ColumnType::Integer:
        // Only a declared type containing BIGINT keeps 64 bits; every other integer becomes a
        // 32-bit integer.
        return c.declaredType.contains(u"BIGINT", Qt::CaseInsensitive) ? QStringLiteral("bigint")
                                                                       : QStringLiteral("integer");
    case ColumnType::Double: return QStringLiteral("double precision");
    case ColumnType::Decimal: return QStringLiteral("numeric(%1,%2)").arg(c.precision).arg(c.scale);
    case ColumnType::DateTime: return QStringLiteral("datetime");
    case ColumnType::Boolean: return QStringLiteral("boolean");
    case ColumnType::Text:
        if (noCase)
            return c.width > 0 ? QStringLiteral("citext CHECK (char_length(%1) <= %2)").arg(quotedName).arg(c.width)
                               : QStringLiteral("citext");
        return c.width > 0 ? QStringLiteral("varchar(%1)").arg(c.width) : QStringLiteral("text");
    case ColumnType::Any: break;
    }
    // ColumnType::Any, and any value outside the enum, maps to plain text.
    return QStringLiteral("text");
}

} // namespace server

} // namespace zq
