#pragma once
// The property inspector beside the design surface: collapsible groups of
// rows (caption left, value right), a column splitter, one in-place editor
// with its ellipsis or drop-down button and the pick list popup; for a grid
// also the grid toolbar. It shows the document's selection and writes every
// edit back as one undoable step.
#include "designer/GridCommands.h"
#include "designer/PropertyRows.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

class QListWidget;
class QScrollArea;
class QToolButton;
class TGridToolbar;
class TInspList;

namespace zqv {
class TZqDesignDoc;
}

// The inspector's geometry, without widgets.
struct TInspGeometry {
    static constexpr int kIndent = 14;  // the glyph column of headings and rows
    static constexpr int kButton = 16;  // ellipsis and drop-down buttons
    static constexpr int kMaxPopup = 8; // entries the pick list shows before it scrolls
    // The splitter whenever an item is shown or the frame is resized.
    static int Splitter(int frameWidth, int toolbarWidth)
    {
        return (frameWidth - toolbarWidth - kIndent) / 2 + kIndent;
    }
    // The split cursor: 4 pixels left to 1 pixel right of the splitter.
    static bool InSplitZone(int x, int splitter) { return x >= splitter - 4 && x <= splitter + 1; }
    // Where a dragged splitter may go.
    static bool SplitterAccepts(int x, int clientWidth) { return x > 43 && x <= clientWidth - 30; }
    static QRect EditorRect(int line, int rowHeight, int splitter, int clientWidth, zqd::TPropEditor kind);
    static QRect ButtonRect(int line, int rowHeight, int clientWidth);
    static QSize PopupSize(int entries, int itemHeight, int paintWidth, int splitter);
};

// The in-place editor: a borderless line edit that commits when it loses the focus.
class TMyInspEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> OnLeave;
    // Up and Down: the row above or below (the typed value committed first).
    std::function<void(int delta)> OnMove;

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// Real dialogs for the inspector's and the grid toolbar's questions.
class TInspDialogs : public zqd::TPropQuestions, public zqd::TGridQuestions {
public:
    explicit TInspDialogs(QWidget* parent) : m_parent(parent) {}
    std::optional<zqd::TFontChoice> ChooseFont(const zqd::TFontChoice& start, bool styles) override;
    std::optional<quint32> ChooseColor(quint32 start) override;
    QString OpenFile(const QString& filter) override;
    bool InputText(const QString& caption, const QString& prompt, QString& text) override;
    void ShowError(const QString& text) override;
    void ShowMessage(const QString& text) override;
    std::optional<bool> AskYesNoCancel(const QString& text) override;
    std::optional<zqd::TFontChoice> ChooseFont(const zqd::TFontChoice& start) override;
    bool EditCellType(zqd::TCellTypeForm& form) override;

private:
    QWidget* m_parent;
};

class TframeInsp : public QWidget {
public:
    // `ask` answers the rows' dialogs and the grid toolbar's questions; the
    // real dialogs when none is given.
    explicit TframeInsp(zqv::TZqDesignDoc& doc, TInspDialogs* ask = nullptr, QWidget* parent = nullptr);
    ~TframeInsp() override;

    // The designer window's dialogs (data source, rows and fit, serial rule,
    // fine adjustment, storage options, additional data); unset ones are
    // edited as text or do nothing. The grid toolbar's own are GridBar()->Hooks.
    zqd::TPropHooks Hooks;

    // Shows the rows the items share (none: empty, toolbar hidden).
    void ShowItems(const std::vector<TZqItem*>& items);

    // Lines: group headings and the rows of expanded groups, top to bottom.
    struct Line {
        int group = -1;
        int row = -1; // -1: the heading
    };
    int LineCount() const;
    Line LineAt(int line) const;
    int LineOf(const QString& groupCaption, const QString& rowCaption) const;
    int RowHeight() const { return m_rowHeight; }
    int SplitterPos() const { return m_splitter; }
    int SelectedLine() const { return m_selected; }
    bool GroupExpanded(int group) const { return m_groups[static_cast<size_t>(group)].expanded; }
    QString ValueText(int line) const;
    const zqd::TPropDef* RowDef(int line) const;

    // Parts, for tests and the designer window.
    QWidget* ListArea() const;
    TMyInspEdit* Editor() const { return m_edit; }
    QToolButton* EllipsisButton() const { return m_ellipsis; }
    QToolButton* DropButton() const { return m_drop; }
    QListWidget* Popup() const { return m_popup; }
    TGridToolbar* GridBar() const { return m_gridBar; }

    // Mouse and keys of the list (called by the list widget).
    void ListPress(QPoint p);
    void ListMove(QPoint p, bool buttonDown);
    void ListRelease();
    void PaintList(QPainter& p, const QRect& clip);
    // Commits a typed value when the editor's text was modified.
    void Commit();
    void OpenPickList();
    // The keyboard: the row `delta` lines away becomes the selected one, its editor focused.
    void MoveSelection(int delta);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Row {
        const zqd::TPropDef* def;
        QString value;
    };
    struct Group {
        QString caption;
        bool expanded;
        std::vector<Row> rows;
    };
    Row* SelectedRow();
    zqd::TPropEditor KindOf(const Row& r) const;
    void Relayout(bool focus = false);
    void RefreshValues();
    void ResetSplitter();
    void EditClicked();
    void DropPressed();
    void DropClicked();
    void PopupChosen(const QString& text);
    void ShowError(const QString& text);
    int ClientWidth() const;

    zqv::TZqDesignDoc& m_doc;
    std::unique_ptr<TInspDialogs> m_ownAsk;
    TInspDialogs* m_ask;
    std::vector<TZqItem*> m_items;
    std::vector<Group> m_groups;
    // The groups the user opened or closed, by caption: kept while the items
    // are shown again (another selection, an undo step).
    std::map<QString, bool> m_expanded;
    int m_rowHeight = 18;
    int m_splitter = 80;
    int m_selected = -1;
    bool m_dragging = false;
    bool m_suppressDrop = false;
    QElapsedTimer m_popupClosed;
    QScrollArea* m_scroll = nullptr;
    TInspList* m_list = nullptr;
    TMyInspEdit* m_edit = nullptr;
    QToolButton* m_ellipsis = nullptr;
    QToolButton* m_drop = nullptr;
    QListWidget* m_popup = nullptr;
    TGridToolbar* m_gridBar = nullptr;
    std::vector<int> m_connections;
};
