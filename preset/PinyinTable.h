#pragma once
// The GBK-to-pinyin reading table (generated: scripts/make-pinyin.py).
#include <QtGlobal>

namespace zq::pinyin {

// Lower-case syllables; entry 0 is the empty text (no reading).
extern const char* const kSyllables[];
extern const int kSyllableCount;
// Per GBK double-byte code, row (lead byte - 0x81) * 191 + (trail byte - 0x40):
// the index of its syllable, 0 when the character has no reading.
extern const quint16 kCodes[];
inline constexpr int kLeadFirst = 0x81, kLeadLast = 0xFE, kTrailFirst = 0x40, kTrailLast = 0xFE;
inline constexpr int kRowLength = kTrailLast - kTrailFirst + 1;

} // namespace zq::pinyin
