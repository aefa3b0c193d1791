#pragma once
// The logic of the designer's small property dialogs, without widgets: the
// data-source association, numeric style, row count and fit mode, cell
// width fine adjustment, serial-number rule and page settings. The dialogs in
// designer/ui are thin views over these models.
#include <QString>
#include <QStringList>
#include <optional>

class TDesignerQuestions;
class TZqDataSources;
class TZqEdit;
class TZqCurrency;
class QImage;
namespace zqv {
class TZqDesignDoc;
}

// ---- "关联数据源"
enum class TAssociateResult { Ignore, Ok, Cancel }; // "关闭", "关联", "取消关联"

class TAssociateModel {
public:
    // Presets from the item: a table found ignoring letter case is chosen
    // with its column; a table alone opens the own-source page with the name.
    TAssociateModel(const TZqDataSources& sources, const QString& table, const QString& field);

    QStringList Tables;
    QStringList Columns; // of the chosen table
    int TableIndex = -1;
    int ColumnIndex = -1;
    bool OwnPage = false; // "关联自定义数据源"
    QString OwnName;

    void ChooseTable(int index);
    // "关联": true when the dialog closes with OK (asks or reports through q otherwise).
    bool Associate(TDesignerQuestions& q);
    // After OK: the association the items get.
    QString ResultTable() const;
    QString ResultField() const;

private:
    const TZqDataSources& m_sources;
};

// ---- "设置编辑框数字处理方式"
class TNumStyleModel {
public:
    static const QStringList& CurrencySymbols(); // "(无)", "￥", ...
    static const QStringList& UpperStyles();     // "不大写", "人民币(元)", ...
    static const QStringList& Decimals();        // "-1", "0", ... "6"
    // The AutoUpper code of a "金额大写:" entry.
    static int UpperCode(int index);

    bool OnlyDigit = false;
    int CurrencyIndex = 0;
    int UpperIndex = 0;
    int DecimalIndex = 0;
    bool ThousandSplit = false;
    bool HideZero = false;

    void ApplyTo(TZqEdit& edit) const;
};

// ---- "行数及缩小模式"
class TRowCountModel {
public:
    bool SingleLine = true;
    int FitMode = 0; // 0 按比例缩小, 1 字体宽度缩小, 2 不缩小
    // From an item's fields (FitMode other than 0 and 1 shows as 2).
    void Preset(quint8 singleLine, quint8 fitMode);
    // "确定": refuses several lines with width shrinking.
    bool Accept(TDesignerQuestions& q);
};

// ---- "单元格宽度微调": places 11 (十亿) down to 0 (分).
QStringList TinyAdjCaptions();
// Stores one place of an amount-box item at once, one undo step per spin
// run (steps of the same item merge).
void SetTinyAdjLive(zqv::TZqDesignDoc& doc, TZqCurrency& item, int place, int pixels);

// ---- "序号生成规则"
class TSNRuleModel {
public:
    QString Prefix, Suffix;
    QString DigitText = QStringLiteral("6");
    QString StepText = QStringLiteral("1");
    bool NewForDay = false;

    // Checks the digit count box after a change and repairs it ("4", "2",
    // "8") with its message; true when it held a valid count.
    bool DigitsChanged(TDesignerQuestions& q);
    void StepChanged(TDesignerQuestions& q);
    // The text the item prints for counter 1 on `today`.
    QString Preview(double today) const;
    int DigitCount() const;
    int StepValue() const;
    // The prefix without leading and the suffix without trailing blanks, as stored.
    QString StoredPrefix() const;
    QString StoredSuffix() const;

    // "插入年"/"插入月"/"插入日": `mark` replaces the selection [start, start + length)
    // of text; the caret goes to the end.
    static QString InsertMark(const QString& text, int start, int length, const QString& mark);
};

// ---- "模板设置"
class TPageSettingsModel {
public:
    static int PixelsToMm(int pixels);
    static int MmToPixels(int mm);

    QString WidthText, HeightText; // millimetres
    quint32 Color = 0xFFFFFF;
    // "确定": both sizes whole numbers above zero; otherwise empties both
    // and reports "模板的宽度和高度必须是整数类型！". The pixel sizes on success.
    std::optional<std::pair<int, int>> Accept(TDesignerQuestions& q);
};

// The bounds the create-item tool and stock pictures use.
inline constexpr int kToolItemPos = 5;
