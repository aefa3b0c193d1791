#pragma once
// The rows of the property inspector: one descriptor table over a few row
// patterns (yes/no, name, text, millimetres, integer, font, colour, list,
// data source, storage, rows and fit, and the one-off rows). The inspector,
// its undo steps and `zqbp-batch props` all read and write items through it.
#include "model/ZqItem.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace zqv {
class TZqDesignDoc;
}

namespace zqd {

enum class TPropPattern {
    YesNo,       // "是"/"否" from a pick list
    Name,        // renames through SetName
    Text,        // the text as typed
    Millimetre,  // pixels shown and typed as millimetres
    Integer,     // an integer as typed
    Font,        // font dialog
    Colour,      // colour dialog
    List,        // a code (or a text) from a pick list
    DataSource,  // data source association dialog
    Storage,     // the storage options event
    RowsAndFit,  // single or several lines and the fit mode
    Hint,        // the input dialog
    Additional,  // the additional data event
    SerialRule,  // serial-number rule dialog
    TinyAdjust,  // amount boxes' fine adjustment dialog
    PictureFile, // an open dialog for a JPEG file
    PostalSpace, // postal-code box spacing in millimetres
};

// How a row's value is edited: typed in place, a dialog behind an ellipsis button, or a pick list.
enum TPropEditor : int { peTyped = 0, peDialog = 1, pePickList = 2 };
TPropEditor EditorOf(TPropPattern p);

struct TPropChoice {
    QString caption;
    QString stored; // the code as a decimal integer, or the stored text of a text list
};

struct TPropDef {
    const char* cls; // the row's class name, e.g. "TProp_Item_LeftMargin"
    QString caption;
    TPropPattern pattern;
    std::vector<const char*> fields = {};  // storage names (the items' VisitProps) the row writes
    std::vector<TPropChoice> choices = {}; // pick list in display order
    bool repaint = true;
    // A text other than the first choice selects the second (lists of two).
    bool otherIsSecond = false;
};

// Every row class, once.
const std::vector<TPropDef>& AllRows();
const TPropDef* FindRow(const char* cls);

// The rows of one item kind, in groups.
struct TPropGroupDef {
    QString caption;
    bool expanded;
    std::vector<const TPropDef*> rows;
};
std::vector<TPropGroupDef> GroupsOfKind(TZqItemType kind);
// The stored fields of a kind that have no row, each deliberately: values
// typed in data entry, fields set elsewhere in the designer, reserved bytes.
QStringList HiddenFields(TZqItemType kind);

// Two rows that edit the same thing the same way (the rows several selected items share).
bool SameRow(const TPropDef& a, const TPropDef& b);

// The sheet of one or several items: the first item's groups with the rows
// every item has (names only with one item); empty groups dropped.
std::vector<TPropGroupDef> SheetOf(const std::vector<TZqItem*>& items);

// The text a row shows for an item.
QString ShownText(const TPropDef& def, TZqItem& item);
// The pick list of a list or yes/no row.
QStringList PickList(const TPropDef& def);

// What applying a text did to one item.
struct TPropResult {
    QString shown;        // the row's value text afterwards
    bool changed = false; // the item changed
    bool repaint = false; // the item asked to repaint
};
// Applies a typed or chosen text to one item. Dialog rows take the text they
// show ("宋体(12pt)", "#0000FF", "表|列", "(单行,按比例缩小)"), so the command line and
// an inspector without the dialogs edit them too; "(...)" rows accept only
// their own text. Throws zq::Error when the item refuses the value (a
// position beyond the page limits, a barcode's impossible data); the item is then unchanged.
TPropResult ApplyText(const TPropDef& def, TZqItem& item, const QString& text);

// One undoable step on the document: the text applied to every item, each
// repainted where the row says so. Returns the first item's result.
TPropResult SetRowText(zqv::TZqDesignDoc& doc, const TPropDef& def, const std::vector<TZqItem*>& items,
                       const QString& text);

// ---- dialog rows

struct TFontChoice {
    QString name;
    int size = 0; // whole points
    bool bold = false, italic = false;
    bool underline = false; // grid cells only
};

// The questions the dialog rows ask; windows answer them with dialogs, tests with scripts.
class TPropQuestions {
public:
    virtual ~TPropQuestions() = default;
    // A font dialog without the effects section; nothing when cancelled.
    virtual std::optional<TFontChoice> ChooseFont(const TFontChoice& start, bool styles) = 0;
    // A colour (0x00BBGGRR) from the full colour dialog; nothing when cancelled.
    virtual std::optional<quint32> ChooseColor(quint32 start) = 0;
    // An existing file to open; empty when cancelled.
    virtual QString OpenFile(const QString& filter) = 0;
    // The input dialog with a caption and an optional prompt; false when cancelled.
    virtual bool InputText(const QString& caption, const QString& prompt, QString& text) = 0;
    // An error in a box captioned "提示".
    virtual void ShowError(const QString& text) = 0;
};

// The answer of the data source association dialog.
struct TDataSourceAnswer {
    enum Action { Close, Link, Own, Unlink } action = Close;
    QString table, field; // Link: the chosen table and column; Own: the typed name in `table`
};
struct TSerialRule {
    QString prefix, suffix;
    int digits = 0, step = 0;
    bool newForDay = false;
};

// The dialogs and events that belong to the designer window; any may be
// unset: data source, rows and fit, and additional data rows are then edited
// as text, the others do nothing.
struct TPropHooks {
    std::function<TDataSourceAnswer(const QString& table, const QString& field)> DataSource;
    std::function<bool(quint8& singleLine, quint8& fitMode)> RowsAndFit;
    std::function<bool(TSerialRule& rule)> SerialRule;
    // The amount boxes' fine adjustment dialog edits the item itself (raised once, for the first).
    std::function<void(TZqItem& item)> TinyAdjust;
    // The designer's storage options event, raised once for the shown items
    // (the first given; the host's dialog works on the whole selection).
    std::function<void(TZqItem& item)> StorageOptions;
    // The additional data event: true with the text to keep.
    std::function<bool(TZqItem& item, QString& text)> AdditionalData;
};

// The editor a row gets in an inspector with these hooks (a dialog row
// whose dialog is missing but whose text says it all is typed instead).
TPropEditor EditorWith(const TPropDef& def, const TPropHooks& hooks);

// The ellipsis button of a dialog row: asks, then applies to every item as
// one undoable step. Returns the new value text, nothing when cancelled or
// when the row has no dialog here.
std::optional<QString> EditRow(zqv::TZqDesignDoc& doc, const TPropDef& def, const std::vector<TZqItem*>& items,
                               TPropQuestions& ask, const TPropHooks& hooks);

} // namespace zqd
