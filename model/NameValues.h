#pragma once
// VALUES files: "name=value" lines for a bill, as zqbp-batch reads them for
// eval, render and print (and the fuzz target for them). Strict where the
// template's SetNameValues is lenient: a name that matches nothing, a name
// given twice or a value its item cannot take is an error naming the line.
#include <QByteArrayView>
#include <QString>
#include <vector>

class TZqTemplate;

struct TZqNameValueLine {
    int LineNo = 0; // 1-based, counting blank lines
    QString Name;
    QString Value;
};

// Decodes the bytes as text files are read (decodeTextFile) and splits them
// into lines; blank lines are skipped, a line without "=" is an error.
std::vector<TZqNameValueLine> ParseNameValues(QByteArrayView bytes);
std::vector<TZqNameValueLine> ReadNameValueFile(const QString& path);

// Checks every name against the template's name=value names (ASCII letters
// without case) and applies the lines as SetNameValues does. Throws
// zq::Error naming the line; the template is then partly filled.
void ApplyNameValueLines(TZqTemplate& t, const std::vector<TZqNameValueLine>& lines);

// A bill as the command-line verbs fill it: every grid's body rows copied from
// the first (formats and row formulas, as the data-entry control does after
// loading), the lines applied (no lines: SetNameValues of none, i.e. the reset
// bill with every item emptied), then every formula evaluated.
void PrepareBill(TZqTemplate& t, const std::vector<TZqNameValueLine>& lines);

// The first input value (item or grid cell) GBK cannot hold, as an error
// message naming it; empty when every value can be written to a GBK file.
QString NonGbkValueProblem(const TZqTemplate& t);
