#pragma once
// The windows of the preset data: the preset-data window TfrmCustomData
// (maintenance and selection), the update question TfrmUpdateCustomData
// after a print, and the candidate-list dialog TfrmSelItemFromList.
#include "preset/CandidateLists.h"
#include "preset/PresetData.h"
#include "preset/PresetQuestions.h"
#include "preset/PresetUse.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTableView;
class QToolButton;
class TZqTemplate;

namespace zq {

class Settings;

// The real questions over `parent`: message boxes captioned "提示", the
// input and choice windows, the open dialog for JPEG pictures.
class TWidgetPresetQuestions : public TPresetQuestions {
public:
    explicit TWidgetPresetQuestions(QWidget* parent) : m_parent(parent) {}
    void ShowInfo(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    std::optional<QString> InputText(const QString& caption, const QString& prompt, const QString& text) override;
    std::optional<int> ChooseItem(const QString& caption, const QString& prompt, const QStringList& items) override;
    std::optional<QString> PickPictureFile() override;

private:
    QWidget* m_parent;
};

class TfrmCustomData : public QDialog {
public:
    // `table` chooses the first tab shown (the first when it is not listed).
    // In selection mode "选择" and a double-click close the window with OK.
    TfrmCustomData(QWidget* parent, Database& db, const QString& dataFolder, TPresetQuestions& questions,
                   bool selectionMode, const QString& table = {});
    ~TfrmCustomData() override;

    // "导入": the spreadsheet import on the open table (connected by the main window).
    std::function<void(const QString& table)> OnImport;

    // Without the right the records are only found, chosen and exported.
    void SetCanEdit(bool on);

    // The chosen record after OK in selection mode.
    TPresetRecord SelectedRecord() const;
    TPresetTable* Table() const { return m_table.get(); }
    TPresetFilter& Filter() { return m_filter; }
    QString CurrentTableName() const;

    // Controls, for the tests and the screenshots.
    QTabBar* tabTables;
    QLineEdit* edtFind;
    QTableView* grdData;
    QPushButton *btnAdd, *btnDelete, *btnSave, *btnCancel, *btnImport, *btnExport, *btnManage, *btnSelect, *btnClose;
    QToolButton *btnFirst, *btnPrior, *btnNext, *btnLast;
    QScrollArea* pnlEditor;

    // The handlers (public for the tests).
    void btnAddClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnExportClick();
    void btnSelectClick();
    void FindChanged(const QString& text);
    void NewTable();
    void RenameTable();
    void DropTable();
    void AddColumn();
    void RenameColumn();
    void DropColumn();
    // The record editor's field `column` changed by the user.
    void EditorChanged(int column, const QVariant& value);
    // The grid's current row in the table (-1 when none).
    int CurrentRow() const;
    void SetCurrentRow(int tableRow);
    // Editing widgets of the record editor, one per data column.
    QWidget* EditorOf(int column) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void LoadTabs(const QString& wanted);
    void OpenTable(const QString& name);
    void SaveLayout();
    void BuildEditor();
    void ShowRecord();
    void UpdateActions();
    void Guard(const std::function<void()>& f);
    // The column a column command works on.
    std::optional<QString> ChosenColumn(const QString& caption);

    Database& m_db;
    QString m_dataFolder;
    TPresetQuestions& m_ask;
    bool m_selection;
    bool m_canEdit = true;
    std::unique_ptr<TPresetTable> m_table;
    TPresetFilter m_filter;
    QList<QWidget*> m_editors;
    QWidget* m_editorPanel = nullptr;
    bool m_showing = false; // filling the editor: its signals are not the user's
    int m_tab = -1;
};

// The preset-data window in maintenance mode ("预置数据" of the main
// toolbar); `onImport` opens the spreadsheet import on a table. `canEdit`:
// the user may change the data ([Authorized] EditPreData is "OnlyAdmin" and
// the user is no administrator: false).
void ShowCustomData(QWidget* parent, Database& db, const QString& dataFolder, bool canEdit,
                    const std::function<void(const QString& table)>& onImport);
// The window in selection mode on `table`: the record chosen, nothing when
// cancelled. The chooser SelectFromPreset takes.
std::optional<TPresetRecord> ChooseFromPreset(QWidget* parent, Database& db, const QString& dataFolder,
                                              const QString& table, bool canEdit);

// "下面这些数据在预置数据里没有，保存吗？" with the message, the check box that
// writes [Interface] AutoUpdCstmD at once, "是" and "否".
class TfrmUpdateCustomData : public QDialog {
public:
    TfrmUpdateCustomData(QWidget* parent, const QString& message, const Settings& settings);
    QCheckBox* ckbAlways;
    QPlainTextEdit* memMessage;
};

// The update after a print from the main window (AutoUpdatePreset with the
// window above as its question). Returns the records added.
int UpdatePresetAfterPrint(QWidget* parent, Database& db, const TZqTemplate& t, const Settings& settings);

// "选择内容": the candidate list `listName` of a template's combo boxes.
class TfrmSelItemFromList : public QDialog {
public:
    // Reads the ".ds" file; throws zq::Error when it is damaged.
    TfrmSelItemFromList(QWidget* parent, const QString& dataFolder, const QString& templateId, const QString& listName,
                        TPresetQuestions& questions, const QStringList& fixed = {});
    // The chosen line after OK.
    QString Selected() const { return m_selected; }
    TCandidateLists& Lists() { return m_lists; }

    QLineEdit* edtFilter;
    QListWidget* lstItems;
    QPushButton *btnEdit, *btnOk, *btnCancel, *btnSaveLines, *btnCancelLines;
    QPlainTextEdit* memLines;
    QWidget* pnlEditor;

    void FilterChanged(const QString& text);
    void btnEditClick();
    void btnSaveLinesClick();
    void btnOkClick();

protected:
    void done(int result) override;

private:
    void Fill();
    TCandidateLists m_lists;
    TPresetQuestions& m_ask;
    QString m_selected;
};

// The candidate-list dialog for a combo box without a data source, offering
// the combo box's own choices (`fixed`) before the list's lines: the chosen
// line, nothing when cancelled (or when the file is damaged, which is shown).
std::optional<QString> SelectItemFromList(QWidget* parent, const QString& dataFolder, const QString& templateId,
                                          const QString& listName, const QStringList& fixed = {});

} // namespace zq
