#pragma once
// Candidate lists of the combo boxes without a data source: named lists of
// lines kept per template in "<id>.ds" beside it, picked from with a filter on
// the pinyin initials.
//
// File (little-endian; a text is a 32-bit length and that many GBK bytes, a
// length <= 0 the empty text): the count of lists, then per list its name,
// the count of its lines and the lines.
#include <QString>
#include <QStringList>

namespace zq {

struct TDS {
    QString Name;
    QStringList Lines;
    QStringList Initials; // PyHeadOf of each line, computed
};

// data folder + template id + ".ds".
QString CandidateListFile(const QString& dataFolder, const QString& templateId);
// The lists of a file; none when it does not exist. Throws zq::Error naming
// the file when it cannot be read or is damaged.
QList<TDS> ReadCandidateLists(const QString& path);
// Writes every list, aside and renamed into place. Returns false when a
// character GBK cannot hold was written as "?".
bool WriteCandidateLists(const QString& path, const QList<TDS>& lists);

// The list name of a combo box: its data-source table text, or "默认".
QString CandidateListName(const QString& dataSourceTable);

// The candidate-list dialog without its window: the lists of one template,
// the list asked for, the filter and the editing of the list.
class TCandidateLists {
public:
    // Reads the file (see ReadCandidateLists for errors). `fixed` are the
    // combo box's own choices (its Items), offered before the list's lines.
    TCandidateLists(const QString& path, const QString& listName, const QStringList& fixed = {});

    // The lines shown: the fixed choices, then the list's lines that repeat
    // none of them; those whose initials contain the filter (exact case),
    // every line for an empty filter.
    QStringList Shown() const;
    void SetFilter(const QString& filter) { m_filter = filter; }
    // The lines of the list asked for (empty when it has none yet).
    QStringList Lines() const;
    // "保存" of the editor: no lines remove the list; otherwise the list
    // (created when missing) takes them. The filter is cleared.
    void SaveLines(const QStringList& lines);
    bool Changed() const { return m_changed; }
    const QList<TDS>& Lists() const { return m_lists; }
    // On closing: the file is rewritten when the lists changed. Returns false
    // when a character could not be kept (written as "?").
    bool Close();

private:
    const TDS* Current() const;
    QString m_path, m_name, m_filter;
    QList<TDS> m_lists;
    TDS m_fixed;
    bool m_changed = false;
};

} // namespace zq
