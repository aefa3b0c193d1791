/*
 * Reads, edits and writes the named candidate lists of one template. ReadCandidateLists parses the
 * whole file into TDS values, and computeInitials fills each list's initials in step with its
 * lines. TCandidateLists holds these lists together with the combo box's fixed choices. It answers
 * the filtered view in Shown, replaces or removes the named list in SaveLines, and has Close
 * rewrite the file only after a change.
 */
#include "CandidateLists.h"

#include "base/AtomicFile.h"
#include "base/ByteStream.h"
#include "base/Error.h"
#include "preset/Pinyin.h"

#include <QDir>
#include <QFileInfo>

namespace zq {

namespace {

void computeInitials(TDS& ds)
{
    // Initials[i] belongs to Lines[i], and Shown pairs them by index.
    ds.Initials.clear();
    for (const QString& line : ds.Lines)
        ds.Initials.append(PyHeadOf(line));
}

} // namespace

QString CandidateListFile(const QString& dataFolder, const QString& templateId)
{
    return QDir(dataFolder).filePath(templateId + QStringLiteral(".ds"));
}

QList<TDS> ReadCandidateLists(const QString& path)
{
    // A missing file means no lists yet, not an error.
    if (!QFileInfo::exists(path))
        return {};
    QList<TDS> lists;
    try {
        const QByteArray data = readWholeFile(path);
        ByteReader r(data);
        // A list takes at least its name's and its count's lengths, a line its length.
        const int count = r.count(8);
        for (int i = 0; i < count; ++i) {
            TDS ds;
            ds.Name = r.str();
            const int lines = r.count(4);
            for (int k = 0; k < lines; ++k)
                ds.Lines.append(r.str());
            computeInitials(ds);
            lists.append(std::move(ds));
        }
    } catch (const Error& e) {
        // Any reader error is rethrown with the file's native path in front of its message.
        throw Error(
            QStringLiteral("候选列表文件“%1”已损坏，无法读取：%2").arg(QDir::toNativeSeparators(path), e.message()));
    }
    return lists;
}

bool WriteCandidateLists(const QString& path, const QList<TDS>& lists)
{
    ByteWriter w;
    w.i32(static_cast<std::int32_t>(lists.size()));
    for (const TDS& ds : lists) {
        w.str(ds.Name);
        w.i32(static_cast<std::int32_t>(ds.Lines.size()));
        for (const QString& line : ds.Lines)
            w.str(line);
    }
    // The file is written even when characters were lost; the return value only reports the loss.
    writeFileAtomic(path, w.data());
    return !w.lossy();
}

QString CandidateListName(const QString& dataSourceTable)
{
    return dataSourceTable.isEmpty() ? QStringLiteral("默认") : dataSourceTable;
}

TCandidateLists::TCandidateLists(const QString& path, const QString& listName, const QStringList& fixed)
    : m_path(path), m_name(listName), m_lists(ReadCandidateLists(path))
{
    // Keeps the first occurrence of each choice, in the given order, and drops empty and repeated
    // choices.
    for (const QString& line : fixed)
        if (!line.isEmpty() && !m_fixed.Lines.contains(line))
            m_fixed.Lines.append(line);
    computeInitials(m_fixed);
}

const TDS* TCandidateLists::Current() const
{
    // Takes the first list whose name equals m_name exactly, case included.
    for (const TDS& ds : m_lists)
        if (ds.Name == m_name)
            return &ds;
    return nullptr;
}

QStringList TCandidateLists::Lines() const
{
    const TDS* ds = Current();
    return ds ? ds->Lines : QStringList();
}

QStringList TCandidateLists::Shown() const
{
    QStringList shown;
    const auto add = [&](const TDS& ds) {
        // Initials.value(i) gives empty text past its end, and that text matches only an empty
        // filter. A line already added is skipped, so fixed choice "甲" and list lines "甲", "乙"
        // show "甲", "乙".
        for (qsizetype i = 0; i < ds.Lines.size(); ++i)
            if ((m_filter.isEmpty() || ds.Initials.value(i).contains(m_filter)) && !shown.contains(ds.Lines[i]))
                shown.append(ds.Lines[i]);
    };
    add(m_fixed);
    if (const TDS* ds = Current())
        add(*ds);
    return shown;
}

void TCandidateLists::SaveLines(const QStringList& lines)
{
    const auto it = std::find_if(m_lists.begin(), m_lists.end(), [&](const TDS& ds) { return ds.Name == m_name; });
    if (lines.isEmpty()) {
        if (it != m_lists.end())
            m_lists.erase(it);
    } else {
        // When no list has the name yet, a new one is appended at the end.
        TDS& ds = it != m_lists.end() ? *it : m_lists.emplace_back(TDS{m_name, {}, {}});
        ds.Lines = lines;
        computeInitials(ds);
    }
    m_filter.clear();
    // Set even when the new lines equal the old ones, so Close then rewrites the file.
    m_changed = true;
}

bool TCandidateLists::Close()
{
    if (!m_changed)
        return true;
    // Cleared before writing, so a second Close returns true without writing.
    m_changed = false;
    return WriteCandidateLists(m_path, m_lists);
}

} // namespace zq
