#pragma once
// The grid toolbar's commands as functions over the design document: each
// checks the grid's cell range first, asks what it needs through an injected
// interface and changes the grid as one undoable step.
#include "designer/PropertyRows.h"
#include "model/ZqGrid.h"

#include <QStringList>
#include <optional>

namespace zqv {
class TZqDesignDoc;
}

namespace zqd {

enum class TGridCmd {
    Font,
    BgColor,
    TextColor,
    Align,
    Merge,
    Unmerge,
    HeadRows,
    BodyRows,
    TailRows,
    InsertCol,
    AppendCol,
    DeleteCols,
    EqualWidths,
    EqualHeights,
    CellType,
    SaveToPrtRec,
    ReadOnly,
    AutoAlias,
    BatchDataSource,
    AutoGroupFlag,
    BatchStorage,
};

// The cell type dialog's fields; list positions, -1 for no choice.
struct TCellTypeForm {
    int type = 0; // 0 edit box, 1 choice box, 2 date box, 3 check box
    bool onlyDigit = false;
    QString decimalText = {};
    int styleIndex = -1; // position in CapitalStyleCaptions
    bool thousandSplit = false, hideZero = false;
    int dateType = -1, dateFormat = -1;
    bool includeTime = false;
};
const QStringList& CellTypeCaptions();
const QStringList& DecimalChoices();
const QStringList& CapitalStyleCaptions();
// The capital-amount style code of a list position and back (-1 when the code has no entry).
int CapitalStyleCode(int index);
int CapitalStyleIndex(int code);
const QStringList& CellDateTypeCaptions();
const QStringList& CellDateFormatCaptions();
// The dialog opened on a range whose top-left cell is `cell`.
TCellTypeForm CellTypeFormOf(const TZqGridCell& cell);
// The first reason 确定 keeps the dialog open; empty when it may close.
QString CellTypeProblem(const TCellTypeForm& form);

// The questions of the grid commands.
class TGridQuestions {
public:
    virtual ~TGridQuestions() = default;
    // An information box captioned "消息".
    virtual void ShowMessage(const QString& text) = 0;
    // Yes, No or Cancel (nothing) to a question captioned "提示".
    virtual std::optional<bool> AskYesNoCancel(const QString& text) = 0;
    // The input dialog; false when cancelled.
    virtual bool InputText(const QString& caption, const QString& prompt, QString& text) = 0;
    // The font dialog with effects, shown with `start`; nothing when cancelled.
    virtual std::optional<TFontChoice> ChooseFont(const TFontChoice& start) = 0;
    // The cell type dialog; false when cancelled.
    virtual bool EditCellType(TCellTypeForm& form) = 0;
};

struct TGridHooks {
    std::function<TDataSourceAnswer(const QString& table, const QString& field)> DataSource;
    std::function<void(TZQGridEx& grid)> StorageOptions;
};

// The message a command shows for a grid without a selected range; empty
// when it needs no range or the grid has one (merging shows nothing).
QString NoRangeMessage(TGridCmd cmd, const TZQGridEx& grid);

// Runs a toolbar command. `arg` is the picked colour (BgColor, TextColor) or
// the alignment palette cell (Align: 0-2 left, centre, right; 3-5 top,
// middle, bottom). `lastFont` is the font the font dialog shows and keeps.
// Throws zq::Error for what the grid refuses; false when merging or splitting
// found the range in the body rows (the caller beeps).
bool RunGridCommand(zqv::TZqDesignDoc& doc, TZQGridEx& grid, TGridCmd cmd, TGridQuestions& ask, const TGridHooks& hooks,
                    TFontChoice& lastFont, quint32 arg = 0);

// The pieces, for callers that have their answers already.
void SetGridRowCount(zqv::TZqDesignDoc& doc, TZQGridEx& grid, int part, const QString& typed); // 0 head, 1 body, 2 tail
void ApplyCellType(zqv::TZqDesignDoc& doc, TZQGridEx& grid, const TCellTypeForm& form);
void AutoSetAliases(zqv::TZqDesignDoc& doc, TZQGridEx& grid);
// Cell edit mode 0-4: what the designer shows and edits in the cells.
void SetCellEditMode(zqv::TZqDesignDoc& doc, TZQGridEx& grid, int mode);

} // namespace zqd
