#pragma once
// The formula dialog "定义公式" without widgets: the template's formula list,
// adding, replacing, deleting and upgrading old-version lines, the syntax
// check, insertion at the caret, the function categories and help texts of
// the calculator's registry, and the reference picker's rules. Every change
// is one undo step of the design document and takes effect at once.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TDesignerQuestions;
class TZqTemplate;
namespace zqv {
class TZqDesignDoc;
}

struct TFunctionCategory {
    QString caption;
    int code;
};

// "统计函数" 0 ... "其他函数" 7; code 6 is not offered.
const std::vector<TFunctionCategory>& FunctionCategories();
// Names of the registry's functions of a category, in registration order.
QStringList FunctionsOfCategory(int code);
// The help text of a function ("" when unknown).
QString FunctionHelp(const QString& name);
// The names of the process-wide system variables, in list order.
QStringList SystemVariableNames();

// Text with s inserted at the caret (replacing the selection), with the
// blanks the dialog adds around it; caret and selection length are updated
// (the caret after the inserted text).
QString InsertAtCaret(const QString& text, int& caret, int selLength, const QString& s);

class TFormulaEditor {
public:
    explicit TFormulaEditor(zqv::TZqDesignDoc& doc);

    QString Target, Content;

    QStringList Lines() const;    // "target=content", one per formula
    QStringList OldLines() const; // the old-version lines
    bool Replacing() const { return m_replace >= 0; }
    int ReplaceIndex() const { return m_replace; }

    // "确定公式": false when nothing was done (empty fields, or an error shown).
    bool Confirm(TDesignerQuestions& q);
    // "修改": loads a formula for replacement.
    void Modify(int index);
    // "删除".
    void Delete(int index);
    // "语法检查".
    void CheckSyntax(TDesignerQuestions& q);
    // "编辑" of an old line: target and content from it.
    void EditOld(int index);
    // "升级": the old line as a new formula appended (the line stays).
    bool UpgradeOld(int index, TDesignerQuestions& q);

    // Splits "target=content" at the first "=" (no "=": empty target).
    static std::pair<QString, QString> SplitLine(const QString& line);

private:
    zqv::TZqDesignDoc& m_doc;
    int m_replace = -1;
};

// ---- the reference picker "选择控件" over a locked copy

// Locks every item of a copy and stops its grids' width and height dragging.
void LockForPicking(TZqTemplate& copy);
// The reference the picker's "确定" gives for the copy's selection; throws
// zq::Error with the picker's messages ("必须选择一个控件!"...).
QString PickedReference(const zqv::TZqDesignDoc& copy, bool rangeAllowed);
