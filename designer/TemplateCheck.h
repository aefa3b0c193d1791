#pragma once
// The check a template passes before the designer hands it back ("确认") and
// before `zqbp-batch check` reports it clean: names, formulas, and formulas
// whose relative grid references run both ways.
#include <QString>
#include <QStringList>
#include <vector>

class TZqTemplate;
class TDesignerQuestions;

struct TTemplateProblem {
    QString message;
    std::vector<int> items; // indices of the items to select (name problems)
};

struct TTemplateCheck {
    // Every problem of names and formulas in the order the designer meets
    // them; the designer stops at the first.
    std::vector<TTemplateProblem> problems;
    // Relative formulas ("目标=内容", each once) when backward and forward
    // relative references are both present; empty otherwise.
    QStringList mixedFormulas;
    bool Passed() const { return problems.empty() && mixedFormulas.isEmpty(); }
};

// Checks names (empty, equal ignoring ASCII case), references to deleted
// items, the syntax of every formula and cycles among formulas (which only a
// file can bring). Never throws: the calculator's errors become problems.
TTemplateCheck CheckTemplate(TZqTemplate& tpl);

// The warning text listing the relative formulas of a mixed template.
QString MixedReferenceWarning(const QStringList& formulas);

// The designer's check before "确认": throws zq::Error with the first
// problem (the offending items go to `select`); with mixed directions asks
// the warning and answers whether the user accepted it.
bool RunTemplateCheck(TZqTemplate& tpl, TDesignerQuestions& q, std::vector<int>* select = nullptr);
