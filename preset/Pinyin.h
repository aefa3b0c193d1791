#pragma once
// Pinyin of Chinese text: the full spelling and the initials that the quick
// finds of the preset data and the candidate lists match ("zy" finds 中央).
// Characters are read as GBK codes: letters, digits and a few symbols stand
// for themselves, full-width ASCII for its ASCII twin, circled and bracketed
// numbers for their number, Greek letters for their Latin transcription, and
// every other double-byte character for its syllable in the reading table.
#include <QString>
#include <QStringList>

namespace zq {

class THzSpell {
public:
    const QString& HzText() const { return m_text; }
    void SetHzText(const QString& text);
    // The syllables joined by one blank: "zhong yang".
    const QString& HzSpell() const;
    // The first character of each syllable: "zy".
    const QString& PyHead() const;

private:
    void Compute() const;
    QString m_text;
    mutable QString m_spell, m_head;
    mutable bool m_fresh = true;
};

// What each character of the text stands for, in order; empty entries left out.
QStringList PinyinParts(QStringView text);
// PyHead of a text without a component.
QString PyHeadOf(QStringView text);

} // namespace zq
