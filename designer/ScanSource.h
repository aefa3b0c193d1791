#pragma once
// "从扫描件创建": where the scan comes from (a picture file or a scanner), at
// what resolution and paper size, checked before anything is read; then the
// recognition into a template, shared by the library panel and the designer.
#include "recognize/Recognizer.h"

#include <QString>
#include <QStringList>
#include <optional>

class TZqTemplate;

struct TScanSourceFields {
    bool FromScanner = false;
    QString File;                    // a picture or PDF file
    QString Device;                  // a SANE device name
    QString Dpi;                     // empty or "按文件记录": the file's own
    QString PaperWidth, PaperHeight; // millimetres, both or neither
};

// The message for the first problem, or nullopt; on success `options` and
// `scanDpi` (the scanner's resolution) are filled.
std::optional<QString> CheckScanSource(const TScanSourceFields& f, zq::rec::Options& options, int& scanDpi);

// Reads the file or scans the page, recognises it and builds the template
// (replacing what `t` held). Returns the names of the proposed items; a
// notice for the user (labels that could not be read) goes to `notice`.
// Throws zq::Error in the user's words.
QStringList TemplateFromScan(const TScanSourceFields& f, TZqTemplate& t, QString& notice);

// The file dialog's filter for scans.
extern const QString kScanFileFilter;
