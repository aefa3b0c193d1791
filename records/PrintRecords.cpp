#include "PrintRecords.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/NumberText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSysInfo>
#include <QUuid>
#include <optional>

namespace zq {
namespace {

const QString kPrtInfo = QStringLiteral("PrtInfo");
const QString kPrtContent = QStringLiteral("PrtContent");
const QString kChequeBook = QStringLiteral("ChequeBook");

// The register columns a printed cheque fills, and the item each comes from.
struct ChequeField {
    const char16_t* item;
    const char16_t* column;
    bool fromExtra; // the limit travels in the amount's Extra
};
constexpr ChequeField kChequeFields[] = {
    {u"出票日期", u"出票日期", false}, {u"收款人", u"收款人", false}, {u"金额小写", u"金额", false},
    {u"金额小写", u"限额", true},      {u"用途", u"用途", false},     {u"密码", u"支票密码", false},
};
constexpr char16_t kChequeNumberItem[] = u"支票号码";

// The current local time to the minute: records printed within one minute share it.
double printTimeNow()
{
    DateTimeParts p = decodeDateTime(clock().now());
    p.second = 0;
    p.msec = 0;
    return encodeDateTime(p);
}

void writeRecords(Database& db, const TPrintRecordContext& ctx, double printTime, const QList<zqp::TZqPage>& pages)
{
    const QString host = (ctx.ComputerName.isEmpty() ? ComputerName() : ctx.ComputerName).left(255);
    for (const zqp::TZqPage& page : pages) {
        const qint64 id = db.insert(kPrtInfo, {{QStringLiteral("TmpName"), ctx.TemplateId},
                                               {QStringLiteral("PrtTime"), printTime},
                                               {QStringLiteral("UserName"), ctx.UserName},
                                               {QStringLiteral("HostName"), host},
                                               {QStringLiteral("Trash"), false}});
        for (const TZqItemValue& v : page) {
            if (!v.SaveToPrtRec)
                continue;
            Values row{{QStringLiteral("InfoID"), id},
                       {QStringLiteral("PartName"), v.Name},
                       {QStringLiteral("DataType"), v.DataType}};
            const TRecordValue rv = PrintRecordValue(v);
            if (!rv.Column.isEmpty())
                row.append({rv.Column, rv.Value});
            row.append({QStringLiteral("SubTblName"), v.SubTblName});
            row.append({QStringLiteral("SubTblFldName"), v.SubTblFldName});
            row.append({QStringLiteral("SubTblRowNo"), v.SubTblRowNo});
            db.insert(kPrtContent, row);
        }
    }
}

// The register update a print asks for: the row it changes (none when the
// number is not in the register), the new values, or the problem that stops it.
struct ChequeUpdate {
    std::optional<qint64> rowId;
    Values values;
    QString problem;
    QString templateId, number;
};

ChequeUpdate chequeUpdateOf(Database& db, const QString& templateId, const QList<zqp::TZqPage>& pages)
{
    // The last record of each name wins.
    QHash<QString, const TZqItemValue*> last;
    for (const zqp::TZqPage& page : pages)
        for (const TZqItemValue& v : page)
            last.insert(v.Name, &v);
    auto field = [&](const char16_t* item, bool extra) {
        const TZqItemValue* v = last.value(QString::fromUtf16(item));
        return v ? (extra ? v->Extra : v->Value) : QString();
    };

    ChequeUpdate u;
    const QVariant id = db.scalar(
        QStringLiteral("SELECT ID FROM [ChequeBook] WHERE [模板文件名称] = ? AND [支票号码] = ? "
                       "ORDER BY ID LIMIT 1"),
        {templateId, field(kChequeNumberItem, false)});
    if (id.isNull())
        return u;
    u.rowId = id.toLongLong();
    const QList<Column> columns = db.columns(kChequeBook);
    for (const ChequeField& f : kChequeFields) {
        const QString column = QString::fromUtf16(f.column), text = field(f.item, f.fromExtra);
        const auto c = std::find_if(columns.begin(), columns.end(),
                                    [&](const Column& c) { return sameTextAscii(c.name, column); });
        if (c == columns.end())
            throw Error(QStringLiteral("表“ChequeBook”中没有字段“%1”").arg(column));
        try {
            toColumnValue(*c, text);
        } catch (const Error& e) {
            u.problem = QStringLiteral("支票项目“%1”的值“%2”无法记入支票登记簿：%3")
                            .arg(QString::fromUtf16(f.item), text, e.message());
            return u;
        }
        u.values.append({column, text});
    }
    u.values.append({QStringLiteral("状态"), QStringLiteral("01")});
    u.templateId = templateId;
    u.number = field(kChequeNumberItem, false);
    return u;
}

// One statement on the row, and only while it is still this template's cheque
// of this number: a clerk renumbering or moving it in the register meanwhile
// is not overwritten with this print's values.
void applyChequeUpdate(Database& db, const ChequeUpdate& u)
{
    if (u.rowId)
        db.update(kChequeBook, u.values,
                  Condition(QStringLiteral("ID = ?"), {*u.rowId})
                      .add(QStringLiteral("[模板文件名称] = ?"), {u.templateId})
                      .add(QStringLiteral("[支票号码] = ?"), {u.number}));
}

// What writing one print came to.
struct Written {
    bool before = false; // its key was there: written earlier, nothing written now
    QString problem;     // the register's problem: the records are stored all the same
};

// Writes one print (its key, records and register) in one transaction. A print
// whose key is stored already is not written again: the write that stored it
// only seemed to fail (the answer to its commit was lost), or another copy of
// the program wrote it from the pending folder first.
Written writePrint(Database& db, const QString& key, const TPrintRecordContext& ctx, double printTime,
                   const QList<zqp::TZqPage>& pages)
{
    Written w;
    QString& problem = w.problem;
    db.transaction([&] {
        // Another transaction inserting the same key waits here until that one ends.
        if (db.exec(
                QStringLiteral("INSERT INTO [PrtWritten] ([PrintKey]) VALUES (?) ON CONFLICT ([PrintKey]) DO NOTHING"),
                {key})
            == 0) {
            w.before = true;
            return;
        }
        writeRecords(db, ctx, printTime, pages);
        // Every page is a cheque of its own (a batch run prints many).
        if (ctx.IsChequeTemplate)
            for (const zqp::TZqPage& page : pages) {
                const ChequeUpdate u = chequeUpdateOf(db, ctx.TemplateId, {page});
                if (u.problem.isEmpty())
                    applyChequeUpdate(db, u);
                else
                    problem += (problem.isEmpty() ? QString() : QStringLiteral("\n")) + u.problem;
            }
    });
    return w;
}

// ---------------------------------------------------------------- the pending folder

// A print's key: unique over every computer and copy of the program.
QString newPrintKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString pendingFolder(const QString& dataFolder)
{
    return dataFolder + u'/' + QString::fromUtf16(kPendingRecordsFolderName);
}

// A run's record while its pages print, and the lock file its process holds.
const QString kPrinting = QStringLiteral(".printing");
QString printingLockOf(const QString& file) { return file + QStringLiteral(".lock"); }
// A lock of another computer's copy is only known stale by its age: longer
// than any run prints.
constexpr int kPrintingStaleMs = 24 * 3600 * 1000;

// A new file name in the pending folder, in the order prints happen. The
// print's key in it keeps apart the prints of copies (on other computers too)
// that keep one in the same millisecond.
QString newPendingName(const QString& folder, const QString& key, const QString& suffix)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString file;
    for (int n = 0; file.isEmpty() || QFile::exists(file) || QFile::exists(file.chopped(suffix.size()))
                    || QFile::exists(file.chopped(suffix.size()) + kPrinting);
         ++n)
        file = QStringLiteral("%1/%2-%3-%4.json%5")
                   .arg(folder, stamp, QString(key).remove(u'-').left(12))
                   .arg(n, 3, 10, QLatin1Char('0'))
                   .arg(suffix);
    return file;
}

void makePendingFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
}

QJsonObject toJson(const QString& key, const TPrintRecordContext& ctx, double printTime,
                   const QList<zqp::TZqPage>& pages)
{
    QJsonArray jsonPages;
    for (const zqp::TZqPage& page : pages) {
        QJsonArray values;
        for (const TZqItemValue& v : page)
            values.append(QJsonObject{{QStringLiteral("Kind"), v.Kind},
                                      {QStringLiteral("Name"), v.Name},
                                      {QStringLiteral("Value"), v.Value},
                                      {QStringLiteral("Extra"), v.Extra},
                                      {QStringLiteral("SubTblName"), v.SubTblName},
                                      {QStringLiteral("SubTblFldName"), v.SubTblFldName},
                                      {QStringLiteral("SubTblRowNo"), v.SubTblRowNo},
                                      {QStringLiteral("SaveToPrtRec"), v.SaveToPrtRec},
                                      {QStringLiteral("DataType"), v.DataType}});
        jsonPages.append(values);
    }
    return QJsonObject{{QStringLiteral("PrintKey"), key},
                       {QStringLiteral("TemplateId"), ctx.TemplateId},
                       {QStringLiteral("TemplateName"), ctx.TemplateName},
                       {QStringLiteral("IsChequeTemplate"), ctx.IsChequeTemplate},
                       {QStringLiteral("UserName"), ctx.UserName},
                       {QStringLiteral("ComputerName"), ctx.ComputerName.isEmpty() ? ComputerName() : ctx.ComputerName},
                       {QStringLiteral("PrtTime"), formatDateTimeMs(printTime)},
                       {QStringLiteral("Pages"), jsonPages}};
}

struct PendingPrint {
    QString key;
    TPrintRecordContext ctx;
    double printTime = 0;
    QList<zqp::TZqPage> pages;
};

// Throws zq::Error when the file is not a pending print.
PendingPrint fromJson(const QByteArray& bytes)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        throw Error(QStringLiteral("不是有效的JSON"));
    const QJsonObject o = doc.object();
    auto need = [](const QJsonObject& o, const char* key, QJsonValue::Type type) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.type() != type)
            throw Error(QStringLiteral("缺少或无效的字段“%1”").arg(QLatin1String(key)));
        return v;
    };
    PendingPrint p;
    // Files kept before prints had keys get one now.
    p.key = o.contains(QStringLiteral("PrintKey")) ? need(o, "PrintKey", QJsonValue::String).toString() : newPrintKey();
    if (p.key.isEmpty() || p.key.size() > 40)
        throw Error(QStringLiteral("缺少或无效的字段“PrintKey”"));
    p.ctx.TemplateId = need(o, "TemplateId", QJsonValue::String).toString();
    p.ctx.TemplateName = need(o, "TemplateName", QJsonValue::String).toString();
    p.ctx.IsChequeTemplate = need(o, "IsChequeTemplate", QJsonValue::Bool).toBool();
    p.ctx.UserName = need(o, "UserName", QJsonValue::String).toString();
    p.ctx.ComputerName = need(o, "ComputerName", QJsonValue::String).toString();
    const auto time = parseDateTimeText(need(o, "PrtTime", QJsonValue::String).toString());
    if (!time)
        throw Error(QStringLiteral("缺少或无效的字段“PrtTime”"));
    p.printTime = *time;
    for (const QJsonValue& jp : need(o, "Pages", QJsonValue::Array).toArray()) {
        if (!jp.isArray())
            throw Error(QStringLiteral("缺少或无效的字段“Pages”"));
        zqp::TZqPage page;
        for (const QJsonValue& jv : jp.toArray()) {
            if (!jv.isObject())
                throw Error(QStringLiteral("缺少或无效的字段“Pages”"));
            const QJsonObject vo = jv.toObject();
            TZqItemValue v;
            v.Kind = static_cast<quint8>(need(vo, "Kind", QJsonValue::Double).toInt());
            v.Name = need(vo, "Name", QJsonValue::String).toString();
            v.Value = need(vo, "Value", QJsonValue::String).toString();
            v.Extra = need(vo, "Extra", QJsonValue::String).toString();
            v.SubTblName = need(vo, "SubTblName", QJsonValue::String).toString();
            v.SubTblFldName = need(vo, "SubTblFldName", QJsonValue::String).toString();
            v.SubTblRowNo = need(vo, "SubTblRowNo", QJsonValue::Double).toInt();
            v.SaveToPrtRec = static_cast<quint8>(need(vo, "SaveToPrtRec", QJsonValue::Double).toInt());
            v.DataType = need(vo, "DataType", QJsonValue::Double).toInt();
            page.append(v);
        }
        p.pages.append(page);
    }
    return p;
}

// One file per print: a damaged file never holds back the others, and a
// stored print is removed by deleting its own file.
void keepPending(const QString& dataFolder, const QString& key, const TPrintRecordContext& ctx, double printTime,
                 const QList<zqp::TZqPage>& pages)
{
    const QString folder = pendingFolder(dataFolder);
    makePendingFolder(folder);
    writeFileDurable(newPendingName(folder, key, {}),
                     QJsonDocument(toJson(key, ctx, printTime, pages)).toJson(QJsonDocument::Indented));
}

} // namespace

TPendingPrint::TPendingPrint(const QString& dataFolder, const TPrintRecordContext& ctx,
                             const QList<zqp::TZqPage>& pages)
    : m_key(newPrintKey()), m_printTime(printTimeNow())
{
    const QString folder = pendingFolder(dataFolder);
    try {
        makePendingFolder(folder);
        const QString file = newPendingName(folder, m_key, kPrinting);
        // Locked before the file appears, so no flush ever sees it unlocked.
        m_lock = std::make_unique<QLockFile>(printingLockOf(file));
        m_lock->setStaleLockTime(kPrintingStaleMs);
        if (!m_lock->tryLock(0))
            throw Error(QStringLiteral("无法建立文件“%1”").arg(QDir::toNativeSeparators(printingLockOf(file))));
        writeFileDurable(file, QJsonDocument(toJson(m_key, ctx, m_printTime, pages)).toJson(QJsonDocument::Compact));
        m_file = file;
    } catch (const Error& e) {
        m_lock.reset();
        throw Error(QStringLiteral("打印记录无法预先暂存到“%1”，未打印：%2")
                        .arg(QDir::toNativeSeparators(folder), e.message()));
    }
}

TPendingPrint::~TPendingPrint() { Remove(); }

void TPendingPrint::Keep()
{
    m_file.clear();
    m_lock.reset();
}

void TPendingPrint::Remove()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
    m_file.clear();
    m_lock.reset(); // unlocks, removing the lock file
}

QString ComputerName() { return QSysInfo::machineHostName(); }

TRecordValue PrintRecordValue(const TZqItemValue& v)
{
    switch (v.DataType) {
    case 1: {
        const auto n = parseNumber(v.Value);
        return {QStringLiteral("NumberValue"), n ? QVariant(*n) : QVariant()};
    }
    case 2: return {QStringLiteral("StringValue"), v.Value};
    case 3: {
        const auto d = parseDateTimeText(v.Value.trimmed());
        return {QStringLiteral("DatetimeValue"), d ? QVariant(*d) : QVariant()};
    }
    case 4: {
        const QString t = v.Value.trimmed();
        if (sameTextAscii(t, u"True"))
            return {QStringLiteral("BooleanValue"), true};
        if (sameTextAscii(t, u"False"))
            return {QStringLiteral("BooleanValue"), false};
        const auto n = parseNumber(t);
        return {QStringLiteral("BooleanValue"), n ? QVariant(*n != 0) : QVariant()};
    }
    default: return {};
    }
}

QString SavePrintRecords(const QString& dataFolder, Database& db, const TPrintRecordContext& ctx,
                         const QList<zqp::TZqPage>& pages, TPendingPrint* pending)
{
    const double printTime = pending ? pending->PrintTime() : printTimeNow();
    const QString key = pending ? pending->Key() : newPrintKey();
    // Pages an earlier failure kept go first, so the records stay in print order.
    QString earlier;
    try {
        if (const int n = FlushPendingRecords(dataFolder, db); n > 0)
            earlier = QStringLiteral("已补写 %1 页暂存的打印记录。").arg(n);
    } catch (const Error& e) {
        earlier = e.message();
    }
    QString problem;
    try {
        problem = writePrint(db, key, ctx, printTime, pages).problem;
    } catch (const Error& e) {
        const QString folder = QDir::toNativeSeparators(pendingFolder(dataFolder));
        try {
            // The pages on paper, under the run's key: should the run's own
            // record outlive this (a crash now), the key writes them once.
            keepPending(dataFolder, key, ctx, printTime, pages);
            if (pending)
                pending->Remove();
        } catch (const Error& kept) {
            if (pending && !pending->FileName().isEmpty()) { // the run's record stays for the next flush
                pending->Keep();
                throw Error(QStringLiteral("打印记录无法写入数据库：%1\n已暂存在“%2”，下次打印或启动时自动补写。")
                                .arg(e.message(), QDir::toNativeSeparators(pendingFolder(dataFolder))));
            }
            throw Error(QStringLiteral("打印记录无法写入数据库：%1\n也无法暂存到“%2”：%3\n请记下已打印的票据。")
                            .arg(e.message(), folder, kept.message()));
        }
        throw Error(
            QStringLiteral("打印记录暂时无法写入数据库：%1\n已打印的 %2 页已暂存到“%3”，下次打印或启动时自动补写。")
                .arg(e.message())
                .arg(pages.size())
                .arg(folder));
    }
    if (pending)
        pending->Remove();
    if (!problem.isEmpty())
        throw Error(problem + QStringLiteral("\n打印记录已保存，支票登记簿未更新。"));
    return earlier;
}

void UpdateChequeBook(Database& db, const QString& templateId, const QList<zqp::TZqPage>& pages)
{
    const ChequeUpdate u = chequeUpdateOf(db, templateId, pages);
    if (!u.problem.isEmpty())
        throw Error(u.problem);
    applyChequeUpdate(db, u);
}

int FlushPendingRecords(const QString& dataFolder, Database& db)
{
    const QString folder = pendingFolder(dataFolder);
    // Several copies of the program may share the data folder (an office on one
    // server) and flush at once: a copy first renames a file aside and writes
    // only what it renamed, so no print is written twice. A file left aside
    // by a copy that died while writing it is taken back after a while.
    const QString kWriting = QStringLiteral(".writing");
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-kPendingClaimSeconds);
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.json") + kWriting}, QDir::Files))
        if (f.lastModified().toUTC() < stale)
            QFile::rename(f.filePath(), f.filePath().chopped(kWriting.size()));
    // The record of a run whose process died while or after it printed: its
    // pages may be on paper, so they are recorded.
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.json") + kPrinting}, QDir::Files)) {
        QLockFile owner(printingLockOf(f.filePath()));
        owner.setStaleLockTime(kPrintingStaleMs);
        if (owner.tryLock(0))
            QFile::rename(f.filePath(), f.filePath().chopped(kPrinting.size()));
    }
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    int written = 0;
    QStringList problems;
    for (const QString& name : files) {
        const QString file = folder + u'/' + name, claimed = file + kWriting;
        if (!QFile::rename(file, claimed))
            continue; // another copy is writing it
        {
            QFile touch(claimed);
            if (touch.open(QIODevice::ReadOnly))
                touch.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
        }
        PendingPrint p;
        try {
            p = fromJson(readWholeFile(claimed));
        } catch (const Error& e) {
            QFile::rename(claimed, file);
            problems.append(
                QStringLiteral("文件“%1”已损坏，未能补写：%2").arg(QDir::toNativeSeparators(file), e.message()));
            continue;
        }
        bool before = false;
        try {
            const Written w = writePrint(db, p.key, p.ctx, p.printTime, p.pages);
            before = w.before;
            if (!w.problem.isEmpty())
                problems.append(w.problem);
        } catch (const Error& e) {
            QFile::rename(claimed, file);
            problems.append(QStringLiteral("数据库仍无法写入，暂存的打印记录留待下次补写：%1").arg(e.message()));
            break;
        }
        // Stored (now or before): the file goes. Should that fail, its key keeps
        // the next flush from writing it again.
        QFile::remove(claimed);
        if (!before)
            written += static_cast<int>(p.pages.size());
    }
    if (!problems.isEmpty())
        throw Error(QStringLiteral("已补写 %1 页暂存的打印记录。\n%2").arg(written).arg(problems.join(u'\n')));
    return written;
}

} // namespace zq
